// The game phase's item handlers over random framed packets (tests/stream/GamePhaseFuzzInput.h):
// fly targets and indexed flies, fishing, the refine dialogs, the equipment view, the dragon soul
// refine, the cube's recipes, chest drop lists, the event display and the ground items, with the
// main character (VID 1) and two others present, registered unbuilt (the fuzz build has no race
// data); every handler reads only its framed packet.
#include "tests/stream/GamePhaseFuzzInput.h"
#include "actor/FlyingManager.h"
#include "game/ItemManager.h"
#include "game/PythonCharacterManager.h"
#include "game/PythonCubeRenewal.h"
#include "game/PythonItem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* c_pbData, size_t uSize)
{
	CPythonCharacterManager kCharacters;
	CPythonPlayer           kPlayer;
	CPythonItem             kItems;
	CItemManager            kItemTable;
	CPythonCubeRenewal      kCube;
	CFlyingManager          kFlying;
	for (uint32_t dwVID : {1u, 2u, 3u})
		kCharacters.RegisterInstance(dwVID);
	kCharacters.SetMainInstance(1);
	CPythonNetworkStream kStream;
	kStream.SetRecvBufferSize(65536);
	kStream.SetSendBufferSize(65536);
	gamephasefuzz::Run(kStream, c_pbData, uSize, gamephasefuzz::c_abyItemHeaders, sizeof(gamephasefuzz::c_abyItemHeaders));
	kCharacters.Destroy();
	return 0;
}
