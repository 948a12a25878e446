// The game phase's player handlers over random framed packets (tests/stream/GamePhaseFuzzInput.h):
// points, point changes, items set and updated, ground items, quick slots and skill levels, with
// the main character (VID 1) and two others present, registered unbuilt (the fuzz build has no
// race data); every handler reads only its framed packet and the player's tables stay in range.
#include "tests/stream/GamePhaseFuzzInput.h"
#include "game/PythonCharacterManager.h"
#include "game/PythonItem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* c_pbData, size_t uSize)
{
	CPythonCharacterManager kCharacters;
	CPythonPlayer           kPlayer;
	CPythonItem             kItems;
	for (uint32_t dwVID : {1u, 2u, 3u})
		kCharacters.RegisterInstance(dwVID);
	kCharacters.SetMainInstance(1);
	for (uint32_t dwSkill : {3u, 113u, 117u})
		kPlayer.SetSkill(dwSkill, dwSkill);
	CPythonNetworkStream kStream;
	kStream.SetRecvBufferSize(65536);
	kStream.SetSendBufferSize(65536);
	gamephasefuzz::Run(kStream, c_pbData, uSize, true);
	kCharacters.Destroy();
	return 0;
}
