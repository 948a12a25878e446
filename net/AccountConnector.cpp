#include "net/AccountConnector.h"

CAccountConnector::CAccountConnector() = default;
CAccountConnector::~CAccountConnector() = default;
