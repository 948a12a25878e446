#pragma once
// Scenario files for the test server: timed sends and the bytes the client is expected to send.
// One step a line, '#' starts a comment (not inside a "quoted text"), times in milliseconds
// after the channel is up:
//   option bad-signature | join-reply | reply-pieces N | segment N | trickle-ms N | timeout-ms N | build N
//          | transfer (the login flow then sends the client on to its transfer servers, LoginFlow.h)
//          | mark-uploads N | mark-index-lists N (the login flow's mark server must have taken
//            that many uploads and sent that many index lists by the end, and refused nothing)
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
};

// Plays a scenario against a server, one Tick per loop turn.
class CScenarioRunner
{
public:
	CScenarioRunner(CTestServer& rkServer, const CTestScenario& c_rkScenario);

	void Tick(uint32_t dwNowMs);		// runs the steps that are due
	bool IsFinished() const;			// every step ran, the wire is empty, every expected byte arrived
	bool HasMismatch() const;			// the client sent something other than expected
	std::string Describe() const;		// a one-line state for the program's output

private:
	void __Match() const;				// takes what arrived since the last call

	CTestServer&         m_rkServer;
	const CTestScenario& m_rkScenario;
	size_t               m_uNextStep     = 0;
	bool                 m_isStarted     = false;
	uint32_t             m_dwStartMs     = 0;
	mutable size_t       m_uTaken        = 0;		// received bytes matched or passed over
	mutable size_t       m_uMatched      = 0;		// expected bytes matched
	mutable bool         m_bMismatch     = false;
};
