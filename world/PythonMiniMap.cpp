#include "world/PythonMiniMap.h"

CPythonMiniMap::CPythonMiniMap() = default;
CPythonMiniMap::~CPythonMiniMap() = default;

void CPythonMiniMap::Destroy() {}
