#include "social/PythonShop.h"

CPythonShop::CPythonShop() = default;
CPythonShop::~CPythonShop() = default;
