// The game phase's messenger, guild, party, lover, guild war and imperial war handlers over
// random framed packets (tests/stream/GamePhaseFuzzInput.h), with the messenger, the guild (holding
// the main player as a member, so that a removal may take the player's own) and characters
// present (a party leader's invitation names one); every handler reads only its framed packet.
#include "tests/stream/GamePhaseFuzzInput.h"
#include "game/PythonCharacterManager.h"
#include "social/PythonGuild.h"
#include "social/PythonMessenger.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* c_pbData, size_t uSize)
{
	CPythonCharacterManager kCharacters;
	CPythonPlayer           kPlayer;
	CPythonMessenger        kMessenger;
	CPythonGuild            kGuild;
	for (uint32_t dwVID : {1u, 2u, 3u})
		kCharacters.RegisterInstance(dwVID);
	kCharacters.SetMainInstance(1);
	kPlayer.SetName("hero");
	CPythonGuild::SGuildMember kMember;
	kMember.dwPID   = 10;
	kMember.strName = "hero";
	kGuild.AppendMember(kMember);
	CPythonNetworkStream kStream;
	kStream.SetRecvBufferSize(65536);
	kStream.SetSendBufferSize(65536);
	gamephasefuzz::RunOver(kStream, gamephasefuzz::BuildPackets(c_pbData, uSize, gamephasefuzz::c_abyGuildHeaders,
	                                                            sizeof(gamephasefuzz::c_abyGuildHeaders)));
	kCharacters.Destroy();
	return 0;
}
