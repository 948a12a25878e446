#include "net/ServerStateChecker.h"

CServerStateChecker::CServerStateChecker() = default;
CServerStateChecker::~CServerStateChecker() = default;

void CServerStateChecker::Update() {}
