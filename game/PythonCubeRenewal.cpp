#include "game/PythonCubeRenewal.h"

CPythonCubeRenewal::CPythonCubeRenewal() = default;
CPythonCubeRenewal::~CPythonCubeRenewal() = default;
