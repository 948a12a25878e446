// The test server's scenario reader over arbitrary text: it must accept or refuse with a
// reason, never crash, and keep what it accepts within its stated limits.
#include "tools/testserver/ClientScenarioPackets.h"
#include "tools/testserver/Scenario.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* c_pbData, size_t uSize)
{
	CTestScenario kScenario;
	std::string   strError;
	const bool bOk = kScenario.Parse(std::string(reinterpret_cast<const char*>(c_pbData), uSize), strError);
	if (!bOk && strError.empty())
		std::abort();
	if (bOk && (kScenario.dwTimeoutMs == 0 || kScenario.dwTimeoutMs > 60000 || kScenario.kFaults.iReplyPieces < 1))
		std::abort();
	// Every expected byte has its mask; the expected lines begin in order inside the bytes; a
	// skipped header is a client packet of a known size.
	if (bOk && kScenario.kExpectedMask.size() != kScenario.kExpected.size())
		std::abort();
	for (size_t i = 0; bOk && i < kScenario.kLineStarts.size(); ++i)
		if (kScenario.kLineStarts[i] >= kScenario.kExpected.size() || (i > 0 && kScenario.kLineStarts[i] <= kScenario.kLineStarts[i - 1]))
			std::abort();
	for (uint8_t byHeader : kScenario.kSkippedHeaders)
		if (ClientScenarioPacketSize(byHeader) == 0)
			std::abort();
	// Times never decrease between awaits; each await waits for more of the expected bytes.
	uint32_t dwLast = 0;
	size_t   uAwaited = 0;
	for (const SScenarioStep& c_rk : kScenario.kSteps)
	{
		if (c_rk.eKind == SScenarioStep::AWAIT)
		{
			if (c_rk.uUntil < uAwaited || c_rk.uUntil > kScenario.kExpected.size())
				std::abort();
			uAwaited = c_rk.uUntil;
			dwLast   = 0;
			continue;
		}
		if (c_rk.dwAtMs < dwLast)
			std::abort();
		dwLast = c_rk.dwAtMs;
	}
	return 0;
}
