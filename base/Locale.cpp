/*
 * Holds the client's locale settings in one lazily built object and answers every query from it.
 * Small config texts are cut to their first line and scanned word by word, and forced locales and
 * keys are checked whole before anything is stored. Locale texts are looked up in a profile file
 * on each request, while conversion tables and the cool-time font are kept until replaced or
 * reset. Returned pointers lead into that shared object, so a later setter, loader or reset can
 * change or end what they point to.
 */
#include "base/Locale.h"

#include "base/Debug.h"
#include "base/FileUtil.h"
#include "base/MappedFile.h"
#include "base/Resource.h"
#include "base/ResourceManager.h"
#include "base/UldaPackManager.h"
#include "platform/File.h"

#include <array>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#ifndef K4_LOCALE_STREAM_KEY
#define K4_LOCALE_STREAM_KEY "4071kqzm8362pwvn"
#endif
#ifndef K4_LOCALE_TEST_KEY
#define K4_LOCALE_TEST_KEY "ruskruskruskrusk"
#endif
#ifndef K4_DEFAULT_LAST_SERVER
#define K4_DEFAULT_LAST_SERVER "ruvak2"
#endif

namespace
{
	using TLocaleText = std::array<char, LOCALE_TEXT_MAX + 1>;
	using TStreamKey  = std::array<char, LOCALE_STREAM_KEY_LENGTH + 1>;

	// The member initialisers give only the start code page and number. The texts and keys start
	// empty and are filled by State() or ResetLocaleState(), so a plain SLocaleState() is not yet
	// the start state.
	struct SLocaleState
	{
		TLocaleText strName{};
		TLocaleText strPath{};
		TLocaleText strLastServer{};
		uint32_t    dwCodePage    = 949;
		int32_t     iLocaleNumber = 10000;
		TStreamKey  strStandardKey{};
		TStreamKey  strTestKey{};
		TStreamKey  strStreamKey{};
		uint32_t    dwKeyboardCodePage = 0;

		// One text per id. Map nodes do not move, so adding id 6 leaves the pointer handed out for
		// id 5 valid.
		std::map<int, std::string> kTextCache;

		// Slot n lives at index n - 1; an empty vector marks a slot that was never loaded.
		std::vector<uint8_t> akConvertTables[LOCALE_CONVERT_SLOT_COUNT];

		// Holds one counted reference, and the next field remembers which default font name it was
		// made from.
		CResource*  pkCoolTimeFont = nullptr;
		std::string strCoolTimeFontSource;
	};

	// Copies a text into a fixed buffer; false (and the buffer untouched) when it does not fit.
	template <size_t N>
	bool CopyBounded(std::array<char, N>& rkOut, const char* c_szText)
	{
		// N counts the terminator, so a 256-byte array takes at most 255 characters; len + 1 below
		// copies the terminator too.
		size_t len = std::strlen(c_szText);
		if (len >= N)
			return false;
		std::memcpy(rkOut.data(), c_szText, len + 1);
		return true;
	}

	// Compares plain ASCII ranges instead of using isalnum, so the C locale cannot widen what is
	// accepted. Null is refused before strlen sees it.
	bool IsStreamKey(const char* c_szKey)
	{
		if (!c_szKey || std::strlen(c_szKey) != LOCALE_STREAM_KEY_LENGTH)
			return false;
		for (const char* p = c_szKey; *p; ++p)
			if (!((*p >= '0' && *p <= '9') || (*p >= 'a' && *p <= 'z')))
				return false;
		return true;
	}

	SLocaleState& State()
	{
		// Allocated once and never deleted, so no destructor runs at exit and the reference stays
		// valid for late callers. A held font is therefore let go only by ReleaseCoolTimeFont or
		// ResetLocaleState.
		static SLocaleState* s_pkState = []
		{
			SLocaleState* state = new SLocaleState;
			CopyBounded(state->strName, "vesk");
			CopyBounded(state->strPath, "locale/vesk");
			CopyBounded(state->strLastServer, K4_DEFAULT_LAST_SERVER);
			CopyBounded(state->strStandardKey, IsStreamKey(K4_LOCALE_STREAM_KEY) ? K4_LOCALE_STREAM_KEY : "");
			CopyBounded(state->strTestKey, IsStreamKey(K4_LOCALE_TEST_KEY) ? K4_LOCALE_TEST_KEY : "");
			state->strStreamKey = state->strStandardKey;
			return state;
		}();
		return *s_pkState;
	}

	// The casts to unsigned char are needed because tolower is undefined for negative values,
	// which bytes above 127 become where char is signed.
	bool EqualsNoCase(const char* a, const char* b)
	{
		for (; *a && *b; ++a, ++b)
			if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
				return false;
		return *a == *b;
	}

	// Takes a length for the first text, so slices of a file buffer can be compared without a
	// terminator.
	bool EqualsNoCase(const char* a, size_t uLenA, const char* b)
	{
		size_t lenB = std::strlen(b);
		if (uLenA != lenB)
			return false;
		for (size_t i = 0; i < uLenA; ++i)
			if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
				return false;
		return true;
	}

	bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

	// The first line of a text as a line reader with a 255-byte buffer sees it: at most 254 characters.
	std::string FirstLine(const char* c_pcText, size_t uSize)
	{
		// A zero byte ends the line as well. A carriage return stays in, but the scanners treat it
		// as a blank, so CRLF files read the same.
		size_t len = 0;
		while (len < uSize && len < 254 && c_pcText[len] != '\n' && c_pcText[len] != '\0')
			++len;
		return std::string(c_pcText, len);
	}

	// Reads one white-space separated word from rPos; false when none is left.
	bool ScanWord(const std::string& c_rstrLine, size_t& rPos, std::string& rstrOut)
	{
		while (rPos < c_rstrLine.size() && IsBlank(c_rstrLine[rPos]))
			++rPos;
		size_t start = rPos;
		while (rPos < c_rstrLine.size() && !IsBlank(c_rstrLine[rPos]))
			++rPos;
		if (rPos == start)
			return false;
		rstrOut.assign(c_rstrLine, start, rPos - start);
		return true;
	}

	// "%d": blanks, an optional sign and at least one digit; values beyond 32 bits are clamped.
	bool ScanInt(const std::string& c_rstrLine, size_t& rPos, int32_t& riOut)
	{
		// Works on a copy of the position, so a failed scan leaves rPos where it was.
		size_t pos = rPos;
		while (pos < c_rstrLine.size() && IsBlank(c_rstrLine[pos]))
			++pos;
		bool negative = false;
		if (pos < c_rstrLine.size() && (c_rstrLine[pos] == '-' || c_rstrLine[pos] == '+'))
			negative = c_rstrLine[pos++] == '-';
		if (pos >= c_rstrLine.size() || !std::isdigit(static_cast<unsigned char>(c_rstrLine[pos])))
			return false;
		int64_t value = 0;
		while (pos < c_rstrLine.size() && std::isdigit(static_cast<unsigned char>(c_rstrLine[pos])))
		{
			// Digits stop being added once the value passes 2^32, which keeps the int64 from
			// overflowing while the remaining digits are still consumed. "99999999999" stops
			// growing at 9999999999 and is then clamped to 2147483647.
			if (value <= INT64_C(0x100000000))
				value = value * 10 + (c_rstrLine[pos] - '0');
			++pos;
		}
		value = negative ? -value : value;
		riOut = value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<int32_t>(value);
		rPos = pos;
		return true;
	}

	bool ReadFileText(const char* c_szFileName, std::vector<uint8_t>& rkBytes)
	{
		return ReadSmallFile(c_szFileName, rkBytes) == SMALL_FILE_READ;
	}

}

void LoadLocaleConfigFromMemory(const char* c_pcText, size_t uSize)
{
	SLocaleState& state = State();
	std::string line = FirstLine(c_pcText, uSize);
	size_t pos = 0;
	int32_t number, codePage;
	if (!ScanInt(line, pos, number))
		return;
	// Each value is stored as soon as it is read, so a short line still counts in part: "10002
	// 1252" changes the number and code page but keeps the name and path.
	state.iLocaleNumber = number;
	if (!ScanInt(line, pos, codePage))
		return;
	state.dwCodePage = static_cast<uint32_t>(codePage);
	std::string name;
	if (!ScanWord(line, pos, name))
		return;
	// The prefix takes 7 of the 255 characters, so a name may have at most 248. Name and path are
	// written together after this check and cannot disagree.
	std::string path = "locale/" + name;
	if (path.size() > LOCALE_TEXT_MAX || !platform::IsSafeRelativePath(path.c_str()))
	{
		TraceError("LoadLocaleConfig - the locale name is refused: it is too long or leaves the locale folder");
		return;
	}
	CopyBounded(state.strName, name.c_str());
	CopyBounded(state.strPath, path.c_str());
}

void LoadLocaleConfig(const char* c_szFileName)
{
	std::vector<uint8_t> bytes;
	if (ReadFileText(c_szFileName, bytes))
		LoadLocaleConfigFromMemory(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

void LoadLastGameConfigFromMemory(const char* c_pcText, size_t uSize)
{
	std::string line = FirstLine(c_pcText, uSize);
	size_t pos = 0;
	std::string word;
	if (ScanWord(line, pos, word))
		CopyBounded(State().strLastServer, word.c_str());	// a first line holds at most 254 characters
}

void LoadLastGameConfig(const char* c_szFileName)
{
	std::vector<uint8_t> bytes;
	if (ReadFileText(c_szFileName, bytes))
		LoadLastGameConfigFromMemory(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

const char* GetLocaleName()        { return State().strName.data(); }
const char* GetLocalePath()        { return State().strPath.data(); }
uint32_t    GetDefaultCodePage()   { return State().dwCodePage; }
int32_t     GetLocaleNumber()      { return State().iLocaleNumber; }
const char* GetLocaleServiceName() { return "EUROPE"; }

bool IsLocaleEurope()
{
	const char* c_szService = GetLocaleServiceName();
	const char  c_szEurope[] = "EUROPE";
	size_t i = 0;
	for (; c_szService[i] && c_szEurope[i]; ++i)
	{
		const char c = c_szService[i] >= 'a' && c_szService[i] <= 'z' ? char(c_szService[i] - 32) : c_szService[i];
		if (c != c_szEurope[i])
			return false;
	}
	return !c_szService[i] && !c_szEurope[i];
}
const char* GetLastServerName()    { return State().strLastServer.data(); }

bool IsVeskLocale()
{
	// The service name is fixed at "EUROPE", so the locale name decides the answer; it is true
	// from the start, before any config is read.
	return EqualsNoCase(GetLocaleServiceName(), "VESK") || EqualsNoCase(GetLocaleName(), "vesk");
}

bool IsVeskService()
{
	return IsVeskLocale();
}

bool SetLocale(const char* c_szName, const char* c_szPath)
{
	// Everything is checked before the first write, so the copies below always fit and a refusal
	// leaves the old locale whole.
	if (!c_szName || !c_szPath || !*c_szName || !*c_szPath || std::strlen(c_szName) > LOCALE_TEXT_MAX ||
		std::strlen(c_szPath) > LOCALE_TEXT_MAX || !platform::IsSafeRelativePath(c_szName) ||
		!platform::IsSafeRelativePath(c_szPath))
	{
		TraceError("SetLocale - refused: the locale name and path must be relative, without \"..\", and at most %d characters",
			LOCALE_TEXT_MAX);
		return false;
	}
	SLocaleState& state = State();
	CopyBounded(state.strName, c_szName);
	CopyBounded(state.strPath, c_szPath);
	SetServerTag(c_szName);
	// Any other name leaves the stream key as it was, so the key in use can depend on the locale
	// forced before.
	if (EqualsNoCase(c_szName, "vesk"))
		state.strStreamKey = state.strTestKey;
	else if (EqualsNoCase(c_szName, "we_korea"))
		state.strStreamKey = state.strStandardKey;
	return true;
}

const char* GetLocaleStreamKey()
{
	return State().strStreamKey.data();
}

bool SetLocaleStreamKeySettings(const char* c_szStandardKey, const char* c_szTestKey)
{
	if (!IsStreamKey(c_szStandardKey) || !IsStreamKey(c_szTestKey))
	{
		TraceError("SetLocaleStreamKeySettings - a locale stream key must be %d digits or lower-case letters",
			LOCALE_STREAM_KEY_LENGTH);
		return false;
	}
	SLocaleState& state = State();
	// Must be worked out before the keys are overwritten, since the selection is known only by
	// comparing texts. When both keys are equal, the selection counts as standard.
	bool wasTest = state.strStreamKey == state.strTestKey && state.strStreamKey != state.strStandardKey;
	CopyBounded(state.strStandardKey, c_szStandardKey);
	CopyBounded(state.strTestKey, c_szTestKey);
	state.strStreamKey = wasTest ? state.strTestKey : state.strStandardKey;
	return true;
}

void ResetLocaleState()
{
	SLocaleState& state = State();
	// Has to come before the assignment below, which would overwrite the font pointer and lose its
	// reference.
	ReleaseCoolTimeFont();
	state = SLocaleState();
	ResetDefaultFontResourceNames();
	CopyBounded(state.strName, "vesk");
	CopyBounded(state.strPath, "locale/vesk");
	CopyBounded(state.strLastServer, K4_DEFAULT_LAST_SERVER);
	CopyBounded(state.strStandardKey, IsStreamKey(K4_LOCALE_STREAM_KEY) ? K4_LOCALE_STREAM_KEY : "");
	CopyBounded(state.strTestKey, IsStreamKey(K4_LOCALE_TEST_KEY) ? K4_LOCALE_TEST_KEY : "");
	state.strStreamKey = state.strStandardKey;
}

bool ReadProfileString(const char* c_pcText, size_t uSize, const char* c_szSection, const char* c_szKey,
	size_t uMaxLength, char* szOut, size_t uOutSize)
{
	if (!c_pcText || !c_szSection || !c_szKey || !szOut || uOutSize == 0)
		return false;
	// From here on a false return leaves an empty string in szOut; the argument check above
	// returns without touching it.
	szOut[0] = '\0';
	bool inSection = false;
	size_t pos = 0;
	while (pos < uSize)
	{
		size_t end = pos;
		while (end < uSize && c_pcText[end] != '\n')
			++end;
		size_t b = pos, e = end;
		// Moves on before any continue, so every skipped line still advances the loop.
		pos = end + 1;
		while (b < e && IsBlank(c_pcText[b]))
			++b;
		while (e > b && IsBlank(c_pcText[e - 1]))
			--e;
		if (b == e || c_pcText[b] == ';')
			continue;
		if (c_pcText[b] == '[')
		{
			// Without a closing bracket the rest of the line is taken as the section name.
			size_t close = b + 1;
			while (close < e && c_pcText[close] != ']')
				++close;
			size_t nb = b + 1, ne = close;
			while (nb < ne && IsBlank(c_pcText[nb]))
				++nb;
			while (ne > nb && IsBlank(c_pcText[ne - 1]))
				--ne;
			if (inSection)
				return false;	// the first section of that name is the one that counts
			inSection = EqualsNoCase(c_pcText + nb, ne - nb, c_szSection);
			continue;
		}
		if (!inSection)
			continue;
		size_t eq = b;
		while (eq < e && c_pcText[eq] != '=')
			++eq;
		if (eq == e)
			continue;
		size_t kb = b, ke = eq;
		while (ke > kb && IsBlank(c_pcText[ke - 1]))
			--ke;
		// The first matching key wins, and later duplicates in the section are never reached.
		if (!EqualsNoCase(c_pcText + kb, ke - kb, c_szKey))
			continue;
		size_t vb = eq + 1, ve = e;
		while (vb < ve && IsBlank(c_pcText[vb]))
			++vb;
		// The length test keeps a lone quote from serving as both opening and closing mark. For
		// the line Name = "Olo" the key is Name and the value Olo.
		if (ve - vb >= 2 && (c_pcText[vb] == '"' || c_pcText[vb] == '\'') && c_pcText[ve - 1] == c_pcText[vb])
		{
			++vb;
			--ve;
		}
		size_t len = ve - vb;
		// Cut twice: to the caller's limit, then to the buffer less its terminator. A long value
		// is shortened and still counts as found.
		if (len > uMaxLength)
			len = uMaxLength;
		if (len >= uOutSize)
			len = uOutSize - 1;
		std::memcpy(szOut, c_pcText + vb, len);
		szOut[len] = '\0';
		return true;
	}
	return false;
}

const char* GetLocaleText(int iId, const char* c_szKey)
{
	const char* key = c_szKey ? c_szKey : "";
	const char* section = GetLocalePath();
	// "locale/vesk" gives the section "vesk". SetLocale stores paths as given, so one without the
	// prefix is used whole.
	if (std::strlen(section) >= 7 && EqualsNoCase(section, 7, "locale/"))
		section += 7;

	std::vector<uint8_t> bytes;
	ReadSmallFile("ruvak2client.dat", bytes);
	const char* text = reinterpret_cast<const char*>(bytes.data());
	char value[511];
	value[0] = '\0';
	// An empty value counts as missing, so "KEY=" in the locale's section falls through to "en",
	// and an empty one there to the key itself.
	if (!bytes.empty())
	{
		// The program's own string resources come between the locale and "en": there are none here.
		if (!ReadProfileString(text, bytes.size(), section, key, 510, value, sizeof(value)) || !value[0])
			ReadProfileString(text, bytes.size(), "en", key, 510, value, sizeof(value));
	}
	std::string& entry = State().kTextCache[iId];
	entry = value[0] ? value : key;
	return entry.c_str();
}

bool LoadLocaleConvertTable(int iSlot, const char* c_szFileName)
{
	if (iSlot < 1 || iSlot > LOCALE_CONVERT_SLOT_COUNT || !c_szFileName || !CUldaPackManager::InstancePtr())
		return false;
	CMappedFile file;
	const void* data = nullptr;
	if (!CUldaPackManager::Instance().Get(file, c_szFileName, &data) || !data || file.Size() < LOCALE_CONVERT_TABLE_SIZE)
		return false;
	const uint8_t* bytes = static_cast<const uint8_t*>(data);
	// Copied because the data belongs to the local file object and goes when it closes. A failed
	// load returns earlier and keeps the slot's previous table.
	State().akConvertTables[iSlot - 1].assign(bytes, bytes + LOCALE_CONVERT_TABLE_SIZE);
	return true;
}

const uint8_t* GetLocaleConvertTable(int iSlot)
{
	if (iSlot < 1 || iSlot > LOCALE_CONVERT_SLOT_COUNT)
		return nullptr;
	const std::vector<uint8_t>& table = State().akConvertTables[iSlot - 1];
	return table.empty() ? nullptr : table.data();
}

bool SetDefaultFontName(const char* c_szFace)
{
	// The 5 is the length of "i.fnt", the longer ending, so a face may have at most 250
	// characters.
	if (!c_szFace || !*c_szFace || std::strlen(c_szFace) + 5 > LOCALE_TEXT_MAX)
	{
		TraceError("SetDefaultFontName - refused: the face name is empty or longer than a resource name");
		return false;
	}
	std::string face = c_szFace;
	// "Tahoma:12" gives "Tahoma:12.fnt" and "Tahoma:12i.fnt"; "Tahoma" without a size gives
	// "Tahoma.fnt" for both.
	SetDefaultFontResourceNames((face + ".fnt").c_str(), (face + (face.find(':') != std::string::npos ? "i.fnt" : ".fnt")).c_str());
	return true;
}


CResource* GetCoolTimeFont()
{
	SLocaleState& state = State();
	// Comparing names here is how a changed default font is noticed; SetDefaultFontName does not
	// touch the cached font.
	if (state.pkCoolTimeFont && state.strCoolTimeFontSource == GetDefaultFontResourceName())
		return state.pkCoolTimeFont;
	if (!CResourceManager::InstancePtr())
		return nullptr;

	std::string source = GetDefaultFontResourceName();
	// The old size or the ending is cut off before the new size is added: "Tahoma:12.fnt" and
	// "Tahoma.fnt" both become "Tahoma:13.fnt".
	size_t cut = source.find(':');
	if (cut == std::string::npos)
		cut = source.find(".fnt");
	std::string name = source.substr(0, cut) + ":13.fnt";
	CResource* font = CResourceManager::Instance().GetResourcePointer(name.c_str());
	if (!font)
		return nullptr;
	// The new reference is taken before the old one is released, because both can be the same
	// resource: going from size 12 to 14 gives the ":13" name again, and releasing first could
	// drop its last reference.
	font->AddRef();
	ReleaseReference(state.pkCoolTimeFont);
	state.pkCoolTimeFont = font;
	state.strCoolTimeFontSource = source;
	return font;
}

void ReleaseCoolTimeFont()
{
	SLocaleState& state = State();
	ReleaseReference(state.pkCoolTimeFont);
	state.strCoolTimeFontSource.clear();
}

uint32_t GetKeyboardCodePage()
{
	// Text input arrives as UTF-8; no keyboard layout names a code page here.
	State().dwKeyboardCodePage = 0;
	return 0;
}

uint32_t GetCachedKeyboardCodePage()
{
	// Zero stands for "not asked yet" and is also the answer, so each call goes through
	// GetKeyboardCodePage.
	if (State().dwKeyboardCodePage == 0)
		return GetKeyboardCodePage();
	return State().dwKeyboardCodePage;
}
