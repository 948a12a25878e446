#pragma once
// The game stream as the account connection sees it: the connection hands over the login key
// and the game server's address once the account server accepted the login, and empties the
// game stream's secrets when it has sealed its own login packet. The one implementation is the
// game stream of the top floor (app/network), published by its constructor. The character scripts
// also report through it the motion files that did not register.
#include "base/Singleton.h"

#include <cstdint>

class IAbstractGameStream : public TAbstractSingleton<IAbstractGameStream>
{
public:
	~IAbstractGameStream() override = default;

	virtual void SetLoginKey(uint32_t dwLoginKey)                       = 0;
	virtual void ClearLoginSecrets()                                    = 0;	// password and third text
	virtual bool ConnectToGameServer(const char* c_szAddress, int iPort) = 0;	// 3-second deadline
	// Queues the report of a motion file that did not register (57 bytes, header 22): the player's
	// name, then "%d %s" of the motion index and the file name. False when it cannot be queued.
	virtual bool SendMotionDataReport(const char* c_szPlayerName, const char* c_szFileName, uint32_t dwMotionIndex)
	{
		(void)c_szPlayerName;
		(void)c_szFileName;
		(void)dwMotionIndex;
		return false;
	}
	// The dialog's answers: the chosen answer of a question (header 29) and a clicked quest
	// button (header 66). False when nothing was sent.
	virtual bool SendScriptAnswerPacket(int iAnswer)          { (void)iAnswer; return false; }
	virtual bool SendScriptButtonPacket(unsigned int iIndex)  { (void)iIndex; return false; }
};
