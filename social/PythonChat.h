#pragma once
// The chat: chat lines, whispers and their windows. Chat lines are not built yet.
#include "base/Singleton.h"

class CPythonChat : public CSingleton<CPythonChat>
{
public:
	CPythonChat();
	~CPythonChat() override;

	void Destroy();
};
