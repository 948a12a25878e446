#include "social/PythonSafeBox.h"

CPythonSafeBox::CPythonSafeBox() = default;
CPythonSafeBox::~CPythonSafeBox() = default;
