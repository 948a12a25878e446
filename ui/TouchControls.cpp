/*
 * Keeps a table of touch controls whose centres and radii are ratios of the screen, and builds,
 * edits, saves and reloads their layout. The default layout fills every control, then the top row
 * and the side panel overwrite the entries they own, so the two run in that order after a reset
 * and after a file has been read. The panel list, strip list and labels are static and shared
 * program-wide, while positions, promotions and switches belong to the instance. The editor
 * changes the live controls and holds a backup for cancelling. Script handlers and tap marks are
 * served at the end.
 */
#include "ui/TouchControls.h"

#include "ui/MobileConfig.h"
#include "ui/WindowManager.h"

#include "base/ByteReader.h"
#include "base/Debug.h"
#include "base/FileUtil.h"
#include "platform/File.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace
{
	// Labels in Windows-1254 (split literals keep a hex escape from swallowing the next letter).
	const STouchControlDef c_akControlDefs[CTouchControls::CONTROL_COUNT] = {
		{"joystick", "", 0.1133f, 0.2f, 0.7f},
		{"attack", "Sald\xFDr\xFD", 0.0933f, 0.905f, 0.74f},
		{"slot1", "1", 0.0533f, 0.0f, 0.0f},
		{"slot2", "2", 0.0533f, 0.0f, 0.0f},
		{"slot3", "3", 0.0533f, 0.0f, 0.0f},
		{"slot4", "4", 0.0533f, 0.0f, 0.0f},
		{"slot5", "F1", 0.0467f, 0.0f, 0.0f},
		{"slot6", "F2", 0.0467f, 0.0f, 0.0f},
		{"slot7", "F3", 0.0467f, 0.0f, 0.0f},
		{"slot8", "F4", 0.0467f, 0.0f, 0.0f},
		{"pickup", "Topla", 0.0333f, 0.0f, 0.0f},
		{"mount", "Binek", 0.0333f, 0.0f, 0.0f},
		{"target", "Hedef", 0.0333f, 0.0f, 0.0f},
		{"page", "S", 0.0333f, 0.0f, 0.0f},
		{"atkmode", "Oto", 0.0333f, 0.0f, 0.0f},
		{"m_chat_l", "Sohbet", 0.038f, 0.0f, 0.0f},
		{"m_inventory", "Envanter", 0.038f, 0.0f, 0.0f},
		{"m_character", "Karakter", 0.038f, 0.0f, 0.0f},
		{"m_skill", "Beceri", 0.038f, 0.0f, 0.0f},
		{"m_quest", "G\xF6rev", 0.038f, 0.0f, 0.0f},
		{"m_map", "Harita", 0.038f, 0.0f, 0.0f},
		{"m_messenger", "Arkada\xFE", 0.038f, 0.0f, 0.0f},
		{"m_warp", "I\xFE\xFDnlanma", 0.038f, 0.0f, 0.0f},
		{"m_event", "Etkinlik", 0.038f, 0.0f, 0.0f},
		{"m_system", "Sistem", 0.038f, 0.0f, 0.0f},
		{"m_channel", "Kanal", 0.038f, 0.0f, 0.0f},
		{"m_switchbot", "Efsun", 0.038f, 0.0f, 0.0f},
		{"m_fullscreen", "Tam ekran", 0.038f, 0.0f, 0.0f},
		{"m_fastequip", "Ekipman", 0.038f, 0.0f, 0.0f},
		{"m_premium", "Pazar", 0.038f, 0.0f, 0.0f},
		{"m_search", "Arama", 0.038f, 0.0f, 0.0f},
		{"m_storage", "Depo", 0.038f, 0.0f, 0.0f},
		{"m_boss", "Boss", 0.038f, 0.0f, 0.0f},
		{"m_mall", "Market", 0.038f, 0.0f, 0.0f},
		{"m_topexpand", "<", 0.038f, 0.0f, 0.0f},
		{"m_topcollapse", ">", 0.038f, 0.0f, 0.0f},
		{"m_chrchange", "Karakter", 0.038f, 0.0f, 0.0f},
		{"m_coupon", "Kupon", 0.038f, 0.0f, 0.0f},
		{"m_logout", "Hesap", 0.038f, 0.0f, 0.0f},
		{"m_exit", "Kapat", 0.038f, 0.0f, 0.0f},
		{"m_screenshot", "Ekran", 0.038f, 0.0f, 0.0f},
		{"m_record", "Video", 0.038f, 0.0f, 0.0f},
		{"m_custom1", "\xD6" "zel 1", 0.038f, 0.0f, 0.0f},
		{"m_custom2", "\xD6" "zel 2", 0.038f, 0.0f, 0.0f},
		{"m_custom3", "\xD6" "zel 3", 0.038f, 0.0f, 0.0f},
		{"m_custom4", "\xD6" "zel 4", 0.038f, 0.0f, 0.0f},
		{"m_custom5", "\xD6" "zel 5", 0.038f, 0.0f, 0.0f},
		{"m_custom6", "\xD6" "zel 6", 0.038f, 0.0f, 0.0f},
		{"m_chatlog", "Kay\xFDt", 0.038f, 0.0f, 0.0f},
		{"swap", "", 0.036f, 0.0f, 0.0f},
		{"gear", "Ayar", 0.034f, 0.865f, 0.065f},
		{"menu", "Men\xFC", 0.038f, 0.0391f, 0.569f},
	};

	// Entry n names control MENU_FIRST + n, so the order must follow the control enum: "map" is
	// entry 5 and therefore control 20. There must be 34 entries, because a short list would leave
	// null pointers for the strcmp in FindMenuName. The names can't be derived from the control
	// table by dropping "m_": control 15 is "chat" here and "m_chat_l" there.
	const char* const c_aszMenuNames[CTouchControls::MENU_COUNT] = {
		"chat", "inventory", "character", "skill", "quest", "map", "messenger", "warp", "event", "system",
		"channel", "switchbot", "fullscreen", "fastequip", "premium", "search", "storage", "boss", "mall",
		"topexpand", "topcollapse", "chrchange", "coupon", "logout", "exit", "screenshot", "record",
		"custom1", "custom2", "custom3", "custom4", "custom5", "custom6", "chatlog",
	};

	// Replaces the one-line table label of a menu control when the labels are first filled. An
	// empty second line still replaces the first one.
	struct STwoLineLabel
	{
		int         iControl;
		const char* c_szLine1;
		const char* c_szLine2;
	};
	const STwoLineLabel c_akTwoLineLabels[] = {
		{CTouchControls::CONTROL_M_CHATLOG, "Sohbet", "Kayd\xFD"},
		{CTouchControls::CONTROL_M_FULLSCREEN, "Tam", "Ekran"},
		{CTouchControls::CONTROL_M_SYSTEM, "Ayarlar", ""},
		{CTouchControls::CONTROL_M_CHRCHANGE, "Karakter", "De\xF0i\xFEtir"},
		{CTouchControls::CONTROL_M_COUPON, "EP Kupon", ""},
		{CTouchControls::CONTROL_M_LOGOUT, "Hesap", "De\xF0i\xFEtir"},
		{CTouchControls::CONTROL_M_EXIT, "Oyunu", "Kapat"},
	};

	// Control indices in reading order, row by row. Only the length of this array is used, for
	// ms_iSidePanelCount; the same numbers are written out again in the initializer of
	// ms_aiSidePanel, so a change has to be made in both. The strip list below works the same way.
	const int c_aiDefaultSidePanel[] = {17, 21, 31, 33, 30, 29, 26, 32, 23, 25, 22, 28, 40, 41};
	const int c_aiDefaultStrip[] = {48, 27, 24, 36, 37, 38, 39};
	// Runs from right to left: the first entry sits nearest the right edge of the screen.
	const int c_aiBottomRow[] = {17, 21, 27, 26, 32, 31, 30, 29, 24, 48};

	// The size the default layout uses before the screen is known.
	constexpr float c_fFallbackWidth = 1707.0f;
	constexpr float c_fFallbackHeight = 768.0f;
	constexpr float c_fPi = 3.14159265358979f;

	std::string g_strConfigFileName = "touch.cfg";

	float Config(const char* c_szKey)
	{
		return GetMobileConfigOrDefault(c_szKey);
	}

	// Cuts text that doesn't fit and always ends it with a zero, so uCapacity counts the
	// terminator. A null source gives an empty string.
	void CopyLimited(char* szDst, size_t uCapacity, const char* c_szSrc)
	{
		std::snprintf(szDst, uCapacity, "%s", c_szSrc ? c_szSrc : "");
	}

	// The layout's screen: the window manager's, or the fallback size while it is unknown.
	void LayoutSize(float& rfW, float& rfH)
	{
		rfW = CTouchControls::__GetScreenWidth();
		rfH = CTouchControls::__GetScreenHeight();
		// Both sizes are replaced even when just one is unknown, so the aspect ratio stays
		// consistent and callers can divide by either value.
		if (rfW <= 0.0f || rfH <= 0.0f)
		{
			rfW = c_fFallbackWidth;
			rfH = c_fFallbackHeight;
		}
	}

	// The first word of a line and where the rest begins.
	size_t FirstWord(const char* c_szLine, char* szWord, size_t uCapacity)
	{
		size_t i = 0;
		while (c_szLine[i] == ' ' || c_szLine[i] == '\t')
			++i;
		size_t n = 0;
		while (c_szLine[i] && c_szLine[i] != ' ' && c_szLine[i] != '\t')
		{
			// A word longer than the buffer is cut, but the scan goes on to its real end, so the
			// returned offset never points into the middle of a word.
			if (n + 1 < uCapacity)
				szWord[n++] = c_szLine[i];
			++i;
		}
		szWord[n] = '\0';
		return i;
	}
}

char        CTouchControls::ms_aaszMenuLabel[MENU_COUNT][2][LABEL_MAX + 1];
bool        CTouchControls::ms_bMenuLabelsFilled = false;
char        CTouchControls::ms_szMenuInfo[MENU_INFO_MAX + 1];
std::string CTouchControls::ms_astrCustomTile[CUSTOM_TILE_COUNT];
int32_t     CTouchControls::ms_aiSidePanel[SIDE_PANEL_MAX] = {17, 21, 31, 33, 30, 29, 26, 32, 23, 25, 22, 28, 40, 41};
int32_t     CTouchControls::ms_iSidePanelCount = static_cast<int32_t>(std::size(c_aiDefaultSidePanel));
int32_t     CTouchControls::ms_iSideCols = 5;
int32_t     CTouchControls::ms_aiStrip[STRIP_MAX] = {48, 27, 24, 36, 37, 38, 39};
int32_t     CTouchControls::ms_iStripCount = static_cast<int32_t>(std::size(c_aiDefaultStrip));
int32_t     CTouchControls::ms_iStripLeft = 5;

// Gives every control a usable position before Create runs, from the fallback size if there is no
// window manager yet.
CTouchControls::CTouchControls()
{
	__ApplyDefaultLayout();
}

CTouchControls::~CTouchControls()
{
	ReleaseInstances();
}

void CTouchControls::Create()
{
	// Later calls do nothing, so the layout file isn't read over changes made since. When no
	// current file can be read, the default is built again, because the screen size may have
	// become known after the constructor ran.
	if (m_bCreated)
		return;
	m_bCreated = true;
	__CreateImageCache();
	if (!__LoadConfig())
		__ApplyDefaultLayout();
}

// ---- the table ----

const STouchControlDef& CTouchControls::GetControlDef(int iIndex)
{
	return c_akControlDefs[iIndex];
}

int CTouchControls::FindControl(const char* c_szName)
{
	if (!c_szName)
		return -1;
	for (int i = 0; i < CONTROL_COUNT; ++i)
		if (std::strcmp(c_akControlDefs[i].c_szName, c_szName) == 0)
			return i;
	return -1;
}

const char* CTouchControls::GetMenuName(int iIndex)
{
	return IsMenuControl(iIndex) ? c_aszMenuNames[iIndex - MENU_FIRST] : nullptr;
}

int CTouchControls::FindMenuName(const char* c_szMenuName)
{
	if (!c_szMenuName)
		return -1;
	for (int i = 0; i < MENU_COUNT; ++i)
		if (std::strcmp(c_aszMenuNames[i], c_szMenuName) == 0)
			return MENU_FIRST + i;
	return -1;
}

// Decides what may be promoted, put in the panel or put in the strip. Left out of the menu range
// are 15, 16, 18 to 20, 34 and 35, so the inventory button, which has its fixed place in the top
// row, can't also become a tile.
bool CTouchControls::IsMenuItem(int iIndex)
{
	return iIndex == CONTROL_M_CHARACTER || (iIndex >= CONTROL_M_MESSENGER && iIndex <= CONTROL_M_MALL) ||
		(iIndex >= CONTROL_M_CHRCHANGE && iIndex <= CONTROL_M_CHATLOG);
}

float CTouchControls::__GetScreenWidth()
{
	const UI::CWindowManager* c_pkManager = UI::CWindowManager::InstancePtr();
	return c_pkManager ? static_cast<float>(c_pkManager->GetScreenWidth()) : 0.0f;
}

float CTouchControls::__GetScreenHeight()
{
	const UI::CWindowManager* c_pkManager = UI::CWindowManager::InstancePtr();
	return c_pkManager ? static_cast<float>(c_pkManager->GetScreenHeight()) : 0.0f;
}

// ---- layout ----

void CTouchControls::ResetLayout()
{
	__ApplyDefaultLayout();
}

// Works in pixels and stores ratios. Promotions and the haptic, ripple and similar switches are
// not touched, so a reset keeps them.
void CTouchControls::__ApplyDefaultLayout()
{
	float W, H;
	LayoutSize(W, H);
	// Offsets are designed for a 600-pixel height and scaled by u; at 768 pixels u is 1.28, so an
	// offset of 150 becomes 192 pixels.
	const float u = H / 600.0f;
	const float c_fPitch = Config("MENU_PITCH");

	// Every field is set from the table first, since the steps below place only some of the
	// controls and read radii from the records.
	for (int i = 0; i < CONTROL_COUNT; ++i)
	{
		STouchControl& k = m_akControls[i];
		k.fX = c_akControlDefs[i].fX;
		k.fY = c_akControlDefs[i].fY;
		k.fRadius = c_akControlDefs[i].fRadius;
		k.fAlpha = 0.55f;
		k.bVisible = true;
	}
	auto Place = [&](int i, float px, float py) {
		m_akControls[i].fX = px / W;
		m_akControls[i].fY = py / H;
	};

	Place(CONTROL_JOYSTICK, 150.0f * u, 0.8f * H);
	const float ax = W - 82.0f * u, ay = 0.86333334f * H;
	Place(CONTROL_ATTACK, ax, ay);
	// Angles run counter-clockwise from the right of the attack button; the sine is subtracted
	// because screen y grows downwards. On the 1707 x 768 fallback the attack centre is (1602,
	// 663), so slot1 at 100 degrees and 128 units (163.8 pixels) lands near (1574, 502).
	auto OnCircle = [&](int i, float fDistance, float fDegrees) {
		const float c_fRad = fDegrees * c_fPi / 180.0f;
		Place(i, ax + fDistance * std::cos(c_fRad), ay - fDistance * std::sin(c_fRad));
	};
	const float c_afInner[] = {100.0f, 130.0f, 160.0f, 190.0f};
	const float c_afOuter[] = {112.0f, 138.0f, 164.0f, 190.0f};
	for (int i = 0; i < 4; ++i)
	{
		OnCircle(CONTROL_SLOT1 + i, 128.0f * u, c_afInner[i]);
		OnCircle(CONTROL_SLOT1 + 4 + i, 200.0f * u, c_afOuter[i]);
	}
	OnCircle(CONTROL_SWAP, 100.0f * u, 32.0f);

	Place(CONTROL_PICKUP, W - 34.0f * u, 0.51166666f * H);
	Place(CONTROL_PAGE, W - 34.0f * u, 0.5883333f * H);
	Place(CONTROL_ATKMODE, W - 34.0f * u, 0.665f * H);
	// Reads the position of slot8 back in pixels, so the slot circles must be placed before this.
	// With the fallback size slot8 is at about x 1350 and the target button at about 1276.
	const float c_fTargetX = m_akControls[CONTROL_SLOT8].fX * W - 58.0f * u;
	Place(CONTROL_TARGET, c_fTargetX, 0.9533333f * H);
	Place(CONTROL_MOUNT, c_fTargetX - 46.0f * u, 0.9533333f * H);

	// These places last only while the screen size is unknown or for controls that the panel and
	// strip don't claim; __LayoutSidePanel overwrites the rest. The tenth entry, the chat log,
	// starts hidden.
	for (int i = 0; i < static_cast<int>(std::size(c_aiBottomRow)); ++i)
	{
		const int c_iControl = c_aiBottomRow[i];
		const float r = m_akControls[c_iControl].fRadius * H;
		Place(c_iControl, W - 28.0f * u - r - static_cast<float>(i) * 2.0f * r * c_fPitch, H - 24.0f * H / 768.0f - r);
		m_akControls[c_iControl].bVisible = i < 9;
	}

	const float c_fChatR = m_akControls[CONTROL_M_CHAT_L].fRadius * H;
	Place(CONTROL_M_CHAT_L, c_fChatR + 28.0f * u, 172.0f * u);
	m_akControls[CONTROL_M_CHAT_L].bVisible = true;

	__LayoutTopRow();
}

// Places the row from right to left: menu button, inventory, then the promoted items. It finishes
// with the side panel, which may move or hide menu items again, so calling this one method
// refreshes both.
void CTouchControls::__LayoutTopRow()
{
	float W, H;
	LayoutSize(W, H);
	const float u = H / 600.0f;
	const float c_fPitch = Config("MENU_PITCH");

	// Room for the two fixed buttons and every promotion. Empty promotion entries are skipped, so
	// a gap in the list leaves no gap on screen.
	int aiRow[2 + PROMOTED_COUNT];
	int iCount = 0;
	aiRow[iCount++] = CONTROL_MENU;
	aiRow[iCount++] = CONTROL_M_INVENTORY;
	for (int i = 0; i < PROMOTED_COUNT; ++i)
		if (m_aiPromoted[i] >= 0)
			aiRow[iCount++] = m_aiPromoted[i];

	const float c_fRadius = m_akControls[CONTROL_M_INVENTORY].fRadius;
	const float w = c_fRadius * H;
	const float c_fStep = 2.0f * w * c_fPitch;
	// With no inset on the fallback screen the row ends at 1707 - 144 * 1.28 = 1522.7 pixels. The
	// menu button has a radius of 29.2 pixels, which puts its centre at 1493.5.
	const float c_fRight = W - (m_fTopRowInset + 144.0f) * u;
	for (int i = 0; i < iCount; ++i)
	{
		// In menu mode the promoted items go back to their panel tiles and the menu button moves
		// to the panel's edge, so only the inventory button is placed here. The loop index still
		// counts the skipped ones, which keeps the inventory button from shifting.
		if (m_bMenuMode && aiRow[i] != CONTROL_M_INVENTORY)
			continue;
		STouchControl& k = m_akControls[aiRow[i]];
		k.fRadius = c_fRadius;
		k.fX = (c_fRight - w - static_cast<float>(i) * c_fStep) / W;
		k.fY = (14.0f * u + w) / H;
		k.bVisible = true;
	}

	const STouchControl& c_rkFastEquip = m_akControls[CONTROL_M_FASTEQUIP];
	STouchControl& rkExpand = m_akControls[CONTROL_M_TOPEXPAND];
	rkExpand.fX = c_rkFastEquip.fX;
	rkExpand.fY = c_rkFastEquip.fY;
	rkExpand.fRadius = c_rkFastEquip.fRadius;
	rkExpand.bVisible = true;

	// Sets the gear's size, place and visibility on each pass, so values read from the layout file
	// for it are replaced.
	STouchControl& rkGear = m_akControls[CONTROL_GEAR];
	rkGear.fRadius = 0.038f;
	rkGear.fY = 0.475f;
	rkGear.fX = (0.038f * H + 28.0f * u) / W;
	rkGear.bVisible = true;
	m_akControls[CONTROL_MENU].bVisible = true;

	__LayoutSidePanel();
}

// Eases out from the right screen edge to 0.93 screen heights inside it. Halfway through the slide
// t / c_fSlide is 0.5 and e is 0.75, so on a 1707 x 768 screen the edge is at 1707 - 535.7 =
// 1171.3; at the end it is 992.8. Outside menu mode the final place is returned.
float CTouchControls::__GetPanelLeft() const
{
	const float W = __GetScreenWidth(), H = __GetScreenHeight();
	float e = 1.0f;
	if (m_bMenuMode)
	{
		// Signed difference: the clock wraps.
		const int32_t c_iAge = static_cast<int32_t>(UI::CWindowManager::Now() - m_dwMenuModeStart);
		const float t = static_cast<float>(std::max(0, c_iAge));
		// At least one millisecond, so the division below can't be by zero.
		const float c_fSlide = std::max(1.0f, Config("SIDE_SLIDE_MS"));
		const float c_fLeft = 1.0f - std::min(1.0f, t / c_fSlide);
		e = 1.0f - c_fLeft * c_fLeft;
	}
	return W - 0.93f * H * e;
}

int CTouchControls::__FindSidePanel(int iIndex)
{
	for (int i = 0; i < ms_iSidePanelCount; ++i)
		if (ms_aiSidePanel[i] == iIndex)
			return i;
	return -1;
}

int CTouchControls::__FindStrip(int iIndex)
{
	for (int i = 0; i < ms_iStripCount; ++i)
		if (ms_aiStrip[i] == iIndex)
			return i;
	return -1;
}

// Rewrites size, place and visibility of the listed tiles from the current panel edge, so tiles
// follow the slide only as often as this is called. Without a known screen it leaves the layout
// alone, since the ratios are divided by the width.
void CTouchControls::__LayoutSidePanel()
{
	if (!__IsScreenKnown())
		return;
	const float W = __GetScreenWidth(), H = __GetScreenHeight();
	const float L = __GetPanelLeft();

	// Hides menu items that are in neither list, such as the custom tiles until they are listed.
	// Outside menu mode a promoted item is spared, because the top row has just placed it.
	for (int i = CONTROL_M_INVENTORY; i <= MENU_LAST; ++i)
		if (IsMenuItem(i) && (m_bMenuMode || !IsPromoted(i)) && __FindSidePanel(i) < 0 && __FindStrip(i) < 0)
			m_akControls[i].bVisible = false;

	const int f = ms_iSideCols;
	for (int i = 0; i < ms_iSidePanelCount; ++i)
	{
		const int c_iControl = ms_aiSidePanel[i];
		if (!m_bMenuMode && IsPromoted(c_iControl))
			continue;
		STouchControl& k = m_akControls[c_iControl];
		k.fRadius = 0.0577f;
		k.bVisible = true;
		// Row is i / f and column is i % f. With five columns, entry 7 is row 1, column 2, at y
		// 0.1655 + 0.155 = 0.3205.
		k.fY = 0.1655f + static_cast<float>(i / f) * 0.155f;
		// Centres the columns in an area 0.814 heights wide. Five columns take 0.765, leaving
		// 0.0245 on each side, so the first centre is 0.13 heights from the panel edge; three
		// columns take 0.455 and start at 0.285.
		k.fX = (((0.814f - (static_cast<float>(f - 1) * 0.155f + 0.145f)) * 0.5f + 0.1055f +
				static_cast<float>(i % f) * 0.155f) * H + L) / W;
	}

	const int m = ms_iStripCount, c_iLeft = ms_iStripLeft;
	for (int i = 0; i < m; ++i)
	{
		const int c_iControl = ms_aiStrip[i];
		if (!m_bMenuMode && IsPromoted(c_iControl))
			continue;
		STouchControl& k = m_akControls[c_iControl];
		k.fRadius = 0.044f;
		k.fY = 0.8125f;
		k.bVisible = true;
		// The first c_iLeft entries pack from the left, the others against the right end. With
		// seven entries and five on the left, entry 0 is at 0.055 heights, entry 4 at 0.495, entry
		// 5 at 0.649 and entry 6 at 0.759, before the common 0.033 margin.
		const float o = i < c_iLeft ? (static_cast<float>(i) + 0.5f) * 0.11f * H
			: (0.814f - (static_cast<float>(m - i) - 0.5f) * 0.11f) * H;
		k.fX = (0.033f * H + L + o) / W;
	}

	// Hangs the menu button on the outside of the panel's left edge, so it travels with the slide.
	if (m_bMenuMode)
	{
		STouchControl& k = m_akControls[CONTROL_MENU];
		const float g = k.fRadius * H;
		k.fY = g / H + 0.05f;
		k.fX = (L - g - 8.0f * H / 600.0f) / W;
	}
}

bool CTouchControls::IsPromoted(int iIndex) const
{
	// Empty entries hold -1, so the index is tested as well; otherwise -1 would count as promoted.
	for (int i = 0; i < PROMOTED_COUNT; ++i)
		if (m_aiPromoted[i] == iIndex && iIndex >= 0)
			return true;
	return false;
}

// Rebuilds the list packed, oldest first, and saves it. With {17, 21, 31}, toggling 33 gives {21,
// 31, 33}; toggling 21 then gives {31, 33, -1}. Positions don't change here, only at the next
// __LayoutTopRow.
bool CTouchControls::__TogglePromoted(int iIndex)
{
	if (!IsMenuItem(iIndex) || iIndex == CONTROL_M_LOGOUT || iIndex == CONTROL_M_EXIT)
		return false;
	int aiList[PROMOTED_COUNT];
	int iCount = 0;
	bool bRemoved = false;
	for (int i = 0; i < PROMOTED_COUNT; ++i)
	{
		if (m_aiPromoted[i] < 0)
			continue;
		if (m_aiPromoted[i] == iIndex)
			bRemoved = true;
		else
			aiList[iCount++] = m_aiPromoted[i];
	}
	if (!bRemoved)
	{
		if (iCount == PROMOTED_COUNT)
		{
			// Shifts the full list down by one to drop its oldest entry and free the last place.
			std::copy(aiList + 1, aiList + PROMOTED_COUNT, aiList);
			--iCount;
		}
		aiList[iCount++] = iIndex;
	}
	for (int i = 0; i < PROMOTED_COUNT; ++i)
		m_aiPromoted[i] = i < iCount ? aiList[i] : -1;
	__SaveConfig();
	return true;
}

void CTouchControls::SetTopRowInset(float fInset)
{
	if (!std::isfinite(fInset))
		return;
	// The row's right margin is inset + 144 units, so the lower limit of -136 still leaves 8 units
	// to the screen edge.
	const float c_fInset = std::max(-136.0f, fInset);
	if (c_fInset == m_fTopRowInset)
		return;
	m_fTopRowInset = c_fInset;
	__LayoutTopRow();
}

void CTouchControls::SetHaptic(bool bOn)
{
	// An unchanged value returns early, because each save rewrites the whole layout file.
	if (m_bHaptic == bOn)
		return;
	m_bHaptic = bOn;
	__SaveConfig();
}

void CTouchControls::SetRipple(bool bOn)
{
	if (m_bRipple == bOn)
		return;
	m_bRipple = bOn;
	__SaveConfig();
}

// ---- panel and strip lists, labels, tiles ----

namespace
{
	// The menu items of the indices, in order, without duplicates, at most iRoom.
	int FilterMenuItems(const int* c_piIndices, int iCount, int iRoom, int* piOut)
	{
		// piOut needs room for iRoom entries. Items that aren't menu items or are already kept use
		// up no room, so later valid ones can still get in.
		int n = 0;
		for (int i = 0; i < iCount && n < iRoom; ++i)
		{
			const int c_iIndex = c_piIndices[i];
			if (!CTouchControls::IsMenuItem(c_iIndex) || std::find(piOut, piOut + n, c_iIndex) != piOut + n)
				continue;
			piOut[n++] = c_iIndex;
		}
		return n;
	}
}

int CTouchControls::SetSidePanel(const int* c_piIndices, int iCount)
{
	// Collects into a local array first, so a list with nothing usable leaves the old panel as it
	// was. The room is at most 5 * 4 = 20 entries, exactly SIDE_PANEL_MAX; raising the column
	// limit means raising that constant too.
	int aiKept[SIDE_PANEL_MAX];
	const int n = FilterMenuItems(c_piIndices, iCount, ms_iSideCols * 4, aiKept);
	if (n == 0)
		return 0;
	std::copy(aiKept, aiKept + n, ms_aiSidePanel);
	ms_iSidePanelCount = n;
	__LayoutSidePanel();
	return n;
}

int CTouchControls::SetSideStrip(const int* c_piIndices, int iCount, int iLeft)
{
	int aiKept[STRIP_MAX];
	const int n = FilterMenuItems(c_piIndices, iCount, STRIP_MAX, aiKept);
	if (n == 0)
		return 0;
	std::copy(aiKept, aiKept + n, ms_aiStrip);
	ms_iStripCount = n;
	// The left group can't be larger than the number of items kept, which may be smaller than the
	// number passed in.
	ms_iStripLeft = std::clamp(iLeft, 0, n);
	__LayoutSidePanel();
	return n;
}

void CTouchControls::SetSideCols(int iCols)
{
	// Limits the columns to 3 to 5. Narrowing also cuts the panel to four rows: the default 14
	// entries become 12 at three columns, and widening again doesn't bring the other two back
	// until SetSidePanel is called.
	ms_iSideCols = iCols <= 2 ? 3 : std::min(iCols, 5);
	ms_iSidePanelCount = std::min(ms_iSidePanelCount, ms_iSideCols * 4);
	__LayoutSidePanel();
}

void CTouchControls::__FillMenuLabels()
{
	if (ms_bMenuLabelsFilled)
		return;
	ms_bMenuLabelsFilled = true;
	for (int i = 0; i < MENU_COUNT; ++i)
	{
		CopyLimited(ms_aaszMenuLabel[i][0], LABEL_MAX + 1, c_akControlDefs[MENU_FIRST + i].c_szLabel);
		ms_aaszMenuLabel[i][1][0] = '\0';
	}
	for (const STwoLineLabel& c_rkLabel : c_akTwoLineLabels)
	{
		CopyLimited(ms_aaszMenuLabel[c_rkLabel.iControl - MENU_FIRST][0], LABEL_MAX + 1, c_rkLabel.c_szLine1);
		CopyLimited(ms_aaszMenuLabel[c_rkLabel.iControl - MENU_FIRST][1], LABEL_MAX + 1, c_rkLabel.c_szLine2);
	}
}

const char* CTouchControls::GetMenuLabel(int iIndex, int iLine)
{
	if (!IsMenuControl(iIndex) || iLine < 0 || iLine > 1)
		return "";
	__FillMenuLabels();
	return ms_aaszMenuLabel[iIndex - MENU_FIRST][iLine];
}

void CTouchControls::SetMenuLabel(int iIndex, const char* c_szLine1, const char* c_szLine2)
{
	if (!IsMenuControl(iIndex))
		return;
	// Must come before the copy: a first fill that ran later, from GetMenuLabel, would put the
	// default text over this label.
	__FillMenuLabels();
	CopyLimited(ms_aaszMenuLabel[iIndex - MENU_FIRST][0], LABEL_MAX + 1, c_szLine1);
	CopyLimited(ms_aaszMenuLabel[iIndex - MENU_FIRST][1], LABEL_MAX + 1, c_szLine2);
}

void CTouchControls::SetMenuInfo(const char* c_szText)
{
	CopyLimited(ms_szMenuInfo, sizeof(ms_szMenuInfo), c_szText);
}

// ---- the covered test ----

bool CTouchControls::IsAreaCovered(float x, float y, float r)
{
	// Clamping doesn't remove NaN, and converting NaN to an integer is undefined.
	if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(r))
		return false;
	const UI::CWindowManager* c_pkManager = UI::CWindowManager::InstancePtr();
	if (!c_pkManager)
		return false;
	// The centre and the four outermost points of the circle; a hit on one of them is enough, so a
	// window that overlaps just one side also counts.
	const float c_afProbe[5][2] = {{x, y}, {x - r, y}, {x + r, y}, {x, y - r}, {x, y + r}};
	for (const auto& c_rkProbe : c_afProbe)
	{
		// Limits the value before the cast, since a float outside the range of int32_t has no
		// defined conversion.
		const float px = std::clamp(c_rkProbe[0], -1.0e6f, 1.0e6f), py = std::clamp(c_rkProbe[1], -1.0e6f, 1.0e6f);
		UI::CWindow* pkWindow = c_pkManager->PickWindow(static_cast<int32_t>(px), static_cast<int32_t>(py));
		if (!pkWindow || pkWindow == c_pkManager->GetGameWindow() || !pkWindow->IsWindow())
			continue;
		UI::CWindow* pkTop = pkWindow->GetTopWindow();
		if (pkTop->IsFlag(UI::CWindow::FLAG_MOVABLE) || pkTop->GetName().compare(0, 5, "cover") == 0)
			return true;
	}
	return false;
}

// ---- the layout file ----

void CTouchControls::SetConfigFileName(const char* c_szFileName)
{
	g_strConfigFileName = c_szFileName ? c_szFileName : "touch.cfg";
}

const char* CTouchControls::GetConfigFileName()
{
	return g_strConfigFileName.c_str();
}

bool CTouchControls::__LoadConfig()
{
	std::vector<uint8_t> kData;
	if (ReadSmallFile(g_strConfigFileName.c_str(), kData) != SMALL_FILE_READ)
		return false;
	return __ReadConfigText(reinterpret_cast<const char*>(kData.data()), kData.size());
}

// Starts from the default layout so that controls missing from the text keep valid values. A false
// result means the last version read wasn't the current one; switches and "quickname" promotions
// already taken from the text stay in force, as Create's default layout doesn't reset them.
bool CTouchControls::__ReadConfigText(const char* c_pcText, size_t uSize)
{
	__ApplyDefaultLayout();
	int iVersion = 0;
	bool bQuickNamed = false;
	CByteReader kReader(c_pcText, uSize);
	while (kReader.Left() > 0)
	{
		const char* c_pcLine = reinterpret_cast<const char*>(kReader.Current());
		const void* c_pvEnd = std::memchr(c_pcLine, '\n', kReader.Left());
		// Counts the newline as taken, so each pass moves forward even on an empty line. For
		// "haptic 1\r\n" ten bytes are taken, and the length goes from 9 to 8 once the carriage
		// return is dropped.
		const size_t c_uTaken = c_pvEnd ? static_cast<size_t>(static_cast<const char*>(c_pvEnd) - c_pcLine) + 1 : kReader.Left();
		size_t uLength = c_pvEnd ? c_uTaken - 1 : c_uTaken;
		if (uLength > 0 && c_pcLine[uLength - 1] == '\r')
			--uLength;
		kReader.Skip(c_uTaken);
		// A longer line is skipped whole, not read on as a second line.
		if (uLength > CONFIG_LINE_MAX)
			continue;
		char szLine[CONFIG_LINE_MAX + 1];
		std::memcpy(szLine, c_pcLine, uLength);
		szLine[uLength] = '\0';
		__ReadConfigLine(szLine, iVersion, bQuickNamed);
	}

	if (iVersion != CONFIG_VERSION)
		return false;
	// Runs after all lines, because the promotions decide the top row and may stand anywhere in
	// the text. The chat log check comes last since it measures the final positions.
	__LayoutTopRow();
	__FixChatLog();
	return true;
}

// Handles one line and returns whether it was used; the caller skips unusable lines instead of
// failing the file. Switches and names are accepted from other versions, while numeric promotions
// and control lines need the current version line before them.
bool CTouchControls::__ReadConfigLine(const char* c_szLine, int& riVersion, bool& rbQuickNamed)
{
	if (c_szLine[0] == '#')
		return false;
	char szWord[64];
	const size_t c_uRest = FirstWord(c_szLine, szWord, sizeof(szWord));
	const char* c_szRest = c_szLine + c_uRest;
	int iValue = 0;

	if (std::strcmp(szWord, "version") == 0)
	{
		if (std::sscanf(c_szRest, "%d", &iValue) != 1)
			return false;
		riVersion = iValue;
		return true;
	}
	// Pairs a keyword with a pointer to the member it sets, so a new switch needs one entry here
	// and one line in __BuildConfigText.
	struct SFlag
	{
		const char* c_szName;
		bool        CTouchControls::*pbFlag;
	};
	static const SFlag c_akFlags[] = {{"haptic", &CTouchControls::m_bHaptic}, {"ripple", &CTouchControls::m_bRipple},
		{"atkauto", &CTouchControls::m_bAtkAuto}, {"topcollapsed", &CTouchControls::m_bTopCollapsed}};
	for (const SFlag& c_rkFlag : c_akFlags)
	{
		if (std::strcmp(szWord, c_rkFlag.c_szName) != 0)
			continue;
		if (std::sscanf(c_szRest, "%d", &iValue) != 1)
			return false;
		this->*c_rkFlag.pbFlag = iValue != 0;
		return true;
	}

	if (std::strcmp(szWord, "quickname") == 0)
	{
		char aszNames[PROMOTED_COUNT][64] = {};
		const int c_iRead = std::sscanf(c_szRest, "%63s %63s %63s", aszNames[0], aszNames[1], aszNames[2]);
		if (c_iRead < 1)
			return false;
		int aiRead[PROMOTED_COUNT];
		for (int i = 0; i < PROMOTED_COUNT; ++i)
		{
			// Names that aren't menu items become -1, including the "-" written for an empty
			// entry: "quickname m_warp - m_mall" gives {22, -1, 33}.
			const int c_iIndex = i < c_iRead ? FindControl(aszNames[i]) : -1;
			aiRead[i] = IsMenuItem(c_iIndex) ? c_iIndex : -1;
		}
		// Each entry keeps its position; the top row skips the empty ones.
		std::copy(aiRead, aiRead + PROMOTED_COUNT, m_aiPromoted);
		rbQuickNamed = true;
		return true;
	}
	if (std::strcmp(szWord, "quick") == 0)
	{
		// Raw indices depend on the enum's numbering, so they count only for the current version
		// and never replace names already read. A saved file has "quick" first, and the
		// "quickname" line after it then overwrites the result.
		if (rbQuickNamed || riVersion != CONFIG_VERSION)
			return false;
		int aiRead[PROMOTED_COUNT] = {-1, -1, -1};
		std::sscanf(c_szRest, "%d %d %d", &aiRead[0], &aiRead[1], &aiRead[2]);
		for (int i = 0; i < PROMOTED_COUNT; ++i)
			m_aiPromoted[i] = IsMenuItem(aiRead[i]) ? aiRead[i] : -1;
		return true;
	}

	if (riVersion != CONFIG_VERSION)
		return false;
	char szName[64];
	float x, y, r, a;
	int iVisible;
	// All six fields are required, so a cut-off line leaves the control's default untouched.
	if (std::sscanf(c_szLine, "%63s %f %f %f %f %d", szName, &x, &y, &r, &a, &iVisible) != 6)
		return false;
	const int c_iIndex = FindControl(szName);
	if (c_iIndex < 0)
		return false;
	// Clamping would let NaN through: a line with a non-finite number leaves the default.
	if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(r) || !std::isfinite(a))
		return false;
	STouchControl& k = m_akControls[c_iIndex];
	k.fX = std::clamp(x, 0.0f, 1.0f);
	k.fY = std::clamp(y, 0.0f, 1.0f);
	// std::clamp needs its lower limit to be no greater than its upper one, so the configured
	// MIN_SIZE must not exceed MAX_SIZE.
	k.fRadius = std::clamp(r, Config("MIN_SIZE"), Config("MAX_SIZE"));
	k.fAlpha = std::clamp(a, 0.1f, 1.0f);
	k.bVisible = iVisible != 0;
	return true;
}

// Pulls the chat log button next to the system button. It acts when both are in one row, within
// 0.01 of the height, and the chat log is more than one and a half button steps to the left; it
// then ends up exactly one step away.
void CTouchControls::__FixChatLog()
{
	if (!__IsScreenKnown())
		return;
	const float W = __GetScreenWidth(), H = __GetScreenHeight();
	const STouchControl& c_rkSystem = m_akControls[CONTROL_M_SYSTEM];
	STouchControl& rkChatLog = m_akControls[CONTROL_M_CHATLOG];
	const float c_fStep = 2.0f * c_rkSystem.fRadius * H * Config("MENU_PITCH") / W;
	if (std::fabs(rkChatLog.fY - c_rkSystem.fY) < 0.01f && c_rkSystem.fX - rkChatLog.fX > 1.5f * c_fStep)
		rkChatLog.fX = c_rkSystem.fX - c_fStep;
}

std::string CTouchControls::__BuildConfigText() const
{
	std::string strText;
	char szLine[256];
	// snprintf returns the length the full text would have had, so the count is limited to what
	// the buffer really holds. A negative result, meaning an error, adds nothing.
	auto Add = [&](int iLength) {
		if (iLength > 0)
			strText.append(szLine, std::min(static_cast<size_t>(iLength), sizeof(szLine) - 1));
	};
	strText += "# Faz 4.6 dokunmatik duzen: ad merkez_x merkez_y yaricap saydamlik gorunur (oranlar ekran boyutuna gore)\n";
	// Must precede the control lines, since the reader ignores those until it has seen the current
	// version.
	Add(std::snprintf(szLine, sizeof(szLine), "version %d\n", static_cast<int>(CONFIG_VERSION)));
	Add(std::snprintf(szLine, sizeof(szLine), "haptic %d\n", m_bHaptic ? 1 : 0));
	Add(std::snprintf(szLine, sizeof(szLine), "ripple %d\n", m_bRipple ? 1 : 0));
	Add(std::snprintf(szLine, sizeof(szLine), "topcollapsed %d\n", m_bTopCollapsed ? 1 : 0));
	Add(std::snprintf(szLine, sizeof(szLine), "atkauto %d\n", m_bAtkAuto ? 1 : 0));
	Add(std::snprintf(szLine, sizeof(szLine), "quick %d %d %d\n", m_aiPromoted[0], m_aiPromoted[1], m_aiPromoted[2]));
	const char* c_aszNames[PROMOTED_COUNT];
	for (int i = 0; i < PROMOTED_COUNT; ++i)
		c_aszNames[i] = m_aiPromoted[i] >= 0 && m_aiPromoted[i] < CONTROL_COUNT ? c_akControlDefs[m_aiPromoted[i]].c_szName : "-";
	Add(std::snprintf(szLine, sizeof(szLine), "quickname %s %s %s\n", c_aszNames[0], c_aszNames[1], c_aszNames[2]));
	for (int i = 0; i < CONTROL_COUNT; ++i)
	{
		const STouchControl& k = m_akControls[i];
		Add(std::snprintf(szLine, sizeof(szLine), "%s %.4f %.4f %.4f %.2f %d\n", c_akControlDefs[i].c_szName,
			static_cast<double>(k.fX), static_cast<double>(k.fY), static_cast<double>(k.fRadius),
			static_cast<double>(k.fAlpha), k.bVisible ? 1 : 0));
	}
	return strText;
}

void CTouchControls::__SaveConfig()
{
	const std::string c_strText = __BuildConfigText();
	// Through a temporary name and a rename: an interrupted save leaves the old file whole.
	if (!platform::WriteFileAtomic(g_strConfigFileName.c_str(), c_strText.data(), c_strText.size()))
		TraceError("CTouchControls: %s yazilamadi", g_strConfigFileName.c_str());
}

// ---- editor ----

void CTouchControls::OpenEditor()
{
	if (m_bEditing)
		return;
	// Fingers are let go before the mode changes, so no control stays held while it is being
	// edited. The same holds when the editor closes.
	__ReleaseAllFingers();
	std::copy(std::begin(m_akControls), std::end(m_akControls), m_akBackup);
	std::fill(std::begin(m_abQuickClear), std::end(m_abQuickClear), false);
	m_bEditing = true;
	m_iSelected = -1;
}

void CTouchControls::CloseEditor(bool bSave)
{
	if (!m_bEditing)
		return;
	__ReleaseAllFingers();
	if (bSave)
	{
		// Slots marked for clearing are emptied only now, so cancelling drops the marks without
		// touching the player's quick slots. Outside the game the marks are dropped too, but the
		// layout is still saved.
		if (__IsInGame())
			for (int i = 0; i < QUICK_SLOT_COUNT; ++i)
				if (m_abQuickClear[i])
					__DeleteQuickSlot(i);
		__SaveConfig();
	}
	else
	{
		// Restores the controls alone, which also undoes a reset made in the editor; promotions
		// and switches aren't part of the backup.
		std::copy(std::begin(m_akBackup), std::end(m_akBackup), m_akControls);
	}
	std::fill(std::begin(m_abQuickClear), std::end(m_abQuickClear), false);
	m_bEditing = false;
	m_iSelected = -1;
}

CTouchControls::SRect CTouchControls::__GetEditorButtonRect(int iButton)
{
	float W, H;
	LayoutSize(W, H);
	(void)H;
	const float s = std::min(W - 24.0f, 912.0f);
	const float k = s / 912.0f;
	float x = (W - s) / 2.0f;
	// Groups: 0-1, 2-3, 4-5, 6, 7-8; the gap after each button.
	static const bool c_abGroupEnd[EDITOR_BUTTON_COUNT] = {false, true, false, true, false, true, true, false, true};
	for (int i = 0; i < iButton && i < EDITOR_BUTTON_COUNT; ++i)
		x += 92.0f * k + (c_abGroupEnd[i] ? 16.0f : 5.0f) * k;
	return {x, 64.0f, x + 92.0f * k, 96.0f};
}

int CTouchControls::__PickEditorButton(float x, float y) const
{
	for (int i = 0; i < EDITOR_BUTTON_COUNT; ++i)
	{
		const SRect c_kRect = __GetEditorButtonRect(i);
		if (x >= c_kRect.fLeft && x < c_kRect.fRight && y >= c_kRect.fTop && y < c_kRect.fBottom)
			return i;
	}
	return -1;
}

bool CTouchControls::__IsEditorButtonEnabled(int iButton) const
{
	const bool c_bSelected = m_iSelected >= 0 && m_iSelected < CONTROL_COUNT;
	// Relies on the enum order: the buttons up to EDITOR_HIDE_SHOW act on a selection. This test
	// also keeps the opacity check below from indexing with -1.
	if (iButton <= EDITOR_HIDE_SHOW && !c_bSelected)
		return false;
	if (iButton == EDITOR_CLEAR_SLOT && !(c_bSelected && IsQuickSlotControl(m_iSelected)))
		return false;
	if (iButton == EDITOR_MORE_OPAQUE && m_akControls[m_iSelected].fAlpha >= 1.0f)
		return false;
	return true;
}

void CTouchControls::__PressEditorButton(int iButton)
{
	// These three work without a selection, so they are handled before the selection check. Saving
	// and cancelling also clear the selection, through CloseEditor.
	switch (iButton)
	{
	case EDITOR_DEFAULT:
		ResetLayout();
		m_iSelected = -1;
		return;
	case EDITOR_SAVE:
		CloseEditor(true);
		return;
	case EDITOR_CANCEL:
		CloseEditor(false);
		return;
	default:
		break;
	}
	if (m_iSelected < 0 || m_iSelected >= CONTROL_COUNT)
		return;
	STouchControl& k = m_akControls[m_iSelected];
	switch (iButton)
	{
	// The two factors don't cancel out: a radius of 0.05 made smaller and then bigger is 0.044 and
	// then 0.0493.
	case EDITOR_SMALLER:          k.fRadius = std::max(Config("MIN_SIZE"), k.fRadius * 0.88f); break;
	case EDITOR_BIGGER:           k.fRadius = std::min(Config("MAX_SIZE"), k.fRadius * 1.12f); break;
	case EDITOR_MORE_TRANSPARENT: k.fAlpha = std::max(0.1f, k.fAlpha - 0.1f); break;
	case EDITOR_MORE_OPAQUE:      k.fAlpha = std::min(1.0f, k.fAlpha + 0.1f); break;
	case EDITOR_HIDE_SHOW:
		if (m_iSelected != CONTROL_GEAR)	// the gear opens the editor: it never hides
			k.bVisible = !k.bVisible;
		break;
	case EDITOR_CLEAR_SLOT:
		if (IsQuickSlotControl(m_iSelected))
			m_abQuickClear[m_iSelected - CONTROL_SLOT1] = true;
		break;
	default:
		break;
	}
}

// ---- script callables ----

void CTouchControls::ReleaseScriptObjects()
{
	m_kSlotDropHandler.Reset();
	m_kMenuHandler.Reset();
}

// A raising call prints its traceback (and feeds the exception sender) through PyCall, which
// leaves no error pending.
bool CTouchControls::__CallSlotDropHandler(int iLocalSlot)
{
	if (!m_kSlotDropHandler)
		return false;
	PyObject* poResult = nullptr;
	// On success the result is a reference this method owns, so it must be released even though
	// its value isn't used.
	if (!PyCall(m_kSlotDropHandler.Get(), "__call__", Py_BuildValue("(i)", iLocalSlot), &poResult))
	{
		PyErr_Clear();
		return false;
	}
	Py_DECREF(poResult);
	return true;
}

bool CTouchControls::__CallMenuHandler(const char* c_szMenuName)
{
	if (!m_kMenuHandler || !c_szMenuName)
		return false;
	PyObject* poResult = nullptr;
	if (!PyCall(m_kMenuHandler.Get(), "__call__", Py_BuildValue("(s)", c_szMenuName), &poResult))
	{
		PyErr_Clear();
		return false;
	}
	bool bHandled = false;
	// True from a script counts as 1, because a Python bool is also an int. None and other types
	// mean not handled.
	if (PyLong_Check(poResult))
	{
		const long c_lValue = PyLong_AsLong(poResult);
		// A number too large for a long gives -1 and leaves an OverflowError pending; clearing it
		// keeps the error out of the next Python call.
		PyErr_Clear();
		bHandled = c_lValue == 1;
	}
	Py_DECREF(poResult);
	return bHandled;
}

void CTouchControls::__AddRipple(float x, float y, uint32_t dwNow)
{
	SRipple& k = m_akRipples[m_iRippleNext];
	k.fX = x;
	k.fY = y;
	// Zero marks an unused entry, so a clock reading of 0 is stored as 1.
	k.dwTime = std::max<uint32_t>(1, dwNow);
	// Wraps around the ring: with eight entries, the ninth tap replaces the oldest mark.
	m_iRippleNext = (m_iRippleNext + 1) % RIPPLE_COUNT;
}
