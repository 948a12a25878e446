#pragma once
// Scenario files for the test server: timed sends and the bytes the client is expected to send.
// One step a line, '#' starts a comment (not inside a "quoted text"), times in milliseconds
// after the channel is up:
//   option bad-signature | join-reply | reply-pieces N | segment N | trickle-ms N | timeout-ms N | build N
//          | transfer (the login flow then sends the client on to its transfer servers, LoginFlow.h)
//          | mark-uploads N | mark-index-lists N (the login flow's mark server must have taken
//            that many uploads and sent that many index lists by the end, and refused nothing)
//          | world | login-refused STATUS | channel-states S1 S2 (the login flow's world, below)
//   at MS send HEX..        data frames        at MS frame FLAGS HEX..  one frame, flags byte in hex
//   at MS tamper HEX..      flipped tag bit    at MS replay             the last frame again
//   at MS raw HEX..         bytes as they are  at MS close              the server closes
//   at MS packet NAME field=value ..  one typed server packet (tools/testserver/ScenarioPackets.h)
//   expect HEX..            bytes the client must send next (all expects joined, in order)
//   await HEX..             the same, and the steps after it wait for those bytes: their times
//                           count from the moment the client's bytes arrived
//   client NAME field=value ..        one typed client packet expected next: its header and the
//                           fields named are checked, the others (time stamps) skipped
//                           (tools/testserver/ClientScenarioPackets.h)
//   await-client NAME field=value ..  the same, awaited
//   option skip-client HEADER         the client's packets of that header (one of the typed
//                           client packets) that come where an expected line begins are passed
//                           over unless they are the one expected there: the state packets real
//                           input makes between the packets a scenario checks
// Scenarios without typed lines and skipped headers compare the client's bytes exactly, in order.
// A scenario that runs free answers what the client does instead of waiting for it in order:
//   on NAME field=value .. [max=N]    a rule: a client packet of that form (a typed client packet,
//                           or "chat type=T text=..." / "whisper name=.. text=..", whose texts
//                           are compared whole when named); the "at MS ..." lines after it are
//                           its answer, sent each time such a packet comes (their times count
//                           from its arrival). With max=N the rule takes its first N packets and
//                           the next rule of that form the later ones. The flow is done once
//                           every "on" rule took a packet.
//   also NAME field=value ..          the same, but the flow does not wait for it
// The "at" lines before the first rule are the opening, played by their times. Every client
// packet must fit a rule (the first that fits takes it); one that fits none, or has a header of no
// known size, is a mismatch. Such a scenario has no expect, await or client lines.
// Played for a person (CScenarioRunner::SetForAPerson) a scenario is there to be played, not
// checked: an await takes a client packet of its kind (its header and size; a chat line by its
// whole bytes) that came at any time before or after, in any order, the expect lines check
// nothing, a free scenario passes over a packet no rule fits, and a server "quit" is sent only as
// a rule's answer; only a packet of no known size is a fault.
#include "tools/testserver/TestServer.h"

#include <cstdint>
#include <string>
#include <vector>

struct SScenarioStep
{
	enum EKind { SEND, FRAME, TAMPER, REPLAY, RAW, CLOSE, AWAIT };
	uint32_t             dwAtMs  = 0;
	EKind                eKind   = SEND;
	uint8_t              byFlags = 0;
	size_t               uUntil  = 0;	// AWAIT: the expected bytes that must have arrived
	std::vector<uint8_t> kBytes;
};

struct SScenarioRule
{
	std::string               strLine;			// the rule as written, for the program's output
	bool                      bNeeded  = true;	// "on": the flow waits for it
	uint32_t                  dwMax    = 0;		// 0: any number of packets
	std::vector<uint8_t>      kBytes, kMask;	// a fixed-size form (empty for a text rule)
	uint8_t                   byHeader = 0;		// a text rule's header: 3 (chat) or 19 (whisper)
	int                       iChatType = -1;	// -1: any
	bool                      bHasText = false, bHasName = false;
	std::string               strText, strName;
	std::vector<SScenarioStep> kAnswer;
};

class CTestScenario
{
public:
	// False with a line-numbered reason for any line it cannot read.
	bool Parse(const std::string& c_rstrText, std::string& rstrError);

	STestServerFaults          kFaults;
	uint32_t                   dwTimeoutMs = 10000;	// every run is bounded (at most 60000)
	uint32_t                   dwBuild     = 0x4B340001u;
	bool                       bTransfer   = false;
	uint32_t                   dwMarkUploads    = 0;	// option mark-uploads
	uint32_t                   dwMarkIndexLists = 0;	// option mark-index-lists
	bool                       bMarkChecked     = false;	// either option given
	std::vector<SScenarioStep> kSteps;				// in file order; times must not decrease
	std::vector<uint8_t>       kExpected;
	std::vector<uint8_t>       kExpectedMask;		// per expected byte: 1 checked, 0 any
	std::vector<size_t>        kLineStarts;			// where each expected line's bytes begin, rising
	std::vector<uint8_t>       kSkippedHeaders;		// option skip-client
	std::vector<SScenarioRule> kRules;				// a free scenario's rules, in file order
	// The login flow's world (LoginFlow.h): option world (a status server for two channels, two
	// characters, creation and deletion in the selection) and option login-refused STATUS (the
	// account server refuses every login with that status text).
	bool                       bWorld = false;
	std::string                strLoginRefused;
	// option channel-states S1 S2: the states (0 closed, 1 normal, 2 busy, 3 full) the world's
	// status server gives its two channels; a login on a full or closed channel fails the flow.
	uint8_t                    abyChannelStates[2] = {1, 2};

	enum { RULES_MAX = 256, ANSWER_STEPS_MAX = 256 };
	bool IsFree() const { return !kRules.empty(); }

private:
	bool __Keep(SScenarioStep&& rkStep);
};

// Plays a scenario against a server, one Tick per loop turn.
class CScenarioRunner
{
public:
	CScenarioRunner(CTestServer& rkServer, const CTestScenario& c_rkScenario);
	void SetForAPerson() { m_bPerson = true; }

	void Tick(uint32_t dwNowMs);		// runs the steps that are due
	bool IsFinished() const;			// every step ran, the wire is empty, every expected byte arrived
	bool HasMismatch() const;			// the client sent something other than expected
	std::string Describe() const;		// a one-line state for the program's output
	// A person's game: the steps answered and those still waiting ("answered 3/5 steps ...").
	std::string DescribePlayed() const;
	// A free scenario's rules in the order they took the client's packets (the first 4096).
	const std::vector<std::string>& GetRuleLog() const { return m_kRuleLog; }

private:
	void __Match() const;				// takes what arrived since the last call
	void __Answer(uint32_t dwNowMs);	// a free scenario: the rules take what arrived, due answers leave
	void __Send(const SScenarioStep& c_rkStep);
	void __HoldForAPerson();			// a person's game: whole client packets into m_kHeld
	bool __TakeHeld(size_t uUntil);		// a person's game: the held packet of the await's kind

	struct SDue
	{
		uint32_t             dwAtMs = 0;
		const SScenarioStep* pkStep = nullptr;
	};
	std::vector<uint32_t> m_kRuleHits;
	std::vector<SDue>     m_kDue;						// in the order they were queued
	std::string           m_strMismatch;
	std::vector<std::string> m_kRuleLog;
	enum { RULE_LOG_MAX = 4096 };

	CTestServer&         m_rkServer;
	const CTestScenario& m_rkScenario;
	size_t               m_uNextStep     = 0;
	bool                 m_isStarted     = false;
	uint32_t             m_dwStartMs     = 0;
	mutable size_t       m_uTaken        = 0;		// received bytes matched or passed over
	mutable size_t       m_uMatched      = 0;		// expected bytes matched
	mutable bool         m_bMismatch     = false;
	bool                 m_bPerson       = false;
	std::vector<std::vector<uint8_t>> m_kHeld;			// a person's packets the later awaits may take
	size_t               m_uAwaitsTaken  = 0;
	size_t               m_uPassedOver   = 0;		// a person's packets no rule took
	enum { HELD_MAX = 256 };
};
