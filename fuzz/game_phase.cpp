// The game phase's character, quest and dialog handlers over random framed packets
// (tests/stream/GamePhaseFuzzInput.h), with characters present: the main character (VID 1) and three
// others, registered unbuilt (the fuzz build has no race data), the dialog engine and the quest
// list; every handler reads only its framed packet.
#include "tests/stream/GamePhaseFuzzInput.h"
#include "game/PythonCharacterManager.h"
#include "game/PythonEventManager.h"
#include "game/PythonQuest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* c_pbData, size_t uSize)
{
	CPythonCharacterManager kCharacters;
	CPythonPlayer           kPlayer;
	CPythonEventManager     kEvents;
	CPythonQuest            kQuests;
	for (uint32_t dwVID : {1u, 2u, 3u, 0x10000001u})
		kCharacters.RegisterInstance(dwVID);
	kCharacters.SetMainInstance(1);
	CPythonNetworkStream kStream;
	kStream.SetRecvBufferSize(65536);
	kStream.SetSendBufferSize(65536);
	gamephasefuzz::Run(kStream, c_pbData, uSize);
	kCharacters.Destroy();
	return 0;
}
