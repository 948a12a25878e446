#pragma once
// The chat: chat lines, whispers and their windows. It holds no line.
#include "base/Singleton.h"

class CPythonChat : public CSingleton<CPythonChat>
{
public:
	CPythonChat();
	~CPythonChat() override;

	void Destroy();
};
