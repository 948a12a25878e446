// The game stream's phases, non-game handlers and senders, fed framed bytes directly: the script
// calls a handler and the phase windows receive form a transcript, and what the stream appends
// to its output is compared field by field with the fake servers' view of the protocol.
#include "GameStreamTestSupport.h"

#include "stream/NetworkSettings.h"
#include "stream/PythonNetworkStream.h"
#include "base/Locale.h"
#include "base/Timer.h"
#include "game/PythonPlayer.h"
#include "net/AccountConnector.h"
#include "net/DeviceInfo.h"
#include "net/SecureChannel.h"
#include "platform/Time.h"
#include "tests/net/PumpUntil.h"
#include "tools/testserver/GamePackets.h"
#include "tools/testserver/ItemPackets.h"
#include "tools/testserver/TestServer.h"
#include "tests/net/TrustedServer.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <functional>

#include <string>
#include <vector>

namespace
{
	// The order of the names matters: SStream hands window i of this list to SetPhaseWindow(i),
	// and a recorder's name becomes the prefix of its lines in the transcript, as in
	// "login.OnLoginStart".
	const char c_szRecorders[] = R"(
handler = Recorder('handler')
windows = [Recorder(n) for n in ('logo', 'login', 'select', 'create', 'load', 'game', 'empire')]
)";

	// A stream wired to recorders, with its output buffer still empty. A test feeds it bytes,
	// takes the script calls with Calls and reads what it wants to send with Sent, with no socket
	// involved. kPlayer stands before kStream, so the player is constructed first and destroyed
	// last.
	struct SStream
	{
		CPythonPlayer        kPlayer;
		CPythonNetworkStream kStream;

		// The output size is a parameter so that a test can pick a buffer small enough to fill.
		explicit SStream(int iSend = 65536)
		{
			EXPECT_TRUE(k4test::RunRecorders(c_szRecorders));
			kStream.SetRecvBufferSize(65536);
			kStream.SetSendBufferSize(iSend);
			kStream.SetHandler(k4test::MainObject("handler"));
			PyObject* poWindows = k4test::MainObject("windows");
			// The 7 has to match the length of the windows list. PyList_GetItem returns a borrowed
			// reference, so nothing is released here, and past the end it would return null with a
			// Python error set.
			for (int i = 0; i < 7; ++i)
				kStream.SetPhaseWindow(i, PyList_GetItem(poWindows, i));
			// Clears whatever the wiring itself may have recorded, so a transcript starts with the
			// first packet a test feeds.
			EXPECT_TRUE(k4test::Run("calls.clear()"));
		}
		// Runs while both members are still alive, so the stream lets go of its script objects
		// before its own destruction begins.
		~SStream() { kStream.ResetScriptObjects(); }

		// Hands over exactly these bytes in one call, which may be less than a whole packet.
		void Feed(const std::vector<uint8_t>& c_rkBytes) { kStream.ProcessPacketBytes(c_rkBytes.data(), c_rkBytes.size()); }
		void Feed(std::initializer_list<std::vector<uint8_t>> kPackets) { k4test::FeedTogether(kStream, kPackets); }
		// Takes the transcript and leaves it empty, so each check sees only the calls since the
		// last one. Tests also call it without using the result, to drop the calls made on
		// entering a phase.
		std::string Calls() { return k4test::TakeCalls(); }
		// Copies the output gathered so far into a vector, so a test can cut it into packets
		// without touching the stream's buffer.
		std::vector<uint8_t> Sent()
		{
			const uint8_t* c_pb = kStream.GetSendData();
			return std::vector<uint8_t>(c_pb, c_pb + kStream.GetSendBufferSize());
		}
	};

	// The error lines of what runs between StartErrors and Errors.
	void StartErrors() { testing::internal::CaptureStderr(); }
	// Ends the capture as it returns the text. Googletest allows one stderr capture at a time, so
	// a StartErrors needs its Errors before the next capture begins.
	std::string Errors() { return testing::internal::GetCapturedStderr(); }
}

// One stream runs through the whole table, so a row starts in the phase the row before it left.
// That is why the rows for phases 0 and 9 still expect "Game", and why the second row for phase 3
// tests entering Select from Select.
TEST(GameStreamPhases, PhasePacketsEnterEachPhaseAndCallTheScripts)
{
	SStream s;
	struct SCase
	{
		uint8_t     byPhase;
		const char* c_szPhase;
		const char* c_szCalls;
	};
	const SCase c_akCases[] = {
		{1, "HandShake", "login.OnHandShake"},
		{2, "Login", "login.OnLoginStart"},
		{3, "Select", "handler.SetSelectEmpirePhase"},
		{3, "Select", "handler.SetSelectEmpirePhase"},	// again in Select: no leave step, the call again
		{4, "Loading", ""},
		{5, "Game", "game.SetApplicationText"},
		{0, "Game", "handler.SetLoginPhase"},			// phase 0 only informs the scripts
		{9, "Game", ""},								// an unknown phase is ignored
	};
	EXPECT_EQ(s.kStream.GetPhaseName(), "OffLine");
	for (const SCase& c_rk : c_akCases)
	{
		s.Feed(fake::Phase(c_rk.byPhase));
		EXPECT_EQ(s.kStream.GetPhaseName(), c_rk.c_szPhase) << int(c_rk.byPhase);
		EXPECT_EQ(s.Calls(), c_rk.c_szCalls) << int(c_rk.byPhase);
	}
}

TEST(GameStreamPhases, SelectWithAnEmpireAndDirectEnterAskForTheirPhases)
{
	SStream s;
	// The empire has to arrive before the Select phase packet: with empire 2 known, Select asks
	// for the character selection, while the table above, with no empire set, gets
	// SetSelectEmpirePhase from the same packet.
	s.Feed({fake::Phase(2), fake::Empire(2), fake::Phase(3)});
	EXPECT_EQ(s.kStream.GetEmpireID(), 2u);
	EXPECT_EQ(s.Calls(), "login.OnLoginStart|handler.SetSelectCharacterPhase");
}

TEST(GameStreamPhases, OffLineTakesOnlyThePhasePacket)
{
	SStream s;
	StartErrors();
	// The ping comes first on purpose: it is reported and skipped, and the phase packet behind it
	// in the same feed must still move the stream to HandShake.
	s.Feed({fake::Ping(), fake::Phase(1)});
	EXPECT_EQ(s.kStream.GetPhaseName(), "HandShake");
	EXPECT_TRUE(s.Sent().empty()) << "no pong outside the phases that take a ping";
	EXPECT_NE(Errors().find("Phase OffLine does not handle this header (header: 44"), std::string::npos);
}

// An unhandled packet costs exactly itself: the packet behind it is still handled.
TEST(GameStreamPhases, AnUnhandledHeaderSkipsOnlyItsPacket)
{
	SStream s;
	s.Feed({fake::Phase(3)});
	s.Calls();
	// The length is what counts here. The stream must step over 47 bytes for header 1; with any
	// other length it would read the next header from the wrong place and lose the empire and the
	// deletion that follow.
	std::vector<uint8_t> kGame(47, 0);
	kGame[0] = 1;	// a game packet (47 bytes) in Select
	StartErrors();
	s.Feed({kGame, fake::Empire(3), fake::DeleteSuccess(1)});
	EXPECT_NE(Errors().find("Phase Select does not handle this header (header: 1"), std::string::npos);
	EXPECT_EQ(s.kStream.GetEmpireID(), 3u);
	EXPECT_EQ(s.Calls(), "select.OnDeleteSuccess(1,)");
	// The length field is two bytes, lowest first, and counts the header and itself: 1 + 2 = 3, so
	// this packet has no body and the empire packet starts right behind it.
	s.Feed({std::vector<uint8_t>{5, 3, 0}, fake::Empire(1)});	// header 5 carries its total length
	EXPECT_EQ(s.kStream.GetEmpireID(), 1u) << "header 5 reported, the empire behind it kept";
}

// Loading has to take game packets because they can arrive before the Game phase does. The proof
// is indirect: no "does not handle" line, a count of zero unhandled packets, and an error line
// that the special effect handler itself writes.
TEST(GameStreamPhases, LoadingPassesGamePacketsToTheGamePhase)
{
	SStream s;
	s.Feed({fake::Phase(4)});
	std::vector<uint8_t> kGame(47, 0);
	kGame[0] = 1;	// a character comes into view: handled by the game phase
	kGame[1] = 9;
	std::vector<uint8_t> kEffect(6, 0);
	kEffect[0] = 114;	// a special effect of type 0: the game phase's line for it
	StartErrors();
	s.Feed({kGame, kEffect, fake::Ping()});
	const std::string c_strErrors = Errors();
	EXPECT_EQ(c_strErrors.find("does not handle"), std::string::npos) << c_strErrors;
	EXPECT_NE(c_strErrors.find("TPacketGCSpecialEffect"), std::string::npos) << c_strErrors;
	EXPECT_EQ(s.kStream.GetUnhandledGamePackets(), 0u) << "headers 1 and 114 handled";
	// Exactly one byte goes out: the ping's answer, header 254. This also shows that entering
	// Loading and the two game packets sent nothing.
	EXPECT_EQ(s.Sent(), std::vector<uint8_t>{254});
}

// Feeds the form with four slots, then the form with three. The second must overwrite slots 0 to
// 2, even with empty characters, and leave slot 3 and its guild alone.
TEST(GameStreamSlots, LoginSuccessFillsSlotsAndThreeLeaveTheFourth)
{
	SStream s;
	s.Feed(fake::Phase(2));
	SFakeCharacterSlot kA;
	kA.dwID = 7;
	// 30 characters are more than the name field carries, so the slot must end up with exactly 24
	// and no stray bytes from the next field.
	kA.strName = std::string(30, 'n');	// cut to 24 on the wire
	kA.byLevel = 42;
	// Four different values catch swapped fields: the order on the wire is strength, health,
	// dexterity, intelligence.
	kA.abyStats[0] = 1; kA.abyStats[1] = 2; kA.abyStats[2] = 3; kA.abyStats[3] = 4;
	kA.dwBody = 11; kA.dwHair = 12; kA.dwWeapon = 13;
	kA.abyAddress[0] = 10; kA.abyAddress[1] = 1; kA.abyAddress[2] = 2; kA.abyAddress[3] = 3;
	kA.wPort = 13001;
	SFakeCharacterSlot kD;
	kD.dwID = 99;
	kD.strName = "fourth";
	s.Feed(fake::LoginSuccess({kA, SFakeCharacterSlot(), SFakeCharacterSlot(), kD}, {5, 0, 0, 8}, {"guild", "", "", "other"}, 77, 88));
	EXPECT_EQ(s.Calls(), "login.OnLoginStart|select.Refresh");
	const SNetworkCharacterSlot& c_rkA = s.kStream.GetSlot(0);
	EXPECT_EQ(c_rkA.dwID, 7u);
	EXPECT_EQ(c_rkA.strName, std::string(24, 'n'));
	EXPECT_EQ(c_rkA.byLevel, 42);
	EXPECT_EQ(c_rkA.byStrength, 1);
	EXPECT_EQ(c_rkA.byHealth, 2);
	EXPECT_EQ(c_rkA.byDexterity, 3);
	EXPECT_EQ(c_rkA.byIntelligence, 4);
	EXPECT_EQ(c_rkA.dwBodyPart, 11u);
	EXPECT_EQ(c_rkA.dwHairPart, 12u);
	EXPECT_EQ(c_rkA.dwWeaponPart, 13u);
	// The address bytes 10, 1, 2, 3 are read lowest first: 10 is 0x0A in the low byte and 3 is the
	// high byte, giving 0x0302010A.
	EXPECT_EQ(c_rkA.dwAddress, 0x0302010Au);
	EXPECT_EQ(c_rkA.wPort, 13001);
	EXPECT_EQ(s.kStream.GetSlotGuildName(0), "guild");
	EXPECT_EQ(s.kStream.GetMarkHandle(), 77u);
	EXPECT_EQ(s.kStream.GetMarkRandomKey(), 88u);
	EXPECT_EQ(s.kStream.GetSlot(3).strName, "fourth");

	// Empty guild lists are passed too, so the guild id 8 checked below can only be left over from
	// the first packet.
	s.Feed(fake::LoginSuccess({SFakeCharacterSlot(), SFakeCharacterSlot(), SFakeCharacterSlot()}, {}, {}, 1, 2));
	EXPECT_EQ(s.kStream.GetSlot(0).dwID, 0u);
	EXPECT_EQ(s.kStream.GetSlot(3).strName, "fourth") << "three slots leave slot 3 as it was";
	EXPECT_EQ(s.kStream.GetSlotGuildID(3), 8u);
}

// In Select the server may send the account's characters again: both forms fill the slots and
// refresh the selection, as in Login.
TEST(GameStreamSlots, LoginSuccessInSelectRefreshesTheSlots)
{
	SStream s;
	s.Feed(fake::Phase(3));
	s.Calls();
	SFakeCharacterSlot kA;
	kA.dwID    = 21;
	kA.strName = "secilen";
	StartErrors();
	s.Feed(fake::LoginSuccess({kA, SFakeCharacterSlot(), SFakeCharacterSlot(), kA}, {3, 0, 0, 4}, {"g", "", "", "h"}, 5, 6));
	EXPECT_EQ(s.Calls(), "select.Refresh");
	EXPECT_EQ(s.kStream.GetSlot(0).strName, "secilen");
	EXPECT_EQ(s.kStream.GetSlotGuildName(3), "h");
	EXPECT_EQ(s.kStream.GetMarkHandle(), 5u);
	// The character moves from slot 0 to slot 1, so the checks below show both that an empty slot
	// in the packet clears the stored one and that the new place is filled.
	s.Feed(fake::LoginSuccess({SFakeCharacterSlot(), kA, SFakeCharacterSlot()}, {}, {}, 7, 8));
	EXPECT_EQ(s.Calls(), "select.Refresh");
	EXPECT_EQ(s.kStream.GetSlot(0).dwID, 0u);
	EXPECT_EQ(s.kStream.GetSlot(1).dwID, 21u);
	EXPECT_EQ(s.kStream.GetSlotGuildName(3), "h") << "three slots leave slot 3 as it was";
	EXPECT_EQ(Errors().find("does not handle"), std::string::npos) << Errors();
}

TEST(GameStreamSlots, SelectPacketsCreateDeleteAndRename)
{
	SStream s;
	s.Feed(fake::Phase(3));
	s.Calls();
	SFakeCharacterSlot kNew;
	kNew.dwID = 5;
	kNew.strName = "made";
	StartErrors();
	// Valid slots are 0 to 3, so 4 is the first one out of range. It must be reported and dropped
	// without a script call, which is why the transcript holds a single OnCreateSuccess.
	s.Feed({fake::CreateSuccess(2, kNew), fake::CreateSuccess(4, kNew)});
	EXPECT_NE(Errors().find("OUT OF RANGE SLOT(4) > PLATER_PER_ACCOUNT(4)"), std::string::npos);
	EXPECT_EQ(s.Calls(), "create.OnCreateSuccess");
	EXPECT_EQ(s.kStream.GetSlot(2).strName, "made");

	// The rename names a character id, not a slot. Id 5 was stored in slot 2 above, so the window
	// hears 2; id 6 is in no slot, and the stream reports failure code 100 instead of changing
	// anything.
	s.Feed({fake::ChangeName(5, "renamed"), fake::ChangeName(6, "nobody")});
	EXPECT_EQ(s.Calls(), "select.OnChangeName(2, 'renamed')|select.OnCreateFailure(100,)");
	EXPECT_EQ(s.kStream.GetSlot(2).strName, "renamed");

	// Four packets give four calls, but not one each: the deletion of slot 4 is out of range and
	// calls nothing, while header 9, a failed creation with reason 3, is passed to both the create
	// and the select window.
	s.Feed({fake::DeleteSuccess(2), fake::DeleteSuccess(4), std::vector<uint8_t>{9, 3}, std::vector<uint8_t>{11}});
	EXPECT_EQ(s.Calls(), "select.OnDeleteSuccess(2,)|create.OnCreateFailure(3,)|select.OnCreateFailure(3,)|select.OnDeleteFailure");
	EXPECT_EQ(s.kStream.GetSlot(2).dwID, 0u);
}

// The reply carries the time moved on by twice the delta, with the delta set to zero: 1000 + 2 *
// 50 = 1100. Only the reply's header depends on the phase.
TEST(GameStreamTime, HandshakeRepliesDifferByPhase)
{
	SStream s;
	s.Feed(fake::Phase(1));
	s.Feed(fake::Handshake(255, 9, 1000, 50));
	EXPECT_EQ(s.Sent(), fake::Handshake(255, 9, 1100, 0)) << "HandShake phase: header 255, time + 2 delta";
	// The server clock is set to time plus delta, 1000 + 50 = 1050, and keeps running, so only a
	// lower bound can be checked.
	EXPECT_GE(GetServerMillisecond(), 1050u);

	// A fresh stream starts with empty output, so Sent holds only the reply made in Select.
	SStream t;
	t.Feed(fake::Phase(3));
	t.Feed(fake::Handshake(255, 9, 1000, 50));
	EXPECT_EQ(t.Sent(), fake::Handshake(252, 9, 1100, 0)) << "Select phase: header 252";
	t.Feed(std::vector<uint8_t>{252});
	EXPECT_GE(GetServerMillisecond(), 1050u);
}

// Entering Login sends the login packet by itself. Without a login key it is the long form with id
// and password; once SetLoginKey has been called it is the short form with id, key and random
// value.
TEST(GameStreamLogin, LoginPhaseSendsByIdOrByKeyAndWipesThePassword)
{
	SStream s;
	// Both texts fill their fields: the 31 character id is one too long and is cut to 30, and the
	// 16 character password just fits its 17 bytes with the closing zero.
	s.kStream.SetLoginInfo(std::string(31, 'i').c_str(), std::string(16, 'p').c_str(), "third");
	s.Feed(fake::Phase(2));
	std::vector<uint8_t> kSent = s.Sent();
	std::vector<std::vector<uint8_t>> kPackets = fake::TakeClientPackets(kSent, false);
	ASSERT_EQ(kPackets.size(), 1u);
	// The checked fields add up to the whole packet: 1 header byte, 31 for the id, 17 for the
	// password and 256 zero bytes make 305. So the third login text, "third", does not appear in
	// it.
	ASSERT_EQ(kPackets[0].size(), 305u);
	EXPECT_EQ(kPackets[0][0], 1);
	EXPECT_EQ(fake::TextField(kPackets[0], 1, 31), std::string(30, 'i'));
	EXPECT_EQ(kPackets[0][31], 0);
	EXPECT_EQ(fake::TextField(kPackets[0], 32, 17), std::string(16, 'p'));
	EXPECT_EQ(kPackets[0][48], 0);
	EXPECT_TRUE(fake::IsZero(kPackets[0], 49, 256));

	SStream t;
	// Renewed before the phase is entered, because the packet is built on entry and its last 16
	// bytes are compared with this value below.
	RenewLoginRandomValue();
	t.kStream.SetLoginInfo("id", "pw", "");
	t.kStream.SetLoginKey(0xA1B2C3D4u);
	t.Feed(fake::Phase(2));
	kSent = t.Sent();
	kPackets = fake::TakeClientPackets(kSent, false);
	ASSERT_EQ(kPackets.size(), 1u);
	// The short form adds up as 1 header byte, 31 for the id, 4 for the key, 46 zero bytes and 16
	// of random value, which makes 98.
	ASSERT_EQ(kPackets[0].size(), 98u);
	EXPECT_EQ(kPackets[0][0], 109);
	EXPECT_EQ(fake::TextField(kPackets[0], 1, 31), "id");
	EXPECT_EQ(fake::U32(kPackets[0], 32), 0xA1B2C3D4u);
	EXPECT_TRUE(fake::IsZero(kPackets[0], 36, 46));
	EXPECT_EQ(std::vector<uint8_t>(kPackets[0].begin() + 82, kPackets[0].end()),
	          std::vector<uint8_t>(GetLoginRandomValue(), GetLoginRandomValue() + 16));
}

TEST(GameStreamLogin, LoginFailureAndChallengesReachTheLoginWindow)
{
	SStream s;
	s.Feed(fake::Phase(2));
	s.Calls();
	std::vector<uint8_t> kGame(47, 0);
	kGame[0] = 1;	// a game packet the Login phase does not know
	StartErrors();
	// The eight matrix card bytes are two groups of four, each read lowest byte first but given to
	// the script highest first: 1, 2, 3, 4 becomes 4, 3, 2, 1. In the same way header 118's bytes
	// 4, 3, 2, 1 make the login key 0x01020304. The unknown packet comes last, so its error cannot
	// hide the others.
	s.Feed({fake::LoginFailure("BLOCK", 3), std::vector<uint8_t>{116, 1, 2, 3, 4, 5, 6, 7, 8}, std::vector<uint8_t>{118, 4, 3, 2, 1},
	        std::vector<uint8_t>{202}, kGame});
	EXPECT_NE(Errors().find(": 1, state Login"), std::string::npos);
	EXPECT_EQ(s.Calls(), "login.OnLoginFailure('BLOCK', 3)|login.OnMatrixCard(4, 3, 2, 1, 8, 7, 6, 5)|"
	                     "login.BINARY_OnNEWQOTZPasspodRequest");
	EXPECT_EQ(s.kStream.GetLoginKey(), 0x01020304u);
}

TEST(GameStreamLogin, ASplitLoginFailureIsHandledOnceWhole)
{
	SStream s;
	s.Feed(fake::Phase(2));
	s.Calls();
	const std::vector<uint8_t> c_kFailure = fake::LoginFailure("WRONGPWD", 1);
	s.Feed(std::vector<uint8_t>(c_kFailure.begin(), c_kFailure.begin() + 6));
	EXPECT_EQ(s.Calls(), "");
	// The whole packet is fed again, not just its remainder: ProcessPacketBytes does not keep the
	// six bytes of the first call. If it did, they would stand in front of this packet and the
	// login failure would be misread.
	s.Feed(c_kFailure);
	EXPECT_EQ(s.Calls(), "login.OnLoginFailure('WRONGPWD', 1)");
}

TEST(GameStreamSenders, SelectionPacketsFieldByField)
{
	SStream s;
	// The name has 30 characters for a 25 byte field, so 24 and a closing zero go out.
	EXPECT_TRUE(s.kStream.SendCreateCharacterPacket(1, std::string(30, 'c').c_str(), 3, 1, 4, 5, 6, 7));
	EXPECT_TRUE(s.kStream.SendDestroyCharacterPacket(2, "12345678"));
	EXPECT_TRUE(s.kStream.SendSelectCharacterPacket(3));
	EXPECT_TRUE(s.kStream.SendSelectEmpirePacket(2));
	EXPECT_TRUE(s.kStream.SendChangeNamePacket(1, "newname"));
	EXPECT_TRUE(s.kStream.SendEnterGamePacket());
	std::vector<uint8_t> kSent = s.Sent();
	std::vector<std::vector<uint8_t>> k = fake::TakeClientPackets(kSent, false);
	ASSERT_EQ(k.size(), 6u);
	EXPECT_EQ(k[0][1], 1);
	EXPECT_EQ(fake::TextField(k[0], 2, 25), std::string(24, 'c'));
	EXPECT_EQ(k[0][26], 0);
	// The argument 3 takes two bytes, lowest first, while the others take one, so the six numbers
	// become seven bytes.
	EXPECT_EQ(std::vector<uint8_t>(k[0].begin() + 27, k[0].end()), (std::vector<uint8_t>{3, 0, 1, 4, 5, 6, 7}));
	EXPECT_EQ(fake::TextField(k[1], 2, 8), "1234567") << "a private code of 8 goes out as 7 and a zero";
	EXPECT_EQ(k[2], (std::vector<uint8_t>{6, 3}));
	EXPECT_EQ(k[3], (std::vector<uint8_t>{90, 2}));
	// Sending the choice also stores it in the stream; no answer from the server is needed.
	EXPECT_EQ(s.kStream.GetEmpireID(), 2u);
	EXPECT_EQ(fake::TextField(k[4], 2, 25), "newname");
	EXPECT_EQ(k[5], std::vector<uint8_t>{10});
}

TEST(GameStreamSenders, AFullBufferTakesNothingOfTheRecord)
{
	// The create record takes 34 of the 36 bytes. The rename needs at least 27 and cannot fit. The
	// empire record is only 2 bytes, yet 34 + 2 = 36 is refused as well, so a record may not fill
	// the buffer to its last byte.
	SStream s(36);
	EXPECT_TRUE(s.kStream.SendCreateCharacterPacket(1, "a", 0, 0, 0, 0, 0, 0));	// 34 of 36
	EXPECT_FALSE(s.kStream.SendChangeNamePacket(1, "b"));
	EXPECT_FALSE(s.kStream.SendSelectEmpirePacket(3));
	EXPECT_EQ(s.kStream.GetEmpireID(), 0u) << "the empire is stored only when the record went out";
	EXPECT_EQ(s.Sent().size(), 34u);
}

// The main character packet in Loading triggers the reports. With the value from SetKvkk set to 7
// there are three packets; when it is never set, the one with header 231 is left out.
TEST(GameStreamReports, MainCharacterSendsTheReportsByConsent)
{
	ResetLocaleState();	// the report's header follows the locale, which other cases change
	// Replaces the places the device report reads from, so its text does not depend on the machine
	// running the test.
	SDeviceInfoSources kSources;
	kSources.strRoot         = "devroot";
	kSources.fnProcessorName = [] { return std::string("Test CPU"); };
	SetDeviceInfoSources(kSources);
	SetClientBuildTimeText("Tue Dec  8 19:17:03 2026");

	SStream s;
	s.kStream.SetKvkk(7);
	s.Feed(fake::Phase(4));
	s.Calls();
	s.Feed(fake::MainCharacter(1234, 2, "hero", 100, 200, 3, 1));
	EXPECT_EQ(s.Calls(), "load.LoadData(100, 200)");
	EXPECT_EQ(s.kStream.GetMainActorVID(), 1234u);
	EXPECT_EQ(s.kStream.GetMainActorEmpire(), 3u);
	EXPECT_EQ(s.kStream.GetMainActorSkillGroup(), 1u);
	std::vector<uint8_t> kSent = s.Sent();
	std::vector<std::vector<uint8_t>> k = fake::TakeClientPackets(kSent, false);
	ASSERT_EQ(k.size(), 3u);
	EXPECT_EQ(k[0][0], 253) << "not the European service";
	EXPECT_EQ(fake::TextField(k[0], 34, 33), "Tue Dec  8 19:17:03 2026");
	EXPECT_EQ(k[1], (std::vector<uint8_t>{231, 7}));
	EXPECT_EQ(k[2][0], 232);
	// rfind with position 0 can match only at the start, so this checks that the text begins with
	// "plat=linux;".
	EXPECT_EQ(fake::TextField(k[2], 1, 512).rfind("plat=linux;", 0), 0u);
	EXPECT_NE(fake::TextField(k[2], 1, 512).find("cpu=Test CPU"), std::string::npos);

	SStream t;
	t.Feed(fake::Phase(4));
	t.Feed(fake::MainCharacter(1, 1, "x", 0, 0, 1, 0));
	// 67 bytes are the first report, whose last field starts at 34 and is 33 long; 513 are the
	// device report, one header byte and 512 of text. Anything more would mean the 231 packet went
	// out.
	EXPECT_EQ(t.Sent().size(), 67u + 513u) << "consent 0: two reports";
	// These sources are shared by the whole process, so the replaced ones must not stay behind for
	// later tests.
	SetDeviceInfoSources(SDeviceInfoSources());
}

// The first checks read the built-in values, so a test that changes one of these settings has to
// put it back.
TEST(GameStreamSettings, ReleaseAndTableSettingsHaveSettersAndParsers)
{
	EXPECT_EQ(GetClientReleaseText(), "2026102201");
	EXPECT_EQ(GetAccountPortList(), std::vector<uint16_t>(10, 12142));
	EXPECT_TRUE(GetWebServiceTable().empty());
	EXPECT_TRUE(GetPresenceTable().empty());
	std::vector<SWebServiceEntry> kWeb;
	EXPECT_TRUE(ParseWebServiceTable("a=http://x,b=https://y", kWeb));
	ASSERT_EQ(kWeb.size(), 2u);
	EXPECT_EQ(kWeb[1].strBase, "https://y");
	// An entry without "=" has no address part, and the parser refuses the list.
	EXPECT_FALSE(ParseWebServiceTable("a", kWeb));
	std::vector<uint16_t> kPorts;
	// 70000 does not fit in 16 bits. The list must come back empty, without the valid 1 in front
	// of it, so a refused text never yields half a list.
	EXPECT_FALSE(ParseAccountPortList("1,70000", kPorts));
	EXPECT_TRUE(kPorts.empty());
	std::vector<SPresenceRow> kRows;
	EXPECT_TRUE(ParsePresenceTable("srv|1234567890123456789|srvlogo|Srv|https://inv|https://web", kRows));
	ASSERT_EQ(kRows.size(), 1u);
	EXPECT_EQ(kRows[0].strImageKey, "srvlogo");
	SetAccountPortList({1, 2});
	EXPECT_EQ(GetAccountPortList(), (std::vector<uint16_t>{1, 2}));
	// Puts the default back, since the list is kept for the process and the check at the top of
	// this test expects it.
	SetAccountPortList(std::vector<uint16_t>(10, 12142));
}

// Direct entry to a slot's server: the login and selection script steps are left out, Select
// asks the handler for loading at once, entering Loading ends the mode; the server closing
// calls "SetLoginPhase".
TEST(GameStreamDirectEnter, EntersTheSlotsServerAndSkipsTheSelection)
{
	CTestServer kServer;
	ASSERT_TRUE(k4test::StartTrustedServer(kServer));

	SStream s;
	s.Feed(fake::Phase(2));
	SFakeCharacterSlot kSlot;
	kSlot.dwID  = 1;
	// The slot points at the test server's own port, so entering slot 0 leads back to this
	// process.
	kSlot.wPort = kServer.GetPort();
	s.Feed(fake::LoginSuccess({kSlot, {}, {}, {}}, {}, {}, 0, 0));
	s.Calls();
	// Slot 4 is past the last one and must be refused before anything is connected.
	EXPECT_FALSE(s.kStream.DirectEnter(4));
	ASSERT_TRUE(s.kStream.DirectEnter(0));
	EXPECT_TRUE(s.kStream.IsDirectEnter());
	// Client and server run on this one thread, so a wait has to drive both in turn; driving only
	// one would leave it waiting until the time runs out.
	auto RunUntil = [&](const std::function<bool()>& c_rfnDone)
	{
		return k4test::PumpUntil([&] { s.kStream.Process(); kServer.Pump(); }, c_rfnDone);
	};
	ASSERT_TRUE(RunUntil([&] { return kServer.IsEstablished() && s.kStream.IsOnline(); }));
	// Three phase packets, header 253 and the phase, in one send: HandShake, Select and Loading.
	// The stream must go through them in order.
	const std::vector<uint8_t> c_kPhases = {253, 1, 253, 3, 253, 4};
	kServer.SendData(c_kPhases.data(), c_kPhases.size());
	ASSERT_TRUE(RunUntil([&] { return s.kStream.GetPhaseName() == "Loading"; }));
	EXPECT_EQ(s.Calls(), "handler.SetLoadingPhase") << "no OnHandShake, no select call in direct-enter mode";
	EXPECT_FALSE(s.kStream.IsDirectEnter()) << "Loading ends the mode";
	kServer.CloseClient();
	ASSERT_TRUE(RunUntil([&] { return !s.kStream.IsOnline(); }));
	EXPECT_EQ(s.Calls(), "handler.SetLoginPhase");
	ResetServerPublicKey();
}

// The transfer to another server connects to the host its address names, lowest byte first
// (127.0.0.1 here: the other order would name 1.0.0.127), on its port, entering directly.
TEST(GameStreamDirectEnter, ATransferConnectsToTheHostItsAddressBytesName)
{
	CTestServer kServer;
	ASSERT_TRUE(k4test::StartTrustedServer(kServer));

	SStream s;
	// The test goes straight into Game, because the transfer packet belongs to that phase.
	s.kStream.EnterPhaseGame();
	// Read lowest byte first, 0x0100007F gives 7F, 00, 00, 01, which is 127.0.0.1.
	s.Feed(fake::Transfer(0x0100007F, kServer.GetPort()));
	EXPECT_TRUE(s.kStream.IsDirectEnter());
	auto RunUntil = [&](const std::function<bool()>& c_rfnDone)
	{
		return k4test::PumpUntil([&] { s.kStream.Process(); kServer.Pump(); }, c_rfnDone);
	};
	ASSERT_TRUE(RunUntil([&] { return kServer.IsEstablished() && s.kStream.IsOnline(); }));
	kServer.CloseClient();
	ASSERT_TRUE(RunUntil([&] { return !s.kStream.IsOnline(); }));
	ResetServerPublicKey();
}

// The account connection's script calls, fed straight into its chains.
TEST(AccountConnectorScripts, AnswersReachTheHandler)
{
	ASSERT_TRUE(k4test::RunRecorders(c_szRecorders));
	struct SCase
	{
		const char*          c_szName;
		int                  iState;
		std::vector<uint8_t> kBytes;
		const char*          c_szCalls;
	};
	// The last two rows show the difference from the game stream: a header the current state does
	// not know is not skipped but ends in OnConnectFailure. An auth answer is valid in STATE_AUTH,
	// yet the same kind of packet fails in STATE_HANDSHAKE, whatever its result.
	const SCase c_akCases[] = {
		{"refused key", CAccountConnector::STATE_AUTH, fake::AuthSuccess(5, 0), "handler.OnLoginFailure('BESAMEKEY',)"},
		{"login failure", CAccountConnector::STATE_AUTH, fake::LoginFailure("BLOCK", 4), "handler.OnLoginFailure('BLOCK', 4)"},
		{"matrix card", CAccountConnector::STATE_AUTH, {116, 1, 2, 3, 4, 5, 6, 7, 8}, "handler.OnMatrixCard(4, 3, 2, 1, 8, 7, 6, 5)"},
		{"quiz", CAccountConnector::STATE_AUTH, {201, 'q', 'u', 'i', 'z', 0, 0, 0, 0, 0}, "handler.BINARY_OnRunupMatrixQuiz('quiz',)"},
		{"passcode", CAccountConnector::STATE_AUTH, {202}, "handler.BINARY_OnNEWQOTZPasspodRequest"},
		{"a header no step names", CAccountConnector::STATE_AUTH, {99}, "handler.OnConnectFailure"},
		{"the same in the handshake state", CAccountConnector::STATE_HANDSHAKE, fake::AuthSuccess(1, 1), "handler.OnConnectFailure"},
	};
	for (const SCase& c_rk : c_akCases)
	{
		// A new connector for each row, so the state a failed row leaves behind cannot affect the
		// next.
		CAccountConnector kConnector;
		kConnector.SetHandler(k4test::MainObject("handler"));
		k4test::Run("calls.clear()");
		// Captured only to keep the error lines out of the test output; the text is dropped below.
		testing::internal::CaptureStderr();
		kConnector.ProcessStateBytes(c_rk.iState, c_rk.kBytes.data(), c_rk.kBytes.size());
		testing::internal::GetCapturedStderr();
		k4test::Run("calls_text = '|'.join(calls)");
		EXPECT_EQ(k4test::Global("calls_text"), c_rk.c_szCalls) << c_rk.c_szName;
		// The connector lets go of the recorder before it is destroyed.
		kConnector.SetHandler(nullptr);
	}
}

// The account link breaking before the login is answered is a failed connect, whatever broke it:
// the handler hears "OnConnectFailure" (so a login screen never waits for good). After the
// server's refusal its close adds nothing; after a challenge answer it is "OnExit".
TEST(AccountConnectorScripts, ALinkThatBreaksBeforeTheAnswerIsAFailedConnect)
{
	ASSERT_TRUE(k4test::RunRecorders(c_szRecorders));
	enum EBreak { BAD_SIGNATURE, TAMPERED_FRAME, CLOSE_BEFORE_LOGIN, CLOSE_AFTER_LOGIN, CLOSE_AFTER_REFUSAL, CLOSE_AFTER_CHALLENGE };
	struct SCase
	{
		const char* c_szName;
		EBreak      eBreak;
		const char* c_szCalls;
	};
	const SCase c_akCases[] = {
		{"the reply fails its signature check", BAD_SIGNATURE, "handler.OnConnectFailure"},
		{"a tampered frame", TAMPERED_FRAME, "handler.OnConnectFailure"},
		{"the server closes before the login packet", CLOSE_BEFORE_LOGIN, "handler.OnConnectFailure"},
		{"the server closes mid-login", CLOSE_AFTER_LOGIN, "handler.OnConnectFailure"},
		{"the server closes after its refusal", CLOSE_AFTER_REFUSAL, "handler.OnLoginFailure('BLOCK', 4)"},
		{"the server closes after a challenge answer", CLOSE_AFTER_CHALLENGE, "handler.OnMatrixCard(4, 3, 2, 1, 8, 7, 6, 5)|handler.OnExit"},
	};
	// Each row starts a new server and connector and walks the login only as far as its break
	// needs: not at all for a bad signature, to the handshake state for a tampered frame or an
	// early close, and to the sent login for the rest.
	for (const SCase& c : c_akCases)
	{
		SCOPED_TRACE(c.c_szName);
		CTestServer kServer;
		uint8_t abSeed[32];
		randombytes_buf(abSeed, sizeof(abSeed));
		kServer.SetSigningSeed(abSeed);
		// Set before the server starts, so the fault is in place when the connector receives the
		// signed reply.
		kServer.Faults().bBadSignature = c.eBreak == BAD_SIGNATURE;
		uint8_t abKey[32];
		kServer.GetPublicKey(abKey);
		// The client must hold the public key that belongs to this row's random seed; otherwise
		// the signature check would fail in the rows that are meant to get past it.
		SetServerPublicKey(abKey);
		ASSERT_TRUE(kServer.Start(0));
		CAccountConnector kConnector;
		kConnector.SetHandler(k4test::MainObject("handler"));
		k4test::Run("calls.clear()");
		auto RunUntil = [&](const std::function<bool()>& c_rfnDone)
		{
			return k4test::PumpUntil([&] { kConnector.Process(); kServer.Pump(); }, c_rfnDone);
		};
		StartErrors();
		ASSERT_TRUE(kConnector.Connect("10.1.2.3", 13070, "127.0.0.1", kServer.GetPort()));
		// With a bad signature the link is never established, so the waits below would fail; the
		// connector has to give up by itself.
		if (c.eBreak != BAD_SIGNATURE)
		{
			ASSERT_TRUE(RunUntil([&] { return kServer.IsEstablished() && kConnector.GetState() == CAccountConnector::STATE_HANDSHAKE; }));
			if (c.eBreak != TAMPERED_FRAME && c.eBreak != CLOSE_BEFORE_LOGIN)
			{
				const std::vector<uint8_t> c_kPhase = fake::Phase(10);
				kServer.SendData(c_kPhase.data(), c_kPhase.size());
				// Waiting for the state alone is not enough: the login bytes must have reached the
				// server, or the close below could come before the login and test the wrong row.
				ASSERT_TRUE(RunUntil([&] { return kConnector.GetState() == CAccountConnector::STATE_AUTH && kServer.Received().size() >= 695; }));
			}
			std::vector<uint8_t> kLast;
			if (c.eBreak == CLOSE_AFTER_REFUSAL)
				kLast = fake::LoginFailure("BLOCK", 4);
			else if (c.eBreak == CLOSE_AFTER_CHALLENGE)
				kLast = {116, 1, 2, 3, 4, 5, 6, 7, 8};
			if (c.eBreak == TAMPERED_FRAME)
				kServer.SendTamperedFrame(fake::Ping().data(), 1);
			else if (!kLast.empty())
				kServer.SendData(kLast.data(), kLast.size());
			if (c.eBreak == CLOSE_AFTER_CHALLENGE)
			{
				// The challenge has to reach the handler before it is answered. The condition
				// recounts the recorded calls on every turn and waits for exactly one.
				ASSERT_TRUE(RunUntil([&] { return kServer.GetPendingWire() == 0 && k4test::Run("n = len(calls)") && k4test::Global("n") == "1"; }));
				ASSERT_TRUE(kConnector.SendChinaMatrixCardPacket("1234"));
			}
			// After a tampered frame the server stays open, so the disconnect that follows must
			// come from the connector.
			if (c.eBreak != TAMPERED_FRAME)
				kServer.CloseClient();
		}
		// Kept in a variable rather than asserted here, so that on a timeout the capture is still
		// ended and the transcript is still compared, with the error lines in the failure text.
		const bool c_bClosed = RunUntil([&] { return !kConnector.IsOnline() && kConnector.GetState() == CAccountConnector::STATE_IDLE; });
		const std::string c_strErrors = Errors();
		EXPECT_TRUE(c_bClosed);
		k4test::Run("calls_text = '|'.join(calls)");
		EXPECT_EQ(k4test::Global("calls_text"), c.c_szCalls) << c_strErrors;
		kConnector.SetHandler(nullptr);
		ResetServerPublicKey();
	}
}
