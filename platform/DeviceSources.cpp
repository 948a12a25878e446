/*
 * Collects facts about the system, kernel, processor, memory and firmware from small files, cpuid
 * and sysinfo. Path places each file name under the given root, and ReadText turns a failed read
 * into empty text, which the callers pass on as an empty answer. Nothing is cached, so each call
 * reads its source again.
 */
#include "platform/DeviceSources.h"
#include "platform/File.h"

#include <cpuid.h>
#include <sys/sysinfo.h>

#include <cstdlib>
#include <cstring>

namespace platform
{
	namespace
	{
		std::string Path(const std::string& c_rstrRoot, const char* c_szRelative)
		{
			std::string strPath = c_rstrRoot.empty() ? std::string("/") : c_rstrRoot;
			if (strPath.back() != '/')
				strPath += '/';
			return strPath + c_szRelative;
		}

		std::string ReadText(const std::string& c_rstrPath)
		{
			std::vector<uint8_t> kBytes;
			// A file above 64 KiB counts as unreadable; it is not cut short.
			if (!ReadWholeFile(c_rstrPath.c_str(), kBytes) || kBytes.size() > 65536)
				return std::string();
			return std::string(kBytes.begin(), kBytes.end());
		}

		std::string FirstLine(const std::string& c_rstrText)
		{
			const size_t uEnd = c_rstrText.find('\n');
			// Without a line end uEnd is npos, and substr then returns the whole text.
			return c_rstrText.substr(0, uEnd);
		}

		std::string Unquote(std::string strValue)
		{
			// The minimum of two characters keeps a lone quote from serving as both the opening
			// and the closing one.
			if (strValue.size() >= 2 && (strValue.front() == '"' || strValue.front() == '\'') && strValue.back() == strValue.front())
				strValue = strValue.substr(1, strValue.size() - 2);
			return strValue;
		}
	}

	void ReadOsRelease(const std::string& c_rstrRoot, std::string& rstrName, std::string& rstrVersion)
	{
		rstrName.clear();
		rstrVersion.clear();
		const std::string c_strText = ReadText(Path(c_rstrRoot, "etc/os-release"));
		size_t uStart = 0;
		while (uStart < c_strText.size())
		{
			size_t uEnd = c_strText.find('\n', uStart);
			if (uEnd == std::string::npos)
				uEnd = c_strText.size();
			const std::string c_strLine = c_strText.substr(uStart, uEnd - uStart);
			// After a last line without a line end this is one past the size, which ends the loop.
			uStart = uEnd + 1;
			// Comparing from position 0 keeps PRETTY_NAME= from matching. If a key is repeated,
			// the last line wins.
			if (c_strLine.compare(0, 5, "NAME=") == 0)
				rstrName = Unquote(c_strLine.substr(5));
			else if (c_strLine.compare(0, 11, "VERSION_ID=") == 0)
				rstrVersion = Unquote(c_strLine.substr(11));
		}
	}

	std::string ReadKernelRelease(const std::string& c_rstrRoot)
	{
		return FirstLine(ReadText(Path(c_rstrRoot, "proc/sys/kernel/osrelease")));
	}

	std::string ReadProcessorBrand()
	{
		unsigned a = 0, b = 0, c = 0, d = 0;
		// The first leaf reports the highest extended leaf, which has to reach the last of the
		// three brand leaves.
		if (!__get_cpuid(0x80000000u, &a, &b, &c, &d) || a < 0x80000004u)
			return std::string();
		// Three leaves of 16 bytes fill 48; the 49th stays zero and ends the string.
		char szBrand[49] = {};
		for (unsigned i = 0; i < 3; ++i)
		{
			unsigned r[4] = {};
			__get_cpuid(0x80000002u + i, &r[0], &r[1], &r[2], &r[3]);
			std::memcpy(szBrand + 16 * i, r, 16);
		}
		return szBrand;
	}

	uint64_t ReadTotalMemory(const std::string& c_rstrRoot)
	{
		if (c_rstrRoot.empty() || c_rstrRoot == "/")
		{
			struct sysinfo kInfo;
			if (sysinfo(&kInfo) != 0)
				return 0;
			// Widened before multiplying, since totalram counts units of mem_unit bytes.
			return uint64_t(kInfo.totalram) * kInfo.mem_unit;
		}
		const std::string c_strText = ReadText(Path(c_rstrRoot, "proc/meminfo"));
		const size_t uAt = c_strText.find("MemTotal:");
		if (uAt == std::string::npos)
			return 0;
		// Skips the 9 characters of the key; the figure is in kB, so 2048 becomes 2097152 bytes.
		return std::strtoull(c_strText.c_str() + uAt + 9, nullptr, 10) * 1024u;
	}

	bool ReadSmbiosStructures(const std::string& c_rstrRoot, std::vector<uint8_t>& rkOut)
	{
		rkOut.clear();
		return ReadWholeFile(Path(c_rstrRoot, "sys/firmware/dmi/tables/DMI").c_str(), rkOut) && rkOut.size() <= (1u << 24);
	}

	std::string ReadDmiIdValue(const std::string& c_rstrRoot, const char* c_szName)
	{
		return FirstLine(ReadText(Path(c_rstrRoot, (std::string("sys/class/dmi/id/") + c_szName).c_str())));
	}
}
