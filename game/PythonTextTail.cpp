#include "game/PythonTextTail.h"

CPythonTextTail::CPythonTextTail() = default;
CPythonTextTail::~CPythonTextTail() = default;

void CPythonTextTail::Initialize() {}
void CPythonTextTail::Clear() {}

void CPythonTextTail::GetInfo(std::string* pstInfo) const
{
	if (pstInfo)
		*pstInfo = "TextTail: ChatTail 0, ChrTail (Map 0, List 0), ItemTail (Map 0, List 0), Pool 0";
}
