#include "social/PythonExchange.h"

CPythonExchange::CPythonExchange() = default;
CPythonExchange::~CPythonExchange() = default;
