/*
 * Fills one record of memory figures from two kernel text files and the C library's heap counters.
 * ReadProcessMemory clears the record, reads each file whole and hands the bytes to its parser;
 * the parsers walk them line by line through CLines and take their numbers through ReadNumber.
 * ParseProcessMaps adds to what the record already holds, so a caller that uses it directly must
 * pass a zeroed one.
 */
#include "platform/ProcessMemory.h"

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace platform
{
	namespace
	{
		// A line of the text at a time, never past its end.
		class CLines
		{
		public:
			CLines(const char* c_pcText, size_t uSize) : m_pcAt(c_pcText), m_pcEnd(c_pcText + uSize) {}
			bool Next(const char** pc_pcLine, size_t* puLength)
			{
				if (m_pcAt >= m_pcEnd)
					return false;
				const char* c_pcEol = static_cast<const char*>(std::memchr(m_pcAt, '\n', size_t(m_pcEnd - m_pcAt)));
				// A last line without a newline ends where the text ends.
				const char* c_pcStop = c_pcEol ? c_pcEol : m_pcEnd;
				*pc_pcLine = m_pcAt;
				*puLength = size_t(c_pcStop - m_pcAt);
				m_pcAt = c_pcEol ? c_pcEol + 1 : m_pcEnd;
				return true;
			}

		private:
			const char* m_pcAt;
			const char* m_pcEnd;
		};

		// Digits of one base from *pu on, spaces before them skipped; false when there are none.
		bool ReadNumber(const char* c_pcLine, size_t uLength, size_t* pu, int iBase, uint64_t* pqwOut)
		{
			// Works on a copy: *pu moves only on success, so a failed read leaves the caller's
			// position as it was.
			size_t u = *pu;
			while (u < uLength && c_pcLine[u] == ' ')
				++u;
			uint64_t v = 0;
			size_t uDigits = 0;
			for (; u < uLength; ++u, ++uDigits)
			{
				const char c = c_pcLine[u];
				int d = -1;
				if (c >= '0' && c <= '9') d = c - '0';
				else if (iBase == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
				if (d < 0)
					break;
				// Tested before the multiplication, since a wrapped value would pass for a valid
				// one.
				if (v > (UINT64_MAX - uint64_t(d)) / uint64_t(iBase))
					return false;
				v = v * uint64_t(iBase) + uint64_t(d);
			}
			if (uDigits == 0)
				return false;
			*pu = u;
			*pqwOut = v;
			return true;
		}

		// "Key:   123 kB": the value in bytes when the line starts with the key.
		bool KiloBytes(const char* c_pcLine, size_t uLength, const char* c_szKey, uint64_t* pqwOut)
		{
			const size_t c_uKey = std::strlen(c_szKey);
			if (uLength <= c_uKey || std::memcmp(c_pcLine, c_szKey, c_uKey) != 0)
				return false;
			size_t u = c_uKey;
			// ReadNumber skips spaces but not tabs, so the tabs after the key are passed here.
			while (u < uLength && (c_pcLine[u] == '\t'))
				++u;
			uint64_t v = 0;
			// A larger value would lose its top bits in the shift; 3 kB gives 3072 bytes.
			if (!ReadNumber(c_pcLine, uLength, &u, 10, &v) || v > (UINT64_MAX >> 10))
				return false;
			*pqwOut = v << 10;
			return true;
		}

		bool ReadWholeFile(const char* c_szPath, std::string* pstrOut)
		{
			const int c_iFd = open(c_szPath, O_RDONLY | O_CLOEXEC);
			if (c_iFd < 0)
				return false;
			char acBuffer[65536];
			for (;;)
			{
				// The size of a file under /proc is not known beforehand, so the loop reads until
				// nothing more comes.
				const ssize_t n = read(c_iFd, acBuffer, sizeof(acBuffer));
				if (n <= 0)
					break;
				pstrOut->append(acBuffer, size_t(n));
			}
			close(c_iFd);
			return true;
		}
	}

	void ParseProcessStatus(const char* c_pcText, size_t uSize, SProcessMemory* pkOut)
	{
		CLines kLines(c_pcText, uSize);
		const char* c_pcLine = nullptr;
		size_t uLength = 0;
		uint64_t qwAnon = 0, qwSwap = 0;
		while (kLines.Next(&c_pcLine, &uLength))
		{
			KiloBytes(c_pcLine, uLength, "VmRSS:", &pkOut->qwWorkingSet);
			KiloBytes(c_pcLine, uLength, "RssAnon:", &qwAnon);
			KiloBytes(c_pcLine, uLength, "VmSwap:", &qwSwap);
		}
		// A counter whose line is absent adds zero.
		pkOut->qwPrivateBytes = qwAnon + qwSwap;
	}

	void ParseProcessMaps(const char* c_pcText, size_t uSize, SProcessMemory* pkOut)
	{
		CLines kLines(c_pcText, uSize);
		const char* c_pcLine = nullptr;
		size_t uLength = 0;
		while (kLines.Next(&c_pcLine, &uLength))
		{
			// "start-end perms offset dev inode   path"
			size_t u = 0;
			uint64_t qwStart = 0, qwEnd = 0, qwSkip = 0;
			if (!ReadNumber(c_pcLine, uLength, &u, 16, &qwStart) || u >= uLength || c_pcLine[u] != '-')
				continue;
			++u;
			// The 5 covers the space and the four permission letters, so the accesses below stay
			// inside the line.
			if (!ReadNumber(c_pcLine, uLength, &u, 16, &qwEnd) || qwEnd < qwStart || u + 5 > uLength || c_pcLine[u] != ' ')
				continue;
			const char* c_pcPerms = c_pcLine + u + 1;
			u += 5;
			// Reserved address space without any access is not committed memory.
			if (c_pcPerms[0] != 'r' && c_pcPerms[1] != 'w' && c_pcPerms[2] != 'x')
				continue;
			if (!ReadNumber(c_pcLine, uLength, &u, 16, &qwSkip))	// offset
				continue;
			// A device such as 08:01 is not a single number, so it is passed over as text up to
			// the next space.
			while (u < uLength && c_pcLine[u] == ' ')				// device
				++u;
			while (u < uLength && c_pcLine[u] != ' ')
				++u;
			if (!ReadNumber(c_pcLine, uLength, &u, 10, &qwSkip))	// inode
				continue;
			while (u < uLength && c_pcLine[u] == ' ')
				++u;
			// Only a path with a leading slash counts as a file; [heap], [stack] and lines without
			// a name go to the private total.
			const bool bFile = u < uLength && c_pcLine[u] == '/';
			const uint64_t c_qwBytes = qwEnd - qwStart;
			if (bFile && c_pcPerms[2] == 'x')
				pkOut->qwImageBytes += c_qwBytes;
			else if (bFile)
				pkOut->qwMappedBytes += c_qwBytes;
			else
			{
				pkOut->qwPrivateRegionBytes += c_qwBytes;
				pkOut->uPrivateBlocks++;
				// Keep the largest blocks, largest first.
				uint64_t* pqwLargest = pkOut->aqwLargestPrivate;
				uint32_t& n = pkOut->uLargestCount;
				// Once the list is full, a new size has to beat the smallest, which the sort keeps
				// last: if that is 4096, a block of 8192 replaces it and is then moved to its
				// place.
				if (n < LARGEST_PRIVATE_BLOCKS)
					pqwLargest[n++] = c_qwBytes;
				else if (c_qwBytes > pqwLargest[n - 1])
					pqwLargest[n - 1] = c_qwBytes;
				std::sort(pqwLargest, pqwLargest + n, [](uint64_t a, uint64_t b) { return a > b; });
			}
		}
	}

	bool ReadProcessMemory(SProcessMemory* pkOut)
	{
		*pkOut = SProcessMemory{};
		std::string strStatus, strMaps;
		// When either file cannot be opened the record stays zeroed, with no half-filled figures.
		if (!ReadWholeFile("/proc/self/status", &strStatus) || !ReadWholeFile("/proc/self/maps", &strMaps))
			return false;
		ParseProcessStatus(strStatus.data(), strStatus.size(), pkOut);
		ParseProcessMaps(strMaps.data(), strMaps.size(), pkOut);
		const struct mallinfo2 c_kHeap = mallinfo2();
		pkOut->uHeaps = 1;
		// Blocks that malloc maps directly are counted in hblkhd and not in the arena figures, so
		// both sums add them.
		pkOut->qwHeapAllocated = uint64_t(c_kHeap.uordblks) + uint64_t(c_kHeap.hblkhd);
		pkOut->qwHeapCommitted = uint64_t(c_kHeap.arena) + uint64_t(c_kHeap.hblkhd);
		return true;
	}
}
