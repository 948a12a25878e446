#include "render_bridge/BgfxCrashReport.h"

#include "platform/CrashHandler.h"

#include <cstdint>

namespace Bgfx
{
	namespace
	{
		// Appends to a fixed buffer and cuts what does not fit; the buffer is always terminated.
		class CCrashText
		{
		public:
			CCrashText(char* pcBuffer, size_t uCapacity) : m_pcStart(pcBuffer), m_pcAt(pcBuffer), m_pcEnd(pcBuffer + uCapacity - 1) { *m_pcAt = 0; }
			void Put(const char* c_szText)
			{
				while (*c_szText && m_pcAt < m_pcEnd)
					*m_pcAt++ = *c_szText++;
				*m_pcAt = 0;
			}
			void PutHex(uint64_t qwValue, int iMinDigits)
			{
				char acDigits[16];
				int n = 0;
				do
				{
					acDigits[n++] = "0123456789abcdef"[qwValue & 15];
					qwValue >>= 4;
				} while (qwValue && n < 16);
				while (n < iMinDigits && n < 16)
					acDigits[n++] = '0';
				char acText[17];
				for (int i = 0; i < n; ++i)
					acText[i] = acDigits[n - 1 - i];
				acText[n] = 0;
				Put(acText);
			}
			void PutDecimal(uint64_t qwValue)
			{
				char acText[21];
				int n = 20;
				acText[n] = 0;
				do
				{
					acText[--n] = char('0' + qwValue % 10);
					qwValue /= 10;
				} while (qwValue);
				Put(acText + n);
			}
			// "module+0xoffset", or the bare address when no module holds it.
			void PutLocation(const platform::IFaultMemory& c_rkMemory, uint64_t qwAddress)
			{
				const char* c_szModule = nullptr;
				uint64_t qwOffset = 0;
				if (c_rkMemory.Locate(qwAddress, &c_szModule, &qwOffset) && c_szModule)
				{
					Put(c_szModule);
					Put("+0x");
					PutHex(qwOffset, 1);
				}
				else
				{
					Put("0x");
					PutHex(qwAddress, 8);
				}
			}
			const char* Text() const { return m_pcStart; }
			size_t Size() const { return size_t(m_pcAt - m_pcStart); }

		private:
			char* m_pcStart;
			char* m_pcAt;
			char* m_pcEnd;
		};

		SCrashReserve s_kReserve;	// the handler's line buffers, set aside before any fault

		void ToErrorLog(const char* c_pcText, size_t uBytes) { platform::WriteCrashLine(c_pcText, uBytes); }
		void OnFault(const platform::SFaultRecord& c_rkRecord, const platform::IFaultMemory& c_rkMemory)
		{
			WriteCrashReport(s_kReserve, c_rkRecord, c_rkMemory, ToErrorLog);
		}
	}

	void WriteCrashReport(SCrashReserve& rkReserve, const platform::SFaultRecord& c_rkRecord, const platform::IFaultMemory& c_rkMemory,
	                      TCrashLineSink pfnSink)
	{
		const long c_lReport = rkReserve.lReports.fetch_add(1) + 1;
		if (c_lReport > CRASH_REPORT_LIMIT)
			return;

		// The frame chain: each frame holds the caller's frame pointer and the return address.
		CCrashText kChain(rkReserve.acChain, sizeof(rkReserve.acChain));
		uint64_t qwFrame = c_rkRecord.qwFP;
		for (int i = 0; i < CRASH_CHAIN_FRAMES && qwFrame; ++i)
		{
			uint64_t aqwFrame[2];
			if (c_rkMemory.Read(qwFrame, aqwFrame, sizeof(aqwFrame)) < sizeof(aqwFrame))
				break;
			kChain.Put(" <- ");
			kChain.PutLocation(c_rkMemory, aqwFrame[1]);
			if (aqwFrame[0] <= qwFrame)
				break;
			qwFrame = aqwFrame[0];
		}

		CCrashText kLine(rkReserve.acLine, sizeof(rkReserve.acLine));
		kLine.Put("[BGFX] erisim ihlali #");
		kLine.PutDecimal(uint64_t(c_lReport));
		kLine.Put(" kod=0x");
		kLine.PutHex(uint64_t(c_rkRecord.iSignal), 8);
		kLine.Put(": ");
		kLine.PutLocation(c_rkMemory, c_rkRecord.qwPC);
		kLine.Put(c_rkRecord.bWrite ? " (yazma 0x" : " (okuma 0x");
		kLine.PutHex(c_rkRecord.qwAccess, 8);
		kLine.Put(") tid=");
		kLine.PutDecimal(c_rkRecord.ulThread);
		kLine.Put(kChain.Text());
		pfnSink(kLine.Text(), kLine.Size());

		// The stack scan: values that point into the executable's code, as offsets from its base.
		CCrashText kScan(rkReserve.acLine, sizeof(rkReserve.acLine));
		kScan.Put("[BGFX] erisim ihlali #");
		kScan.PutDecimal(uint64_t(c_lReport));
		kScan.Put(" yigin taramasi (exe ofsetleri, addr2sym ile):");
		uint64_t qwCodeStart = 0, qwCodeSize = 0, qwBase = 0;
		if (c_rkMemory.CodeSegment(&qwCodeStart, &qwCodeSize, &qwBase) && c_rkRecord.qwSP)
		{
			// Read in pieces that never cross a page, so that a short read marks the end of the stack.
			int iFound = 0;
			for (size_t uSlot = 0; uSlot < CRASH_STACK_SLOTS && iFound < CRASH_STACK_VALUES;)
			{
				const uint64_t c_qwAt = c_rkRecord.qwSP + uSlot * 8;
				size_t uChunk = sizeof(rkReserve.aqwSlots) / 8;
				const size_t c_uToPage = size_t(4096 - (c_qwAt & 4095)) / 8;
				if (c_uToPage > 0 && c_uToPage < uChunk)
					uChunk = c_uToPage;
				if (uChunk > CRASH_STACK_SLOTS - uSlot)
					uChunk = CRASH_STACK_SLOTS - uSlot;
				const size_t c_uRead = c_rkMemory.Read(c_qwAt, rkReserve.aqwSlots, uChunk * 8) / 8;
				uSlot += uChunk;
				for (size_t i = 0; i < c_uRead && iFound < CRASH_STACK_VALUES; ++i)
				{
					const uint64_t v = rkReserve.aqwSlots[i];
					if (v >= qwCodeStart && v - qwCodeStart < qwCodeSize)
					{
						kScan.Put(" ");
						kScan.PutHex(v - qwBase, 1);
						++iFound;
					}
				}
				if (c_uRead < uChunk)
					break;	// the end of what is readable
			}
		}
		pfnSink(kScan.Text(), kScan.Size());
	}

	bool InstallCrashReport() { return platform::InstallFaultReporter(OnFault); }
}
