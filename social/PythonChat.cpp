#include "social/PythonChat.h"

CPythonChat::CPythonChat() = default;
CPythonChat::~CPythonChat() = default;

void CPythonChat::Destroy() {}
