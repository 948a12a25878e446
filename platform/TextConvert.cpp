/*
 * Converts text between a named character set and UTF-16LE with iconv. Both directions take a
 * cached converter from OpenConverter, reset to its initial state, and feed it the input in a loop
 * through a small stack buffer. A full buffer just goes round again; a bad character is replaced,
 * stepped over and the converter reset. The cache is per thread, so no lock is needed.
 */
#include "platform/TextConvert.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iconv.h>
#include <map>
#include <memory>

namespace platform
{
	namespace
	{
		// One open converter per (character set, direction) and thread; a character set the
		// system does not know is remembered as such.
		struct SConverter
		{
			// The value iconv_open returns on failure, so it also marks a set the system does not
			// know.
			iconv_t hConverter = reinterpret_cast<iconv_t>(-1);
			~SConverter()
			{
				if (hConverter != reinterpret_cast<iconv_t>(-1))
					iconv_close(hConverter);
			}
		};

		iconv_t OpenConverter(const char* c_szCharset, bool bToUtf16)
		{
			thread_local std::map<std::pair<std::string, bool>, std::unique_ptr<SConverter>> s_kConverters;
			auto key = std::make_pair(std::string(c_szCharset), bToUtf16);
			auto it  = s_kConverters.find(key);
			if (it == s_kConverters.end())
			{
				auto converter = std::make_unique<SConverter>();
				// A failed open is stored too, so an unknown name is not looked up again on this
				// thread.
				converter->hConverter = bToUtf16 ? iconv_open("UTF-16LE", c_szCharset) : iconv_open(c_szCharset, "UTF-16LE");
				it = s_kConverters.emplace(key, std::move(converter)).first;
			}
			iconv(it->second->hConverter, nullptr, nullptr, nullptr, nullptr);	// back to the initial state
			return it->second->hConverter;
		}

		bool IsOpen(iconv_t hConverter) { return hConverter != reinterpret_cast<iconv_t>(-1); }
	}

	bool DecodeCharset(const char* c_szCharset, const char* c_pcText, size_t uSize, std::u16string& rstrOut)
	{
		rstrOut.clear();
		iconv_t hConverter = OpenConverter(c_szCharset, true);
		if (!IsOpen(hConverter))
			return false;

		char*  pcIn   = const_cast<char*>(c_pcText);
		size_t uInLeft = uSize;
		char16_t achOut[256];
		while (uInLeft > 0)
		{
			char*  pcOut    = reinterpret_cast<char*>(achOut);
			size_t uOutLeft = sizeof(achOut);
			size_t uResult  = iconv(hConverter, &pcIn, &uInLeft, &pcOut, &uOutLeft);
			// Taken before the append, which may allocate and change errno.
			int    iError   = errno;
			// Only the filled part counts: 500 of the 512 bytes left over means 12 written, which
			// is 6 units.
			rstrOut.append(achOut, (sizeof(achOut) - uOutLeft) / sizeof(char16_t));
			if (uResult != static_cast<size_t>(-1))
				break;
			// The buffer was full. iconv has already moved pcIn and uInLeft past what it
			// converted, so the loop resumes there.
			if (iError == E2BIG)
				continue;
			// EILSEQ or EINVAL: a bad or cut sequence.
			rstrOut.push_back(u'\xFFFD');
			++pcIn;
			--uInLeft;
			iconv(hConverter, nullptr, nullptr, nullptr, nullptr);
		}
		// Flush a shift state (stateful sets only).
		char*  pcOut    = reinterpret_cast<char*>(achOut);
		size_t uOutLeft = sizeof(achOut);
		iconv(hConverter, nullptr, nullptr, &pcOut, &uOutLeft);
		rstrOut.append(achOut, (sizeof(achOut) - uOutLeft) / sizeof(char16_t));
		return true;
	}

	bool EncodeCharset(const char* c_szCharset, const char16_t* c_pwText, size_t uCount, const char* c_szDefault,
		std::string& rstrOut, bool* pbUsedDefault)
	{
		rstrOut.clear();
		if (pbUsedDefault)
			*pbUsedDefault = false;
		iconv_t hConverter = OpenConverter(c_szCharset, false);
		if (!IsOpen(hConverter))
			return false;

		const char16_t* c_pwEnd = c_pwText + uCount;
		char*  pcIn    = reinterpret_cast<char*>(const_cast<char16_t*>(c_pwText));
		size_t uInLeft = uCount * sizeof(char16_t);
		char   acOut[512];
		while (uInLeft > 0)
		{
			char*  pcOut    = acOut;
			size_t uOutLeft = sizeof(acOut);
			size_t uResult  = iconv(hConverter, &pcIn, &uInLeft, &pcOut, &uOutLeft);
			int    iError   = errno;
			rstrOut.append(acOut, sizeof(acOut) - uOutLeft);
			if (uResult != static_cast<size_t>(-1))
				break;
			if (iError == E2BIG)
				continue;
			// A character the set lacks, or a lone surrogate: the default character instead.
			const char16_t* c_pwAt = reinterpret_cast<const char16_t*>(pcIn);
			size_t uSkip = 1;
			// A whole surrogate pair is skipped as one character: D83D DE00 gives one default,
			// while a lone D83D skips one unit and gives one as well.
			if (*c_pwAt >= 0xD800 && *c_pwAt <= 0xDBFF && c_pwAt + 1 < c_pwEnd && c_pwAt[1] >= 0xDC00 && c_pwAt[1] <= 0xDFFF)
				uSkip = 2;
			// With a null default the character is dropped, yet still reported through
			// pbUsedDefault.
			if (c_szDefault)
				rstrOut.append(c_szDefault);
			if (pbUsedDefault)
				*pbUsedDefault = true;
			pcIn    += uSkip * sizeof(char16_t);
			uInLeft -= uSkip * sizeof(char16_t);
			iconv(hConverter, nullptr, nullptr, nullptr, nullptr);
		}
		char*  pcOut    = acOut;
		size_t uOutLeft = sizeof(acOut);
		// Stateful sets may need closing bytes to return to their initial state; for others this
		// writes nothing.
		iconv(hConverter, nullptr, nullptr, &pcOut, &uOutLeft);
		rstrOut.append(acOut, sizeof(acOut) - uOutLeft);
		return true;
	}
}
