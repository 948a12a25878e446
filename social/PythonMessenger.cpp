#include "social/PythonMessenger.h"

CPythonMessenger::CPythonMessenger() = default;
CPythonMessenger::~CPythonMessenger() = default;
