#pragma once
// The chat as the floors below it see it: a line added to the chat log, of a chat type (any
// value is kept; the chat colours types 0 to 11). The chat (social/PythonChat.h) implements it
// and publishes itself while it lives; without it the lines go nowhere.
#include "base/Singleton.h"

class IAbstractChat : public TAbstractSingleton<IAbstractChat>
{
public:
	enum EChatType
	{
		CHAT_TYPE_TALKING    = 0,
		CHAT_TYPE_INFO       = 1,
		CHAT_TYPE_NOTICE     = 2,
		CHAT_TYPE_PARTY      = 3,
		CHAT_TYPE_GUILD      = 4,
		CHAT_TYPE_COMMAND    = 5,
		CHAT_TYPE_SHOUT      = 6,
		CHAT_TYPE_WHISPER    = 7,
		CHAT_TYPE_BIG_NOTICE = 8,
	};

	IAbstractChat()           = default;
	~IAbstractChat() override = default;

	virtual void AppendChat(int iType, const char* c_szText) = 0;	// text of the text code page
};
