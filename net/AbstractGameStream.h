#pragma once
// The game stream as the account connection sees it: the connection hands over the login key
// and the game server's address once the account server accepted the login, and empties the
// game stream's secrets when it has sealed its own login packet. The one implementation is the
// game stream of the top floor (app/network), published by its constructor.
#include "base/Singleton.h"

#include <cstdint>

class IAbstractGameStream : public TAbstractSingleton<IAbstractGameStream>
{
public:
	~IAbstractGameStream() override = default;

	virtual void SetLoginKey(uint32_t dwLoginKey)                       = 0;
	virtual void ClearLoginSecrets()                                    = 0;	// password and third text
	virtual bool ConnectToGameServer(const char* c_szAddress, int iPort) = 0;	// 3-second deadline
};
