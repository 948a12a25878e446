#include "social/PythonGuild.h"

CPythonGuild::CPythonGuild() = default;
CPythonGuild::~CPythonGuild() = default;
