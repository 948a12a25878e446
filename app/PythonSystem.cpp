/*
 * Keeps the client's settings and moves them between the settings file, the scripts and the
 * subsystems that use them. Construction sets defaults, lays the file's lines over them, lets the
 * crash guard override the graphics values, and then hands the volumes to the sound manager.
 * Setters mostly change m_kConfig alone; ApplyConfig compares it with m_kAppliedConfig, the values
 * last put into effect, and passes the differences on. SaveConfig writes the text that
 * LoadConfigText can read back. The object also holds the saved window positions, a binary block
 * in a file of its own, and the display modes grouped by resolution.
 */
#include "app/PythonSystem.h"

#include "game/GameSwitches.h"

#include "app/PythonSystemDpi.h"
#include "base/ByteReader.h"
#include "base/Debug.h"
#include "base/FileUtil.h"
#include "effect/EffectCategory.h"
#include "effect/EffectManager.h"
#include "graphics/GraphicBase.h"
#include "graphics/GraphicDevice.h"
#include "graphics/GraphicImageTexture.h"
#include "graphics/PythonGraphic.h"
#include "platform/Display.h"
#include "platform/File.h"
#include "platform/Window.h"
#include "script/AbstractApplication.h"
#include "script/PythonUtils.h"
#include "sound/SoundManager.h"
#include "world/PythonBackground.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
	const char c_szConfigFile[]     = "ruvak2.cfg";
	const char c_szCrashGuardFile[] = "grafik_kontrol.tmp";
	const char c_szInterfaceFile[]  = "interface.cfg";

	// Kept outside SConfig, so SetDefaultConfig does not reset it, though it is read from and
	// written to the settings file with the rest.
	int32_t s_iPreLoadingDelayTime = 1;

	// Describes a setting by name, member pointer and highest value; the lowest is 0 for each of
	// them.
	struct SExtendedKey
	{
		const char*                      c_szName;
		int32_t CPythonSystem::SConfig::* pkField;
		int32_t                          iMax;
	};

	using SConfig = CPythonSystem::SConfig;

	// Shared by the file reader, GetGraphicOption and SetGraphicOption, so an entry added here
	// becomes known to all three. Saving needs its own entry in c_akWrittenExtendedKeys:
	// LOW_POWER_ACTIVE has none and is therefore read but not written.
	const SExtendedKey c_akExtendedKeys[] = {
		{"VSYNC",            &SConfig::iVsync,          1},
		{"ANISO",            &SConfig::iAniso,          1},
		{"GPU_SKIN",         &SConfig::iGpuSkin,        1},
		{"SHARPEN",          &SConfig::iSharpen,        3},
		{"ICON_SHARP",       &SConfig::iIconSharp,      1},
		{"FPS30",            &SConfig::iFps30,          1},
		{"BG_FPS",           &SConfig::iBgFps,          2},
		{"COOLTIME_TEXT",    &SConfig::iCoolTimeText,   1},
		{"TEX_QUALITY",      &SConfig::iTexQuality,     2},
		{"PRESET",           &SConfig::iPreset,         4},
		{"CAMERA_DISTANCE",  &SConfig::iCameraDistance, 1},
		{"DPI_NATIVE",       &SConfig::iDpiNative,      1},
		{"VIBRATE_NOTIFY",   &SConfig::iVibrateNotify,  1},
		{"BATTERY_SHOW",     &SConfig::iBatteryShow,    1},
		{"BATTERY_SAVER",    &SConfig::iBatterySaver,   1},
		{"LOW_POWER_ACTIVE", &SConfig::iLowPowerActive, 1},
		{"SHOW_PING",        &SConfig::iShowPing,       1},
		{"SHOW_FPS",         &SConfig::iShowFps,        1},
		{"SHOW_SIGNAL",      &SConfig::iShowSignal,     1},
		{"NOTIFY_OFF",       &SConfig::iNotifyOff,      1073741823},
		{"PIP",              &SConfig::iPip,            1},
	};

	// The settings written in this order after the effect flags, with the writer's spacing.
	struct SWrittenExtendedKey
	{
		// Must hold exactly one %d, since the int32_t field is the only argument passed with it.
		const char*                      c_szFormat;
		int32_t CPythonSystem::SConfig::* pkField;
	};
	const SWrittenExtendedKey c_akWrittenExtendedKeys[] = {
		{"VSYNC\t\t\t\t%d\n", &SConfig::iVsync},
		{"ANISO\t\t\t\t%d\n", &SConfig::iAniso},
		{"GPU_SKIN\t\t\t%d\n", &SConfig::iGpuSkin},
		{"SHARPEN\t\t\t\t%d\n", &SConfig::iSharpen},
		{"ICON_SHARP\t\t\t%d\n", &SConfig::iIconSharp},
		{"FPS30\t\t\t\t%d\n", &SConfig::iFps30},
		{"BG_FPS\t\t\t\t%d\n", &SConfig::iBgFps},
		{"COOLTIME_TEXT\t\t%d\n", &SConfig::iCoolTimeText},
		{"PIP\t\t\t\t\t%d\n", &SConfig::iPip},
		{"TEX_QUALITY\t\t\t%d\n", &SConfig::iTexQuality},
		{"PRESET\t\t\t\t%d\n", &SConfig::iPreset},
		{"CAMERA_DISTANCE\t\t%d\n", &SConfig::iCameraDistance},
		{"DPI_NATIVE\t\t\t%d\n", &SConfig::iDpiNative},
		{"VIBRATE_NOTIFY\t\t%d\n", &SConfig::iVibrateNotify},
		{"BATTERY_SHOW\t\t%d\n", &SConfig::iBatteryShow},
		{"BATTERY_SAVER\t\t%d\n", &SConfig::iBatterySaver},
		{"SHOW_PING\t\t\t%d\n", &SConfig::iShowPing},
		{"SHOW_FPS\t\t\t%d\n", &SConfig::iShowFps},
		{"SHOW_SIGNAL\t\t\t%d\n", &SConfig::iShowSignal},
		{"NOTIFY_OFF\t\t\t%d\n", &SConfig::iNotifyOff},
	};

	// The position is the effect flag number, so the order must follow the EFFECT_ constants. The
	// spellings are the file's keys: changing one makes the reader ignore that line in existing
	// files.
	const char* const c_aszEffectKeys[CPythonSystem::EFFECT_FLAG_COUNT] = {
		"BUFF_EFFECT", "SKILL_EFFECT", "STAR_EFFECT", "ATACK_EFFECT", "SWORD_EFFECT", "ARMOR_EFFECT",
		"COSTUM_EFFECT", "HELMET_EFFECT", "FLAG_EFFECT", "ALL_EFFECT", "RANK_EFFECT",
	};

	bool EqualsNoCase(const char* a, const char* b)
	{
		// The casts matter because toupper is undefined for negative char values. The loop stops
		// at the end of the shorter text, and the comparison after it then tells "FOG" from
		// "FOG_LEVEL".
		for (; *a && *b; ++a, ++b)
			if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b)))
				return false;
		return *a == *b;
	}

	bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

	// A decimal integer up to the first non-digit, after blanks and an optional sign; 0 when
	// there is none. Values beyond 32 bits are clamped.
	int32_t ReadInt(const std::string& c_rstrValue)
	{
		size_t pos = 0;
		while (pos < c_rstrValue.size() && IsBlank(c_rstrValue[pos]))
			++pos;
		bool negative = false;
		if (pos < c_rstrValue.size() && (c_rstrValue[pos] == '-' || c_rstrValue[pos] == '+'))
			negative = c_rstrValue[pos++] == '-';
		int64_t value = 0;
		// Digits stop being added once the value passes 2^32, so it stays below 43 billion and
		// cannot overflow 64 bits; the final clamp does the rest. "-12abc" gives -12 and
		// "99999999999" gives 2147483647.
		for (; pos < c_rstrValue.size() && c_rstrValue[pos] >= '0' && c_rstrValue[pos] <= '9'; ++pos)
			if (value <= INT64_C(0x100000000))
				value = value * 10 + (c_rstrValue[pos] - '0');
		value = negative ? -value : value;
		return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<int32_t>(value);
	}

	// True for a whole decimal number: an optional sign and digits, nothing else.
	bool IsWholeNumber(const std::string& c_rstrValue)
	{
		// Starts behind a sign if there is one. An empty value or a lone sign has nothing left to
		// check and is refused.
		size_t pos = c_rstrValue.empty() || (c_rstrValue[0] != '-' && c_rstrValue[0] != '+') ? 0 : 1;
		if (pos >= c_rstrValue.size())
			return false;
		for (; pos < c_rstrValue.size(); ++pos)
			if (c_rstrValue[pos] < '0' || c_rstrValue[pos] > '9')
				return false;
		return true;
	}

	// A decimal fraction in the C locale whatever the process locale is; 0 when none.
	float ReadFraction(const std::string& c_rstrValue)
	{
		const char* begin = c_rstrValue.data();
		const char* end   = begin + c_rstrValue.size();
		// from_chars does not accept a leading plus, so it is skipped here.
		if (begin < end && *begin == '+')
			++begin;
		float value = 0.0f;
		// Reading ends at the first character that does not belong to the number: "0.5abc" gives
		// 0.5.
		std::from_chars_result result = std::from_chars(begin, end, value, std::chars_format::general);
		if (result.ec != std::errc())
			return 0.0f;
		return value;
	}

	// The whole value is one number, neither infinite nor "nan".
	bool IsFiniteNumber(const std::string& c_rstrValue)
	{
		const char* begin = c_rstrValue.data();
		const char* end   = begin + c_rstrValue.size();
		if (begin < end && *begin == '+')
			++begin;
		double value = 0.0;
		const std::from_chars_result c_kResult = std::from_chars(begin, end, value, std::chars_format::general);
		// Requiring the end pointer to reach the end refuses trailing characters. from_chars also
		// parses "inf" and "nan", hence the isfinite test.
		return c_kResult.ec == std::errc() && c_kResult.ptr == end && std::isfinite(value);
	}

	int32_t Clamp(int32_t iValue, int32_t iMin, int32_t iMax)
	{
		return iValue < iMin ? iMin : iValue > iMax ? iMax : iValue;
	}

	// Falls back to 0 instead of the nearest end: 7 becomes 0, not 3.
	uint8_t CharViewValue(int32_t iValue)
	{
		return iValue >= 0 && iValue <= 3 ? static_cast<uint8_t>(iValue) : 0;	// a negative value is out of range too
	}

	// The range of each setting the file gives a number for; a value outside it is replaced, and
	// the line written names the key, the value read and the one used.
	struct SSettingRange
	{
		const char* c_szName;
		int32_t     iMin;
		int32_t     iMax;
	};
	// Holds only the ranges; the field each key fills is chosen in __ApplySetting. Keys missing
	// here, such as WIDTH, pass that first check unchanged.
	const SSettingRange c_akSettingRanges[] = {
		{"FREQUENCY", 0, 1000}, {"VISIBILITY", 0, 5}, {"GAMMA", 0, 4}, {"IS_SAVE_ID", 0, 1}, {"SHADOW_LEVEL", 0, 5},
		{"VOICE_VOLUME", 0, 5}, {"SOFTWARE_TILING", 0, 2}, {"shop_range", 0, 255}, {"FOG_LEVEL", 0, 2}, {"EFFECT_RANGE", 0, 200},
		{"CHAR_VIEW_RANGE", 0, 3}, {"CHAR_VIEW_MAX", 0, 3},
	};

	// The caller picks the replacement in iUsed, because some keys take the nearest end and others
	// 0.
	int32_t CheckedSetting(const char* c_szKey, int32_t iValue, int32_t iMin, int32_t iMax, int32_t iUsed)
	{
		if (iValue >= iMin && iValue <= iMax)
			return iValue;
		TraceError("%s: %s %d is outside %d..%d: %d used", c_szConfigFile, c_szKey, iValue, iMin, iMax, iUsed);
		return iUsed;
	}

	// Appends one formatted item; the formats are the writer's own.
	template <typename... TArgs>
	void AppendFormat(std::string& rstrOut, const char* c_szFormat, TArgs... args)
	{
		char buffer[256];
		// snprintf returns the length the whole item would have had, so the append is limited to
		// the 255 characters that are in the buffer. A negative result means an error and appends
		// nothing.
		int len = std::snprintf(buffer, sizeof(buffer), c_szFormat, args...);
		if (len > 0)
			rstrOut.append(buffer, std::min<size_t>(static_cast<size_t>(len), sizeof(buffer) - 1));
	}

	// "%.3f" in the C locale; a value that is not a number is written as 0.
	std::string FormatVolume(float fValue)
	{
		if (!std::isfinite(fValue))
			fValue = 0.0f;
		char buffer[64];
		// to_chars ignores the process locale. A decimal comma from printf would not be understood
		// by ReadFraction at the next start. 0.5 is written as "0.500".
		std::to_chars_result result = std::to_chars(buffer, buffer + sizeof(buffer), fValue, std::chars_format::fixed, 3);
		if (result.ec != std::errc())
			return "0.000";
		return std::string(buffer, result.ptr);
	}
}

int32_t GetPreLoadingDelayTime()               { return s_iPreLoadingDelayTime; }
void    SetPreLoadingDelayTime(int32_t iDelay) { s_iPreLoadingDelayTime = iDelay; }

CPythonSystem::CPythonSystem()
	: m_pkInterfaceHandler(std::make_unique<CScriptObjectRef>())
{
	std::memset(m_akDisplayMode, 0, sizeof(m_akDisplayMode));
	std::memset(&m_kConfig, 0, sizeof(m_kConfig));
	std::memset(&m_kAppliedConfig, 0, sizeof(m_kAppliedConfig));
	std::memset(m_akWindowStatus, 0, sizeof(m_akWindowStatus));
	// The order matters: the file overrides the defaults, and the crash guard must come after the
	// file so that its values win. The volumes are applied last, from the final settings.
	SetDefaultConfig();
	LoadConfig();
	CheckCrashGuard();
	ApplySoundSettings(*this);
	m_bInterfaceConfig = LoadInterfaceStatus();
}

// Defined here because destroying the unique_ptr needs the complete type of CScriptObjectRef.
CPythonSystem::~CPythonSystem() = default;

// These values also stand for lines absent from the file. MakeConfigText leaves out WINDOWED,
// VIEW_CHAT, ALWAYS_VIEW_NAME, SHOW_DAMAGE, COLORED_DAMAGE and SHOW_SALESTEXT while they equal the
// defaults below, so changing one of those defaults changes what existing files mean.
void CPythonSystem::SetDefaultConfig()
{
	std::memset(&m_kConfig, 0, sizeof(m_kConfig));
	SConfig& c = m_kConfig;
	c.dwWidth = 1024;
	c.dwHeight = 768;
	c.dwBPP = 32;
	c.dwFrequency = 0;
	c.bSoftwareCursor = false;
	c.bObjectCulling = true;
	c.iVisibility = 3;
	c.iShadowLevel = 1;
	c.iAntiAlias = 4;
	c.bAntiAliasChosen = false;	// the device may pick its own level until a value is set
	// 4095 is 0xFFF: all twelve notification bits are on.
	c.dwToastMask = 4095;

	c.iVsync = 1;
	c.iAniso = 1;
	c.iGpuSkin = 1;
	c.iSharpen = 2;
	c.iIconSharp = 1;
	c.iFps30 = 0;
	c.iBgFps = 0;
	c.iCoolTimeText = 0;
	c.iTexQuality = 0;
	c.iPreset = 0;
	c.iCameraDistance = 0;
	c.iDpiNative = 0;
	c.iVibrateNotify = 1;
	c.iBatteryShow = 1;
	c.iBatterySaver = 1;
	c.iLowPowerActive = 0;
	c.iShowPing = 1;
	c.iShowFps = 1;
	c.iShowSignal = 1;
	c.iNotifyOff = 0;
	c.iPip = 1;

	c.fMusicVolume = 1.0f;
	c.byVoiceVolume = 5;
	// A level, not a factor: GetGammaFactor turns 3 into 1.2.
	c.iGamma = 3;
	c.iIsSaveID = 0;
	c.szSaveID[0] = '\0';
	c.bWindowed = false;
	c.bDecompressedTexture = false;
	c.bNoSoundCard = false;
	c.bUseDefaultIME = false;
	c.bySoftwareTiling = 0;
	c.bViewChat = true;
	c.bAlwaysShowName = true;
	c.bShowDamage = true;
	c.bColoredDamage = false;
	c.bShowSalesText = true;
	for (bool& effect : c.abEffect)
		effect = true;
	c.bPickup = false;
	c.bNight = false;
	c.bSnow = false;
	c.iFogLevel = 2;
	c.bPremium = true;
	c.bNotify = true;
	c.byShopRange = 0;
	c.iEffectRange = 0;
	c.bOutline = false;
	c.byCharViewRange = 0;
	c.byCharViewMax = 0;
}

// On a missing or refused file it returns false and the settings stay as they were.
bool CPythonSystem::LoadConfig()
{
	std::vector<uint8_t> bytes;
	if (ReadSmallFile(c_szConfigFile, bytes) != SMALL_FILE_READ)
		return false;
	LoadConfigText(reinterpret_cast<const char*>(bytes.data()), bytes.size());
	return true;
}

// Works in two stages: first each line is applied on its own, then the settings that depend on
// each other or on the display are corrected. The text needs no terminating zero. When a key
// appears twice, the later line wins.
void CPythonSystem::LoadConfigText(const char* c_pcText, size_t uSize)
{
	// A file without TOAST_MASK_VER counts as version 1, the oldest layout.
	int32_t toastVersion = 1;
	bool rankSeen = false;
	size_t pos = 0;
	size_t uLines = 0, uKnown = 0;
	while (c_pcText && pos < uSize)
	{
		size_t end = pos;
		while (end < uSize && c_pcText[end] != '\n')
			++end;
		// Only the first CONFIG_LINE_MAX characters of a line count; a blank line is skipped, so that a
		// stray empty line does not drop every setting after it.
		size_t lineEnd = std::min(end, pos + CONFIG_LINE_MAX);
		size_t p = pos;
		// Moved on before the line is parsed, so that a continue cannot repeat it. The last line
		// may lack its line end: pos then passes uSize and the loop stops.
		pos = end + 1;

		// Takes the next blank-separated word from p and leaves p behind it. Carriage returns
		// count as blanks, so files with Windows line ends read the same. A third word on a line
		// is never fetched.
		auto token = [&](std::string& rstrOut)
		{
			while (p < lineEnd && IsBlank(c_pcText[p]))
				++p;
			size_t start = p;
			while (p < lineEnd && !IsBlank(c_pcText[p]) && c_pcText[p] != '\0')
				++p;
			rstrOut.assign(c_pcText + start, p - start);
		};
		std::string key, value;
		token(key);
		if (key.empty())
			continue;
		// A key standing alone gives an empty value, which numeric keys read as 0 and report as
		// not a whole number.
		token(value);
		// A NUL byte ends the value: what follows it on the line is not read.
		if (p < lineEnd && c_pcText[p] == '\0')
			TraceError("%s: %s is cut at a NUL byte: %s used", c_szConfigFile, key.substr(0, 32).c_str(), value.substr(0, 32).c_str());
		++uLines;
		if (__ApplySetting(key, value, &toastVersion, &rankSeen))
			++uKnown;
	}
	if (uLines > 0 && uKnown == 0)
		TraceError("%s holds no setting this client knows (%u lines): the defaults stay", c_szConfigFile, static_cast<unsigned>(uLines));

	// A file without RANK_EFFECT takes the state of BUFF_EFFECT. This waits for the end of the
	// text because the two lines may come in any order.
	if (!rankSeen)
		m_kConfig.abEffect[EFFECT_RANK] = m_kConfig.abEffect[EFFECT_BUFF];
	SetDpiAwareness(m_kConfig.iDpiNative != 0, m_kConfig.bWindowed);
	// The window layer's limit holds in both modes; the desktop's size limits only a windowed
	// client.
	__ClampToDisplay();
	if (m_kConfig.bWindowed)
		__ClampWindowedSize();
	// Must follow the loop, since the version line may come after the mask it describes. With
	// neither line in the file, the default 4095 passes through as version 1 and stays 4095.
	__MigrateToastMask(toastVersion);
	// Taken after the corrections, so that ApplyConfig later compares with the values really in
	// use.
	m_kAppliedConfig = m_kConfig;
	PublishGameSwitches();
	// The effect options the player switched off stay off after a restart.
	for (int i = 0; i < EFFECT_FLAG_COUNT; ++i)
		SetEffectCategoryVisible(uint32_t(i), m_kConfig.abEffect[i]);
}

// Copies settings to the global switches that game code reads. A change made directly in m_kConfig
// reaches them only when this runs: after a load, in ApplyConfig and when COLORED_DAMAGE is set as
// a graphic option.
void CPythonSystem::PublishGameSwitches() const
{
	SetShowDamage(m_kConfig.bShowDamage ? 1 : 0);
	SetColoredDamage(m_kConfig.bColoredDamage ? 1 : 0);
	SetEffectRangeSwitch(m_kConfig.iEffectRange);
	SetCharViewRangeSwitch(m_kConfig.byCharViewRange);
	SetCharViewMaxSwitch(m_kConfig.byCharViewMax);
	SetTextTailOutlineSwitch(m_kConfig.bOutline ? 1 : 0);
}

// Returns false only for an unknown key; a known key whose value had to be replaced still counts
// as applied. The value first passes the range table, then the tables by field type, and last the
// keys with rules of their own. Key names are compared without regard to case.
bool CPythonSystem::__ApplySetting(const std::string& c_rstrKey, const std::string& c_rstrValue, int32_t* piToastVersion, bool* pbRankSeen)
{
	SConfig& c = m_kConfig;
	const char* key = c_rstrKey.c_str();
	int32_t n = ReadInt(c_rstrValue);
	const int32_t c_iRead = n;
	bool bNoted = false;	// a line already names what this value became
	for (const SSettingRange& k : c_akSettingRanges)
		if (EqualsNoCase(key, k.c_szName))
		{
			// The character view keys take 0 for what is outside their range; the others the end.
			const bool c_bZero = EqualsNoCase(key, "CHAR_VIEW_RANGE") || EqualsNoCase(key, "CHAR_VIEW_MAX");
			// GAMMA 9 becomes 4 while CHAR_VIEW_MAX 9 becomes 0. From here on n is the value to
			// use and c_iRead the one read.
			n = CheckedSetting(key, n, k.iMin, k.iMax, c_bZero ? 0 : Clamp(n, k.iMin, k.iMax));
			bNoted = n != c_iRead;
			break;
		}
	if (EqualsNoCase(key, "BPP") && n != 16 && n != 32)
	{
		TraceError("%s: BPP %d is neither 16 nor 32: 32 used", c_szConfigFile, n);
		n = 32;
		bNoted = true;
	}

	// Every whole-number key ends here with the value it now holds: a value that was not a whole
	// number (read up to its first non-digit), or that the key could not hold as read, is named
	// in a line with the value used.
	int32_t     iUsed   = n;
	const char* c_szWhy = nullptr;	// why a whole number read was not used as it stands
	// Captures by reference, so it sees the values iUsed, bNoted and c_szWhy have at the time of
	// the call. It always returns true, which lets a branch end with it. "WIDTH 800x" stores 800
	// and logs that 800 is used.
	auto fnUsed = [&]()
	{
		const std::string c_strShown = c_rstrValue.substr(0, 32);
		if (!IsWholeNumber(c_rstrValue) && !bNoted)
			TraceError("%s: %s %s is not a whole number: %d used", c_szConfigFile, key, c_strShown.c_str(), iUsed);
		else if (!bNoted && iUsed != n && c_szWhy)
			TraceError("%s: %s %s %s: %d used", c_szConfigFile, key, c_strShown.c_str(), c_szWhy, iUsed);
		return true;
	};
	// Records the flag as 0 or 1 in iUsed, so that any other number read differs from it and is
	// logged.
	auto fnFlag = [&](bool bOn)
	{
		iUsed   = bOn ? 1 : 0;
		c_szWhy = "is neither 0 nor 1";
		return bOn;
	};

	struct SIntKey  { const char* c_szName; int32_t SConfig::* pkField; };
	struct SUIntKey { const char* c_szName; uint32_t SConfig::* pkField; };
	struct SBoolKey { const char* c_szName; bool SConfig::* pkField; };
	struct SByteKey { const char* c_szName; uint8_t SConfig::* pkField; };

	static const SUIntKey c_akUInt[] = {{"WIDTH", &SConfig::dwWidth}, {"HEIGHT", &SConfig::dwHeight},
		{"BPP", &SConfig::dwBPP}, {"FREQUENCY", &SConfig::dwFrequency}};
	static const SIntKey c_akInt[] = {{"VISIBILITY", &SConfig::iVisibility}, {"GAMMA", &SConfig::iGamma},
		{"IS_SAVE_ID", &SConfig::iIsSaveID}, {"SHADOW_LEVEL", &SConfig::iShadowLevel}};
	// Two rules for flags: these two keys are on for any non-zero number, those in the next table
	// only for 1. A value of 2 therefore turns SOFTWARE_CURSOR on but WINDOWED off.
	static const SBoolKey c_akNonZero[] = {{"SOFTWARE_CURSOR", &SConfig::bSoftwareCursor},
		{"OBJECT_CULLING", &SConfig::bObjectCulling}};
	static const SBoolKey c_akEqualsOne[] = {{"WINDOWED", &SConfig::bWindowed}, {"USE_DEFAULT_IME", &SConfig::bUseDefaultIME},
		{"DECOMPRESSED_TEXTURE", &SConfig::bDecompressedTexture}, {"NO_SOUND_CARD", &SConfig::bNoSoundCard},
		{"VIEW_CHAT", &SConfig::bViewChat}, {"ALWAYS_VIEW_NAME", &SConfig::bAlwaysShowName},
		{"SHOW_DAMAGE", &SConfig::bShowDamage}, {"COLORED_DAMAGE", &SConfig::bColoredDamage},
		{"SHOW_SALESTEXT", &SConfig::bShowSalesText}, {"PICKUP", &SConfig::bPickup}, {"NIGHT", &SConfig::bNight},
		{"SNOW", &SConfig::bSnow}, {"PREMIUM", &SConfig::bPremium}, {"NOTIFY", &SConfig::bNotify},
		{"OUTLINE", &SConfig::bOutline}};
	static const SByteKey c_akByte[] = {{"VOICE_VOLUME", &SConfig::byVoiceVolume},
		{"SOFTWARE_TILING", &SConfig::bySoftwareTiling}, {"shop_range", &SConfig::byShopRange}};

	// A negative WIDTH or HEIGHT wraps to a huge unsigned number here, which __ClampToDisplay then
	// replaces as too large. BPP and FREQUENCY have already been limited.
	for (const SUIntKey& k : c_akUInt)
		if (EqualsNoCase(key, k.c_szName)) { c.*k.pkField = static_cast<uint32_t>(n); return fnUsed(); }
	for (const SIntKey& k : c_akInt)
		if (EqualsNoCase(key, k.c_szName)) { c.*k.pkField = n; return fnUsed(); }
	for (const SBoolKey& k : c_akNonZero)
		if (EqualsNoCase(key, k.c_szName)) { c.*k.pkField = fnFlag(n != 0); return fnUsed(); }
	for (const SBoolKey& k : c_akEqualsOne)
		if (EqualsNoCase(key, k.c_szName)) { c.*k.pkField = fnFlag(n == 1); return fnUsed(); }
	// The range table has brought these three keys within 0..255, so the mask loses nothing.
	for (const SByteKey& k : c_akByte)
		if (EqualsNoCase(key, k.c_szName)) { c.*k.pkField = static_cast<uint8_t>(n & 0xFF); return fnUsed(); }
	for (int i = 0; i < EFFECT_FLAG_COUNT; ++i)
		if (EqualsNoCase(key, c_aszEffectKeys[i]))
		{
			c.abEffect[i] = fnFlag(n == 1);
			// Tells LoadConfigText not to copy the buff flag over this one.
			if (i == EFFECT_RANK)
				*pbRankSeen = true;
			return fnUsed();
		}

	int32_t iMax = 0;
	// The decimal point decides the scale. "0.5" is used as it stands, while a whole number n from
	// the older scale becomes 10^(n/5 - 1): 5 gives 1.0, 3 about 0.398 and 1 about 0.158, with 0
	// as silence. FormatVolume always writes a point, so a saved 1.000 is not taken for the old 1.
	if (EqualsNoCase(key, "MUSIC_VOLUME"))
	{
		// A fraction is read below (and a NaN there reported as outside the range); a value
		// without a point is the older whole-number scale, and must be a number at all.
		if (c_rstrValue.find('.') == std::string::npos && !IsFiniteNumber(c_rstrValue))
		{
			TraceError("%s: MUSIC_VOLUME %s is not a number: 0.000 used", c_szConfigFile, c_rstrValue.substr(0, 32).c_str());
			c.fMusicVolume = 0.0f;
		}
		else if (c_rstrValue.find('.') != std::string::npos)
			c.fMusicVolume = ReadFraction(c_rstrValue);
		else	// the older scale 0 to 5
			c.fMusicVolume = n == 0 ? 0.0f : std::pow(10.0f, static_cast<float>(n) / 5.0f - 1.0f);
		// Written as a negated test so that a NaN, for which both comparisons are false, is caught
		// too. An old-scale 6 gives about 1.58 and ends here as 1.0.
		if (!(c.fMusicVolume >= 0.0f && c.fMusicVolume <= 1.0f))
		{
			const float c_fUsed = c.fMusicVolume > 1.0f ? 1.0f : 0.0f;	// not a number reads as silence
			TraceError("%s: MUSIC_VOLUME %s is outside 0..1: %.3f used", c_szConfigFile, c_rstrValue.substr(0, 32).c_str(), c_fUsed);
			c.fMusicVolume = c_fUsed;
		}
	}
	else if (EqualsNoCase(key, "SAVE_ID"))
	{
		// Copies at most SAVE_ID_MAX bytes and then adds the terminator, so szSaveID needs one
		// byte more than that. An empty value is accepted without a message, since an unset ID is
		// saved that way.
		size_t len = std::min<size_t>(c_rstrValue.size(), SAVE_ID_MAX);
		std::memcpy(c.szSaveID, c_rstrValue.data(), len);
		c.szSaveID[len] = '\0';
		if (len < c_rstrValue.size())
			TraceError("%s: SAVE_ID is longer than %d characters: %s used", c_szConfigFile, static_cast<int>(SAVE_ID_MAX), c.szSaveID);
	}
	else if (EqualsNoCase(key, "PRE_LOADING_DELAY_TIME"))
	{
		s_iPreLoadingDelayTime = n;
		return fnUsed();
	}
	else if (EqualsNoCase(key, "ANTI_ALIAS"))
	{
		// Rounds down to a supported level: 3 becomes 2, 8 becomes 4, and 1 or a negative value
		// becomes 0. Marking the level as chosen makes the writer keep it in the file.
		c.iAntiAlias = n >= 4 ? 4 : n >= 2 ? 2 : 0;
		c.bAntiAliasChosen = true;
		iUsed   = c.iAntiAlias;
		c_szWhy = "is not 0, 2 or 4";
		return fnUsed();
	}
	else if (int32_t* field = FindExtendedKey(key, &iMax))
	{
		*field = CheckedSetting(key, n, 0, iMax, Clamp(n, 0, iMax));
		// CheckedSetting has already logged a replaced value, so fnUsed must stay quiet: SHARPEN 9
		// stores 3 with one message.
		bNoted = *field != n;
		iUsed  = *field;
		return fnUsed();
	}
	else if (EqualsNoCase(key, "TOAST_MASK"))
	{
		// Keeps the low twelve bits instead of clamping: 4097 becomes 1 and -1 becomes 4095.
		c.dwToastMask = static_cast<uint32_t>(n) & 0xFFFu;
		iUsed   = static_cast<int32_t>(c.dwToastMask);
		c_szWhy = "is outside 0..4095";
		return fnUsed();
	}
	else if (EqualsNoCase(key, "TOAST_MASK_VER"))
	{
		*piToastVersion = n;
		return fnUsed();
	}
	else if (EqualsNoCase(key, "FOG_LEVEL"))
	{
		c.iFogLevel = Clamp(n, 0, 2);
		return fnUsed();
	}
	else if (EqualsNoCase(key, "EFFECT_RANGE"))
	{
		c.iEffectRange = Clamp(n, 0, 200);
		return fnUsed();
	}
	else if (EqualsNoCase(key, "CHAR_VIEW_RANGE"))
	{
		c.byCharViewRange = CharViewValue(n);
		return fnUsed();
	}
	else if (EqualsNoCase(key, "CHAR_VIEW_MAX"))
	{
		c.byCharViewMax = CharViewValue(n);
		return fnUsed();
	}
	else
		return false;
	return true;
}


void CPythonSystem::__ClampToDisplay()
{
	// A size beyond what the window layer makes would fail or take memory the same way at every
	// start: it becomes the display's usable size (the layer's largest when none is known). A
	// full-screen size up to that largest stays, since the display may switch to it; a zero stays
	// too: it fails the window's creation, and a failed creation is not saved.
	int32_t iWidth = 0, iHeight = 0;
	if (!GetFullScreenSizeUnscaled(&iWidth, &iHeight) || iWidth <= 0 || iHeight <= 0)
		iWidth = iHeight = static_cast<int32_t>(platform::WINDOW_SIZE_MAX);
	// The display's own size is held to the same limit, so the replacement is never larger than
	// what is being refused.
	const uint32_t c_dwWidth  = std::min<uint32_t>(static_cast<uint32_t>(iWidth), platform::WINDOW_SIZE_MAX);
	const uint32_t c_dwHeight = std::min<uint32_t>(static_cast<uint32_t>(iHeight), platform::WINDOW_SIZE_MAX);
	// Width and height are checked separately; one that fits stays even when the other is
	// replaced.
	if (m_kConfig.dwWidth > platform::WINDOW_SIZE_MAX)
	{
		TraceError("%s: WIDTH %u is larger than a window can be: %u used", c_szConfigFile, m_kConfig.dwWidth, c_dwWidth);
		m_kConfig.dwWidth = c_dwWidth;
	}
	if (m_kConfig.dwHeight > platform::WINDOW_SIZE_MAX)
	{
		TraceError("%s: HEIGHT %u is larger than a window can be: %u used", c_szConfigFile, m_kConfig.dwHeight, c_dwHeight);
		m_kConfig.dwHeight = c_dwHeight;
	}
}

void CPythonSystem::__ClampWindowedSize()
{
	int32_t width, height;
	// The limit of 7 keeps height - 7 positive below.
	if (!GetFullScreenSizeUnscaled(&width, &height) || width <= 0 || height <= 7)
		return;		// no desktop size known: the window keeps the size asked for
	if (m_kConfig.dwWidth > static_cast<uint32_t>(width))
		TraceError("%s: WIDTH %u is wider than the desktop: %d used", c_szConfigFile, m_kConfig.dwWidth, width);
	if (m_kConfig.dwWidth >= static_cast<uint32_t>(width))
		m_kConfig.dwWidth = static_cast<uint32_t>(width);
	// On a 1920 by 1080 desktop, 2560 by 1080 becomes 1920 by 1073: a height equal to the
	// desktop's is reduced as well, while 1079 stays.
	if (m_kConfig.dwHeight >= static_cast<uint32_t>(height))
	{
		TraceError("%s: HEIGHT %u does not fit the desktop: %d used", c_szConfigFile, m_kConfig.dwHeight, height - 7);
		m_kConfig.dwHeight = static_cast<uint32_t>(height - 7);
	}
}

// Older files kept the notification categories in other bits: bits 0..4 stay, bits 5..9 move
// up to 6..10, and bits 5 and 11 are the categories added since.
void CPythonSystem::__MigrateToastMask(int32_t iVersion)
{
	if (iVersion >= TOAST_MASK_VERSION)
		return;
	uint32_t mask = m_kConfig.dwToastMask;
	uint32_t low  = mask & 0x1Fu;
	uint32_t mid  = (mask >> 5) & 0x1Fu;
	// Up to version 1 bit 4 and the whole middle group are switched on; in version 2 bit 5 alone
	// stood for the group. Mask 0x21 of version 2 has low 0x01 and mid 0x1F and ends as 0xFE1.
	if (iVersion <= 1)
	{
		low |= 0x10u;
		mid = 0x1Fu;
	}
	else if (iVersion == 2)
		mid = (mask & 0x20u) ? 0x1Fu : 0u;
	// For versions above 2 that still need migrating, the middle bits move one place up: 0x25
	// splits into low 0x05 and mid 0x01 and gives 0x05 | 0x40 | 0x20 | 0x800 = 0x865.
	m_kConfig.dwToastMask = (low | (mid << 6) | (1u << 5) | (1u << 11)) & 0xFFFu;
}

// Builds the whole file in memory, one key and value per line, without touching the disk. Key
// names must match those __ApplySetting knows, or a saved value is lost at the next start.
std::string CPythonSystem::MakeConfigText() const
{
	const SConfig& c = m_kConfig;
	std::string text;
	text.reserve(2048);
	AppendFormat(text, "WIDTH\t\t\t\t\t\t%d\n", static_cast<int>(c.dwWidth));
	AppendFormat(text, "HEIGHT\t\t\t\t\t\t%d\n", static_cast<int>(c.dwHeight));
	AppendFormat(text, "BPP\t\t\t\t\t\t%d\n", static_cast<int>(c.dwBPP));
	AppendFormat(text, "FREQUENCY\t\t\t\t\t%d\n", static_cast<int>(c.dwFrequency));
	AppendFormat(text, "SOFTWARE_CURSOR\t\t\t%d\n", c.bSoftwareCursor ? 1 : 0);
	AppendFormat(text, "OBJECT_CULLING\t\t\t\t%d\n", c.bObjectCulling ? 1 : 0);
	AppendFormat(text, "VISIBILITY\t\t\t\t\t%d\n", c.iVisibility);
	// Goes through FormatVolume because %f would follow the process locale.
	text += "MUSIC_VOLUME\t\t\t\t" + FormatVolume(c.fMusicVolume) + "\n";
	AppendFormat(text, "VOICE_VOLUME\t\t\t\t%d\n", c.byVoiceVolume);
	AppendFormat(text, "GAMMA\t\t\t\t\t\t%d\n", c.iGamma);
	AppendFormat(text, "IS_SAVE_ID\t\t\t\t\t%d\n", c.iIsSaveID);
	AppendFormat(text, "SAVE_ID\t\t\t\t\t%s\n", c.szSaveID);
	AppendFormat(text, "PRE_LOADING_DELAY_TIME\t\t%d\n", s_iPreLoadingDelayTime);
	AppendFormat(text, "DECOMPRESSED_TEXTURE\t\t%d\n", c.bDecompressedTexture ? 1 : 0);
	// From here to SHOW_SALESTEXT a line appears only when the setting differs from its default;
	// its absence restores the default at the next load.
	if (c.bWindowed)
		AppendFormat(text, "WINDOWED\t\t\t\t%d\n", 1);
	if (!c.bViewChat)
		AppendFormat(text, "VIEW_CHAT\t\t\t\t%d\n", 0);
	if (!c.bAlwaysShowName)
		AppendFormat(text, "ALWAYS_VIEW_NAME\t\t%d\n", 0);
	if (!c.bShowDamage)
		AppendFormat(text, "SHOW_DAMAGE\t\t%d\n", 0);
	if (c.bColoredDamage)
		AppendFormat(text, "COLORED_DAMAGE\t\t%d\n", 1);
	if (!c.bShowSalesText)
		AppendFormat(text, "SHOW_SALESTEXT\t\t%d\n", 0);
	AppendFormat(text, "PICKUP\t\t\t\t%d\n", c.bPickup ? 1 : 0);
	AppendFormat(text, "NIGHT\t\t\t\t%d\n", c.bNight ? 1 : 0);
	AppendFormat(text, "SNOW\t\t\t\t%d\n", c.bSnow ? 1 : 0);
	AppendFormat(text, "FOG_LEVEL\t\t\t%d\n", c.iFogLevel);
	AppendFormat(text, "PREMIUM\t\t\t\t%d\n", c.bPremium ? 1 : 0);
	AppendFormat(text, "NOTIFY\t\t\t\t%d\n", c.bNotify ? 1 : 0);
	AppendFormat(text, "shop_range\t%d\n", c.byShopRange);
	AppendFormat(text, "EFFECT_RANGE\t\t%d\n", c.iEffectRange);
	AppendFormat(text, "OUTLINE\t\t\t\t%d\n", c.bOutline ? 1 : 0);
	AppendFormat(text, "CHAR_VIEW_RANGE\t\t%d\n", c.byCharViewRange);
	AppendFormat(text, "CHAR_VIEW_MAX\t\t%d\n", c.byCharViewMax);
	AppendFormat(text, "USE_DEFAULT_IME\t\t%d\n", c.bUseDefaultIME ? 1 : 0);
	for (int i = 0; i < EFFECT_FLAG_COUNT; ++i)
		AppendFormat(text, "%s\t\t%d\n", c_aszEffectKeys[i], c.abEffect[i] ? 1 : 0);
	AppendFormat(text, "SOFTWARE_TILING\t\t%d\n", c.bySoftwareTiling);
	AppendFormat(text, "SHADOW_LEVEL\t\t\t%d\n", c.iShadowLevel);
	// The default level is not written: the file keeps only a level someone set, so that a
	// device that picks its own level without one (a software rasteriser) keeps doing so.
	if (c.bAntiAliasChosen)
		AppendFormat(text, "ANTI_ALIAS\t\t\t%d\n", c.iAntiAlias);
	for (const SWrittenExtendedKey& k : c_akWrittenExtendedKeys)
		AppendFormat(text, k.c_szFormat, c.*k.pkField);
	AppendFormat(text, "TOAST_MASK\t\t\t%d\n", static_cast<int>(c.dwToastMask));
	// This number must not fall below TOAST_MASK_VERSION, or the next load would shift the bits of
	// an already migrated mask again.
	text += "TOAST_MASK_VER\t\t4\n\n";
	return text;
}

// A failure is logged and returned; the settings in memory are unchanged, so the call can be
// repeated.
bool CPythonSystem::SaveConfig()
{
	std::string text = MakeConfigText();
	if (platform::WriteFileAtomic(c_szConfigFile, text.data(), text.size()))
		return true;
	TraceError("%s cannot be saved (error %d)", c_szConfigFile, platform::GetLastErrorCode());
	return false;
}

// Detects starts that did not get far enough to call RemoveCrashGuard. Each start leaves a marker
// file with a counter, and a marker found here means the previous one was never removed. With no
// marker the count is 0 and nothing changes; a marker holding 0 gives 1, and one holding 1 gives
// 2, which applies the stronger reset.
void CPythonSystem::CheckCrashGuard()
{
	m_iGraphicReset = 0;
	int32_t count = 0;
	std::vector<uint8_t> bytes;
	// A marker that exists but cannot be read still counts; one refused for its size or kind does not.
	const ESmallFileRead c_eGuard = ReadSmallFile(c_szCrashGuardFile, bytes);
	if (c_eGuard == SMALL_FILE_READ || (c_eGuard == SMALL_FILE_UNREADABLE && platform::FileExists(c_szCrashGuardFile)))
	{
		// Only the first 32 bytes are parsed. Empty or unreadable content reads as 0 and so counts
		// as one failed start; a negative number also gives 1, and the largest integer stays put
		// instead of overflowing.
		int32_t before = ReadInt(std::string(bytes.begin(), bytes.begin() + std::min<size_t>(bytes.size(), 32)));
		count = before < 0 ? 1 : before == INT32_MAX ? INT32_MAX : before + 1;
	}

	if (count >= 1)
	{
		m_kConfig.bWindowed  = true;
		m_kConfig.dwWidth    = 1024;
		m_kConfig.dwHeight   = 768;
		m_kConfig.iAntiAlias = 0;
		m_kConfig.bAntiAliasChosen = true;	// the safe level is kept in the file
		m_kConfig.iSharpen   = 0;
		m_kConfig.iVsync     = 1;
		m_iGraphicReset      = 1;
		// From the second failed start in a row GPU skinning is turned off as well, and the reset
		// level reported in m_iGraphicReset becomes 2.
		if (count >= 2)
		{
			m_kConfig.iGpuSkin = 0;
			m_iGraphicReset    = 2;
		}
		// Saved at once, so the reduced settings remain in the file after the marker is gone.
		SaveConfig();
		TraceError("Grafik ayarlari guvenli degerlere dondu: onceki acilis ilk karelerden once kapandi (%d. kez)", count);
	}

	char line[32];
	int len = std::snprintf(line, sizeof(line), "%d\n", count);
	// Written on every start, also with count 0: the marker has to exist before the graphics start
	// for the next run to notice a crash.
	platform::WriteFileAtomic(c_szCrashGuardFile, line, static_cast<size_t>(len));
}

// Call this once the start has succeeded; until then the next start treats this one as failed.
void CPythonSystem::RemoveCrashGuard()
{
	platform::RemoveFile(c_szCrashGuardFile);
}

// Level 2 is the neutral factor 1.0, which is also the answer for a level outside 0..4.
float CPythonSystem::GetGammaFactor(int32_t iLevel)
{
	static const float c_afGamma[] = {0.4f, 0.7f, 1.0f, 1.2f, 1.4f};
	return iLevel >= 0 && iLevel <= 4 ? c_afGamma[iLevel] : 1.0f;
}

// Gamma and the cursor are passed on only when they changed; the volumes and game switches are
// sent every time. A new resolution or window mode is merely recorded as applied here.
void CPythonSystem::ApplyConfig()
{
	if (m_kConfig.iGamma != m_kAppliedConfig.iGamma && CPythonGraphic::IsInstance())
		CPythonGraphic::Instance().SetGamma(GetGammaFactor(m_kConfig.iGamma));
	// The application through its interface: the application's own header includes this one.
	if (m_kConfig.bSoftwareCursor != m_kAppliedConfig.bSoftwareCursor && IAbstractApplication::IsInstance())
		IAbstractApplication::Instance().SetCursorMode(m_kConfig.bSoftwareCursor ? 1 : 0);
	// Must follow the comparisons above, which would otherwise never find a difference.
	m_kAppliedConfig = m_kConfig;
	ApplySoundSettings(*this);
	PublishGameSwitches();
}

bool CPythonSystem::LoadInterfaceStatus()
{
	std::vector<uint8_t> bytes;
	if (ReadSmallFile(c_szInterfaceFile, bytes) != SMALL_FILE_READ || bytes.size() < INTERFACE_CFG_SIZE)
		return false;	// a short block is as good as none: the windows take their own places
	CByteReader kBlock(bytes.data(), INTERFACE_CFG_SIZE);
	// Window by window, five 32-bit values each, in the same order SaveInterfaceStatus writes
	// them. Bytes beyond INTERFACE_CFG_SIZE are ignored.
	for (int w = 0; w < WINDOW_STATUS_MAX; ++w)
		for (int v = 0; v < 5; ++v)
			kBlock.ReadI32(&m_akWindowStatus[w].aiValue[v]);
	return true;
}

// Calls the script handler first, so that it can store current positions through SaveWindowStatus,
// and then writes the table. Without a handler nothing is written and the existing file stays, so
// this has to run before DestroyInterfaceHandler.
void CPythonSystem::SaveInterfaceStatus()
{
	if (!m_pkInterfaceHandler || !*m_pkInterfaceHandler)
		return;
	PyCallMethod(m_pkInterfaceHandler->Get(), "OnSaveInterfaceStatus", nullptr);

	uint8_t     block[INTERFACE_CFG_SIZE];
	CByteWriter kBlock(block, sizeof(block));
	for (int w = 0; w < WINDOW_STATUS_MAX; ++w)
		for (int v = 0; v < 5; ++v)
			kBlock.WriteI32(m_akWindowStatus[w].aiValue[v]);
	if (!platform::WriteFileAtomic(c_szInterfaceFile, block, sizeof(block)))
		TraceError("Cannot open interface.cfg");
}

void CPythonSystem::SetInterfaceHandler(PyObject* poHandler)
{
	m_pkInterfaceHandler->Set(poHandler);
}

void CPythonSystem::DestroyInterfaceHandler()
{
	m_pkInterfaceHandler->Reset();
}

// Changes the table in memory only; SaveInterfaceStatus brings it to disk. An index out of range
// is refused and changes nothing.
bool CPythonSystem::SaveWindowStatus(int iIndex, int iValue0, int iValue1, int iValue2, int iValue3, int iValue4)
{
	if (iIndex < 0 || iIndex >= WINDOW_STATUS_MAX)
		return false;
	SWindowStatus& status = m_akWindowStatus[iIndex];
	status.aiValue[0] = iValue0;
	status.aiValue[1] = iValue1;
	status.aiValue[2] = iValue2;
	status.aiValue[3] = iValue3;
	status.aiValue[4] = iValue4;
	return true;
}

const CPythonSystem::SWindowStatus* CPythonSystem::GetWindowStatus(int iIndex) const
{
	if (iIndex < 0 || iIndex >= WINDOW_STATUS_MAX)
		return nullptr;
	// Points into the member array, so later SaveWindowStatus calls show through it, and it must
	// not outlive this object.
	return &m_akWindowStatus[iIndex];
}

// Groups the flat mode list by width, height and colour depth and collects the refresh rates of
// each group. 1920x1080x32 at 60 and at 144 Hz becomes one entry with two rates. The list is
// rebuilt from nothing, so resolution indices obtained earlier no longer hold.
void CPythonSystem::SetDisplayModes(const std::vector<platform::SDisplayModeInfo>& c_rkModes)
{
	std::memset(m_akDisplayMode, 0, sizeof(m_akDisplayMode));
	m_iDisplayModeCount = 0;
	for (const platform::SDisplayModeInfo& mode : c_rkModes)
	{
		if (mode.dwWidth < 800 || mode.dwHeight < 600 || mode.dwBitsPerPixel == 0)
			continue;
		SDisplayMode* entry = nullptr;
		for (int i = 0; i < m_iDisplayModeCount && !entry; ++i)
		{
			SDisplayMode& e = m_akDisplayMode[i];
			if (e.dwWidth == mode.dwWidth && e.dwHeight == mode.dwHeight && e.dwBPP == mode.dwBitsPerPixel)
				entry = &e;
		}
		if (!entry)
		{
			// Continues rather than stops when the table is full, because later modes may still
			// add refresh rates to existing entries.
			if (m_iDisplayModeCount >= DISPLAY_MODE_MAX)
				continue;
			entry = &m_akDisplayMode[m_iDisplayModeCount++];
			entry->dwWidth  = mode.dwWidth;
			entry->dwHeight = mode.dwHeight;
			entry->dwBPP    = mode.dwBitsPerPixel;
		}
		// A rate already listed is skipped; rates beyond FREQUENCY_MAX are dropped.
		const uint32_t* rates = entry->adwFrequency;
		if (std::find(rates, rates + entry->byFrequencyCount, mode.dwRefreshRate) != rates + entry->byFrequencyCount)
			continue;
		if (entry->byFrequencyCount < FREQUENCY_MAX)
			entry->adwFrequency[entry->byFrequencyCount++] = mode.dwRefreshRate;
	}
}

bool CPythonSystem::RefreshDisplayModes()
{
	std::vector<platform::SDisplayModeInfo> modes;
	bool listed = platform::ListDisplayModes(modes);
	// Runs even when listing failed, so the old list is replaced by whatever was collected,
	// possibly nothing.
	SetDisplayModes(modes);
	return listed;
}

// On false the three outputs are left untouched, so the caller must check the result before using
// them.
bool CPythonSystem::GetResolution(int iIndex, uint32_t* pdwWidth, uint32_t* pdwHeight, uint32_t* pdwBPP) const
{
	if (iIndex < 0 || iIndex >= m_iDisplayModeCount)
		return false;
	const SDisplayMode& mode = m_akDisplayMode[iIndex];
	*pdwWidth  = mode.dwWidth;
	*pdwHeight = mode.dwHeight;
	*pdwBPP    = mode.dwBPP;
	return true;
}

int CPythonSystem::GetFrequencyCount(int iIndex) const
{
	if (iIndex < 0 || iIndex >= m_iDisplayModeCount)
		return 0;
	return m_akDisplayMode[iIndex].byFrequencyCount;
}

bool CPythonSystem::GetFrequency(int iIndex, int iFrequencyIndex, uint32_t* pdwFrequency) const
{
	if (iIndex < 0 || iIndex >= m_iDisplayModeCount)
		return false;
	const SDisplayMode& mode = m_akDisplayMode[iIndex];
	if (iFrequencyIndex < 0 || iFrequencyIndex >= mode.byFrequencyCount)
		return false;
	*pdwFrequency = mode.adwFrequency[iFrequencyIndex];
	return true;
}

// Returns 0 both for the first mode and for no match; a caller who must tell them apart has to
// compare the entry itself. GetFrequencyIndex does the same.
int CPythonSystem::GetResolutionIndex(uint32_t dwWidth, uint32_t dwHeight, uint32_t dwBPP) const
{
	for (int i = 0; i < m_iDisplayModeCount; ++i)
	{
		const SDisplayMode& mode = m_akDisplayMode[i];
		if (mode.dwWidth == dwWidth && mode.dwHeight == dwHeight && mode.dwBPP == dwBPP)
			return i;
	}
	return 0;
}

int CPythonSystem::GetFrequencyIndex(int iResolutionIndex, uint32_t dwFrequency) const
{
	if (iResolutionIndex < 0 || iResolutionIndex >= m_iDisplayModeCount)
		return 0;
	const SDisplayMode& mode = m_akDisplayMode[iResolutionIndex];
	for (int i = 0; i < mode.byFrequencyCount; ++i)
		if (mode.adwFrequency[i] == dwFrequency)
			return i;
	return 0;
}

// Returns a pointer into m_kConfig, or null for an unknown name. Writing through it bypasses the
// limits, so the caller must clamp to 0..*piMax itself. piMax may be null and is not written when
// nothing is found.
int32_t* CPythonSystem::FindExtendedKey(const char* c_szName, int32_t* piMax)
{
	if (!c_szName)
		return nullptr;
	for (const SExtendedKey& k : c_akExtendedKeys)
		if (EqualsNoCase(c_szName, k.c_szName))
		{
			if (piMax)
				*piMax = k.iMax;
			return &(m_kConfig.*k.pkField);
		}
	return nullptr;
}

// Returns -1 for a null or unknown name, and for RESOLUTION when the current size is not in the
// mode list.
int32_t CPythonSystem::GetGraphicOption(const char* c_szName) const
{
	if (!c_szName)
		return -1;
	const SConfig& c = m_kConfig;
	if (EqualsNoCase(c_szName, "WINDOWED"))
		return c.bWindowed ? 1 : 0;
	if (EqualsNoCase(c_szName, "COLORED_DAMAGE"))
		return c.bColoredDamage ? 1 : 0;
	if (EqualsNoCase(c_szName, "SOFTWARE_CURSOR"))
		return c.bSoftwareCursor ? 1 : 0;
	if (EqualsNoCase(c_szName, "WIDTH"))
		return static_cast<int32_t>(c.dwWidth);
	if (EqualsNoCase(c_szName, "HEIGHT"))
		return static_cast<int32_t>(c.dwHeight);
	if (EqualsNoCase(c_szName, "RESOLUTION"))
	{
		// Compares width and height only, so the first entry of that size is returned whatever its
		// colour depth.
		for (int i = 0; i < m_iDisplayModeCount; ++i)
			if (m_akDisplayMode[i].dwWidth == c.dwWidth && m_akDisplayMode[i].dwHeight == c.dwHeight)
				return i;
		return -1;
	}
	if (EqualsNoCase(c_szName, "RAM_MB"))
		return 0;
	if (EqualsNoCase(c_szName, "TEX_HALF_ACTIVE"))
		return GetGraphicsOptionFlag() ? 1 : 0;	// the device's low-texture-memory flag
	// The cast is needed because FindExtendedKey is not const; the field is only read here.
	if (const int32_t* field = const_cast<CPythonSystem*>(this)->FindExtendedKey(c_szName))
		return *field;
	return -1;
}

// Changes the settings in memory; saving is a separate step. COLORED_DAMAGE, VSYNC and SHARPEN
// also take effect at once. WIDTH and HEIGHT can be read by name but not set by it: they change
// together through RESOLUTION, whose value is an index into the mode list. Unknown names are
// ignored.
void CPythonSystem::SetGraphicOption(const char* c_szName, int32_t iValue)
{
	if (!c_szName)
		return;
	SConfig& c = m_kConfig;
	if (EqualsNoCase(c_szName, "WINDOWED"))
		c.bWindowed = iValue != 0;
	else if (EqualsNoCase(c_szName, "COLORED_DAMAGE"))
	{
		c.bColoredDamage = iValue != 0;
		PublishGameSwitches();
	}
	else if (EqualsNoCase(c_szName, "SOFTWARE_CURSOR"))
		c.bSoftwareCursor = iValue != 0;
	else if (EqualsNoCase(c_szName, "RESOLUTION"))
	{
		uint32_t width, height, bpp;
		// The order of the conditions matters: the sizes are filled only when GetResolution
		// succeeds. An invalid index leaves the current resolution.
		if (GetResolution(iValue, &width, &height, &bpp) && width && height)
		{
			c.dwWidth  = width;
			c.dwHeight = height;
			c.dwBPP    = bpp;
		}
	}
	else
	{
		int32_t max = 0;
		int32_t* field = FindExtendedKey(c_szName, &max);
		if (!field)
			return;
		*field = Clamp(iValue, 0, max);
		// FindExtendedKey returns the address of the field itself, so comparing addresses tells
		// which setting was changed without comparing names again.
		if (field == &c.iVsync)
			CGraphicDevice::SetVSync(c.iVsync != 0);
		else if (field == &c.iSharpen)
			CGraphicDevice::SetSharpenLevel(c.iSharpen);
	}
}

void CPythonSystem::SetEffectOption(uint8_t byFlag, bool bOn)
{
	if (byFlag >= EFFECT_FLAG_COUNT)
		return;
	// The choice is stored even when no effect manager exists yet.
	m_kConfig.abEffect[byFlag] = bOn;
	if (CEffectManager::IsInstance())
		CEffectManager::Instance().SetEffectVisibility(byFlag, bOn);
}

bool CPythonSystem::GetEffectOption(uint8_t byFlag) const
{
	return byFlag < EFFECT_FLAG_COUNT && m_kConfig.abEffect[byFlag];
}

// Only a flag of 1 with a non-null ID does anything; other calls leave the stored ID and its flag
// as they are.
void CPythonSystem::SetSaveID(int iFlag, const char* c_szID)
{
	if (iFlag != 1 || !c_szID)
		return;
	m_kConfig.iIsSaveID = 1;
	// The ID ends at the first blank or control character: the reader of the settings file would
	// stop there, and a line end must never reach the file as a setting of its own.
	size_t len = 0;
	// The cast lets bytes above 127 through, which a signed char would turn into negative values
	// below the blank. "ali veli" is stored as "ali".
	while (len < SAVE_ID_MAX && c_szID[len] && static_cast<unsigned char>(c_szID[len]) > ' ' && c_szID[len] != 0x7F)
		++len;
	std::memcpy(m_kConfig.szSaveID, c_szID, len);
	m_kConfig.szSaveID[len] = '\0';
}

void CPythonSystem::SetShadowLevel(int32_t iLevel)
{
	m_kConfig.iShadowLevel = std::min(iLevel, 5);
	// The level is stored before the background is told to refresh. With no background yet, it
	// just stays in the settings.
	if (CPythonBackground::IsInstance())
		CPythonBackground::Instance().RefreshShadowLevel();
}

void CPythonSystem::SetSoftwareTiling(bool bEnable)
{
	// Stores 1 for on and 2 for off, so after a call the setting no longer holds the default 0.
	m_kConfig.bySoftwareTiling = bEnable ? 1 : 2;
}

void CPythonSystem::SetFogLevel(int32_t iLevel)
{
	m_kConfig.iFogLevel = Clamp(iLevel, 0, 2);
}

// Does nothing while no sound manager exists. Volumes loaded by the constructor before that point
// need another call, directly or through ApplyConfig.
void ApplySoundSettings(const CPythonSystem& c_rkSystem)
{
	if (!CSoundManager::IsInstance())
		return;
	const CPythonSystem::SConfig& config = c_rkSystem.GetConfig();
	CSoundManager::Instance().SetMusicVolumef(config.fMusicVolume);
	CSoundManager::Instance().SetSoundVolumeGrade(config.byVoiceVolume);
}
