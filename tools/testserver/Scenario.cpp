/*
 * Reads a scenario's text into timed steps, expected client bytes and rules, then plays them
 * against a test server one tick at a time. Parse fills the CTestScenario, and CScenarioRunner
 * reads it by reference while keeping its own progress, so the scenario must stay alive and
 * unchanged during play. There are three ways of play: checked in order, free by rules, and for a
 * person. Each has its own consumer of the server's Received() bytes. Checked play leaves those
 * bytes in place and advances m_uTaken, while the other two erase whole packets from the front, so
 * a run must settle its way of play before the first Tick.
 */
#include "tools/testserver/Scenario.h"
#include "tools/testserver/ClientScenarioPackets.h"
#include "tools/testserver/GamePackets.h"
#include "tools/testserver/ScenarioPackets.h"
#include "net/PacketHeaders.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace
{
	// Decimal digits alone, with no sign or space. The ten-character cap keeps the 64-bit sum far
	// from overflow, so "4294967296" is summed in full and then refused by dwMax. rdwOut stays
	// untouched on failure.
	bool ParseNumber(const std::string& c_rstr, uint32_t dwMax, uint32_t& rdwOut)
	{
		if (c_rstr.empty() || c_rstr.size() > 10)
			return false;
		uint64_t qw = 0;
		for (char c : c_rstr)
		{
			if (c < '0' || c > '9')
				return false;
			qw = qw * 10 + uint64_t(c - '0');
		}
		if (qw > dwMax)
			return false;
		rdwOut = uint32_t(qw);
		return true;
	}

	int HexDigit(char c)
	{
		if (c >= '0' && c <= '9') return c - '0';
		if (c >= 'a' && c <= 'f') return c - 'a' + 10;
		if (c >= 'A' && c <= 'F') return c - 'A' + 10;
		return -1;
	}

	// Hex bytes, spaces allowed between pairs.
	bool ParseHex(std::istringstream& rkIn, std::vector<uint8_t>& rkOut)
	{
		std::string strWord;
		while (rkIn >> strWord)
		{
			// Pairs may not be split by a space: "0a1b 2c" gives three bytes, while "0 a" fails
			// because each word has an odd length. Empty input succeeds and adds nothing, so
			// callers that need bytes check for that themselves. On failure the pairs read before
			// the bad one remain in rkOut.
			if (strWord.size() % 2)
				return false;
			for (size_t i = 0; i < strWord.size(); i += 2)
			{
				const int iHi = HexDigit(strWord[i]), iLo = HexDigit(strWord[i + 1]);
				if (iHi < 0 || iLo < 0)
					return false;
				rkOut.push_back(uint8_t(iHi * 16 + iLo));
			}
		}
		return true;
	}
}

namespace
{
	// A rule's client form: the typed client packet, or a chat or whisper by its texts; max=N
	// is the rule's own field.
	bool ParseRule(const std::string& c_rstrName, const std::string& c_rstrRest, SScenarioRule& rkRule, std::string& rstrWhy)
	{
		std::vector<std::pair<std::string, std::string>> kFields, kForm;
		if (!SplitScenarioFields(c_rstrRest, kFields, rstrWhy))
			return false;
		for (const auto& c_rkField : kFields)
		{
			// max belongs to the rule and not to the packet, so it is taken out before the
			// remaining fields reach the encoder.
			if (c_rkField.first != "max")
			{
				kForm.push_back(c_rkField);
				continue;
			}
			// Zero is refused because a dwMax of 0 already means "any number of packets" in the
			// rule.
			if (!ParseNumber(c_rkField.second, 100000, rkRule.dwMax) || rkRule.dwMax == 0)
			{
				rstrWhy = "bad max";
				return false;
			}
		}
		// A typed form fills kBytes and kMask and leaves byHeader alone; RuleFits tells the two
		// kinds of rule apart by whether kBytes is empty.
		if (c_rstrName != "chat" && c_rstrName != "whisper")
			return EncodeClientScenarioPacket(c_rstrName, kForm, rkRule.kBytes, rkRule.kMask, rstrWhy);
		rkRule.byHeader = c_rstrName == "chat" ? 3 : 19;
		// A known field that is too long, or that belongs to the other kind of packet, ends in the
		// same error as an unknown one. A name is held to 24 characters, which leaves room for a
		// zero byte in the 25-byte field RuleFits reads.
		for (const auto& c_rkField : kForm)
		{
			uint32_t dwType = 0;
			if (c_rkField.first == "text" && c_rkField.second.size() < 512)
				rkRule.bHasText = true, rkRule.strText = c_rkField.second;
			else if (c_rkField.first == "name" && rkRule.byHeader == 19 && c_rkField.second.size() < 25)
				rkRule.bHasName = true, rkRule.strName = c_rkField.second;
			else if (c_rkField.first == "type" && rkRule.byHeader == 3 && ParseNumber(c_rkField.second, 255, dwType))
				rkRule.iChatType = int(dwType);
			else
			{
				rstrWhy = "bad field " + c_rkField.first + " of " + c_rstrName;
				return false;
			}
		}
		return true;
	}

	// The text of a fixed field (up to its first zero byte).
	std::string FieldText(const uint8_t* c_pb, size_t uSize)
	{
		std::string str;
		// The size bound comes first, so a field filled to its last byte without a zero ends at
		// its own edge.
		for (size_t i = 0; i < uSize && c_pb[i]; ++i)
			str += char(c_pb[i]);
		return str;
	}

	// Expects one whole packet of at least one byte, since the header is read before a text rule's
	// size is checked. __Answer ensures this by passing sizes from ClientScenarioPacketSizeAt once
	// all the bytes are there.
	bool RuleFits(const SScenarioRule& c_rkRule, const uint8_t* c_pb, size_t uSize)
	{
		if (!c_rkRule.kBytes.empty())
		{
			// Equal sizes are needed before the loop, which indexes the packet, the mask and the
			// form together.
			if (uSize != c_rkRule.kBytes.size())
				return false;
			for (size_t i = 0; i < uSize; ++i)
				if (c_rkRule.kMask[i] && c_pb[i] != c_rkRule.kBytes[i])
					return false;
			return true;
		}
		if (c_pb[0] != c_rkRule.byHeader)
			return false;
		// A chat packet has its type at byte 3 and its text from byte 4, so 5 bytes is the least
		// that holds any text. Bytes 1 and 2 are not compared. Fields the rule did not name pass
		// with any value.
		if (c_rkRule.byHeader == 3)
			return uSize >= 5 && (c_rkRule.iChatType < 0 || c_pb[3] == c_rkRule.iChatType) &&
			       (!c_rkRule.bHasText || FieldText(c_pb + 4, uSize - 4) == c_rkRule.strText);
		// A whisper has its name in bytes 3 to 27 and its text from 28 (3 + 25), hence the minimum
		// of 29.
		return uSize >= 29 && (!c_rkRule.bHasName || FieldText(c_pb + 3, 25) == c_rkRule.strName) &&
		       (!c_rkRule.bHasText || FieldText(c_pb + 28, uSize - 28) == c_rkRule.strText);
	}
}

// Needs a fresh object: nothing is cleared first, and what was read before a failing line stays in
// the members. Reading stops at the first bad line.
bool CTestScenario::Parse(const std::string& c_rstrText, std::string& rstrError)
{
	std::istringstream kLines(c_rstrText);
	std::string        strLine;
	int                iLine = 0;
	uint32_t           dwLastAt = 0;
	// Returns false so that each refusal can be written as a single "return Fail(...)".
	auto Fail = [&](const char* c_szWhy) {
		rstrError = "line " + std::to_string(iLine) + ": " + c_szWhy;
		return false;
	};
	while (std::getline(kLines, strLine))
	{
		// Blank and comment lines count too, so the number in an error is the line's place in the
		// text.
		++iLine;
		// A '#' outside double quotes starts a comment; inside them it is text.
		bool isQuoted = false;
		for (size_t i = 0; i < strLine.size(); ++i)
		{
			if (strLine[i] == '"')
				isQuoted = !isQuoted;
			else if (strLine[i] == '#' && !isQuoted)
			{
				strLine.resize(i);
				break;
			}
		}
		std::istringstream kIn(strLine);
		std::string        strWord;
		if (!(kIn >> strWord))
			continue;

		if (strWord == "option")
		{
			std::string strName, strValue;
			kIn >> strName;
			uint32_t dwValue = 0;
			// The value word is read for every option, but a missing or non-numeric one is refused
			// only by the branches that test bHasValue. The plain switches ignore it, and
			// login-refused takes the raw word.
			const bool bHasValue = bool(kIn >> strValue) && ParseNumber(strValue, 0xFFFFFFFFu, dwValue);
			if (strName == "bad-signature")                  kFaults.bBadSignature = true;
			else if (strName == "join-reply")                kFaults.bJoinReplyWithFrames = true;
			else if (strName == "reply-pieces" && bHasValue && dwValue >= 1 && dwValue <= 128) kFaults.iReplyPieces = int(dwValue);
			else if (strName == "segment" && bHasValue && dwValue <= 65536) kFaults.iSegmentSize = int(dwValue);
			else if (strName == "trickle-ms" && bHasValue && dwValue <= 1000) kFaults.iTrickleMs = int(dwValue);
			else if (strName == "timeout-ms" && bHasValue && dwValue >= 1 && dwValue <= 60000) dwTimeoutMs = dwValue;
			else if (strName == "build" && bHasValue)        dwBuild = dwValue;
			else if (strName == "transfer")                  bTransfer = true;
			else if (strName == "mark-uploads" && bHasValue && dwValue <= 1000) { dwMarkUploads = dwValue; bMarkChecked = true; }
			else if (strName == "mark-index-lists" && bHasValue && dwValue <= 1000) { dwMarkIndexLists = dwValue; bMarkChecked = true; }
			else if (strName == "world")                     bWorld = true;
			else if (strName == "login-refused" && !strValue.empty() && strValue.size() <= 8) strLoginRefused = strValue;
			else if (strName == "channel-states" && bHasValue && dwValue <= 3)
			{
				std::string strSecond;
				uint32_t    dwSecond = 0;
				if (!(kIn >> strSecond) || !ParseNumber(strSecond, 3, dwSecond))
					return Fail("unknown option or bad value");
				// Both states are stored together after the second has been read, so a bad second
				// value leaves the defaults in place.
				abyChannelStates[0] = uint8_t(dwValue);
				abyChannelStates[1] = uint8_t(dwSecond);
			}
			else if (strName == "skip-client" && bHasValue && dwValue <= 255 && ClientScenarioPacketSize(uint8_t(dwValue)))
				kSkippedHeaders.push_back(uint8_t(dwValue));
			else return Fail("unknown option or bad value");
			continue;
		}
		if (strWord == "on" || strWord == "also")
		{
			if (kRules.size() >= RULES_MAX)
				return Fail("too many rules");
			// Rules and expected bytes exclude each other because IsFree() picks one way of
			// reading the client's bytes for the whole run. The expect branch below makes the same
			// check for the opposite order.
			if (!kExpected.empty())
				return Fail("a scenario with rules has no expect lines");
			SScenarioRule kRule;
			std::string   strName, strRest, strWhy;
			if (!(kIn >> strName))
				return Fail("expected a client packet name");
			std::getline(kIn, strRest);
			if (!ParseRule(strName, strRest, kRule, strWhy))
				return Fail(strWhy.c_str());
			kRule.bNeeded = strWord == "on";
			// strRest still begins with the space after the name, so joining the parts gives the
			// line back, less any comment.
			kRule.strLine = strWord + " " + strName + strRest;
			kRules.push_back(std::move(kRule));
			dwLastAt = 0;	// its answer's times count from the packet
			continue;
		}
		if (strWord == "expect" || strWord == "await" || strWord == "client" || strWord == "await-client")
		{
			if (!kRules.empty())
				return Fail("a scenario with rules has no expect lines");
			const size_t c_uLineStart = kExpected.size();
			if (strWord == "client" || strWord == "await-client")
			{
				std::string strName, strRest, strWhy;
				std::vector<std::pair<std::string, std::string>> kFields;
				std::vector<uint8_t> kBytes, kMask;
				if (!(kIn >> strName))
					return Fail("expected a client packet name");
				std::getline(kIn, strRest);
				if (!SplitScenarioFields(strRest, kFields, strWhy) || !EncodeClientScenarioPacket(strName, kFields, kBytes, kMask, strWhy))
					return Fail(strWhy.c_str());
				kExpected.insert(kExpected.end(), kBytes.begin(), kBytes.end());
				kExpectedMask.insert(kExpectedMask.end(), kMask.begin(), kMask.end());
			}
			else if (!ParseHex(kIn, kExpected))
				return Fail("bad hex");
			// A hex line adds no mask of its own, so its bytes are filled in as checked. After a
			// typed line of 10 bytes, "expect 0A 0B" brings kExpected to 12 and this adds two
			// ones. The mask must stay as long as kExpected, because the matching indexes both by
			// the same position.
			kExpectedMask.resize(kExpected.size(), 1);
			// A line without bytes records no start. This keeps kLineStarts strictly rising, which
			// the binary searches in __Match and AwaitLineStart rely on.
			if (kExpected.size() > c_uLineStart)
				kLineStarts.push_back(c_uLineStart);
			if (strWord == "await" || strWord == "await-client")
			{
				// uUntil counts from the start of all expected bytes, not of this line: 4 bytes
				// from an earlier expect and 3 awaited here give 7. dwAtMs stays 0, so the await
				// is due as soon as the steps before it have run.
				SScenarioStep kAwait;
				kAwait.eKind  = SScenarioStep::AWAIT;
				kAwait.uUntil = kExpected.size();
				kSteps.push_back(std::move(kAwait));
				dwLastAt = 0;	// the times after it count from it
			}
			continue;
		}
		if (strWord != "at")
			return Fail("expected 'option', 'at' or 'expect'");

		SScenarioStep kStep;
		std::string   strAt, strKind;
		if (!(kIn >> strAt) || !ParseNumber(strAt, 600000, kStep.dwAtMs) || !(kIn >> strKind))
			return Fail("expected 'at MS KIND'");
		// Equal times are allowed and such steps leave in file order. Tick looks only at the next
		// step, so a smaller time after a larger one would be held up behind it.
		if (kStep.dwAtMs < dwLastAt)
			return Fail("times must not decrease");
		dwLastAt = kStep.dwAtMs;
		if (strKind == "send")        kStep.eKind = SScenarioStep::SEND;
		else if (strKind == "tamper") kStep.eKind = SScenarioStep::TAMPER;
		else if (strKind == "raw")    kStep.eKind = SScenarioStep::RAW;
		else if (strKind == "replay") kStep.eKind = SScenarioStep::REPLAY;
		else if (strKind == "close")  kStep.eKind = SScenarioStep::CLOSE;
		else if (strKind == "packet")
		{
			// A typed server packet: its name and fields (tools/testserver/ScenarioPackets.h).
			std::string strName, strRest, strWhy;
			std::vector<std::pair<std::string, std::string>> kFields;
			if (!(kIn >> strName))
				return Fail("expected a packet name");
			std::getline(kIn, strRest);
			if (!SplitScenarioFields(strRest, kFields, strWhy) || !EncodeScenarioPacket(strName, kFields, kStep.kBytes, strWhy))
				return Fail(strWhy.c_str());
			// Stored as ordinary SEND bytes, so playing it needs no case of its own and
			// IsQuitCommand can recognise it by its bytes.
			kStep.eKind = SScenarioStep::SEND;
			if (!__Keep(std::move(kStep)))
				return Fail("too many answer steps");
			// The fields have used up the rest of the line, and kStep has been moved away, so the
			// hex reading below must not run.
			continue;
		}
		else if (strKind == "frame")
		{
			kStep.eKind = SScenarioStep::FRAME;
			std::vector<uint8_t> kFlags;
			std::string          strFlags;
			// The flags must be a word of exactly two characters; what follows on the line is the
			// frame's content.
			if (!(kIn >> strFlags) || strFlags.size() != 2)
				return Fail("expected a flags byte");
			std::istringstream kFlagIn(strFlags);
			if (!ParseHex(kFlagIn, kFlags) || kFlags.size() != 1)
				return Fail("bad flags byte");
			kStep.byFlags = kFlags[0];
		}
		else
			return Fail("unknown step");
		if (!ParseHex(kIn, kStep.kBytes))
			return Fail("bad hex");
		// An empty frame or tamper step is accepted, and replay and close need no bytes at all.
		if ((kStep.eKind == SScenarioStep::SEND || kStep.eKind == SScenarioStep::RAW) && kStep.kBytes.empty())
			return Fail("nothing to send");
		if ((kStep.eKind == SScenarioStep::FRAME || kStep.eKind == SScenarioStep::TAMPER) && kStep.kBytes.size() > 16384)
			return Fail("a frame holds at most 16384 bytes");
		if (!__Keep(std::move(kStep)))
			return Fail("too many answer steps");
	}
	return true;
}

// A step of the opening, or of the last rule's answer.
bool CTestScenario::__Keep(SScenarioStep&& rkStep)
{
	if (kRules.empty())
	{
		kSteps.push_back(std::move(rkStep));
		return true;
	}
	// The limit applies to a rule's answer and not to the opening: 256 steps are kept and the next
	// is refused.
	if (kRules.back().kAnswer.size() >= ANSWER_STEPS_MAX)
		return false;
	kRules.back().kAnswer.push_back(std::move(rkStep));
	return true;
}

namespace
{
	// The server's "quit" command, which ends the client: a person leaves by the client's own way.
	bool IsQuitCommand(const SScenarioStep& c_rkStep)
	{
		// Encoded once, on the first call. The comparison is by content, so the same bytes written
		// as a hex "send" count as quit too, while a raw or frame step does not.
		static const std::vector<uint8_t> s_kQuit = [] {
			std::vector<uint8_t> kBytes;
			std::string          strWhy;
			EncodeScenarioPacket("server_command", {{"text", "quit"}}, kBytes, strWhy);
			return kBytes;
		}();
		return c_rkStep.eKind == SScenarioStep::SEND && c_rkStep.kBytes == s_kQuit;
	}

	// The expected line an await waits for: from the last line start before its end.
	size_t AwaitLineStart(const CTestScenario& c_rk, size_t uUntil)
	{
		// lower_bound and the step back give the last start strictly below uUntil. With starts 0,
		// 4 and 9 and uUntil 9, it finds the 9 and returns 4. upper_bound would return 9, the line
		// after the awaited one.
		auto it = std::lower_bound(c_rk.kLineStarts.begin(), c_rk.kLineStarts.end(), uUntil);
		return it == c_rk.kLineStarts.begin() ? 0 : *(it - 1);
	}
}

CScenarioRunner::CScenarioRunner(CTestServer& rkServer, const CTestScenario& c_rkScenario)
	: m_rkServer(rkServer), m_rkScenario(c_rkScenario)
{
	// The faults and the build are handed over here, so the runner has to be made before the
	// server needs them.
	m_rkServer.Faults() = c_rkScenario.kFaults;
	m_rkServer.SetExpectedBuild(c_rkScenario.dwBuild);
}

// Whole client packets leave the received bytes; those of a kind a later await takes are held.
void CScenarioRunner::__HoldForAPerson()
{
	std::vector<uint8_t>& rkGot = m_rkServer.Received();
	size_t uAt = 0;
	while (!m_bMismatch && uAt < rkGot.size())
	{
		const size_t c_uSize = ClientScenarioPacketSizeAt(rkGot.data() + uAt, rkGot.size() - uAt);
		// Either the size cannot be told yet or the packet's tail is missing; both wait for more
		// bytes in a later call.
		if (c_uSize == CLIENT_PACKET_INCOMPLETE || (c_uSize != 0 && rkGot.size() - uAt < c_uSize))
			break;
		// Without a size there is no telling where the next packet begins, so reading stops for
		// good: m_bMismatch is never reset.
		if (c_uSize == 0)
		{
			m_bMismatch   = true;
			m_strMismatch = "client header " + std::to_string(rkGot[uAt]) + " of no known size";
			break;
		}
		// The search starts at the next step, so it includes the await being waited for now. The
		// header byte alone decides here; __TakeHeld compares size and content later. A packet
		// whose header no remaining await has is dropped.
		bool bWanted = false;
		for (size_t i = m_uNextStep; i < m_rkScenario.kSteps.size() && !bWanted; ++i)
			if (m_rkScenario.kSteps[i].eKind == SScenarioStep::AWAIT)
				bWanted = m_rkScenario.kExpected[AwaitLineStart(m_rkScenario, m_rkScenario.kSteps[i].uUntil)] == rkGot[uAt];
		if (bWanted)
		{
			// When the store is full the oldest packet makes room, so a long game cannot grow it
			// past HELD_MAX.
			if (m_kHeld.size() >= HELD_MAX)
				m_kHeld.erase(m_kHeld.begin());
			m_kHeld.emplace_back(rkGot.begin() + std::ptrdiff_t(uAt), rkGot.begin() + std::ptrdiff_t(uAt + c_uSize));
		}
		uAt += c_uSize;
	}
	// A packet that is still incomplete stays at the front and is looked at again with its
	// remaining bytes.
	rkGot.erase(rkGot.begin(), rkGot.begin() + std::ptrdiff_t(uAt));
}

// The oldest held packet of the await's kind: its header and size, a chat line's every checked byte.
bool CScenarioRunner::__TakeHeld(size_t uUntil)
{
	const CTestScenario& c_rk     = m_rkScenario;
	const size_t         c_uStart = AwaitLineStart(c_rk, uUntil);
	for (size_t uHeld = 0; uHeld < m_kHeld.size(); ++uHeld)
	{
		const std::vector<uint8_t>& c_rkPacket = m_kHeld[uHeld];
		// The await's line length is the required size: a start of 4 and a uUntil of 9 ask for a
		// 5-byte packet. The check also keeps the loop below within that line's part of the mask.
		bool bFits = c_rkPacket.size() == uUntil - c_uStart && c_rkPacket[0] == c_rk.kExpected[c_uStart];
		for (size_t i = 1; bFits && c_rkPacket[0] == HEADER_CG_CHAT && i < c_rkPacket.size(); ++i)
			bFits = !c_rk.kExpectedMask[c_uStart + i] || c_rkPacket[i] == c_rk.kExpected[c_uStart + i];
		if (bFits)
		{
			// Removed once taken, so one packet answers one await.
			m_kHeld.erase(m_kHeld.begin() + std::ptrdiff_t(uHeld));
			return true;
		}
	}
	return false;
}

void CScenarioRunner::Tick(uint32_t dwNowMs)
{
	if (!m_isStarted)
	{
		// The clock starts at the first tick that finds the channel up, not when the runner is
		// made.
		if (!m_rkServer.IsEstablished())
			return;
		m_isStarted = true;
		m_dwStartMs = dwNowMs;
	}
	if (m_rkScenario.IsFree())
		__Answer(dwNowMs);
	// The unsigned difference stays right when the millisecond clock wraps: a start of 0xFFFFFFF0
	// and a now of 0x10 give 32 elapsed. All steps that are due run in the same tick, including
	// those at 0 right after an await is met.
	while (m_uNextStep < m_rkScenario.kSteps.size() && m_rkScenario.kSteps[m_uNextStep].dwAtMs <= dwNowMs - m_dwStartMs)
	{
		const SScenarioStep& c_rkStep = m_rkScenario.kSteps[m_uNextStep];
		if (c_rkStep.eKind == SScenarioStep::AWAIT && m_bPerson)
		{
			__HoldForAPerson();
			if (m_bMismatch || !__TakeHeld(c_rkStep.uUntil))
				return;
			// Counted for DescribePlayed; the clock then restarts, as it does for an await in
			// checked play.
			++m_uAwaitsTaken;
			m_dwStartMs = dwNowMs;
		}
		else if (c_rkStep.eKind == SScenarioStep::AWAIT)
		{
			__Match();
			if (m_uMatched < c_rkStep.uUntil || m_bMismatch)
				return;
			m_dwStartMs = dwNowMs;	// the next steps' times count from here
		}
		// Advanced before the quit test, so a quit that is passed over still counts as played and
		// IsFinished can become true. c_rkStep refers into the scenario's own list and is not
		// affected.
		++m_uNextStep;
		if (m_bPerson && IsQuitCommand(c_rkStep))
			continue;
		__Send(c_rkStep);
	}
	// Packets are also collected while no await is due, so one that comes early is held for its
	// await and an unknown header is noticed at once.
	if (m_bPerson && !m_rkScenario.IsFree())
		__HoldForAPerson();
}

void CScenarioRunner::__Send(const SScenarioStep& c_rkStep)
{
	switch (c_rkStep.eKind)
	{
	case SScenarioStep::SEND:   m_rkServer.SendData(c_rkStep.kBytes.data(), c_rkStep.kBytes.size()); break;
	case SScenarioStep::FRAME:  m_rkServer.SendFrame(c_rkStep.kBytes.data(), c_rkStep.kBytes.size(), c_rkStep.byFlags); break;
	case SScenarioStep::TAMPER: m_rkServer.SendTamperedFrame(c_rkStep.kBytes.data(), c_rkStep.kBytes.size()); break;
	case SScenarioStep::REPLAY: m_rkServer.ReplayLastFrame(); break;
	case SScenarioStep::RAW:    m_rkServer.SendRaw(c_rkStep.kBytes.data(), c_rkStep.kBytes.size()); break;
	case SScenarioStep::CLOSE:  m_rkServer.CloseClient(); break;
	// Nothing to send: Tick has already done the waiting when it gets here.
	case SScenarioStep::AWAIT:  break;
	}
}

// Each whole client packet goes to the first rule it fits (one that has taken its max is passed
// over) and queues that rule's answer; the queued answers that are due leave in order.
void CScenarioRunner::__Answer(uint32_t dwNowMs)
{
	const std::vector<SScenarioRule>& c_rkRules = m_rkScenario.kRules;
	// Sizes the counters on the first call; later calls change nothing because the rules stay the
	// same.
	m_kRuleHits.resize(c_rkRules.size(), 0);
	std::vector<uint8_t>& rkGot = m_rkServer.Received();
	size_t uAt = 0;
	while (!m_bMismatch && uAt < rkGot.size())
	{
		const size_t c_uSize = ClientScenarioPacketSizeAt(rkGot.data() + uAt, rkGot.size() - uAt);
		if (c_uSize == CLIENT_PACKET_INCOMPLETE)
			break;
		if (c_uSize == 0)
		{
			m_bMismatch   = true;
			m_strMismatch = "client header " + std::to_string(rkGot[uAt]) + " of no known size";
			break;
		}
		if (rkGot.size() - uAt < c_uSize)
			break;
		size_t uRule = 0;
		// A rule at its max is skipped, so rules of the same form can follow one another: with
		// max=2 on the first, packets one and two go to it and the third to the next.
		for (; uRule < c_rkRules.size(); ++uRule)
			if ((!c_rkRules[uRule].dwMax || m_kRuleHits[uRule] < c_rkRules[uRule].dwMax) &&
			    RuleFits(c_rkRules[uRule], rkGot.data() + uAt, c_uSize))
				break;
		if (uRule == c_rkRules.size() && m_bPerson)
		{
			++m_uPassedOver;	// a person's step the world has no answer for
			uAt += c_uSize;
			continue;
		}
		if (uRule == c_rkRules.size())
		{
			m_bMismatch   = true;
			// At most the first 64 bytes are shown, to keep the message short.
			m_strMismatch = "no rule for the client packet " +
			                fake::Hex(std::vector<uint8_t>(rkGot.begin() + std::ptrdiff_t(uAt), rkGot.begin() + std::ptrdiff_t(uAt + std::min<size_t>(c_uSize, 64))));
			break;
		}
		++m_kRuleHits[uRule];
		if (m_kRuleLog.size() < RULE_LOG_MAX)
			m_kRuleLog.push_back(c_rkRules[uRule].strLine);
		// The queue points at steps inside the scenario instead of copying them. Their times count
		// from the tick that read the packet.
		for (const SScenarioStep& c_rkStep : c_rkRules[uRule].kAnswer)
			m_kDue.push_back({dwNowMs + c_rkStep.dwAtMs, &c_rkStep});
		uAt += c_uSize;
	}
	rkGot.erase(rkGot.begin(), rkGot.begin() + std::ptrdiff_t(uAt));
	// In order: an answer waits for the ones queued before it.
	size_t uSent = 0;
	// The signed difference keeps the order across a clock wrap: due at 0x10 with now at
	// 0xFFFFFFF8 gives -24, so it waits. Step times end at 600000, far below the 2^31 where this
	// would turn over. A step due at 500 holds back one queued later for 0. The queue keeps
	// emptying even after a mismatch.
	while (uSent < m_kDue.size() && int32_t(dwNowMs - m_kDue[uSent].dwAtMs) >= 0)
		__Send(*m_kDue[uSent++].pkStep);
	m_kDue.erase(m_kDue.begin(), m_kDue.begin() + std::ptrdiff_t(uSent));
}

// The received bytes against the expected ones, from where the last call stopped: a byte the mask
// checks must be the same; at the start of an expected line a whole packet of a skipped header
// that is not the one expected there is passed over (one that has not all arrived is waited for).
void CScenarioRunner::__Match() const
{
	// m_uTaken is an index into this buffer, so nothing may be erased from it in checked play. The
	// progress members are mutable so that the const queries can bring the match up to date.
	const std::vector<uint8_t>& c_rkGot  = m_rkServer.Received();
	const CTestScenario&        c_rk     = m_rkScenario;
	const size_t                c_uWant  = c_rk.kExpected.size();
	while (!m_bMismatch && m_uTaken < c_rkGot.size())
	{
		const uint8_t c_byHeader = c_rkGot[m_uTaken];
		// The end of all expected bytes counts as a line start too, so skipped packets may still
		// arrive after the last expected line.
		const bool    c_bLineStart =
			m_uMatched == c_uWant || std::binary_search(c_rk.kLineStarts.begin(), c_rk.kLineStarts.end(), m_uMatched);
		if (c_bLineStart && std::find(c_rk.kSkippedHeaders.begin(), c_rk.kSkippedHeaders.end(), c_byHeader) != c_rk.kSkippedHeaders.end())
		{
			// Never 0 here, because Parse refuses a skip-client header without a size; a 0 would
			// leave m_uTaken in place and the loop would not end.
			const size_t c_uSize = ClientScenarioPacketSize(c_byHeader);
			if (c_rkGot.size() - m_uTaken < c_uSize)
				return;
			// The next start after m_uMatched ends the current line: with starts 0, 10 and 24 and
			// 10 matched, the line has 14 bytes, and only a 14-byte packet can be the expected
			// one.
			const auto   c_itNext   = std::upper_bound(c_rk.kLineStarts.begin(), c_rk.kLineStarts.end(), m_uMatched);
			const size_t c_uLineEnd = c_itNext == c_rk.kLineStarts.end() ? c_uWant : *c_itNext;
			bool bExpected = m_uMatched < c_uWant && c_uLineEnd - m_uMatched == c_uSize;
			for (size_t i = 0; bExpected && i < c_uSize; ++i)
				bExpected = !c_rk.kExpectedMask[m_uMatched + i] || c_rkGot[m_uTaken + i] == c_rk.kExpected[m_uMatched + i];
			// The packet is consumed either way, but the expected position moves only if it was
			// the one the line asked for.
			m_uTaken += c_uSize;
			if (bExpected)
				m_uMatched += c_uSize;
			continue;
		}
		// Other bytes are compared singly, so a difference shows before the whole packet is there.
		// Any byte beyond the last expected one is a mismatch as well.
		if (m_uMatched >= c_uWant || (c_rk.kExpectedMask[m_uMatched] && c_byHeader != c_rk.kExpected[m_uMatched]))
		{
			m_bMismatch = true;
			return;
		}
		++m_uTaken;
		++m_uMatched;
	}
}

bool CScenarioRunner::HasMismatch() const
{
	// In the other two ways of play __Answer and __HoldForAPerson set the flag themselves, and
	// matching would compare a buffer they have already taken packets from.
	if (!m_rkScenario.IsFree() && !m_bPerson)
		__Match();
	return m_bMismatch;
}

bool CScenarioRunner::IsFinished() const
{
	if (m_rkScenario.IsFree())
	{
		// Not final for a free scenario: a later packet can queue a new answer and make this false
		// again until it has left.
		if (!m_isStarted || m_bMismatch || m_uNextStep < m_rkScenario.kSteps.size() || !m_kDue.empty() || m_rkServer.GetPendingWire() != 0)
			return false;
		for (size_t i = 0; i < m_rkScenario.kRules.size(); ++i)
			if (m_rkScenario.kRules[i].bNeeded && (i >= m_kRuleHits.size() || m_kRuleHits[i] == 0))
				return false;
		return true;
	}
	if (m_bPerson)
		return m_isStarted && m_uNextStep == m_rkScenario.kSteps.size() && m_rkServer.GetPendingWire() == 0 && !m_bMismatch;
	__Match();
	// Comparing m_uTaken with the buffer's size keeps the run open while a skipped packet has
	// arrived only in part.
	return m_isStarted && m_uNextStep == m_rkScenario.kSteps.size() && m_rkServer.GetPendingWire() == 0 &&
	       m_uMatched == m_rkScenario.kExpected.size() && m_uTaken == m_rkServer.Received().size() && !m_bMismatch;
}

std::string CScenarioRunner::Describe() const
{
	if (m_rkScenario.IsFree())
	{
		size_t      uSeen = 0, uNeeded = 0;
		std::string strMissing;
		for (size_t i = 0; i < m_rkScenario.kRules.size(); ++i)
		{
			// The counters are empty until the first __Answer, so a rule without one counts as not
			// seen.
			const bool c_bSeen = i < m_kRuleHits.size() && m_kRuleHits[i] > 0;
			if (!m_rkScenario.kRules[i].bNeeded)
				continue;
			++uNeeded;
			uSeen += c_bSeen ? 1 : 0;
			// The length is tested before adding, so the list may pass 400 by one entry; the uSeen
			// and uNeeded counts still cover all needed rules.
			if (!c_bSeen && strMissing.size() < 400)
				strMissing += " [" + m_rkScenario.kRules[i].strLine + "]";
		}
		return "opening steps " + std::to_string(m_uNextStep) + "/" + std::to_string(m_rkScenario.kSteps.size()) + ", rules seen " +
		       std::to_string(uSeen) + "/" + std::to_string(uNeeded) + (strMissing.empty() ? "" : ", waiting for" + strMissing) +
		       (m_bMismatch ? ", MISMATCH " + m_strMismatch : "");
	}
	char szLine[256];
	// snprintf cuts a long server error at 255 characters. HasMismatch may match newly arrived
	// bytes here. In a person's game the received count shows just what has not yet been taken
	// from the buffer.
	std::snprintf(szLine, sizeof(szLine), "steps %zu/%zu, received %zu/%zu bytes%s%s%s", m_uNextStep, m_rkScenario.kSteps.size(),
	              m_rkServer.Received().size(), m_rkScenario.kExpected.size(), HasMismatch() ? ", MISMATCH" : "",
	              m_rkServer.HasFailed() ? ", server failed: " : "", m_rkServer.HasFailed() ? m_rkServer.GetError().c_str() : "");
	return szLine;
}

std::string CScenarioRunner::DescribePlayed() const
{
	if (m_rkScenario.IsFree())
	{
		std::string strSeen;
		size_t      uSeen = 0;
		for (size_t i = 0; i < m_rkScenario.kRules.size(); ++i)
			if (i < m_kRuleHits.size() && m_kRuleHits[i] > 0 && m_rkScenario.kRules[i].bNeeded)
			{
				++uSeen;
				if (strSeen.size() < 400)
					strSeen += " [" + m_rkScenario.kRules[i].strLine + "]";
			}
		size_t uNeeded = 0;
		for (const SScenarioRule& c_rkRule : m_rkScenario.kRules)
			uNeeded += c_rkRule.bNeeded ? 1 : 0;
		return "rules seen " + std::to_string(uSeen) + "/" + std::to_string(uNeeded) + (strSeen.empty() ? "" : ":" + strSeen) + ", " +
		       std::to_string(m_uPassedOver) + " packets without a rule";
	}
	size_t uAwaits = 0;
	for (const SScenarioStep& c_rkStep : m_rkScenario.kSteps)
		uAwaits += c_rkStep.eKind == SScenarioStep::AWAIT ? 1 : 0;
	std::string strNext;
	// A wait is named only when the next step is an await; a timed step that is not yet due adds
	// nothing. The number shown is the header byte of the awaited line, in decimal.
	if (m_uNextStep < m_rkScenario.kSteps.size() && m_rkScenario.kSteps[m_uNextStep].eKind == SScenarioStep::AWAIT)
	{
		const size_t c_uUntil = m_rkScenario.kSteps[m_uNextStep].uUntil;
		const size_t c_uStart = AwaitLineStart(m_rkScenario, c_uUntil);
		strNext = ", waiting for a client packet " + std::to_string(m_rkScenario.kExpected[c_uStart]);
	}
	return "steps answered " + std::to_string(m_uAwaitsTaken) + "/" + std::to_string(uAwaits) + strNext;
}
