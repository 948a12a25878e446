#pragma once
// The user's settings: the "ruvak2.cfg" record with its defaults, reader and writer, the table of
// usable display modes, the start-up crash guard ("grafik_kontrol.tmp"), the interface window
// positions ("interface.cfg") and the script object that refreshes them. One object, owned by
// the application for the whole run. Main thread only.
//
// A setting that takes effect at once goes straight to its subsystem (the sound manager, the
// screen, the bridge, the effect manager, the background, the application's cursor) when that
// object exists; otherwise it waits in the record for the subsystem to read it.
#include "base/Singleton.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform { struct SDisplayModeInfo; }

struct _object;
class CScriptObjectRef;

class CPythonSystem : public CSingleton<CPythonSystem>
{
public:
	enum
	{
		DISPLAY_MODE_MAX   = 100,
		FREQUENCY_MAX      = 20,
		SAVE_ID_MAX        = 19,		// characters of the saved ID
		WINDOW_STATUS_MAX  = 10,
		INTERFACE_CFG_SIZE = 200,		// 10 entries of five 32-bit integers
		CONFIG_LINE_MAX           = 255,		// characters of a settings line that count
		TOAST_MASK_VERSION = 4,		// the layout this version writes
	};

	enum EWindow
	{
		WINDOW_STATUS, WINDOW_INVENTORY, WINDOW_ABILITY, WINDOW_SOCIETY, WINDOW_JOURNAL,
		WINDOW_COMMAND, WINDOW_QUICK, WINDOW_GAUGE, WINDOW_MINIMAP, WINDOW_CHAT,
	};

	// The effect flags by number, in the order of the settings file.
	enum EEffectFlag
	{
		EFFECT_BUFF, EFFECT_SKILL, EFFECT_STAR, EFFECT_ATACK, EFFECT_SWORD, EFFECT_ARMOR,
		EFFECT_COSTUM, EFFECT_HELMET, EFFECT_FLAG, EFFECT_ALL, EFFECT_RANK, EFFECT_FLAG_COUNT,
	};

	struct SDisplayMode
	{
		uint32_t dwWidth;
		uint32_t dwHeight;
		uint32_t dwBPP;
		uint32_t adwFrequency[FREQUENCY_MAX];
		uint8_t  byFrequencyCount;
	};

	struct SWindowStatus
	{
		int32_t aiValue[5];		// as the script passed them
	};

	// One settings record; the comment names the key in "ruvak2.cfg".
	struct SConfig
	{
		uint32_t dwWidth;				// WIDTH
		uint32_t dwHeight;				// HEIGHT
		uint32_t dwBPP;					// BPP
		uint32_t dwFrequency;			// FREQUENCY
		bool     bSoftwareCursor;		// SOFTWARE_CURSOR
		bool     bObjectCulling;		// OBJECT_CULLING
		int32_t  iVisibility;			// VISIBILITY
		int32_t  iShadowLevel;			// SHADOW_LEVEL
		int32_t  iAntiAlias;			// ANTI_ALIAS: 0, 2 or 4
		bool     bAntiAliasChosen;		// ANTI_ALIAS came from the file or a script (written only then)
		uint32_t dwToastMask;			// TOAST_MASK, 12 bits

		// The extended settings: set by name, clamped to 0..their maximum when set by name.
		int32_t  iVsync;				// VSYNC
		int32_t  iAniso;				// ANISO
		int32_t  iGpuSkin;				// GPU_SKIN
		int32_t  iSharpen;				// SHARPEN
		int32_t  iIconSharp;			// ICON_SHARP
		int32_t  iFps30;				// FPS30
		int32_t  iBgFps;				// BG_FPS
		int32_t  iCoolTimeText;			// COOLTIME_TEXT
		int32_t  iTexQuality;			// TEX_QUALITY
		int32_t  iPreset;				// PRESET
		int32_t  iCameraDistance;		// CAMERA_DISTANCE
		int32_t  iDpiNative;			// DPI_NATIVE
		int32_t  iVibrateNotify;		// VIBRATE_NOTIFY
		int32_t  iBatteryShow;			// BATTERY_SHOW
		int32_t  iBatterySaver;			// BATTERY_SAVER
		int32_t  iLowPowerActive;		// LOW_POWER_ACTIVE (never written)
		int32_t  iShowPing;				// SHOW_PING
		int32_t  iShowFps;				// SHOW_FPS
		int32_t  iShowSignal;			// SHOW_SIGNAL
		int32_t  iNotifyOff;			// NOTIFY_OFF
		int32_t  iPip;					// PIP

		float    fMusicVolume;			// MUSIC_VOLUME, 0..1
		uint8_t  byVoiceVolume;			// VOICE_VOLUME, 0..5
		int32_t  iGamma;				// GAMMA, levels 0..4
		int32_t  iIsSaveID;				// IS_SAVE_ID
		char     szSaveID[SAVE_ID_MAX + 1];	// SAVE_ID
		bool     bWindowed;				// WINDOWED
		bool     bDecompressedTexture;	// DECOMPRESSED_TEXTURE
		bool     bNoSoundCard;			// NO_SOUND_CARD (never written)
		bool     bUseDefaultIME;		// USE_DEFAULT_IME
		uint8_t  bySoftwareTiling;		// SOFTWARE_TILING
		bool     bViewChat;				// VIEW_CHAT
		bool     bAlwaysShowName;		// ALWAYS_VIEW_NAME
		bool     bShowDamage;			// SHOW_DAMAGE
		bool     bColoredDamage;		// COLORED_DAMAGE
		bool     bShowSalesText;		// SHOW_SALESTEXT
		bool     abEffect[EFFECT_FLAG_COUNT];	// BUFF_EFFECT .. RANK_EFFECT
		bool     bPickup;				// PICKUP
		bool     bNight;				// NIGHT
		bool     bSnow;					// SNOW
		int32_t  iFogLevel;				// FOG_LEVEL, 0..2
		bool     bPremium;				// PREMIUM
		bool     bNotify;				// NOTIFY
		uint8_t  byShopRange;			// shop_range
		int32_t  iEffectRange;			// EFFECT_RANGE, 0..200
		bool     bOutline;				// OUTLINE
		uint8_t  byCharViewRange;		// CHAR_VIEW_RANGE, 0..3
		uint8_t  byCharViewMax;			// CHAR_VIEW_MAX, 0..3
	};

public:
	// Registers the object, sets the defaults, reads "ruvak2.cfg", runs the crash guard, hands
	// the volumes to the sound manager and reads "interface.cfg".
	CPythonSystem();
	~CPythonSystem() override;		// saves nothing

	void SetDefaultConfig();
	bool LoadConfig();				// false when "ruvak2.cfg" cannot be read; the record is then unchanged
	// The reader over the bytes of a settings file; the record starts from what it holds now.
	void LoadConfigText(const char* c_pcText, size_t uSize);
	bool SaveConfig();				// written under a temporary name and renamed; false when it cannot be
	std::string MakeConfigText() const;	// what SaveConfig writes
	void CheckCrashGuard();
	static void RemoveCrashGuard();	// the frame loop, once the first frames are drawn
	void PublishGameSwitches() const;	// the damage number switches to the characters
	void ApplyConfig();				// gamma, cursor mode and volumes of what changed
	static float GetGammaFactor(int32_t iLevel);	// GAMMA 0..4 as the screen's factor; 1.0 for any other level

	bool LoadInterfaceStatus();		// false when "interface.cfg" is missing or shorter than its block
	void SaveInterfaceStatus();		// asks the handler to refresh the block, then writes it
	void SetInterfaceHandler(struct _object* poHandler);	// holds a reference until replaced or cleared
	void DestroyInterfaceHandler();
	bool IsInterfaceConfig() const { return m_bInterfaceConfig; }
	bool SaveWindowStatus(int iIndex, int iValue0, int iValue1, int iValue2, int iValue3, int iValue4);	// false outside 0..9
	const SWindowStatus* GetWindowStatus(int iIndex) const;	// null outside 0..9

	// The display-mode table: modes from 800x600 up with a colour depth, equal sizes and depths
	// sharing one entry with distinct rates in the system's order, at most 100 and 20 rates each.
	void     SetDisplayModes(const std::vector<platform::SDisplayModeInfo>& c_rkModes);
	bool     RefreshDisplayModes();	// from the video system; false when it cannot be asked
	int      GetResolutionCount() const { return m_iDisplayModeCount; }
	bool     GetResolution(int iIndex, uint32_t* pdwWidth, uint32_t* pdwHeight, uint32_t* pdwBPP) const;
	int      GetFrequencyCount(int iIndex) const;
	bool     GetFrequency(int iIndex, int iFrequencyIndex, uint32_t* pdwFrequency) const;
	int      GetResolutionIndex(uint32_t dwWidth, uint32_t dwHeight, uint32_t dwBPP) const;	// 0 when none
	int      GetFrequencyIndex(int iResolutionIndex, uint32_t dwFrequency) const;			// 0 when none

	// The extended setting of a name (any letter case) and its maximum; null when not one.
	int32_t* FindExtendedKey(const char* c_szName, int32_t* piMax = nullptr);
	int32_t  GetGraphicOption(const char* c_szName) const;	// -1 for an unknown name
	void     SetGraphicOption(const char* c_szName, int32_t iValue);
	void     SetEffectOption(uint8_t byFlag, bool bOn);		// numbers above 10 are ignored
	bool     GetEffectOption(uint8_t byFlag) const;
	void     SetSaveID(int iFlag, const char* c_szID);
	void     SetShadowLevel(int32_t iLevel);				// at most 5
	void     SetSoftwareTiling(bool bEnable);				// stored as 1 when on, 2 when off
	void     SetFogLevel(int32_t iLevel);					// 0..2
	int      GetGraphicReset() const { return m_iGraphicReset; }

	const SConfig& GetConfig() const { return m_kConfig; }
	SConfig&       GetConfig()       { return m_kConfig; }
	void           SetConfig(const SConfig& c_rkConfig) { m_kConfig = c_rkConfig; }
	const SConfig& GetAppliedConfig() const { return m_kAppliedConfig; }

private:
	// Stores one line's setting, a value outside its range replaced with one line saying so;
	// false for a key this client does not know.
	bool __ApplySetting(const std::string& c_rstrKey, const std::string& c_rstrValue, int32_t* piToastVersion, bool* pbRankSeen);
	void __ClampToDisplay();	// a window size past the display's usable size, with a line
	void __MigrateToastMask(int32_t iVersion);
	void __ClampWindowedSize();

private:
	int           m_iGraphicReset = 0;
	SDisplayMode  m_akDisplayMode[DISPLAY_MODE_MAX];
	int           m_iDisplayModeCount = 0;
	SConfig       m_kConfig;
	SConfig       m_kAppliedConfig;
	bool          m_bInterfaceConfig = false;
	std::unique_ptr<CScriptObjectRef> m_pkInterfaceHandler;
	SWindowStatus m_akWindowStatus[WINDOW_STATUS_MAX];
};

// The pre-loading delay of the settings file (kept and written back, used by nothing else).
int32_t GetPreLoadingDelayTime();
void    SetPreLoadingDelayTime(int32_t iDelay);

// MUSIC_VOLUME to the sound manager's music volume and VOICE_VOLUME as its effect volume grade
// (it clamps both to 0..1); nothing without a sound manager.
void ApplySoundSettings(const CPythonSystem& c_rkSystem);
