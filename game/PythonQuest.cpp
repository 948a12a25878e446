#include "game/PythonQuest.h"

CPythonQuest::CPythonQuest() = default;
CPythonQuest::~CPythonQuest() = default;
