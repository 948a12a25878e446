#pragma once
// The game stream as the account connection sees it: the connection hands over the login key
// and the game server's address once the account server accepted the login, and empties the
// game stream's secrets when it has sealed its own login packet. The one implementation is the
// game stream of its own floor (stream/), published by its constructor. The character scripts
// also report through it the motion files that did not register.
//
// The local player (game/) asks and sends through it too: whether the Game phase runs, the
// stream's game handler object, the socket's round trip, and the player's requests. Until the
// game stream implements a request it answers "not sent" (false) and sends nothing.
#include "base/Singleton.h"
#include "script/PythonUtils.h"

#include <cstddef>
#include <cstdint>

class IAbstractGameStream : public TAbstractSingleton<IAbstractGameStream>
{
public:
	// One pushed victim of the position-sync request (header 190): 20 bytes on the wire.
	struct SSyncPositionElement
	{
		uint32_t dwVID   = 0;
		int32_t  lStartX = 0;
		int32_t  lStartY = 0;
		int32_t  lDestX  = 0;
		int32_t  lDestY  = 0;
	};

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

	// ---- what the local player asks ----
	virtual bool      IsGamePhase()                      { return false; }
	virtual PyObject* GetGameHandler()                   { return nullptr; }	// borrowed; null: none
	// The socket's round trip in ms; false when not connected or not measurable.
	virtual bool      GetTcpRoundTrip(uint32_t* pdwMs)   { (void)pdwMs; return false; }
	// The leave step of the Game phase: the stream's own name cache, its flag and sub-object.
	virtual void      ResetOnGameLeave()                 {}

	// ---- the local player's requests; false: not sent ----
	// Positions are map pixels (y grows to the south), rotations degrees.
	virtual bool SendCharacterStatePacket(float fX, float fY, float fZ, float fRotation, uint32_t eFunc, uint32_t uArg)
	{ (void)fX; (void)fY; (void)fZ; (void)fRotation; (void)eFunc; (void)uArg; return false; }
	virtual bool SendTargetPacket(uint32_t dwVID)                                 { (void)dwVID; return false; }
	virtual bool SendBattleAttackPacket(uint8_t byType, uint32_t dwVictimVID)     { (void)byType; (void)dwVictimVID; return false; }
	virtual bool SendFlyTargetingPacket(uint32_t dwVID, float fX, float fY, float fZ)
	{ (void)dwVID; (void)fX; (void)fY; (void)fZ; return false; }
	virtual bool SendAddFlyTargetingPacket(uint32_t dwVID, float fX, float fY, float fZ)
	{ (void)dwVID; (void)fX; (void)fY; (void)fZ; return false; }
	virtual bool SendShootPacket(uint8_t byType)                                  { (void)byType; return false; }
	virtual bool SendUseSkillPacket(uint32_t dwSkillIndex, uint32_t dwTargetVID)  { (void)dwSkillIndex; (void)dwTargetVID; return false; }
	virtual bool SendGuildUseSkillPacket(uint32_t dwSkillIndex, uint32_t dwTargetVID) { (void)dwSkillIndex; (void)dwTargetVID; return false; }
	virtual bool SendItemUsePacket(uint8_t byWindow, uint16_t wCell)              { (void)byWindow; (void)wCell; return false; }
	virtual bool SendItemPickUpPacket(uint32_t dwItemID)                          { (void)dwItemID; return false; }
	virtual bool SendOnClickPacket(uint32_t dwVID)                                { (void)dwVID; return false; }
	virtual bool SendQuickSlotAddPacket(uint8_t byGlobalSlot, uint8_t byType, uint16_t wPosition)
	{ (void)byGlobalSlot; (void)byType; (void)wPosition; return false; }
	virtual bool SendQuickSlotDelPacket(uint16_t wGlobalSlot)                     { (void)wGlobalSlot; return false; }
	virtual bool SendQuickSlotSwapPacket(uint8_t byGlobalSlot, uint8_t byOtherGlobalSlot)
	{ (void)byGlobalSlot; (void)byOtherGlobalSlot; return false; }
	virtual bool SendFishingPacket(int iDirection)                                { (void)iDirection; return false; }
	virtual bool SendChatPacket(const char* c_szText, uint8_t byType)             { (void)c_szText; (void)byType; return false; }
	virtual bool SendRequestLevelPacket(const char* c_szName, uint8_t byValue)    { (void)c_szName; (void)byValue; return false; }
	// One sync-position request carrying every element (the stream splits what its 16-bit total
	// cannot carry).
	virtual bool SendSyncPositionPacket(const SSyncPositionElement* c_pkElements, size_t uCount)
	{ (void)c_pkElements; (void)uCount; return false; }
	// The item requests of the inventory, the ground items and the crafting window: the pick-up
	// of many ground items (at most 32 VIDs go out), the dragon soul refine with its fifteen
	// positions (window, cell), and the cube's make and close requests.
	virtual bool SendItemPickUpMultiPacket(const uint32_t* c_pdwVIDs, size_t uCount) { (void)c_pdwVIDs; (void)uCount; return false; }
	virtual bool SendDragonSoulRefinePacket(uint8_t bySubHeader, const uint8_t* c_pbyWindows, const uint16_t* c_pwCells)
	{ (void)bySubHeader; (void)c_pbyWindows; (void)c_pwCells; return false; }
	virtual bool CubeRenewalMakeItem(int32_t iFirst, int32_t iSecond, int32_t iThird) { (void)iFirst; (void)iSecond; (void)iThird; return false; }
	virtual bool CubeRenewalClose()                                                { return false; }

	// ---- the trade windows' requests; false: not sent ----
	// The built private shop (header 55): the title (32 characters at most), the second text (24 at
	// most) and uCount stock entries of 18 bytes each, in the order they go out.
	virtual bool SendBuildPrivateShopPacket(const char* c_szTitle, const char* c_szSecondText, const uint8_t* c_pbyEntries, size_t uCount)
	{ (void)c_szTitle; (void)c_szSecondText; (void)c_pbyEntries; (void)uCount; return false; }
	// The switchbot's start of a slot with uCount wanted-attribute records of 15 bytes, and its
	// stop (header 171).
	virtual bool SendSwitchbotStartPacket(uint8_t bySlot, const uint8_t* c_pbyRecords, size_t uCount)
	{ (void)bySlot; (void)c_pbyRecords; (void)uCount; return false; }
	virtual bool SendSwitchbotStopPacket(uint8_t bySlot)                           { (void)bySlot; return false; }
};
