#include "social/PythonSwitchbot.h"

CPythonSwitchbot::CPythonSwitchbot() = default;
CPythonSwitchbot::~CPythonSwitchbot() = default;
