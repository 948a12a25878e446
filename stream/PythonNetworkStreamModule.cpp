// The net script module: connection, phases and handlers, what the stream learnt at login,
// character selection and entry, and (PythonNetworkStreamModuleChat.cpp) chat, whispers,
// messenger and party. Arguments are read by position; a missing or mistyped one is
// reported as a bad argument and nothing else happens.
#include "stream/PythonNetworkStreamModule.h"
#include "stream/PythonNetworkStreamModuleChat.h"
#include "stream/PythonNetworkStreamModuleItems.h"
#include "stream/DiscordPresence.h"
#include "stream/PythonNetworkStream.h"
#include "stream/WebValidation.h"

#include "net/AccountConnector.h"

#include <deque>
#include <string>

namespace
{
	// Module-level values of the scripts.
	struct SModuleValues
	{
		// First in, first out: netPreserveServerCommand appends at the back and
		// netGetPreservedServerCommand takes from the front.
		std::deque<std::string> kPreservedCommands;
		// Free text that the scripts store and read back; nothing in this module interprets it.
		std::string             strServerInfo;
	};

	// The values are built on first use and last until the process ends. They belong to the module
	// and not to the stream, so they work before a stream exists, and netDisconnect does not clear
	// them.
	SModuleValues& Values()
	{
		static SModuleValues s_kValues;
		return s_kValues;
	}

	// Gives null while no stream exists, so each caller has to test the result. Calls that act
	// then do nothing and still return None, and calls that read fall back to a default. The
	// pointer is fetched anew on each script call and not kept.
	CPythonNetworkStream* Stream()
	{
		return CPythonNetworkStream::IsInstance() ? &CPythonNetworkStream::Instance() : nullptr;
	}

	// The same rule for the account connector, whose lifetime is tested apart from the stream's:
	// one may exist without the other.
	CAccountConnector* Connector()
	{
		return CAccountConnector::IsInstance() ? &CAccountConnector::Instance() : nullptr;
	}

	// Folds only the letters a to z, so the result does not depend on the locale and bytes above
	// 127 must match exactly. The loop stops at the end of the shorter text, and the last
	// comparison is true only if both ended there: "AB" against "ABC" compares the terminator with
	// 'C' and fails.
	bool EqualNoCase(const char* a, const char* b)
	{
		for (; *a && *b; ++a, ++b)
		{
			const char x = *a >= 'a' && *a <= 'z' ? char(*a - 32) : *a;
			const char y = *b >= 'a' && *b <= 'z' ? char(*b - 32) : *b;
			if (x != y)
				return false;
		}
		return *a == *b;
	}

	// The pattern of most functions here: arguments are read first, so a bad one is reported even
	// when there is no stream, and only then is the stream looked up. None comes back whether or
	// not a stream took the call.
	PyObject* netSetHandler(PyObject*, PyObject* poArgs)
	{
		PyObject* po = nullptr;
		if (!__GetTupleObjectArgument(poArgs, 0, &po))
			return K4Py_BuildException();
		if (CPythonNetworkStream* pk = Stream())
			pk->SetHandler(po);
		return K4Py_BuildNone();
	}

	// Scripts name the index through the PHASE_WINDOW_ constants, 0 to 6 in c_akConstants; the
	// number is passed on as it is read.
	PyObject* netSetPhaseWindow(PyObject*, PyObject* poArgs)
	{
		int       iIndex = 0;
		PyObject* po     = nullptr;
		if (!__GetTupleIntArgument(poArgs, 0, &iIndex) || !__GetTupleObjectArgument(poArgs, 1, &po))
			return K4Py_BuildException();
		if (CPythonNetworkStream* pk = Stream())
			pk->SetPhaseWindow(iIndex, po);
		return K4Py_BuildNone();
	}

	// Needs the window object as well as the index, in the same positions as SetPhaseWindow, and
	// hands both to the stream.
	PyObject* netClearPhaseWindow(PyObject*, PyObject* poArgs)
	{
		int       iIndex = 0;
		PyObject* po     = nullptr;
		if (!__GetTupleIntArgument(poArgs, 0, &iIndex) || !__GetTupleObjectArgument(poArgs, 1, &po))
			return K4Py_BuildException();
		if (CPythonNetworkStream* pk = Stream())
			pk->ClearPhaseWindow(iIndex, po);
		return K4Py_BuildNone();
	}

	PyObject* netSetServerCommandParserWindow(PyObject*, PyObject* poArgs)
	{
		PyObject* po = nullptr;
		if (!__GetTupleObjectArgument(poArgs, 0, &po))
			return K4Py_BuildException();
		if (CPythonNetworkStream* pk = Stream())
			pk->SetServerCommandParserWindow(po);
		return K4Py_BuildNone();
	}

	// Goes to the account connector, which has a handler of its own; SetHandler sets the stream's.
	// A script that wants both to report to it has to call both.
	PyObject* netSetAccountConnectorHandler(PyObject*, PyObject* poArgs)
	{
		PyObject* po = nullptr;
		if (!__GetTupleObjectArgument(poArgs, 0, &po))
			return K4Py_BuildException();
		if (CAccountConnector* pk = Connector())
			pk->SetHandler(po);
		return K4Py_BuildNone();
	}

	PyObject* netSetTCPRecvBufferSize(PyObject*, PyObject* poArgs)
	{
		int iSize = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iSize))
			return K4Py_BuildException();
		if (CPythonNetworkStream* pk = Stream())
			pk->SetRecvBufferSize(iSize);
		return K4Py_BuildNone();
	}

	PyObject* netSetTCPSendBufferSize(PyObject*, PyObject* poArgs)
	{
		int iSize = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iSize))
			return K4Py_BuildException();
		if (CPythonNetworkStream* pk = Stream())
			pk->SetSendBufferSize(iSize);
		return K4Py_BuildNone();
	}

	PyObject* netSetUDPRecvBufferSize(PyObject*, PyObject* poArgs)
	{
		int iSize = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iSize))
			return K4Py_BuildException();
		return K4Py_BuildNone();
	}

	PyObject* netConnectUDP(PyObject*, PyObject* poArgs)
	{
		const char* c_sz = nullptr;
		int         iPort = 0;
		if (!__GetTupleStringArgument(poArgs, 0, &c_sz) || !__GetTupleIntArgument(poArgs, 1, &iPort))
			return K4Py_BuildException();
		return K4Py_BuildNone();
	}

	// What ConnectTCP does is not reported to the script, which gets None in either case;
	// IsConnect is the call that tells whether the stream is online.
	PyObject* netConnectTCP(PyObject*, PyObject* poArgs)
	{
		const char* c_szAddress = nullptr;
		int         iPort       = 0;
		if (!__GetTupleStringArgument(poArgs, 0, &c_szAddress) || !__GetTupleIntArgument(poArgs, 1, &iPort))
			return K4Py_BuildException();
		if (CPythonNetworkStream* pk = Stream())
			pk->ConnectTCP(c_szAddress, iPort);
		return K4Py_BuildNone();
	}

	PyObject* netConnectToAccountServer(PyObject*, PyObject* poArgs)
	{
		const char* c_szGame = nullptr;
		const char* c_szAccount = nullptr;
		int         iGamePort = 0, iAccountPort = 0, iAttempts = 0;
		if (!__GetTupleStringArgument(poArgs, 0, &c_szGame) || !__GetTupleIntArgument(poArgs, 1, &iGamePort) ||
		    !__GetTupleStringArgument(poArgs, 2, &c_szAccount) || !__GetTupleIntArgument(poArgs, 3, &iAccountPort) ||
		    !__GetTupleIntArgument(poArgs, 4, &iAttempts))
			return K4Py_BuildException();
		// A free function is called here and not a method of Connector(), so this wrapper makes no
		// test for an instance.
		ConnectToAccountServer(c_szGame, iGamePort, c_szAccount, iAttempts);
		return K4Py_BuildNone();
	}

	PyObject* netIsServerReachable(PyObject*, PyObject* poArgs)
	{
		const char* c_szAddress = nullptr;
		int         iPort = 0, iTimeout = 0;
		if (!__GetTupleStringArgument(poArgs, 0, &c_szAddress) || !__GetTupleIntArgument(poArgs, 1, &iPort) ||
		    !__GetTupleIntArgument(poArgs, 2, &iTimeout))
			return K4Py_BuildException();
		// The answer is passed back as an integer and no stream is needed, so scripts can ask
		// before any connection is made.
		return K4Py_BuildValue("i", IsServerReachable(c_szAddress, iPort, iTimeout));
	}

	PyObject* netDirectEnter(PyObject*, PyObject* poArgs)
	{
		int iSlot = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iSlot))
			return K4Py_BuildException();
		if (CPythonNetworkStream* pk = Stream())
			pk->DirectEnter(iSlot);
		return K4Py_BuildNone();
	}

	PyObject* netStartGame(PyObject*, PyObject*)
	{
		if (CPythonNetworkStream* pk = Stream())
			pk->StartGame();
		return K4Py_BuildNone();
	}

	// Changes the phase only and leaves the connection alone; netDisconnect takes this same step
	// and then closes it.
	PyObject* netSetOfflinePhase(PyObject*, PyObject*)
	{
		if (CPythonNetworkStream* pk = Stream())
			pk->EnterPhaseOffLine();
		return K4Py_BuildNone();
	}

	PyObject* netDisconnect(PyObject*, PyObject*)
	{
		if (CPythonNetworkStream* pk = Stream())
		{
			// The stream enters its offline phase before the connection is closed. Keep this
			// order: Close then runs on a stream that has already left its earlier phase.
			pk->EnterPhaseOffLine();
			pk->Close();
		}
		return K4Py_BuildNone();
	}

	PyObject* netIsConnect(PyObject*, PyObject*)
	{
		CPythonNetworkStream* pk = Stream();
		// The null test comes first, so a missing stream reads as not connected and gives 0.
		return K4Py_BuildValue("i", pk && pk->IsOnline() ? 1 : 0);
	}

	// The three ways out of the game, each the server's chat command of type 0.
	template <const char* c_szCommand>
	PyObject* netSendLeaveCommand(PyObject*, PyObject*)
	{
		// The command text is a template argument because a method table entry is a plain function
		// pointer and cannot carry data. Each command thus gets a function of its own from this
		// one body.
		if (CPythonNetworkStream* pk = Stream())
			pk->SendChatPacket(c_szCommand, 0);
		return K4Py_BuildNone();
	}
	// Named arrays at namespace scope, since a string literal cannot be a template argument. In
	// the method table LogOutGame sends this one, ExitGame sends /phase_select and ExitApplication
	// sends /quit.
	const char c_szLogOutCommand[]     = "/logout";
	const char c_szPhaseSelectCommand[] = "/phase_select";
	const char c_szQuitCommand[]       = "/quit";

	PyObject* netSetLoginInfo(PyObject*, PyObject* poArgs)
	{
		const char* c_szID = nullptr;
		const char* c_szPassword = nullptr;
		const char* c_szThird = nullptr;
		if (!__GetTupleStringArgument(poArgs, 0, &c_szID) || !__GetTupleStringArgument(poArgs, 1, &c_szPassword) ||
		    !__GetTupleStringArgument(poArgs, 2, &c_szThird))
			return K4Py_BuildException();
		// Both the stream and the account connector get the same three values, each only if it
		// exists at the time of the call. One created later has missed them, and the script must
		// call again.
		if (CPythonNetworkStream* pk = Stream())
			pk->SetLoginInfo(c_szID, c_szPassword, c_szThird);
		if (CAccountConnector* pk = Connector())
			pk->SetLoginInfo(c_szID, c_szPassword, c_szThird);
		return K4Py_BuildNone();
	}

	PyObject* netSendLoginPacket(PyObject*, PyObject* poArgs)
	{
		const char* c_szID = nullptr;
		const char* c_szPassword = nullptr;
		if (!__GetTupleStringArgument(poArgs, 0, &c_szID) || !__GetTupleStringArgument(poArgs, 1, &c_szPassword))
			return K4Py_BuildException();
		// The id and password come from this call's arguments and go to the stream alone; unlike
		// SetLoginInfo, the account connector is not told.
		if (CPythonNetworkStream* pk = Stream())
			pk->SendLoginPacket(c_szID, c_szPassword);
		return K4Py_BuildNone();
	}

	// One body for the connector's three answer calls, chosen by a member pointer at compile time.
	// A method used here must take one text and return bool; that bool is dropped, so the script
	// cannot see whether the answer was sent.
	template <bool (CAccountConnector::*TSend)(const char*)>
	PyObject* netSendAnswer(PyObject*, PyObject* poArgs)
	{
		const char* c_szAnswer = nullptr;
		if (!__GetTupleStringArgument(poArgs, 0, &c_szAnswer))
			return K4Py_BuildException();
		if (CAccountConnector* pk = Connector())
			(pk->*TSend)(c_szAnswer);
		return K4Py_BuildNone();
	}

	PyObject* netSetPacketSequenceMode(PyObject*, PyObject*)
	{
		return K4Py_BuildNone();
	}

	PyObject* netRegisterErrorLog(PyObject*, PyObject* poArgs)
	{
		const char* c_sz = nullptr;
		if (!__GetTupleStringArgument(poArgs, 0, &c_sz))
			return K4Py_BuildException();
		return K4Py_BuildNone();
	}

	PyObject* netSetEmpireLanguageMode(PyObject*, PyObject* poArgs)
	{
		int iMode = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iMode))
			return K4Py_BuildException();
		if (CPythonNetworkStream* pk = Stream())
			pk->SetEmpireLanguageMode(iMode);
		return K4Py_BuildNone();
	}

	PyObject* netSetKvkk(PyObject*, PyObject* poArgs)
	{
		int iValue = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iValue))
			return K4Py_BuildException();
		if (CPythonNetworkStream* pk = Stream())
			pk->SetKvkk(iValue);
		return K4Py_BuildNone();
	}

	PyObject* netIsTest(PyObject*, PyObject*)
	{
		// A fixed 0: scripts that branch on this always take the path for a normal client.
		return K4Py_BuildValue("i", 0);
	}

	PyObject* netToggleGameDebugInfo(PyObject*, PyObject*)
	{
		// Does nothing when there is no stream or when no handler has been set. The "()" format
		// builds an empty tuple, so the script method is called without arguments.
		if (PyObject* poHandler = Stream() ? Stream()->GetHandler() : nullptr)
			PyCallMethod(poHandler, "ToggleDebugInfo", K4Py_BuildValue("()"));
		return K4Py_BuildNone();
	}

	PyObject* netSetDiscord(PyObject*, PyObject* poArgs)
	{
		int iEnable = 0;
		// The argument is optional, unlike in the other setters: with an empty tuple iEnable stays
		// 0 and the call switches the feature off. Only an argument that is present but not a
		// number is reported. Any number other than 0 switches it on.
		if (PyTuple_Size(poArgs) > 0 && !__GetTupleIntArgument(poArgs, 0, &iEnable))
			return K4Py_BadArgument();
		CDiscordPresence::Instance().SetDiscord(iEnable != 0);
		return K4Py_BuildNone();
	}

	PyObject* netSendWebServer(PyObject*, PyObject* poArgs)
	{
		const char* c_szName = nullptr;
		if (!__GetTupleStringArgument(poArgs, 0, &c_szName))
			return K4Py_BuildException();
		// What SendWebServer returns goes back to the script as an integer; neither the stream nor
		// the connector takes part.
		return K4Py_BuildValue("i", SendWebServer(c_szName));
	}

	// The field numbers scripts pass to the two slot getters. They count up from 0 and must match
	// the ACCOUNT_CHARACTER_SLOT_ values in c_akConstants, from SLOT_ID at 0 to
	// SLOT_LAST_PLAY_TIME at 20. A new field belongs at the end: put in the middle, it would shift
	// those after it and scripts would read the wrong data.
	enum
	{
		SLOT_ID, SLOT_NAME, SLOT_RACE, SLOT_LEVEL, SLOT_STR, SLOT_DEX, SLOT_HTH, SLOT_INT, SLOT_PLAYTIME, SLOT_FORM,
		SLOT_ADDR, SLOT_PORT, SLOT_GUILD_ID, SLOT_GUILD_NAME, SLOT_CHANGE_NAME_FLAG, SLOT_HAIR, SLOT_BATTLE_RANK,
		SLOT_VERIFIED, SLOT_WEAPON, SLOT_LAST_PLAYED, SLOT_LAST_PLAY_TIME,
	};

	// Returns int64_t so that an unsigned 32-bit value above 2147483647 stays positive. The slot
	// must already be in range, which netGetAccountCharacterSlotDataInteger checks. The text
	// fields SLOT_NAME, SLOT_ADDR and SLOT_GUILD_NAME have no case here and give 0, as does an
	// unknown field number.
	int64_t SlotInteger(const CPythonNetworkStream& c_rkStream, int iSlot, int iField)
	{
		const SNetworkCharacterSlot& s = c_rkStream.GetSlot(iSlot);
		switch (iField)
		{
		case SLOT_ID:                return s.dwID;
		case SLOT_RACE:              return s.byRace;
		case SLOT_LEVEL:             return s.byLevel;
		case SLOT_STR:               return s.byStrength;
		case SLOT_DEX:               return s.byDexterity;
		case SLOT_HTH:               return s.byHealth;
		case SLOT_INT:               return s.byIntelligence;
		case SLOT_PLAYTIME:          return s.dwPlayMinutes;
		case SLOT_FORM:              return s.dwBodyPart;
		case SLOT_PORT:              return s.wPort;
		// The guild id is asked of the stream by slot number and not read from the slot record;
		// the guild's name is fetched the same way in the string getter.
		case SLOT_GUILD_ID:          return c_rkStream.GetSlotGuildID(iSlot);
		case SLOT_CHANGE_NAME_FLAG:  return s.byChangeName;
		case SLOT_HAIR:              return s.dwHairPart;
		case SLOT_BATTLE_RANK:       return s.byBattleRank;
		case SLOT_VERIFIED:          return s.byVerified;
		case SLOT_WEAPON:            return s.dwWeaponPart;
		case SLOT_LAST_PLAYED:       return s.byLastPlayed;
		case SLOT_LAST_PLAY_TIME:    return s.dwLastPlayTime;
		default:                     return 0;
		}
	}

	PyObject* netGetAccountCharacterSlotDataInteger(PyObject*, PyObject* poArgs)
	{
		int iSlot = 0, iField = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iSlot) || !__GetTupleIntArgument(poArgs, 1, &iField))
			return K4Py_BuildException();
		const CPythonNetworkStream* c_pk = Stream();
		// A slot outside 0 to PLAYER_PER_ACCOUNT - 1 gives 0 and no exception, so a script may
		// probe slots freely but cannot tell such a 0 from a stored one.
		if (!c_pk || iSlot < 0 || iSlot >= CPythonNetworkStream::PLAYER_PER_ACCOUNT)
			return K4Py_BuildValue("i", 0);
		// Converted as a 64-bit number; the "i" format used elsewhere would squeeze the value into
		// an int.
		return PyLong_FromLongLong(SlotInteger(*c_pk, iSlot, iField));
	}

	PyObject* netGetAccountCharacterSlotDataString(PyObject*, PyObject* poArgs)
	{
		int iSlot = 0, iField = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iSlot) || !__GetTupleIntArgument(poArgs, 1, &iField))
			return K4Py_BuildException();
		const CPythonNetworkStream* c_pk = Stream();
		// The same bounds as in the integer getter, with empty text as the answer. A field that
		// holds a number ends in the default case below and gives empty text too.
		if (!c_pk || iSlot < 0 || iSlot >= CPythonNetworkStream::PLAYER_PER_ACCOUNT)
			return K4Py_BuildValue("s", "");
		const SNetworkCharacterSlot& c_rkSlot = c_pk->GetSlot(iSlot);
		switch (iField)
		{
		case SLOT_NAME:
			// Character and guild names go through LegacyTextToPyString with their byte length,
			// while the "s" format is kept for text that is plain ASCII, such as the address
			// below.
			return LegacyTextToPyString(c_rkSlot.strName.c_str(), Py_ssize_t(c_rkSlot.strName.size()));
		case SLOT_ADDR:
		{
			char szAddress[16];
			std::snprintf(szAddress, sizeof(szAddress), "%u.%u.%u.%u", c_rkSlot.dwAddress & 0xFF, (c_rkSlot.dwAddress >> 8) & 0xFF,
			              (c_rkSlot.dwAddress >> 16) & 0xFF, c_rkSlot.dwAddress >> 24);
			return K4Py_BuildValue("s", szAddress);
		}
		case SLOT_GUILD_NAME:
		{
			const std::string& c_rstrGuild = c_pk->GetSlotGuildName(iSlot);
			return LegacyTextToPyString(c_rstrGuild.c_str(), Py_ssize_t(c_rstrGuild.size()));
		}
		default:
			return K4Py_BuildValue("s", "");
		}
	}

	// Serves the stream getters that take nothing and return uint32_t, picked by member pointer in
	// the method table. To offer another such getter to the scripts, add a table row; no new
	// function is needed.
	template <uint32_t (CPythonNetworkStream::*TGet)() const>
	PyObject* netGetStreamValue(PyObject*, PyObject*)
	{
		const CPythonNetworkStream* c_pk = Stream();
		// The unsigned conversion keeps large ids positive. Without a stream the answer is 0,
		// which a script cannot tell from a getter that returned 0.
		return PyLong_FromUnsignedLong(c_pk ? (c_pk->*TGet)() : 0u);
	}

	PyObject* netGetFieldMusicFileName(PyObject*, PyObject*)
	{
		const CPythonNetworkStream* c_pk = Stream();
		// The text pointer is used within this one statement, and the script receives a string of
		// its own. Without a stream the name is empty.
		return K4Py_BuildValue("s", c_pk ? c_pk->GetFieldMusicFileName().c_str() : "");
	}

	PyObject* netGetFieldMusicVolume(PyObject*, PyObject*)
	{
		const CPythonNetworkStream* c_pk = Stream();
		// Without a stream the volume is 0.02 and not 0, so a script that uses the answer directly
		// gets a faint but audible level.
		return PyFloat_FromDouble(c_pk ? c_pk->GetFieldMusicVolume() : 0.02f);
	}

	PyObject* netSetServerInfo(PyObject*, PyObject* poArgs)
	{
		const char* c_sz = nullptr;
		if (!__GetTupleStringArgument(poArgs, 0, &c_sz))
			return K4Py_BuildException();
		// Copied into the module's own string, so the text stays valid after the script's argument
		// is gone.
		Values().strServerInfo = c_sz;
		return K4Py_BuildNone();
	}

	PyObject* netGetServerInfo(PyObject*, PyObject*)
	{
		// Empty until SetServerInfo has been called; after that it gives the last text set.
		return K4Py_BuildValue("s", Values().strServerInfo.c_str());
	}

	PyObject* netPreserveServerCommand(PyObject*, PyObject* poArgs)
	{
		const char* c_sz = nullptr;
		if (!__GetTupleStringArgument(poArgs, 0, &c_sz))
			return K4Py_BuildException();
		// Appends a copy, and the same command given twice is kept twice. The entries wait until a
		// script takes them with GetPreservedServerCommand.
		Values().kPreservedCommands.push_back(c_sz);
		return K4Py_BuildNone();
	}

	// Takes the oldest command out of the queue, so a script can call this in a loop until it gets
	// empty text. After preserving "a" and then "b", three calls give "a", "b" and "". A preserved
	// empty command would look like the end of the queue.
	PyObject* netGetPreservedServerCommand(PyObject*, PyObject*)
	{
		std::deque<std::string>& rkCommands = Values().kPreservedCommands;
		if (rkCommands.empty())
			return K4Py_BuildValue("s", "");
		// Copied before pop_front, which destroys the stored string; a reference to it would be
		// left dangling.
		const std::string c_strCommand = rkCommands.front();
		rkCommands.pop_front();
		return K4Py_BuildValue("s", c_strCommand.c_str());
	}

	// Looks a value up by its key, ignoring case, so "betting_money" finds the same number as
	// "BETTING_MONEY". An unknown key or a missing stream leaves the value at 0, and no exception
	// is raised.
	PyObject* netGetBettingGuildWarValue(PyObject*, PyObject* poArgs)
	{
		const char* c_szKey = nullptr;
		if (!__GetTupleStringArgument(poArgs, 0, &c_szKey))
			return K4Py_BuildException();
		const CPythonNetworkStream* c_pk = Stream();
		uint32_t dwValue = 0;
		if (c_pk && EqualNoCase(c_szKey, "OBSERVER_COUNT"))
			dwValue = c_pk->GetGuildWarObserverCount();
		else if (c_pk && EqualNoCase(c_szKey, "BETTING_MONEY"))
			dwValue = c_pk->GetBettingMoney();
		return PyLong_FromUnsignedLong(dwValue);
	}

	PyObject* netSendSelectEmpirePacket(PyObject*, PyObject* poArgs)
	{
		int iEmpire = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iEmpire))
			return K4Py_BuildException();
		// The packet carries the empire in one byte; the script constants EMPIRE_A to EMPIRE_C are
		// 1 to 3 and fit. The cast keeps the low 8 bits of what it is given.
		if (CPythonNetworkStream* pk = Stream())
			pk->SendSelectEmpirePacket(uint8_t(iEmpire));
		return K4Py_BuildNone();
	}

	PyObject* netSendSelectCharacterPacket(PyObject*, PyObject* poArgs)
	{
		int iSlot = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iSlot))
			return K4Py_BuildException();
		if (CPythonNetworkStream* pk = Stream())
			pk->SendSelectCharacterPacket(uint8_t(iSlot));
		return K4Py_BuildNone();
	}

	// Takes eight arguments: a number, the name, then six more numbers. The name sits at position
	// 1, so the array index and the argument position differ by one from there on.
	PyObject* netSendCreateCharacterPacket(PyObject*, PyObject* poArgs)
	{
		int         aiValue[7] = {};
		const char* c_szName   = nullptr;
		if (!__GetTupleIntArgument(poArgs, 0, &aiValue[0]) || !__GetTupleStringArgument(poArgs, 1, &c_szName))
			return K4Py_BuildException();
		// Entry i comes from argument i + 1, because the name took position 1: aiValue[1] is
		// argument 2 and aiValue[6] is argument 7. The first one missing or mistyped ends the call
		// before anything is sent.
		for (int i = 1; i < 7; ++i)
			if (!__GetTupleIntArgument(poArgs, i + 1, &aiValue[i]))
				return K4Py_BuildException();
		// The order of the values is that of the script's arguments. Each is cut to one byte, so
		// what the server can receive is 0 to 255.
		if (CPythonNetworkStream* pk = Stream())
			pk->SendCreateCharacterPacket(uint8_t(aiValue[0]), c_szName, uint8_t(aiValue[1]), uint8_t(aiValue[2]), uint8_t(aiValue[3]),
			                              uint8_t(aiValue[4]), uint8_t(aiValue[5]), uint8_t(aiValue[6]));
		return K4Py_BuildNone();
	}

	PyObject* netSendDestroyCharacterPacket(PyObject*, PyObject* poArgs)
	{
		int         iSlot = 0;
		const char* c_szCode = nullptr;
		if (!__GetTupleIntArgument(poArgs, 0, &iSlot) || !__GetTupleStringArgument(poArgs, 1, &c_szCode))
			return K4Py_BuildException();
		// The code is passed on as text and not checked here; the script gets None and has to
		// learn the outcome from the server's reply.
		if (CPythonNetworkStream* pk = Stream())
			pk->SendDestroyCharacterPacket(uint8_t(iSlot), c_szCode);
		return K4Py_BuildNone();
	}

	PyObject* netSendChangeNamePacket(PyObject*, PyObject* poArgs)
	{
		int         iSlot = 0;
		const char* c_szName = nullptr;
		if (!__GetTupleIntArgument(poArgs, 0, &iSlot) || !__GetTupleStringArgument(poArgs, 1, &c_szName))
			return K4Py_BuildException();
		if (CPythonNetworkStream* pk = Stream())
			pk->SendChangeNamePacket(uint8_t(iSlot), c_szName);
		return K4Py_BuildNone();
	}

	PyObject* netSetSkillGroupFake(PyObject*, PyObject* poArgs)
	{
		int iGroup = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iGroup))
			return K4Py_BuildException();
		if (CPythonNetworkStream* pk = Stream())
			pk->SetSkillGroupFake(iGroup);
		return K4Py_BuildNone();
	}

	PyObject* netSendCharacterPositionPacket(PyObject*, PyObject* poArgs)
	{
		int iPosition = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iPosition))
			return K4Py_BuildException();
		if (CPythonNetworkStream* pk = Stream())
			pk->SendCharacterPositionPacket(uint8_t(iPosition));
		return K4Py_BuildNone();
	}

	PyObject* netSendOnClickPacket(PyObject*, PyObject* poArgs)
	{
		int iVID = 0, iType = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iVID) || !__GetTupleIntArgument(poArgs, 1, &iType))
			return K4Py_BuildException();
		// The script's signed number is turned back into the unsigned id with its bits unchanged,
		// so -1 would go out as 0xFFFFFFFF.
		if (CPythonNetworkStream* pk = Stream())
			pk->SendOnClickPacket(uint32_t(iVID), uint8_t(iType));
		return K4Py_BuildNone();
	}

	PyObject* netSendEnterGamePacket(PyObject*, PyObject*)
	{
		if (CPythonNetworkStream* pk = Stream())
			pk->SendEnterGamePacket();
		return K4Py_BuildNone();
	}

	PyObject* netLoadInsultList(PyObject*, PyObject* poArgs)
	{
		const char* c_szFile = nullptr;
		if (!__GetTupleStringArgument(poArgs, 0, &c_szFile))
			return K4Py_BuildException();
		CPythonNetworkStream* pk = Stream();
		// Gives 1 only if a stream exists and it reports the list as loaded; a missing stream and
		// a failed load both give 0.
		return K4Py_BuildValue("i", pk && pk->LoadInsultList(c_szFile) ? 1 : 0);
	}

	// One name and value pair, added to the module by the loop at the end of initnet.
	struct SConstant
	{
		const char* c_szName;
		int         iValue;
	};

	// The values are written out as numbers, so the compiler does not tie them to the enums they
	// repeat. The ERROR_ entries must match the codes that UploadMark and UploadSymbol return, and
	// the ACCOUNT_CHARACTER_SLOT_ entries the SLOT_ enum above. Code 1, the uploads' unknown
	// error, is not listed, so a script should treat a code it has no name for as a failure. A
	// wrong number here shows up only when a script runs.
	const SConstant c_akConstants[] = {
		{"ERROR_NONE", 0}, {"ERROR_CONNECT_MARK_SERVER", 2}, {"ERROR_LOAD_MARK", 3}, {"ERROR_MARK_WIDTH", 4},
		{"ERROR_MARK_HEIGHT", 5}, {"ERROR_MARK_UPLOAD_NEED_RECONNECT", 6}, {"ERROR_MARK_CHECK_NEED_RECONNECT", 7},
		{"PHASE_WINDOW_LOGO", 0}, {"PHASE_WINDOW_LOGIN", 1}, {"PHASE_WINDOW_SELECT", 2}, {"PHASE_WINDOW_CREATE", 3},
		{"PHASE_WINDOW_LOAD", 4}, {"PHASE_WINDOW_GAME", 5}, {"PHASE_WINDOW_EMPIRE", 6},
		{"ACCOUNT_CHARACTER_SLOT_ID", 0}, {"ACCOUNT_CHARACTER_SLOT_NAME", 1}, {"ACCOUNT_CHARACTER_SLOT_RACE", 2},
		{"ACCOUNT_CHARACTER_SLOT_LEVEL", 3}, {"ACCOUNT_CHARACTER_SLOT_STR", 4}, {"ACCOUNT_CHARACTER_SLOT_DEX", 5},
		{"ACCOUNT_CHARACTER_SLOT_HTH", 6}, {"ACCOUNT_CHARACTER_SLOT_INT", 7}, {"ACCOUNT_CHARACTER_SLOT_PLAYTIME", 8},
		{"ACCOUNT_CHARACTER_SLOT_FORM", 9}, {"ACCOUNT_CHARACTER_SLOT_ADDR", 10}, {"ACCOUNT_CHARACTER_SLOT_PORT", 11},
		{"ACCOUNT_CHARACTER_SLOT_GUILD_ID", 12}, {"ACCOUNT_CHARACTER_SLOT_GUILD_NAME", 13},
		{"ACCOUNT_CHARACTER_SLOT_CHANGE_NAME_FLAG", 14}, {"ACCOUNT_CHARACTER_SLOT_HAIR", 15},
		{"ACCOUNT_CHARACTER_SLOT_BATTLE_RANK", 16}, {"ACCOUNT_CHARACTER_SLOT_VERIFIED", 17},
		{"ACCOUNT_CHARACTER_SLOT_WEAPON", 18}, {"ACCOUNT_CHARACTER_SLOT_LAST_PLAYED", 19},
		{"ACCOUNT_CHARACTER_SLOT_LAST_PLAY_TIME", 20},
		{"SERVER_COMMAND_LOG_OUT", 0}, {"SERVER_COMMAND_RETURN_TO_SELECT_CHARACTER", 1}, {"SERVER_COMMAND_QUIT", 2},
		{"EMPIRE_A", 1}, {"EMPIRE_B", 2}, {"EMPIRE_C", 3},
		{"DS_SUB_HEADER_REFINE_FAIL", 5}, {"DS_SUB_HEADER_REFINE_FAIL_MAX_REFINE", 6},
		{"DS_SUB_HEADER_REFINE_FAIL_INVALID_MATERIAL", 7}, {"DS_SUB_HEADER_REFINE_FAIL_NOT_ENOUGH_MONEY", 8},
		{"DS_SUB_HEADER_REFINE_FAIL_NOT_ENOUGH_MATERIAL", 9}, {"DS_SUB_HEADER_REFINE_FAIL_TOO_MUCH_MATERIAL", 10},
		{"DS_SUB_HEADER_REFINE_SUCCEED", 11},
	};
}

// Builds the net module in three steps: the method table below, then the methods that four helpers
// add to the same module object, then the constants. A null return at any of the first two steps
// tells the caller that the module could not be set up.
PyObject* initnet()
{
	// Static because Python keeps pointers into this table for as long as the functions live; a
	// local array would be gone once initnet returned. The row of nulls at the end stops the scan
	// and must stay last. With METH_VARARGS each function gets its arguments as a tuple, and those
	// that need none ignore it. The netitems and netchat rows are defined outside this file but
	// share the module's names, so a new row must not reuse one.
	static PyMethodDef s_akMethods[] = {
		{"SetHandler",                        netSetHandler,                        METH_VARARGS, nullptr},
		{"SetPhaseWindow",                    netSetPhaseWindow,                    METH_VARARGS, nullptr},
		{"ClearPhaseWindow",                  netClearPhaseWindow,                  METH_VARARGS, nullptr},
		{"SetServerCommandParserWindow",      netSetServerCommandParserWindow,      METH_VARARGS, nullptr},
		{"SetAccountConnectorHandler",        netSetAccountConnectorHandler,        METH_VARARGS, nullptr},
		{"SetTCPRecvBufferSize",              netSetTCPRecvBufferSize,              METH_VARARGS, nullptr},
		{"SetTCPSendBufferSize",              netSetTCPSendBufferSize,              METH_VARARGS, nullptr},
		{"SetUDPRecvBufferSize",              netSetUDPRecvBufferSize,              METH_VARARGS, nullptr},
		{"ConnectUDP",                        netConnectUDP,                        METH_VARARGS, nullptr},
		{"ConnectTCP",                        netConnectTCP,                        METH_VARARGS, nullptr},
		{"ConnectToAccountServer",            netConnectToAccountServer,            METH_VARARGS, nullptr},
		{"IsServerReachable",                 netIsServerReachable,                 METH_VARARGS, nullptr},
		{"DirectEnter",                       netDirectEnter,                       METH_VARARGS, nullptr},
		{"Warp",                              netitems::Warp,                       METH_VARARGS, nullptr},
		{"StartGame",                         netStartGame,                         METH_VARARGS, nullptr},
		{"SetOfflinePhase",                   netSetOfflinePhase,                   METH_VARARGS, nullptr},
		{"Disconnect",                        netDisconnect,                        METH_VARARGS, nullptr},
		{"IsConnect",                         netIsConnect,                         METH_VARARGS, nullptr},
		{"LogOutGame",                        netSendLeaveCommand<c_szLogOutCommand>,      METH_VARARGS, nullptr},
		{"ExitGame",                          netSendLeaveCommand<c_szPhaseSelectCommand>, METH_VARARGS, nullptr},
		{"ExitApplication",                   netSendLeaveCommand<c_szQuitCommand>,        METH_VARARGS, nullptr},
		{"SetLoginInfo",                      netSetLoginInfo,                      METH_VARARGS, nullptr},
		{"SendLoginPacket",                   netSendLoginPacket,                   METH_VARARGS, nullptr},
		{"SendChinaMatrixCardPacket",         netSendAnswer<&CAccountConnector::SendChinaMatrixCardPacket>, METH_VARARGS, nullptr},
		{"SendRunupMatrixCardPacket",         netSendAnswer<&CAccountConnector::SendRunupMatrixCardPacket>, METH_VARARGS, nullptr},
		{"SendNEWQOTZPasspodAnswerPacket",    netSendAnswer<&CAccountConnector::SendNEWQOTZPasspodAnswerPacket>, METH_VARARGS, nullptr},
		{"SetPacketSequenceMode",             netSetPacketSequenceMode,             METH_VARARGS, nullptr},
		{"RegisterErrorLog",                  netRegisterErrorLog,                  METH_VARARGS, nullptr},
		{"SetEmpireLanguageMode",             netSetEmpireLanguageMode,             METH_VARARGS, nullptr},
		{"SetSkillGroupFake",                 netSetSkillGroupFake,                 METH_VARARGS, nullptr},
		{"SetKvkk",                           netSetKvkk,                           METH_VARARGS, nullptr},
		{"IsTest",                            netIsTest,                            METH_VARARGS, nullptr},
		{"ToggleGameDebugInfo",               netToggleGameDebugInfo,               METH_VARARGS, nullptr},
		{"SetDiscord",                        netSetDiscord,                        METH_VARARGS, nullptr},
		{"SendWebServer",                     netSendWebServer,                     METH_VARARGS, nullptr},
		{"GetAccountCharacterSlotDataInteger", netGetAccountCharacterSlotDataInteger, METH_VARARGS, nullptr},
		{"GetAccountCharacterSlotDataString", netGetAccountCharacterSlotDataString, METH_VARARGS, nullptr},
		{"GetGuildID",                        netGetStreamValue<&CPythonNetworkStream::GetGuildID>,             METH_VARARGS, nullptr},
		{"GetEmpireID",                       netGetStreamValue<&CPythonNetworkStream::GetEmpireID>,            METH_VARARGS, nullptr},
		{"GetMainActorVID",                   netGetStreamValue<&CPythonNetworkStream::GetMainActorVID>,        METH_VARARGS, nullptr},
		{"GetMainActorRace",                  netGetStreamValue<&CPythonNetworkStream::GetMainActorRace>,       METH_VARARGS, nullptr},
		{"GetMainActorEmpire",                netGetStreamValue<&CPythonNetworkStream::GetMainActorEmpire>,     METH_VARARGS, nullptr},
		{"GetMainActorSkillGroup",            netGetStreamValue<&CPythonNetworkStream::GetMainActorSkillGroup>, METH_VARARGS, nullptr},
		{"GetFieldMusicFileName",             netGetFieldMusicFileName,             METH_VARARGS, nullptr},
		{"GetFieldMusicVolume",               netGetFieldMusicVolume,               METH_VARARGS, nullptr},
		{"SetServerInfo",                     netSetServerInfo,                     METH_VARARGS, nullptr},
		{"GetServerInfo",                     netGetServerInfo,                     METH_VARARGS, nullptr},
		{"PreserveServerCommand",             netPreserveServerCommand,             METH_VARARGS, nullptr},
		{"GetPreservedServerCommand",         netGetPreservedServerCommand,         METH_VARARGS, nullptr},
		{"GetBettingGuildWarValue",           netGetBettingGuildWarValue,           METH_VARARGS, nullptr},
		{"SendSelectEmpirePacket",            netSendSelectEmpirePacket,            METH_VARARGS, nullptr},
		{"SendSelectCharacterPacket",         netSendSelectCharacterPacket,         METH_VARARGS, nullptr},
		{"SendCreateCharacterPacket",         netSendCreateCharacterPacket,         METH_VARARGS, nullptr},
		{"SendDestroyCharacterPacket",        netSendDestroyCharacterPacket,        METH_VARARGS, nullptr},
		{"SendChangeNamePacket",              netSendChangeNamePacket,              METH_VARARGS, nullptr},
		{"SendEnterGamePacket",               netSendEnterGamePacket,               METH_VARARGS, nullptr},
		{"SendItemUsePacket",                 netitems::SendItemUsePacket,            METH_VARARGS, nullptr},
		{"SendItemUseToItemPacket",           netitems::SendItemUseToItemPacket,      METH_VARARGS, nullptr},
		{"Envanter_genislet",                 netitems::Envanter_genislet,            METH_VARARGS, nullptr},
		{"SendItemDropPacket",                netitems::SendItemDropPacket,           METH_VARARGS, nullptr},
		{"SendElkDropPacket",                 netitems::SendElkDropPacket,            METH_VARARGS, nullptr},
		{"SendItemDropPacketNew",             netitems::SendItemDropPacketNew,        METH_VARARGS, nullptr},
		{"SendGoldDropPacketNew",             netitems::SendGoldDropPacketNew,        METH_VARARGS, nullptr},
		{"SendItemDestroyPacket",             netitems::SendItemDestroyPacket,        METH_VARARGS, nullptr},
		{"SendItemSellPacket",                netitems::SendItemSellPacket,           METH_VARARGS, nullptr},
		{"SendItemMovePacket",                netitems::SendItemMovePacket,           METH_VARARGS, nullptr},
		{"SendMoneyMovePacket",               netitems::SendMoneyMovePacket,          METH_VARARGS, nullptr},
		{"SendItemPickUpPacket",              netitems::SendItemPickUpPacket,         METH_VARARGS, nullptr},
		{"SendGiveItemPacket",                netitems::SendGiveItemPacket,           METH_VARARGS, nullptr},
		{"SendRequestRefineInfoPacket",       netitems::SendRequestRefineInfoPacket,  METH_VARARGS, nullptr},
		{"SendRefinePacket",                  netitems::SendRefinePacket,             METH_VARARGS, nullptr},
		{"SendSelectItemPacket",              netitems::SendSelectItemPacket,         METH_VARARGS, nullptr},
		{"SendChestDropInfo",                 netitems::SendChestDropInfo,            METH_VARARGS, nullptr},
		{"SendChatPacketQRV",                 netchat::SendChatPacketQRV,           METH_VARARGS, nullptr},
		{"SendEmoticon",                      netchat::SendEmoticon,                METH_VARARGS, nullptr},
		{"RegisterEmoticonString",            netchat::RegisterEmoticonString,      METH_VARARGS, nullptr},
		{"SendWhisperPacket",                 netchat::SendWhisperPacket,           METH_VARARGS, nullptr},
		{"FlushPendingWhispers",              netchat::FlushPendingWhispers,        METH_VARARGS, nullptr},
		{"SendMobileMessagePacket",           netchat::SendMobileMessagePacket,     METH_VARARGS, nullptr},
		{"IsInsultIn",                        netchat::IsInsultIn,                  METH_VARARGS, nullptr},
		{"IsChatInsultIn",                    netchat::IsChatInsultIn,              METH_VARARGS, nullptr},
		{"EnableChatInsultFilter",            netchat::EnableChatInsultFilter,      METH_VARARGS, nullptr},
		{"SendCharacterPositionPacket",       netSendCharacterPositionPacket,       METH_VARARGS, nullptr},
		{"SendOnClickPacket",                 netSendOnClickPacket,                 METH_VARARGS, nullptr},
		{"LoadInsultList",                    netLoadInsultList,                    METH_VARARGS, nullptr},
		{"SendMessengerAddByVIDPacket",       netchat::SendMessengerAddByVIDPacket, METH_VARARGS, nullptr},
		{"SendMessengerAddByNamePacket",      netchat::SendMessengerAddByNamePacket, METH_VARARGS, nullptr},
		{"SendMessengerRemovePacket",         netchat::SendMessengerRemovePacket,   METH_VARARGS, nullptr},
		{"SendMessengerAddBlockByVIDPacket",  netchat::SendMessengerAddBlockByVIDPacket, METH_VARARGS, nullptr},
		{"SendMessengerAddBlockByNamePacket", netchat::SendMessengerAddBlockByNamePacket, METH_VARARGS, nullptr},
		{"SendMessengerRemoveBlockPacket",    netchat::SendMessengerRemoveBlockPacket, METH_VARARGS, nullptr},
		{"SendPartyInvitePacket",             netchat::SendPartyInvitePacket,       METH_VARARGS, nullptr},
		{"SendPartyInviteAnswerPacket",       netchat::SendPartyInviteAnswerPacket, METH_VARARGS, nullptr},
		{"SendPartyExitPacket",               netchat::SendPartyExitPacket,         METH_VARARGS, nullptr},
		{"SendPartyRemovePacket",             netchat::SendPartyRemovePacket,       METH_VARARGS, nullptr},
		{"SendPartySetStatePacket",           netchat::SendPartySetStatePacket,     METH_VARARGS, nullptr},
		{"SendPartyUseSkillPacket",           netchat::SendPartyUseSkillPacket,     METH_VARARGS, nullptr},
		{"SendPartyParameterPacket",          netchat::SendPartyParameterPacket,    METH_VARARGS, nullptr},
		{nullptr, nullptr, 0, nullptr},
	};
	PyObject* poModule = K4Py_InitModule("net", s_akMethods);
	if (!poModule)
		return nullptr;
	// The four helpers extend the module already made, so they have to run after K4Py_InitModule.
	// The first one that fails ends the setup, and those after it are not called.
	if (!AddNetTradeMethods(poModule))
		return nullptr;
	if (!AddNetGuildMethods(poModule))
		return nullptr;
	if (!AddNetGuildMarkMethods(poModule))
		return nullptr;
	if (!AddNetQuestMethods(poModule))
		return nullptr;
	// Constants and functions share one set of names, and a later entry replaces an earlier one
	// without notice: a constant named like a method would hide that method from the scripts.
	for (const SConstant& c_rkConstant : c_akConstants)
		PyModule_AddIntConstant(poModule, c_rkConstant.c_szName, c_rkConstant.iValue);
	return poModule;
}
