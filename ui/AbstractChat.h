#pragma once
// The chat as the interface sees it: a line added to the chat window. The chat subsystem
// implements it; until it does, the client's empty world drops the lines.
#include "base/Singleton.h"

class IAbstractChat : public TAbstractSingleton<IAbstractChat>
{
public:
	enum { CHAT_TYPE_INFO = 1 };

	IAbstractChat()           = default;
	~IAbstractChat() override = default;

	virtual void AppendChat(int iType, const char* c_szText) = 0;	// code page 1254 text
};
