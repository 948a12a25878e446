// The server's text commands (a chat packet of the command type): the tokeniser and the command
// interpreter. The script sees every command first; what it leaves is run from the table below.
// Every token a command reads is checked to be there first.
#include "stream/PythonNetworkStream.h"

#include "base/Debug.h"
#include "effect/EffectManager.h"
#include "game/InstanceBase.h"
#include "game/PythonCharacterManager.h"
#include "game/PythonPlayer.h"
#include "platform/Window.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string_view>

// Splits a line at any of the separator characters and keeps a quoted stretch as one token: a "b
// c" d gives a, b c and d. It answers false for a null text, for one without tokens and for a
// quote that is never closed. In that last case the tokens found so far stay in the vector, so the
// result has to be checked before they are used.
bool SplitLine(const char* c_szText, std::vector<std::string>& rkTokens, const char* c_szSeparators)
{
	rkTokens.clear();
	rkTokens.reserve(10);
	if (!c_szText)
		return false;
	const std::string_view c_kText(c_szText);
	// A null separator list counts as an empty one. Nothing splits the text then, apart from a
	// quote at the start of a token.
	const std::string_view c_kSeparators(c_szSeparators ? c_szSeparators : "");
	size_t uAt = 0;
	for (;;)
	{
		// Skips a whole run of separators, so doubled spaces make no empty tokens. At the end of
		// the text the search finds nothing, which is how the loop ends.
		uAt = c_kText.find_first_not_of(c_kSeparators, uAt);
		if (uAt == std::string_view::npos)
			return !rkTokens.empty();
		// A quote counts only as the first character of a token. Inside one it is an ordinary
		// character: ab"c d" gives ab"c and d".
		if (c_kText[uAt] == '"')
		{
			const size_t c_uClose = c_kText.find('"', uAt + 1);
			if (c_uClose == std::string_view::npos)
				return false;
			// The quotes themselves are dropped. An empty pair still yields a token, an empty one,
			// so it counts towards the number of parameters.
			rkTokens.emplace_back(c_kText.substr(uAt + 1, c_uClose - uAt - 1));
			// Goes on right after the closing quote; text that touches it starts a new token even
			// without a separator.
			uAt = c_uClose + 1;
		}
		else
		{
			size_t uEnd = c_kText.find_first_of(c_kSeparators, uAt);
			if (uEnd == std::string_view::npos)
				uEnd = c_kText.size();
			rkTokens.emplace_back(c_kText.substr(uAt, uEnd - uAt));
			uAt = uEnd;
		}
	}
}

// Mirrors the angle and turns it by half a circle: 0 gives 180, 90 gives 90 and 270 gives 270.
// Starting from 540 instead of 180 keeps the result at zero or above for angles up to 540. Beyond
// that fmod keeps the minus sign, so 600 gives -60.
float DirectionEffectRotation(float fAngle)
{
	return std::fmod(540.0f - fAngle, 360.0f);
}

namespace
{
	// Folds the 26 ASCII letters only, whatever the locale; other bytes must match exactly.
	bool EqualsNoCase(std::string_view a, std::string_view b)
	{
		if (a.size() != b.size())
			return false;
		for (size_t i = 0; i < a.size(); ++i)
		{
			const char ca = a[i] >= 'A' && a[i] <= 'Z' ? char(a[i] + 32) : a[i];
			const char cb = b[i] >= 'A' && b[i] <= 'Z' ? char(b[i] + 32) : b[i];
			if (ca != cb)
				return false;
		}
		return true;
	}

	// The C library's decimal conversions: text that is no number reads as 0.
	int   Int(const std::string& c_rstr)   { return int(std::strtol(c_rstr.c_str(), nullptr, 10)); }
	// An angle that is no finite number ("inf", "nan") reads as 0, so no effect is turned by it.
	float Angle(const std::string& c_rstr)
	{
		// A number too large for a float, such as 1e50, comes back as infinity and so reads as 0
		// too.
		const float c_fAngle = std::strtof(c_rstr.c_str(), nullptr);
		return std::isfinite(c_fAngle) ? c_fAngle : 0.0f;
	}

	// A missing character manager and an unknown VID both give null, so callers have one pointer
	// to test for both.
	CInstanceBase* FindInstance(uint32_t dwVID)
	{
		return CPythonCharacterManager::IsInstance() ? CPythonCharacterManager::Instance().GetInstancePtr(dwVID) : nullptr;
	}

	// The emotion words beyond the fixed commands, matched exactly.
	const std::map<std::string, uint16_t>& EmotionWords()
	{
		// Built at the first call and kept. Each call returns the same map, which is what lets
		// ServerCommand compare iterators taken from two calls.
		static const std::map<std::string, uint16_t> sc_kWords = {
			{"dance3", 328},      {"dance4", 329},  {"dance5", 330},     {"dance6", 331}, {"congratulation", 343},
			{"forgive", 344},     {"angry", 345},   {"attractive", 346}, {"sad", 347},    {"shy", 348},
			{"cheerup", 349},     {"banter", 350},  {"joy", 351},
		};
		return sc_kWords;
	}

	void ShowEffect(const char* c_szFile, CInstanceBase& rkInstance, float fRotation)
	{
		if (!CEffectManager::IsInstance())
			return;
		SVector3 kPixel;
		rkInstance.GetPixelPosition(&kPixel);
		CEffectManager& rkEffects = CEffectManager::Instance();
		// The file is registered before the next call asks for the effect by that same name.
		rkEffects.RegisterEffect(c_szFile);
		// The y axis is flipped between the character's pixel position and the effect's: (100,
		// 200, 5) becomes (100, -200, 5). The rotation goes into the third component alone.
		rkEffects.CreateEffectByName(c_szFile, SVector3(kPixel.x, -kPixel.y, kPixel.z), SVector3(0.0f, 0.0f, fRotation));
	}

	void StrangeCount(const char* c_szCommand, size_t uCount)
	{
		TraceError("CPythonNetworkStream::ServerCommand(c_szCommand=%s) - Strange Parameter Count : %d", c_szCommand, int(uCount));
	}
}

// Runs one command line. It drops null and "ConsoleEnable", offers the line to the script, splits
// it at spaces and goes down a chain of command words, of which the first match wins. Later steps
// rely on the split having produced at least one token. "ConsoleEnable" is compared with the whole
// line, so it is dropped here only when it stands alone.
void CPythonNetworkStream::ServerCommand(const char* c_szCommand)
{
	if (!c_szCommand || EqualsNoCase(c_szCommand, "ConsoleEnable"))
		return;

	// The script first: a command it handles (a call made whose result is no number, or a
	// number that is not zero) ends here.
	PyObject* poScript = m_akPhaseWindow[PHASE_WINDOW_GAME].Get();
	// The separate parser object is asked only when there is no game window; the two are never
	// both called for one command.
	if (!poScript)
		poScript = m_kServerCommandParser.Get();
	if (poScript)
	{
		bool bHandled = false;
		// Both the call and its answer must be positive. If the call fails, the command goes on to
		// the table as if no script were set.
		if (__CallScriptMethodReturnBool(poScript, "BINARY_ServerCommand_Run", K4Py_BuildValue("(s)", c_szCommand), &bHandled) && bHandled)
			return;
	}

	std::vector<std::string> kTokens;
	// An unclosed quote drops the whole command here without a line in the log, although the
	// script has already been offered it.
	if (!SplitLine(c_szCommand, kTokens, " ") || kTokens.empty())
		return;
	const std::string& c_rstrWord = kTokens[0];
	const size_t       n          = kTokens.size();
	// Command words ignore case, so "QUIT" works like "quit".
	auto Is = [&](const char* c_szWord) { return EqualsNoCase(c_rstrWord, c_szWord); };
	// The commands that read up to token k need n > k.
	auto Needs = [&](size_t uTokens) {
		// The count includes the command word: Needs(2) guarantees kTokens[1]. Extra tokens are
		// accepted.
		if (n >= uTokens)
			return true;
		StrangeCount(c_szCommand, n);
		return false;
	};
	// The strict form, which refuses extra tokens as well as missing ones.
	auto Exactly = [&](size_t uTokens) {
		if (n == uTokens)
			return true;
		StrangeCount(c_szCommand, n);
		return false;
	};
	// May be null. The branches that use it test it first and otherwise skip the player's part.
	CPythonPlayer* pkPlayer = CPythonPlayer::InstancePtr();

	if (Is("quit"))
		platform::PostQuitEvent();
	else if (Is("BettingMoney"))
		Exactly(2);
	else if (Is("gift"))
		__CallPhaseWindow(PHASE_WINDOW_GAME, "Gift_Show", "()");
	else if (Is("cube"))
	{
		// This check is what lets __ServerCommandCube read the sub-command in token 1.
		if (Needs(2))
			__ServerCommandCube(c_szCommand, kTokens);
	}
	else if (Is("ObserverCount"))
	{
		if (Exactly(2))
			__CallPhaseWindow(PHASE_WINDOW_GAME, "BINARY_BettingGuildWar_UpdateObserverCount", "(i)", Int(kTokens[1]));
	}
	else if (Is("Seperate") || Is("ArenaInfo") || Is("ArenaIndex"))
	{
		if (Exactly(4))
			__CallPhaseWindow(PHASE_WINDOW_GAME, Is("Seperate") ? "BINARY_ArenaSeperate" : Is("ArenaInfo") ? "BINARY_ArenaInfo" : "BINARY_ArenaIndex",
			     "(iii)", Int(kTokens[1]), Int(kTokens[2]), Int(kTokens[3]));
	}
	else if (Is("Ranking"))
	{
		// The word and five pairs of text and number: 1 + 5 * 2 = 11 tokens.
		if (n != 11)
			StrangeCount(c_szCommand, 11);
		else
			__CallPhaseWindow(PHASE_WINDOW_GAME, "BINARY_UpdateRankingCount",
			     "(sisisisisi)", kTokens[1].c_str(), Int(kTokens[2]), kTokens[3].c_str(), Int(kTokens[4]), kTokens[5].c_str(),
			                     Int(kTokens[6]), kTokens[7].c_str(), Int(kTokens[8]), kTokens[9].c_str(), Int(kTokens[10]));
	}
	else if (Is("ObserverMode"))
	{
		if (Exactly(2))
		{
			// The player's state is set only if there is a player, but the window is told in
			// either case. "SanalEvrenMode" works the same way.
			if (pkPlayer)
				pkPlayer->SetObserverMode(Int(kTokens[1]) != 0);
			__CallPhaseWindow(PHASE_WINDOW_GAME, "BINARY_BettingGuildWar_SetObserverMode", "(i)", Int(kTokens[1]));
		}
	}
	else if (Is("SanalEvrenMode"))
	{
		if (Exactly(2))
		{
			if (pkPlayer)
				pkPlayer->SetSanalEvrenMode(Int(kTokens[1]) != 0);
			__CallPhaseWindow(PHASE_WINDOW_GAME, "BINARY_SetSanalEvrenMode", "(i)", Int(kTokens[1]));
		}
	}
	else if (Is("DiceMode"))
	{
		if (Exactly(2) && pkPlayer)
			pkPlayer->SetDiceMode(Int(kTokens[1]) != 0);
	}
	else if (Is("ObserverTeamInfo"))
	{
	}
	else if (Is("StoneDetect") || Is("ShopDetect"))
	{
		// The helper reads tokens up to index 3 without a check of its own, so the count must be
		// settled here. "GuildCompass" depends on its check for index 4 in the same way.
		if (Exactly(4))
			__ServerCommandDirection(c_szCommand, kTokens, Is("ShopDetect"));
	}
	else if (Is("GuildCompass"))
	{
		if (Exactly(5))
			__ServerCommandGuildCompass(kTokens);
	}
	else if (Is("StartStaminaConsume"))
	{
		if (Exactly(3) && pkPlayer)
			pkPlayer->StartStaminaConsume(Int(kTokens[1]), Int(kTokens[2]));
	}
	else if (Is("StopStaminaConsume"))
	{
		if (Exactly(2) && pkPlayer)
			pkPlayer->StopStaminaConsume(Int(kTokens[1]));
	}
	else if (Is("sms") || Is("nosms"))
	{
		// The word itself is the value: "sms" sets the flag, "nosms" clears it, and further tokens
		// are ignored.
		if (pkPlayer)
			pkPlayer->SetMobileFlag(Is("sms"));
	}
	else if (Is("mobile_auth"))
		__CallPhaseWindow(PHASE_WINDOW_GAME, "OnMobileAuthority", "()");
	else if (Is("messenger_auth"))
	{
		if (Needs(2))
			__CallPhaseWindow(PHASE_WINDOW_GAME, "OnMessengerAddFriendQuestion", "(s)", kTokens[1].c_str());
	}
	else if (Is("combo"))
	{
		if (Needs(2))
		{
			// The flag is passed on twice, as a yes or no to the player and as the number itself
			// to the stream. The stream's copy is set even without a player.
			const int c_iFlag = Int(kTokens[1]);
			if (pkPlayer)
				pkPlayer->SetComboSkillFlag(c_iFlag != 0);
			SetComboSkillFlag(uint32_t(c_iFlag));
		}
	}
	else if (Is("setblockmode"))
	{
		if (Needs(2))
			__CallPhaseWindow(PHASE_WINDOW_GAME, "OnBlockMode", "(i)", Int(kTokens[1]));
	}
	else if (Is("french_kiss"))
		__ServerCommandDualEmotion(kTokens, 313, 313);
	else if (Is("kiss"))
		__ServerCommandDualEmotion(kTokens, 309, 309);
	else if (Is("slap"))
		__ServerCommandDualEmotion(kTokens, 321, 317);
	else if (Is("clap"))
		__ServerCommandEmotion(kTokens, 306);
	else if (Is("cheer1"))
		__ServerCommandEmotion(kTokens, 307);
	else if (Is("cheer2"))
		__ServerCommandEmotion(kTokens, 308);
	else if (Is("dance1"))
		__ServerCommandEmotion(kTokens, 326);
	else if (Is("dance2"))
		__ServerCommandEmotion(kTokens, 327);
	else if (Is("dig_motion"))
		__ServerCommandEmotion(kTokens, 325);
	else
	{
		// This lookup keeps case, unlike the fixed words above: "DANCE1" runs, while "Dance3" ends
		// as an unknown command.
		const auto c_it = EmotionWords().find(c_rstrWord);
		if (c_it == EmotionWords().end())
			TraceError("Unknown Server Command %s | %s", c_szCommand, c_rstrWord.c_str());
		else
			__ServerCommandEmotion(kTokens, c_it->second);
	}
}

// A one-shot motion on the character of token 1; a VID without a character does nothing.
void CPythonNetworkStream::__ServerCommandEmotion(const std::vector<std::string>& c_rkTokens, uint16_t wMotion)
{
	// Checks the count itself, because ServerCommand calls it directly for each emotion word.
	// Token 0 can be printed even so, as an empty token list never gets this far.
	if (c_rkTokens.size() < 2)
	{
		TraceError("CPythonNetworkStream::ServerCommand(c_szCommand=%s) - Strange Parameter Count : %d", c_rkTokens[0].c_str(),
		           int(c_rkTokens.size()));
		return;
	}
	if (CInstanceBase* pkInstance = FindInstance(uint32_t(Int(c_rkTokens[1]))))
		pkInstance->PushOnceMotion(wMotion, 0.1f, 1.0f);
}

// The joint emotion of the characters of tokens 1 and 2, when both exist.
void CPythonNetworkStream::__ServerCommandDualEmotion(const std::vector<std::string>& c_rkTokens, uint16_t wFirst, uint16_t wSecond)
{
	// Needs the word and two VIDs; further tokens are ignored.
	if (c_rkTokens.size() < 3)
	{
		TraceError("CPythonNetworkStream::ServerCommand(c_szCommand=%s) - Strange Parameter Count : %d", c_rkTokens[0].c_str(),
		           int(c_rkTokens.size()));
		return;
	}
	CInstanceBase* pkFirst  = FindInstance(uint32_t(Int(c_rkTokens[1])));
	CInstanceBase* pkSecond = FindInstance(uint32_t(Int(c_rkTokens[2])));
	// The character of token 1 starts the action and the other is its partner. The two motions may
	// differ, as for "slap" with 321 and 317.
	if (pkFirst && pkSecond)
		pkFirst->BeginPartnerAction(*pkSecond, wFirst, wSecond);
}

// "StoneDetect" and "ShopDetect": tokens VID, distance class, angle.
void CPythonNetworkStream::__ServerCommandDirection(const char* c_szCommand, const std::vector<std::string>& c_rkTokens, bool bShop)
{
	const uint32_t c_dwVID      = uint32_t(Int(c_rkTokens[1]));
	// Only the low byte is kept: 256 becomes class 0, and -1 becomes 255, which the stone branch
	// below refuses.
	const uint8_t  c_byDistance = uint8_t(Int(c_rkTokens[2]));
	const float    c_fRotation  = DirectionEffectRotation(Angle(c_rkTokens[3]));
	Tracef("%s [VID:%d] [Distance:%d] [Angle:%d->%f]\n", c_rkTokens[0].c_str(), int(c_dwVID), int(c_byDistance), Int(c_rkTokens[3]),
	       double(c_fRotation));
	CInstanceBase* pkInstance = FindInstance(c_dwVID);
	if (!pkInstance)
	{
		TraceError("CPythonNetworkStream::ServerCommand(c_szCommand=%s) - Not Exist Instance", c_szCommand);
		return;
	}
	// Indexed by the distance class, so its four entries must stay in step with the test for less
	// than 4 below.
	static const char* const sc_aszStone[] = {
		"d:/vesk work/effect/etc/firecracker/find_out.mse",
		"d:/vesk work/effect/etc/compass/appear_small.mse",
		"d:/vesk work/effect/etc/compass/appear_middle.mse",
		"d:/vesk work/effect/etc/compass/appear_large.mse",
	};
	const char* c_szFile = nullptr;
	if (bShop)
	{
		// For a shop, class 0 shows nothing and isn't an error. Each other class, even one above
		// 3, shows the same effect.
		if (c_byDistance == 0)
			return;
		c_szFile = "d:/vesk work/effect/etc/shop_compass.mse";
	}
	else if (c_byDistance < 4)
		c_szFile = sc_aszStone[c_byDistance];
	else
	{
		TraceError("CPythonNetworkStream::ServerCommand(c_szCommand=%s) - Strange Distance", c_szCommand);
		return;
	}
	ShowEffect(c_szFile, *pkInstance, c_fRotation);
}

// "GuildCompass": tokens VID, show flag, angle, kind.
void CPythonNetworkStream::__ServerCommandGuildCompass(const std::vector<std::string>& c_rkTokens)
{
	const uint32_t c_dwVID  = uint32_t(Int(c_rkTokens[1]));
	const uint8_t  c_byShow = uint8_t(Int(c_rkTokens[2]));
	const float    c_fRotation = DirectionEffectRotation(Angle(c_rkTokens[3]));
	const uint8_t  c_byKind = uint8_t(Int(c_rkTokens[4]));
	// With the show flag at 0 no character is looked up, so the function ends without an effect
	// and without a line. An unknown VID ends the same way.
	CInstanceBase* pkInstance = c_byShow ? FindInstance(c_dwVID) : nullptr;
	if (!pkInstance)
		return;
	static const char* const sc_aszCompass[] = {
		"d:/vesk work/effect/etc/compas_saldir.mse",
		"d:/vesk work/effect/etc/compas_cekil.mse",
		"d:/vesk work/effect/etc/compas_toplan.mse",
	};
	// A kind of 3 or more shows nothing and, unlike a strange distance, isn't logged.
	if (c_byKind < 3)
		ShowEffect(sc_aszCompass[c_byKind], *pkInstance, c_fRotation);
}

// The crafting window's sub-commands, compared exactly.
void CPythonNetworkStream::__ServerCommandCube(const char* c_szCommand, const std::vector<std::string>& c_rkTokens)
{
	const size_t       n     = c_rkTokens.size();
	const std::string& c_rstrSub = c_rkTokens[1];
	// Case matters for the sub-command though not for the word before it: "CUBE open" works and
	// "cube Open" doesn't. One that matches no branch is ignored without a line.
	if (c_rstrSub == "open")
	{
		// Extra tokens are tolerated here, while "info", "success", "r_list" and "m_info" want an
		// exact count.
		if (n >= 3)
			__CallPhaseWindow(PHASE_WINDOW_GAME, "BINARY_Cube_Open", "(i)", Int(c_rkTokens[2]));
		else
			StrangeCount(c_szCommand, n);
	}
	else if (c_rstrSub == "close")
		__CallPhaseWindow(PHASE_WINDOW_GAME, "BINARY_Cube_Close", "()");
	else if (c_rstrSub == "info")
	{
		// The two words and three numbers, five tokens in all.
		if (n == 5)
			__CallPhaseWindow(PHASE_WINDOW_GAME, "BINARY_Cube_UpdateInfo", "(iii)", Int(c_rkTokens[2]), Int(c_rkTokens[3]), Int(c_rkTokens[4]));
		else
			StrangeCount(c_szCommand, n);
	}
	else if (c_rstrSub == "success")
	{
		if (n == 4)
			__CallPhaseWindow(PHASE_WINDOW_GAME, "BINARY_Cube_Succeed", "(ii)", Int(c_rkTokens[2]), Int(c_rkTokens[3]));
		else
			StrangeCount(c_szCommand, n);
	}
	else if (c_rstrSub == "fail")
		__CallPhaseWindow(PHASE_WINDOW_GAME, "BINARY_Cube_Failed", "()");
	else if (c_rstrSub == "r_list")
	{
		// Token 3 must be there to make up the count, but only tokens 2 and 4 reach the script. A
		// text with spaces has to come in quotes, or it would split and miss the count.
		if (n == 5)
			__CallPhaseWindow(PHASE_WINDOW_GAME, "BINARY_Cube_ResultList", "(is)", Int(c_rkTokens[2]), c_rkTokens[4].c_str());
		else
			StrangeCount(c_szCommand, 5);
	}
	else if (c_rstrSub == "m_info")
	{
		// Here both numbers, tokens 2 and 3, are passed on with the text in token 4.
		if (n == 5)
			__CallPhaseWindow(PHASE_WINDOW_GAME, "BINARY_Cube_MaterialInfo", "(iis)", Int(c_rkTokens[2]), Int(c_rkTokens[3]), c_rkTokens[4].c_str());
		else
			StrangeCount(c_szCommand, 5);
	}
}
