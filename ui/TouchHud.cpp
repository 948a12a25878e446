// The touch HUD: ripples under the fingers, every control with its images (or a tinted disc with
// its label when they are missing), the menu panel with its tiles and strip, and the layout
// editor's overlay. All of it in screen pixels after the "UI" layer.
#include "ui/TouchControls.h"

#include "ui/AbstractIconSource.h"
#include "ui/AbstractPlayer.h"
#include "ui/MobileConfig.h"
#include "ui/WindowManager.h"

#include "base/ResourceManager.h"
#include "graphics/GraphicImage.h"
#include "graphics/GraphicImageInstance.h"
#include "graphics/GraphicImageTexture.h"
#include "graphics/GraphicText.h"
#include "graphics/GraphicTextInstance.h"
#include "graphics/ImageQuad.h"
#include "graphics/Screen.h"
#include "graphics/StateManager.h"
#include "graphics/StateSaveGuard.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
	constexpr float c_fHudPi = 3.14159265358979f;
	// The disc and ring pictures are built around the middle 63.5 of a 128-pixel square, and
	// __CreateTextures holds that 63.5 as a literal. Another size here needs the literal changed
	// with it, or the circles leave the middle.
	constexpr int   c_iTextureSize = 128;
	const char      c_szTouchFolder[] = "d:/vesk work/ui/qrv/touch/";
	// These values index c_aszFonts, m_apkFonts and m_apkTexts alike. SMALL serves centred labels,
	// MEDIUM the shadowed texts whose alignment changes from call to call, LARGE the cool-down
	// numbers.
	enum { FONT_SMALL, FONT_MEDIUM, FONT_LARGE, FONT_COUNT };
	const char* const c_aszFonts[FONT_COUNT] = {"Tahoma:12b.fnt", "Tahoma:14.fnt", "Tahoma:20b.fnt"};

	enum EHudImage
	{
		HUD_BTN, HUD_BTN_DOWN, HUD_EMPTY, HUD_ATTACK, HUD_ATTACK_DOWN, HUD_MOUNT, HUD_MOUNT_DOWN, HUD_PICKUP,
		HUD_PICKUP_DOWN, HUD_TARGET, HUD_TARGET_DOWN, HUD_BADGE, HUD_JOY_BASE, HUD_JOY_KNOB, HUD_ATTACK_RING,
		// The last four must stay together in this order, because __DrawControl computes them:
		// HUD_ATK_AUTO, plus 2 for the normal mode, plus 1 while pressed. Normal and pressed gives
		// plus 3, which is HUD_ATK_NORMAL_DOWN.
		HUD_ATTACK_RING_DOWN, HUD_BTN_ACTIVE, HUD_ATK_AUTO, HUD_ATK_AUTO_DOWN, HUD_ATK_NORMAL, HUD_ATK_NORMAL_DOWN,
		HUD_IMAGE_COUNT,
	};
	// One name for each EHudImage value, in the same order. A list that is too short still
	// compiles, but its tail is then null, and __DrawHudImage would build a std::string from a
	// null pointer.
	const char* const c_aszHudImages[HUD_IMAGE_COUNT] = {
		"touch_hud_btn.tga", "touch_hud_btn_down.tga", "touch_hud_empty.tga", "touch_hud_attack.tga",
		"touch_hud_attack_down.tga", "touch_hud_mount.tga", "touch_hud_mount_down.tga", "touch_hud_pickup.tga",
		"touch_hud_pickup_down.tga", "touch_hud_target.tga", "touch_hud_target_down.tga", "touch_hud_badge.tga",
		"touch_hud_joy_base.tga", "touch_hud_joy_knob.tga", "touch_hud_attack_ring.tga",
		"touch_hud_attack_ring_down.tga", "touch_hud_btn_active.tga", "touch_hud_atk_auto.tga",
		"touch_hud_atk_auto_down.tga", "touch_hud_atk_normal.tga", "touch_hud_atk_normal_down.tga",
	};

	// Indexed by the control minus MENU_FIRST, so the order must follow the menu controls. Names
	// starting with "touch_" are looked up in the touch folder by __ResolveImage, the others are
	// used as they stand. __DrawMenuIcon replaces some entries by state before it reads this
	// table.
	const char* const c_aszMenuIcons[CTouchControls::MENU_COUNT] = {
		"touch_chat.tga", "touch_inventory.tga", "touch_character.tga",
		"d:/vesk work/ui/game/taskbar/mouse_button_skill_01.sub",
		"d:/vesk work/ui/game/quest/questicon/scroll_close.tga", "d:/vesk work/ui/minimap/atlas_open_default.sub",
		"touch_friends.tga", "touch_warp.tga", "touch_event.tga", "touch_system.tga", "touch_channel.tga",
		"touch_switchbot.tga", "touch_fullscreen.tga", "touch_fastequip.tga", "touch_premium.tga",
		"touch_search.tga", "touch_storage.tga", "touch_boss.tga", "touch_mall.tga", "touch_topexpand.tga",
		"touch_topcollapse.tga", "touch_strip_chrchange.tga", "touch_strip_coupon.tga", "touch_strip_logout.tga",
		"touch_strip_exit.tga", "touch_tile_screenshot.tga", "touch_tile_record.tga", "", "", "", "", "", "",
		"touch_chatlog.tga",
	};

	// Windows-1254 texts (split literals keep a hex escape from swallowing the next letter).
	const char* const c_aszEditorButtons[CTouchControls::EDITOR_BUTTON_COUNT] = {
		"K\xFC\xE7\xFClt", "B\xFCy\xFCt", "Daha Saydam", "Daha Belirgin", "Gizle / G\xF6ster",
		("Yuvay\xFD Bo\xFE" "alt"), "Varsay\xFDlan", "Kaydet", "Vazge\xE7",
	};
	const char c_szHintNone[] = "Ta\xFE\xFDmak istedi\xF0in d\xFC\xF0meye dokun ve s\xFCr\xFCkle";
	// This one is passed to snprintf as the format itself, with the control's title as its
	// argument. It must keep exactly one %s, and a percent sign meant as text would have to be
	// doubled.
	const char c_szHintSelected[] =
		"Se\xE7ili: %s  -  s\xFCr\xFCkleyerek ta\xFE\xFD, \xFCstteki d\xFC\xF0melerle boyut ve saydaml\xFD\xF0\xFDn\xFD ayarla";
	const char c_szPanelTitle[] = "S\xDDSTEM";

	uint32_t WithAlpha(uint32_t dwRGB, float fAlpha255)
	{
		// The alpha is on a scale of 0 to 255 here. The clamp comes before the cast because
		// converting a float outside the integer's range is undefined. The cast cuts off the
		// fraction: 127.5 becomes 127, so 0xE8D8A0 turns into 0x7FE8D8A0.
		const float c_fAlpha = std::clamp(fAlpha255, 0.0f, 255.0f);
		return (static_cast<uint32_t>(c_fAlpha) << 24) | (dwRGB & 0x00FFFFFFu);
	}

	float Config(const char* c_szKey)
	{
		return GetMobileConfigOrDefault(c_szKey);
	}

	// Items whose socket 0 marks them active while it is not 0.
	const uint32_t c_adwActiveItems[] = {72723, 72724, 72725, 72726, 72727, 72728, 72729, 72730, 76004, 76005, 76021,
		76022, 79012, 79013};

	// The image's rectangle in its texture, in texture coordinates; false without a texture.
	bool ImageUV(CGraphicImage* pkImage, float& u0, float& v0, float& u1, float& v1)
	{
		CGraphicImageTexture* pkTexture = pkImage ? pkImage->GetTexturePointer() : nullptr;
		if (!pkTexture || pkImage->GetWidth() <= 0 || pkImage->GetHeight() <= 0)
			return false;
		const float tw = static_cast<float>(pkTexture->GetImageDescWidth());
		const float th = static_cast<float>(pkTexture->GetImageDescHeight());
		// Both sizes are divisors below, so a texture that reports no size counts as no texture.
		if (tw <= 0.0f || th <= 0.0f)
			return false;
		// An image can be a part of a larger texture, so its rectangle is divided by the texture's
		// size and not by its own. A rectangle from 32 to 64 in a texture 128 wide gives u from
		// 0.25 to 0.5.
		const SImageRect& c_rkRect = pkImage->GetRect();
		u0 = static_cast<float>(c_rkRect.iLeft) / tw;
		v0 = static_cast<float>(c_rkRect.iTop) / th;
		u1 = static_cast<float>(c_rkRect.iRight) / tw;
		v1 = static_cast<float>(c_rkRect.iBottom) / th;
		return true;
	}

	// The image scaled and turned about its middle, centred at (x, y).
	void DrawTurnedImage(CGraphicImage* pkImage, float x, float y, float fScale, float fDegrees, uint32_t dwColor)
	{
		float u0, v0, u1, v1;
		// The four coordinates are unset until ImageUV returns true, so nothing may read them
		// before this test.
		if (!ImageUV(pkImage, u0, v0, u1, v1))
			return;
		const float hw = static_cast<float>(pkImage->GetWidth()) * 0.5f * fScale;
		const float hh = static_cast<float>(pkImage->GetHeight()) * 0.5f * fScale;
		// Screen y grows downwards, so positive degrees turn the image clockwise: at 90 degrees
		// the corner offset (1, 0) becomes (0, 1), which is below the middle.
		const float a = fDegrees * c_fHudPi / 180.0f, c = std::cos(a), sn = std::sin(a);
		// Corner order is top left, top right, bottom left, bottom right, the same as in
		// __DrawCircle. Positions and texture coordinates must keep the same order, or the picture
		// comes out mirrored or folded.
		const float cx[4] = {-hw, hw, -hw, hw}, cy[4] = {-hh, -hh, hh, hh};
		const float cu[4] = {u0, u1, u0, u1}, cv[4] = {v0, v0, v1, v1};
		SPDTVertex akCorners[4];
		// Each corner is turned around (0, 0) first and moved to (x, y) afterwards; the other way
		// round it would swing about the screen's origin. The half pixel taken off lines texels up
		// with pixels under the older Direct3D rule that pixel centres lie on whole coordinates.
		for (int i = 0; i < 4; ++i)
			akCorners[i] = {cx[i] * c - cy[i] * sn + x - 0.5f, cx[i] * sn + cy[i] * c + y - 0.5f, 0.0f, dwColor, cu[i], cv[i]};
		DrawImageQuad(pkImage->GetTexturePointer(), akCorners);
	}

	// The image mapped onto a disc of the radius: 32 segments by 4 rings.
	void DrawImageDisc(CGraphicImage* pkImage, float x, float y, float r, uint32_t dwColor)
	{
		float u0, v0, u1, v1;
		if (!ImageUV(pkImage, u0, v0, u1, v1))
			return;
		// The middle of the image's rectangle and half its extents. A point of the unit disc
		// scaled by the half extents never leaves the rectangle, so a neighbour in a shared
		// texture is not sampled by the geometry; the image's corners are cut away.
		const float cu = (u0 + u1) * 0.5f, cv = (v0 + v1) * 0.5f, hu = (u1 - u0) * 0.5f, hv = (v1 - v0) * 0.5f;
		// Ring 0 is the middle and ring 4 the rim. Position and texture coordinate come from the
		// same unit vector, so the picture is not distorted. Segment 32 comes back to the angle of
		// segment 0 and closes the disc.
		auto Corner = [&](int iRing, int iSegment) {
			const float f = static_cast<float>(iRing) / 4.0f;
			const float a = static_cast<float>(iSegment) * 2.0f * c_fHudPi / 32.0f;
			const float dx = f * std::cos(a), dy = f * std::sin(a);
			return SPDTVertex{x + dx * r - 0.5f, y + dy * r - 0.5f, 0.0f, dwColor, cu + dx * hu, cv + dy * hv};
		};
		// The quads of the innermost ring have two corners in the middle and so shrink to
		// triangles. One disc costs 4 times 32, that is 128 calls of DrawImageQuad.
		for (int iRing = 0; iRing < 4; ++iRing)
			for (int iSegment = 0; iSegment < 32; ++iSegment)
			{
				// Outward is the quad's "right", clockwise its "down", as an image quad's corners.
				const SPDTVertex c_akCorners[4] = {Corner(iRing, iSegment), Corner(iRing + 1, iSegment),
					Corner(iRing, iSegment + 1), Corner(iRing + 1, iSegment + 1)};
				DrawImageQuad(pkImage->GetTexturePointer(), c_akCorners);
			}
	}

	uint32_t WhiteWithAlpha(float fAlpha)
	{
		// Takes an alpha from 0 to 1, unlike WithAlpha, which wants 0 to 255. Passing one
		// function's scale to the other gives an almost invisible or a fully opaque colour.
		return WithAlpha(0xFFFFFF, std::clamp(fAlpha, 0.0f, 1.0f) * 255.0f);
	}
}

// Owns the image instances in its three containers. It has no destructor that deletes them, so
// Clear must run before the struct itself is deleted, as ReleaseInstances does.
struct CTouchControls::SImageCache
{
	std::map<std::string, CGraphicImageInstance*> kByName;	// null: the file is missing
	// Holds the frames in order without gaps, because loading stops at the first one that is
	// missing. It may therefore be shorter than the full cycle.
	std::vector<CGraphicImageInstance*>          kAnimation;
	bool                                         bAnimationLoaded = false;
	// Item and skill icons the player's seams hand over: an instance holds each one loaded.
	std::map<CGraphicImage*, CGraphicImageInstance*> kIcons;

	void Clear()
	{
		// A name whose image could not be loaded is stored with a null instance, hence the test
		// here. The frames further down are stored only when they did load.
		for (auto& rkEntry : kByName)
			if (rkEntry.second)
				CGraphicImageInstance::Delete(rkEntry.second);
		kByName.clear();
		for (CGraphicImageInstance* pk : kAnimation)
			CGraphicImageInstance::Delete(pk);
		kAnimation.clear();
		for (auto& rkEntry : kIcons)
			CGraphicImageInstance::Delete(rkEntry.second);
		kIcons.clear();
		// Lets the next active slot load the animation again; without it the list would stay empty
		// for good.
		bAnimationLoaded = false;
	}
};

// What a quick-slot button holds, from the player.
struct CTouchControls::SSlotContent
{
	// Says whether the slot holds something, not whether there is a picture for it: a filled slot
	// can still have a null icon, and then only its count, cool-down and active mark are drawn.
	bool           bEmpty = true;
	CGraphicImage* pkIcon = nullptr;
	// Stays 0 for skills. The number is drawn only from 2 upwards.
	uint32_t       dwCount = 0;
	bool           bActive = false;
	float          fCoolTime = 0.0f;	// seconds left
};

// ---- resources ----

void CTouchControls::__CreateImageCache()
{
	// Repeated calls keep the existing cache. Until this has run, __GetImage and __HoldIcon return
	// null and the controls are drawn as discs with labels. Render does not call it.
	if (!m_pkImages)
		m_pkImages = new SImageCache;
}

// At the first frame the controls draw rather than at start-up, as the faces: a client that never
// switches the controls on makes no textures for them.
void CTouchControls::__CreateTextures()
{
	if (m_bTexturesMade)
		return;
	// Set before the work, so a failed creation is not tried again in every frame. The texture
	// pointer is then null, which __DrawCircle accepts by drawing nothing. ReleaseInstances clears
	// the flag.
	m_bTexturesMade = true;
	std::vector<uint32_t> kDisc(c_iTextureSize * c_iTextureSize), kRing(c_iTextureSize * c_iTextureSize);
	for (int y = 0; y < c_iTextureSize; ++y)
		for (int x = 0; x < c_iTextureSize; ++x)
		{
			// The pixel's distance from the middle (63.5, 63.5), in radii of 63.5.
			const float dx = static_cast<float>(x) - 63.5f, dy = static_cast<float>(y) - 63.5f;
			// The distance is 0 in the middle, 1 at the middle of each edge and about 1.41 in the
			// corners, where both pictures come out fully transparent.
			const float d = std::sqrt(dx * dx + dy * dy) / 63.5f;
			// The first factor fades the rim over the last 1/24 of the radius. The second lets the
			// alpha rise from the middle outwards: 0.55 times 255 gives 140 in the middle, and
			// halfway out 0.775 times 255 gives 197.
			const float c_fDisc = std::clamp((1.0f - d) * 24.0f, 0.0f, 1.0f) * (0.55f + 0.45f * d) * 255.0f;
			// The ring's line is brightest at 0.93 of the radius and gone 0.05 to either side,
			// from 0.88 to 0.98. A ring drawn with radius R therefore shows its line at 0.93 R,
			// not at R.
			const float c_fRing = std::clamp(1.0f - std::fabs(d - 0.93f) * 20.0f, 0.0f, 1.0f) * 255.0f;
			// Both pictures are white and carry their shape in the alpha alone, so the vertex
			// colour can tint them through the modulate stages that Render sets.
			kDisc[y * c_iTextureSize + x] = WithAlpha(0xFFFFFF, c_fDisc);
			kRing[y * c_iTextureSize + x] = WithAlpha(0xFFFFFF, c_fRing);
		}
	auto Make = [](const std::vector<uint32_t>& c_rkPixels) -> CGraphicImageTexture* {
		auto* pkTexture = new CGraphicImageTexture;
		int32_t iPitch = 0;
		void* pvBits = nullptr;
		// The conditions run from left to right: a texture that was not created is not locked, and
		// the pitch is read only after a lock. A row shorter than the picture's would make the
		// copy below run past it.
		if (!pkTexture->Create(c_iTextureSize, c_iTextureSize, CGraphicImageTexture::D3DFMT_A8R8G8B8) ||
			!pkTexture->Lock(&iPitch, &pvBits) || iPitch < c_iTextureSize * 4)
		{
			delete pkTexture;
			return nullptr;
		}
		// Copied row by row because the locked texture's rows may be longer than the 512 bytes of
		// picture data; a single copy would slant the image.
		for (int y = 0; y < c_iTextureSize; ++y)
			std::memcpy(static_cast<uint8_t*>(pvBits) + static_cast<size_t>(y) * static_cast<size_t>(iPitch),
				c_rkPixels.data() + y * c_iTextureSize, c_iTextureSize * 4);
		pkTexture->Unlock();
		return pkTexture;
	};
	m_pkDiscTexture = Make(kDisc);
	m_pkRingTexture = Make(kRing);
}

// At the first frame the controls draw rather than at start-up: a client that never switches the
// controls on needs no faces for them.
void CTouchControls::__CreateFonts()
{
	// Without a resource manager the flag stays unset, so the next frame tries again. Once it is
	// set, a face that failed to load stays missing until ReleaseInstances.
	if (m_bFontsLoaded || !CResourceManager::IsInstance())
		return;
	m_bFontsLoaded = true;
	for (int i = 0; i < FONT_COUNT; ++i)
	{
		CResource* pkFont = CResourceManager::Instance().GetTypeResourcePointer(c_aszFonts[i]);
		// The resource must be a font before it is given to a text instance. A face skipped here
		// leaves its entry in m_apkTexts as it was, and the text functions test that entry for
		// null before drawing.
		if (!pkFont || !pkFont->IsType(CGraphicText::Type()))
			continue;
		m_apkFonts[i] = pkFont;		// the text instance holds the reference
		CGraphicTextInstance* pkText = CGraphicTextInstance::New();
		pkText->SetFont(pkFont);
		pkText->SetHorizontalAlign(i == FONT_MEDIUM ? CGraphicTextInstance::HORIZONTAL_ALIGN_LEFT
		                                            : CGraphicTextInstance::HORIZONTAL_ALIGN_CENTER);
		pkText->SetVerticalAlign(CGraphicTextInstance::VERTICAL_ALIGN_TOP);
		// The medium face gets no outline because __DrawShadowText draws a dark copy behind it
		// instead.
		pkText->SetOutline(i != FONT_MEDIUM);
		m_apkTexts[i] = pkText;
	}
}

// Gives back everything that was made on demand and may be called more than once. Clearing the two
// flags lets the next Render build faces and textures again, but the image cache comes back only
// through __CreateImageCache.
void CTouchControls::ReleaseInstances()
{
	if (m_pkImages)
	{
		m_pkImages->Clear();
		delete m_pkImages;
		m_pkImages = nullptr;
	}
	for (int i = 0; i < FONT_COUNT; ++i)
	{
		if (m_apkTexts[i])
			CGraphicTextInstance::Delete(m_apkTexts[i]);
		m_apkTexts[i] = nullptr;
		m_apkFonts[i] = nullptr;
	}
	m_bFontsLoaded = false;
	m_bTexturesMade = false;
	delete m_pkDiscTexture;
	delete m_pkRingTexture;
	m_pkDiscTexture = nullptr;
	m_pkRingTexture = nullptr;
}

// Stores the image name of custom tile n; an index out of range is ignored. The name is kept apart
// from the cache, so it can be set before the cache exists and survives ReleaseInstances.
void CTouchControls::SetCustomTile(int n, const std::string& c_rstrImage)
{
	if (n < 0 || n >= CUSTOM_TILE_COUNT)
		return;
	ms_astrCustomTile[n] = c_rstrImage;
	// The cached tile and icon of the control go; the next frame loads the new name.
	if (!m_pkImages)
		return;
	for (auto it = m_pkImages->kByName.begin(); it != m_pkImages->kByName.end();)
	{
		const std::string& c_rstrName = it->first;
		// The prefix is seven characters long, and the test below looks at the rest only when the
		// prefix matched. That order matters: compare with a start beyond the end of a shorter
		// name would throw.
		const bool c_bCustom = c_rstrName.rfind("custom:", 0) == 0;
		if (c_bCustom && c_rstrName.compare(7, std::string::npos, std::to_string(n)) == 0)
		{
			if (it->second)
				CGraphicImageInstance::Delete(it->second);
			// erase returns the following entry. Stepping the old iterator after the erase would
			// be invalid, which is why the increment sits in the other branch.
			it = m_pkImages->kByName.erase(it);
		}
		else
			++it;
	}
}

// Turns a "touch_" name into its path in the touch folder when that file exists, and otherwise
// returns the name unchanged, so the same name can still be found outside the folder. A null name
// becomes an empty one.
std::string CTouchControls::__ResolveImage(const char* c_szName)
{
	const std::string c_strName = c_szName ? c_szName : "";
	if (c_strName.rfind("touch_", 0) == 0 && CResourceManager::IsInstance())
	{
		const std::string c_strInFolder = c_szTouchFolder + c_strName;
		if (CResourceManager::Instance().IsFileExist(c_strInFolder.c_str()))
			return c_strInFolder;
	}
	return c_strName;
}

namespace
{
	// Returns a new instance that the caller has to delete, or null when the file is missing or
	// gives no usable image.
	CGraphicImageInstance* LoadImageInstance(const std::string& c_rstrFile)
	{
		if (c_rstrFile.empty() || !CResourceManager::IsInstance() ||
			!CResourceManager::Instance().IsFileExist(c_rstrFile.c_str()))
			return nullptr;
		CGraphicImage* pkImage = CGraphicImage::Find(c_rstrFile.c_str());
		if (!pkImage)
			return nullptr;
		CGraphicImageInstance* pkInstance = CGraphicImageInstance::New();
		pkInstance->SetImage(pkImage);
		// Images without a size are refused here, so the drawing functions can divide by width and
		// height without testing them again.
		if (pkInstance->IsEmpty() || pkInstance->GetWidth() <= 0 || pkInstance->GetHeight() <= 0)
		{
			CGraphicImageInstance::Delete(pkInstance);
			return nullptr;
		}
		return pkInstance;
	}
}

// Returns the cache's instance for a name, loading it on first use; callers must not delete it.
// Everyone who draws the same name shares one instance, so scale, position and colour have to be
// set before each Render.
CGraphicImageInstance* CTouchControls::__GetImage(const std::string& c_rstrName)
{
	if (!m_pkImages || c_rstrName.empty())
		return nullptr;
	auto it = m_pkImages->kByName.find(c_rstrName);
	if (it != m_pkImages->kByName.end())
		return it->second;
	std::string strFile = c_rstrName;
	if (c_rstrName.rfind("custom:", 0) == 0)
	{
		// "custom:3" stands for whatever ms_astrCustomTile[3] names at that moment. That name does
		// not pass through __ResolveImage, so it has to be a full path even when it starts with
		// "touch_".
		const int n = std::atoi(c_rstrName.c_str() + 7);
		strFile = n >= 0 && n < CUSTOM_TILE_COUNT ? ms_astrCustomTile[n] : std::string();
	}
	else
		strFile = __ResolveImage(c_rstrName.c_str());
	CGraphicImageInstance* pkInstance = LoadImageInstance(strFile);
	// Failures are stored as null too, so a missing file is looked for once and not in every
	// frame. A file that turns up later is noticed only after the entry is removed.
	m_pkImages->kByName[c_rstrName] = pkInstance;
	return pkInstance;
}

// ---- primitives ----

void CTouchControls::__DrawCircle(CGraphicImageTexture* pkTexture, float x, float y, float fRadius, uint32_t dwColor)
{
	// Written as a negated comparison so that a radius that is not a number is turned away along
	// with zero and negative ones.
	if (!pkTexture || !(fRadius > 0.0f))
		return;
	const float l = x - fRadius - 0.5f, t = y - fRadius - 0.5f, r = x + fRadius - 0.5f, b = y + fRadius - 0.5f;
	const SPDTVertex c_akCorners[4] = {
		{l, t, 0.0f, dwColor, 0.0f, 0.0f}, {r, t, 0.0f, dwColor, 1.0f, 0.0f},
		{l, b, 0.0f, dwColor, 0.0f, 1.0f}, {r, b, 0.0f, dwColor, 1.0f, 1.0f},
	};
	DrawImageQuad(pkTexture, c_akCorners);
}

void CTouchControls::__DrawBar(float fLeft, float fTop, float fRight, float fBottom, uint32_t dwColor)
{
	CScreen kScreen;
	// Splits the packed colour, alpha in the top byte and then red, green and blue, into the
	// floats the screen expects. 0xA6150F0A has alpha 166 of 255, about 0.65.
	kScreen.SetDiffuseColor(static_cast<float>((dwColor >> 16) & 0xFF) / 255.0f,
		static_cast<float>((dwColor >> 8) & 0xFF) / 255.0f, static_cast<float>(dwColor & 0xFF) / 255.0f,
		static_cast<float>(dwColor >> 24) / 255.0f);
	kScreen.RenderBar2d(fLeft, fTop, fRight, fBottom, 0.0f);
}

// The frame lies outside the given rectangle. The top and bottom bars take the corners and the
// side bars stop short of them, so no pixel is blended twice when the colour is translucent.
void CTouchControls::__DrawFrame(float fLeft, float fTop, float fRight, float fBottom, float fWidth, uint32_t dwColor)
{
	__DrawBar(fLeft - fWidth, fTop - fWidth, fRight + fWidth, fTop, dwColor);
	__DrawBar(fLeft - fWidth, fBottom, fRight + fWidth, fBottom + fWidth, dwColor);
	__DrawBar(fLeft - fWidth, fTop, fLeft, fBottom, dwColor);
	__DrawBar(fRight, fTop, fRight + fWidth, fBottom, dwColor);
}

namespace
{
	// The text instances are shared by all labels, so each draw sets text, colour and position
	// anew. Update has to come after these and before Render.
	void DrawTextInstance(CGraphicTextInstance* pkText, const char* c_szText, float x, float y, uint32_t dwColor)
	{
		pkText->SetValueString(c_szText);
		pkText->SetColor(dwColor);
		pkText->SetPosition(x, y);
		pkText->Update();
		pkText->Render();
	}
}

void CTouchControls::__DrawText(const char* c_szText, float x, float y, uint32_t dwColor)
{
	if (!c_szText || !*c_szText || !m_apkTexts[FONT_SMALL])
		return;
	// y is the middle of the line, while the instance aligns at the top, so 7 pixels are taken
	// off. Rounding to whole pixels keeps the glyphs sharp: y 100.3 gives 93.
	DrawTextInstance(m_apkTexts[FONT_SMALL], c_szText, std::floor(x + 0.5f), std::floor(y - 7.0f + 0.5f), dwColor);
}

void CTouchControls::__DrawShadowText(const char* c_szText, float x, float y, uint32_t dwColor, int iAlign)
{
	CGraphicTextInstance* pkText = m_apkTexts[FONT_MEDIUM];
	if (!c_szText || !*c_szText || !pkText)
		return;
	// Set on every call, because the instance is shared and keeps the alignment of whoever drew
	// last.
	pkText->SetHorizontalAlign(iAlign);
	const float c_fX = std::floor(x + 0.5f), c_fY = std::floor(y - 8.0f + 0.5f);
	// The shadow goes first, one pixel right and down, so that the coloured text covers it.
	DrawTextInstance(pkText, c_szText, c_fX + 1.0f, c_fY + 1.0f, 0xE0000000);
	DrawTextInstance(pkText, c_szText, c_fX, c_fY, dwColor);
}

void CTouchControls::__DrawLargeText(const char* c_szText, float x, float y, uint32_t dwColor)
{
	if (!c_szText || !*c_szText || !m_apkTexts[FONT_LARGE])
		return;
	// Here y is the top of the line, unlike in __DrawText and __DrawShadowText; callers that want
	// the text centred subtract half the height themselves.
	DrawTextInstance(m_apkTexts[FONT_LARGE], c_szText, std::floor(x + 0.5f), std::floor(y + 0.5f), dwColor);
}

// Measures with the medium face, so the result fits only texts drawn by __DrawShadowText. It
// leaves the measured string in the shared instance, which does no harm because each draw sets its
// own. Without the face the width is 0.
float CTouchControls::__GetTextWidth(const char* c_szText)
{
	CGraphicTextInstance* pkText = m_apkTexts[FONT_MEDIUM];
	if (!pkText || !c_szText)
		return 0.0f;
	pkText->SetValueString(c_szText);
	pkText->Update();
	int iWidth = 0, iHeight = 0;
	pkText->GetTextSize(&iWidth, &iHeight);
	return static_cast<float>(iWidth);
}

// Draws a HUD image so that the control painted in it gets the given radius and centre. False
// means that nothing was drawn and the caller should use its fallback.
bool CTouchControls::__DrawHudImage(int iImage, float x, float y, float fRadius, float fAlpha)
{
	if (iImage < 0 || iImage >= HUD_IMAGE_COUNT)
		return false;
	CGraphicImageInstance* pkImage = __GetImage(c_aszHudImages[iImage]);
	if (!pkImage)
		return false;
	const bool c_bBadge = iImage == HUD_BADGE;
	// k is the painted control's radius as a share of the image's width, and the anchor is its
	// middle measured from the top left. In an image 128 wide the radius is 54 and the middle 62,
	// so a wanted radius of 27 gives scale 0.5.
	const float k = c_bBadge ? 0.416667f : 0.421875f;
	const float c_fAnchor = c_bBadge ? 0.479166f : 0.484375f;
	const float w = static_cast<float>(pkImage->GetWidth()), h = static_cast<float>(pkImage->GetHeight());
	const float c_fScale = fRadius / (k * w);
	pkImage->SetScale(c_fScale, c_fScale);
	pkImage->SetPosition(x - c_fAnchor * w * c_fScale, y - c_fAnchor * h * c_fScale);
	pkImage->SetDiffuseColor(1.0f, 1.0f, 1.0f, fAlpha);
	pkImage->Render();
	return true;
}

bool CTouchControls::__DrawIcon(CGraphicImageInstance* pkImage, float x, float y, float fSize, float fAlpha, float r,
	float g, float b)
{
	if (!pkImage)
		return false;
	const float w = static_cast<float>(pkImage->GetWidth()), h = static_cast<float>(pkImage->GetHeight());
	// Fits the longer side to the size and keeps the proportions: a 64 by 32 image with size 32 is
	// drawn 32 by 16, centred on the point.
	const float c_fScale = fSize / std::max(w, h);
	pkImage->SetScale(c_fScale, c_fScale);
	pkImage->SetPosition(x - w * c_fScale * 0.5f, y - h * c_fScale * 0.5f);
	pkImage->SetDiffuseColor(r, g, b, fAlpha);
	pkImage->Render();
	return true;
}

// ---- the frame ----

void CTouchControls::RenderCallback(void* pvThis)
{
	if (pvThis)
		static_cast<CTouchControls*>(pvThis)->Render();
}

void CTouchControls::__DrawRipples(uint32_t dwNow)
{
	// The life is a divisor below, so a configured 0 is raised to 1 ms.
	const float c_fLife = std::max(1.0f, Config("RIPPLE_LIFE_MS"));
	// The pixel sizes below are meant for a screen 768 high and grow with the height.
	const float u = __GetScreenHeight() / 768.0f;
	for (const SRipple& c_rkRipple : m_akRipples)
	{
		// Time 0 marks an unused entry.
		if (c_rkRipple.dwTime == 0)
			continue;
		// Signed difference: the clock wraps.
		const int32_t c_iAge = static_cast<int32_t>(dwNow - c_rkRipple.dwTime);
		if (c_iAge < 0 || static_cast<float>(c_iAge) >= c_fLife)
			continue;
		// t runs from 0 to 1 over the ripple's life while b fades from 1 to 0. Halfway through, on
		// a screen 768 high, the outer radius D is 27.5, the inner radius E is 5.1 and the alphas
		// are halved.
		const float t = static_cast<float>(c_iAge) / c_fLife, b = 1.0f - t;
		const float D = (18.0f + 19.0f * t) * u, E = (4.5f + 1.2f * t) * u;
		const float x = c_rkRipple.fX, y = c_rkRipple.fY;
		__DrawCircle(m_pkDiscTexture, x, y, 1.24f * D, WithAlpha(0xF0C878, 120.0f * b));
		// Five rings, from 0.93 to 1.07 of the radius, with alphas 50, 80, 110, 80 and 50 before
		// fading, overlap into a soft glow. The layers are painted from back to front, so their
		// order shapes the look.
		for (int k = -2; k <= 2; ++k)
			__DrawCircle(m_pkRingTexture, x, y, (1.0f + 0.035f * static_cast<float>(k)) * D,
				WithAlpha(0xFFD68C, (110.0f - 30.0f * static_cast<float>(std::abs(k))) * b));
		__DrawCircle(m_pkRingTexture, x, y, D + 3.0f * u, WithAlpha(0x140D09, 170.0f * b));
		// Five nearly equal rings, each 1.8 percent smaller than the one before, make the bright
		// line thicker than the ring texture's own.
		for (int i = 0; i < 5; ++i)
			__DrawCircle(m_pkRingTexture, x, y, (1.0f - 0.018f * static_cast<float>(i)) * D, WithAlpha(0xCEB492, 240.0f * b));
		__DrawCircle(m_pkRingTexture, x, y, 0.89f * D, WithAlpha(0x140D09, 120.0f * b));
		__DrawCircle(m_pkDiscTexture, x, y, E + 1.5f * u, WithAlpha(0x140D09, 200.0f * b));
		__DrawCircle(m_pkDiscTexture, x, y, E, WithAlpha(0xECDCC4, 240.0f * b));
	}
}

void CTouchControls::Render()
{
	if (!m_bEnabled || !m_bCreated || !__IsScreenKnown())
		return;
	const uint32_t c_dwNow = UI::CWindowManager::Now();
	if (!CStateManager::IsInstance())
		return;
	// Faces and textures have to exist before the first draw below; both calls return at once in
	// later frames.
	__CreateFonts();
	__CreateTextures();

	CStateSaveGuard kStates;
	// Everything drawn here relies on these states: the alpha blending for fades and translucent
	// panels, the modulate stages for tinting the white textures by vertex colour.
	kStates.SaveRenderStates({{D3DRS_ALPHABLENDENABLE, 1}, {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
	                          {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA}});
	kStates.SaveTextureStageStates(0, {{D3DTSS_COLOROP, D3DTOP_MODULATE}, {D3DTSS_COLORARG1, D3DTA_TEXTURE},
	                                   {D3DTSS_COLORARG2, D3DTA_DIFFUSE}, {D3DTSS_ALPHAOP, D3DTOP_MODULATE},
	                                   {D3DTSS_ALPHAARG1, D3DTA_TEXTURE}, {D3DTSS_ALPHAARG2, D3DTA_DIFFUSE}});

	// Ripples depend neither on being in the game nor on the HUD being shown. Drawn first, they
	// lie beneath the controls.
	if (m_bRipple)
		__DrawRipples(c_dwNow);

	const bool c_bReached = m_bEditing || __IsInGame();
	// Button 0's function is set again in every frame, even while the HUD is hidden or suppressed,
	// so a change of m_bAtkAuto takes effect at the next Render.
	if (c_bReached)
		if (IAbstractPlayer* pkPlayer = IAbstractPlayer::InstancePtr())
			pkPlayer->SetMouseFunction(0, m_bAtkAuto ? IAbstractPlayer::MOUSE_FUNCTION_AUTO_ATTACK : IAbstractPlayer::MOUSE_FUNCTION_NONE);
	// The editor shows the controls even when they are hidden or suppressed, since they could not
	// be arranged otherwise.
	const bool c_bDraw = c_bReached && (m_bEditing || (!m_bHidden && !m_bSuppressed));
	if (c_bDraw)
	{
		const float W = __GetScreenWidth(), H = __GetScreenHeight();
		// The editor's dimming and the menu panel exclude each other. Both must come before the
		// controls, which are drawn on top, and the editor's buttons and hint come last to stay
		// above everything.
		if (m_bEditing)
			__DrawBar(0.0f, 0.0f, W, H, 0x60000000);
		else if (m_bMenuMode)
			__DrawMenuPanel();
		for (int i = 0; i < CONTROL_COUNT; ++i)
			__DrawControl(i, c_dwNow);
		if (m_bEditing)
			__DrawEditorOverlay();
	}

	kStates.Restore();
}

void CTouchControls::__DrawMenuPanel()
{
	__LayoutSidePanel();
	const float H = __GetScreenHeight();
	const float L = __GetPanelLeft();
	// The panel is measured in shares of the screen's height, its width included, so it keeps its
	// shape on any aspect ratio: at height 1000 it is 880 wide and 900 high.
	const float c_fTop = 0.05f * H, c_fBottom = 0.95f * H, c_fRight = L + 0.88f * H;
	__DrawBar(L, c_fTop, c_fRight, c_fBottom, 0xA6150F0A);
	// The dark frame is 2 pixels wide and the light one 1 pixel, drawn over its inner half. The
	// other order would hide the light line.
	__DrawFrame(L, c_fTop, c_fRight, c_fBottom, 2.0f, 0xFF0C0805);
	__DrawFrame(L, c_fTop, c_fRight, c_fBottom, 1.0f, 0xFFA8947E);
	const float c_fLineLeft = L + 0.033f * H, c_fLineRight = c_fLineLeft + 0.814f * H;
	__DrawBar(c_fLineLeft, 0.7234f * H, c_fLineRight, 0.7234f * H + 1.0f, 0xFF604E3F);
	__DrawShadowText(c_szPanelTitle, c_fLineLeft, 0.744f * H, 0xFFF0E8DC, CGraphicTextInstance::HORIZONTAL_ALIGN_LEFT);
	if (ms_szMenuInfo[0])
		__DrawShadowText(ms_szMenuInfo, c_fLineRight, 0.744f * H, 0xFFF0E8DC, CGraphicTextInstance::HORIZONTAL_ALIGN_RIGHT);
	// Between the strip's left and right groups.
	const int c_iLeft = ms_iStripLeft, m = ms_iStripCount;
	// The divider is drawn only when both groups have at least one item.
	if (c_iLeft > 0 && c_iLeft < m)
	{
		// Each item takes 0.11 of the height; the left group grows from the left end and the right
		// group ends at the right. With height 1000, five items and three on the left, the gap
		// runs from 330 to 594 and the line stands at 462 from the left edge of the strip.
		const float c_fLeftEnd = c_fLineLeft + static_cast<float>(c_iLeft) * 0.11f * H;
		const float c_fRightStart = c_fLineLeft + (0.814f - static_cast<float>(m - c_iLeft) * 0.11f) * H;
		const float x = std::floor((c_fLeftEnd + c_fRightStart) * 0.5f);
		__DrawBar(x, 0.7725f * H, x + 1.0f, 0.9025f * H, 0xFF604E3F);
	}
}

// Returns either a fixed text or szBuffer filled with one, so the buffer has to live as long as
// the result is used. The first slot becomes "Beceri 1", and the fifth starts the second group as
// F1.
const char* CTouchControls::__GetEditorTitle(int iIndex, char* szBuffer, size_t uSize)
{
	if (iIndex == CONTROL_JOYSTICK)
		return "Hareket \xC7ubu\xF0u";
	if (iIndex >= CONTROL_SLOT1 && iIndex < CONTROL_SLOT1 + 4)
	{
		std::snprintf(szBuffer, uSize, "Beceri %d", iIndex - CONTROL_SLOT1 + 1);
		return szBuffer;
	}
	if (iIndex >= CONTROL_SLOT1 + 4 && iIndex <= CONTROL_SLOT8)
	{
		std::snprintf(szBuffer, uSize, "F%d yuvas\xFD", iIndex - CONTROL_SLOT1 - 3);
		return szBuffer;
	}
	if (iIndex == CONTROL_PAGE)
		return "Sayfa";
	if (iIndex == CONTROL_ATKMODE)
		return "Sald\xFDr\xFD Modu";
	if (iIndex == CONTROL_SWAP)
		return "Sava\xFE / Men\xFC";
	return IsMenuControl(iIndex) ? GetMenuLabel(iIndex, 0) : GetControlDef(iIndex).c_szLabel;
}

// Stands in for a missing image: a tinted disc, a ring and the label. The pressed colour wins over
// the colours of the attack and swap controls.
void CTouchControls::__DrawFallback(int iIndex, float x, float y, float fRadius, float fAlpha, bool bPressed)
{
	uint32_t dwColor = 0x202830;
	if (bPressed)
		dwColor = 0xFFFFFF;
	else if (iIndex == CONTROL_ATTACK)
		dwColor = 0xB03020;
	else if (iIndex == CONTROL_SWAP)
		dwColor = 0x705020;
	__DrawCircle(m_pkDiscTexture, x, y, fRadius, WithAlpha(dwColor, fAlpha * 255.0f));
	__DrawCircle(m_pkRingTexture, x, y, fRadius, WithAlpha(0xE8D8A0, fAlpha * 255.0f));
	char szLabel[16];
	const char* c_szLabel = IsMenuControl(iIndex) ? GetMenuLabel(iIndex, 0) : GetControlDef(iIndex).c_szLabel;
	if (iIndex == CONTROL_PAGE)
	{
		std::snprintf(szLabel, sizeof(szLabel), "S%d", __GetQuickPage() + 1);
		c_szLabel = szLabel;
	}
	else if (iIndex == CONTROL_SWAP)
		c_szLabel = m_bMenuMode ? "Sava\xFE" : "Men\xFC";
	__DrawText(c_szLabel, x, y, 0xFFFFFFFF);
}

void CTouchControls::__DrawMenuIcon(int iIndex, float x, float y, float fRadius, float fAlpha, bool bPressed)
{
	std::string strName;
	if (iIndex >= CONTROL_M_CUSTOM1 && iIndex < CONTROL_M_CUSTOM1 + CUSTOM_TILE_COUNT)
		strName = "custom:" + std::to_string(iIndex - CONTROL_M_CUSTOM1);
	else if (iIndex == CONTROL_M_EVENT && m_bEventActive)
		strName = "touch_event_on.tga";
	else if (iIndex == CONTROL_M_TOPEXPAND && m_bEventActive)
		strName = "touch_topexpand_on.tga";
	else
		strName = c_aszMenuIcons[iIndex - MENU_FIRST];
	// For an ordinary control the name came from the table at iIndex minus MENU_FIRST, so this
	// function may be called for menu controls only.
	CGraphicImageInstance* pkIcon = __GetImage(strName);
	// Menu icons are drawn stronger than the configured alpha, which otherwise shapes the fallback
	// disc: 0.4 becomes 0.85, and from 0.55 upwards they are opaque.
	const float c_fAlpha = std::min(1.0f, fAlpha + 0.45f);
	if (pkIcon)
	{
		// Images outside the "touch_" set get a bright square behind them while pressed, and
		// custom tiles count among these because their key starts with "custom:". It must be drawn
		// before the icon.
		if (bPressed && strName.rfind("touch_", 0) != 0)
			__DrawBar(x - 1.1f * fRadius, y - 1.1f * fRadius, x + 1.1f * fRadius, y + 1.1f * fRadius, 0xA0C0A060);
		__DrawIcon(pkIcon, x, y, (bPressed ? 1.8f : 2.0f) * fRadius, c_fAlpha);
	}
	else
		__DrawFallback(iIndex, x, y, fRadius, fAlpha, bPressed);
	if (m_bMenuMode && !m_bEditing)
		__DrawText(GetMenuLabel(iIndex, 0), x, y + fRadius + 9.0f, 0xFFE8D8B0);
}

void CTouchControls::__DrawTile(int iIndex, float x, float y, bool bPressed)
{
	const float H = __GetScreenHeight();
	const float s = 0.145f * H;
	const bool c_bCustom = iIndex >= CONTROL_M_CUSTOM1 && iIndex < CONTROL_M_CUSTOM1 + CUSTOM_TILE_COUNT;
	std::string strName;
	if (c_bCustom)
	{
		// A custom tile without an image name is not drawn at all, not even as a fallback disc.
		if (ms_astrCustomTile[iIndex - CONTROL_M_CUSTOM1].empty())
			return;
		strName = "custom:" + std::to_string(iIndex - CONTROL_M_CUSTOM1);
	}
	else
	{
		char szName[96];
		std::snprintf(szName, sizeof(szName), "touch_tile_%s%s.tga", GetMenuName(iIndex),
			iIndex == CONTROL_M_EVENT && m_bEventActive ? "_on" : "");
		strName = szName;
	}
	CGraphicImageInstance* pkTile = __GetImage(strName);
	const bool c_bActive = IsMenuActive(iIndex);
	if (!pkTile)
	{
		// Without a tile picture the plain icon takes its place, at 0.6 of the control's radius.
		__DrawMenuIcon(iIndex, x, y, m_akControls[iIndex].fRadius * H * 0.6f, m_akControls[iIndex].fAlpha, bPressed);
		return;
	}
	// Ten squares from the largest to the smallest, with alphas from 8 to 44, overlap into a glow
	// that grows stronger towards the tile. The first reaches 15 pixels beyond the tile's edge,
	// the last 1.5.
	if (c_bActive)
		for (int i = 0; i < 10; ++i)
		{
			const float c_fGrow = s * 0.5f + static_cast<float>(10 - i) * 1.5f;
			__DrawBar(x - c_fGrow, y - c_fGrow, x + c_fGrow, y + c_fGrow, WithAlpha(0xFF6040, 8.0f + 4.0f * static_cast<float>(i)));
		}
	float r = 1.0f, g = 1.0f, b = 1.0f, dy = 0.0f;
	// The active tint wins over the pressed one; a pressed active tile still shrinks below. Active
	// tiles also sit slightly lower, by 2 pixels at a height of 600.
	if (c_bActive)
	{
		g = 0.58f;
		b = 0.52f;
		dy = 2.0f * H / 600.0f;
	}
	else if (bPressed)
	{
		g = 0.92f;
		b = 0.78f;
	}
	// Tiles are always opaque; the control's own alpha is used only when the picture is missing.
	__DrawIcon(pkTile, x, y + dy, bPressed ? 0.94f * s : s, 1.0f, r, g, b);
	if (c_bCustom && GetMenuLabel(iIndex, 0)[0])
		__DrawText(GetMenuLabel(iIndex, 0), x, y + 0.33f * s, 0xFFFFFFFF);
}

bool CTouchControls::__DrawStripItem(int iIndex, float x, float y, float fRadius, bool bPressed)
{
	const float H = __GetScreenHeight();
	char szName[96];
	std::snprintf(szName, sizeof(szName), "touch_strip_%s.tga", GetMenuName(iIndex));
	CGraphicImageInstance* pkImage = __GetImage(szName);
	if (!pkImage)
		return false;
	const bool c_bActive = IsMenuActive(iIndex);
	const float g = c_bActive ? 0.58f : (bPressed ? 0.92f : 1.0f);
	const float b = c_bActive ? 0.52f : (bPressed ? 0.78f : 1.0f);
	const float w = static_cast<float>(pkImage->GetWidth()), h = static_cast<float>(pkImage->GetHeight());
	// The one percent of tolerance keeps an image that is a pixel off square from being taken for
	// a tall one.
	if (h > 1.01f * w)
	{
		// A tall image carries its own text.
		const float c_fScale = 2.0f * fRadius / 0.625f / w;
		// 0.625 of a tall image's width is made to span the control's diameter: with width 160 and
		// radius 50 the scale is 1. The image starts at the control's top edge and moves down a
		// little when pressed instead of shrinking.
		pkImage->SetScale(c_fScale, c_fScale);
		pkImage->SetPosition(x - w * c_fScale * 0.5f, y - fRadius + (bPressed ? 0.004f * H : 0.0f));
		pkImage->SetDiffuseColor(1.0f, g, b, 1.0f);
		pkImage->Render();
		return true;
	}
	__DrawIcon(pkImage, x, y, (bPressed ? 1.84f : 2.0f) * fRadius, 1.0f, 1.0f, g, b);
	// Items of the left group and of the right group get different label colours, decided by their
	// place in the strip.
	const uint32_t c_dwText = __FindStrip(iIndex) < ms_iStripLeft ? 0xFFF0E0BA : 0xFFFFBEAA;
	__DrawText(GetMenuLabel(iIndex, 0), x, y + fRadius + 0.02f * H, c_dwText);
	__DrawText(GetMenuLabel(iIndex, 1), x, y + fRadius + 0.042f * H, c_dwText);
	return true;
}

void CTouchControls::__DrawControl(int i, uint32_t dwNow)
{
	const STouchControl& k = m_akControls[i];
	// The editor also shows controls that are invisible or covered, but one that is not enabled
	// stays away even there.
	if (!(k.bVisible || m_bEditing) || !IsControlEnabled(i) || (m_abCovered[i] && !m_bEditing))
		return;
	const float W = __GetScreenWidth(), H = __GetScreenHeight();
	// The centre uses shares of width and height, while the radius is a share of the height alone,
	// so circles stay round on any aspect ratio.
	const float x = k.fX * W, y = k.fY * H, R = k.fRadius * H;
	// A control switched off by the player stays faintly visible in the editor so that it can be
	// selected.
	const float a = (m_bEditing && !k.bVisible) ? 0.15f : k.fAlpha;
	const bool c_bPressed = __IsControlHeld(i);
	char szText[64];

	if (i == CONTROL_MENU || i == CONTROL_GEAR)
	{
		CGraphicImageInstance* pkImage = __GetImage(i == CONTROL_MENU ? "touch_menu.tga" : "touch_gear.tga");
		if (!pkImage && i == CONTROL_GEAR)
			pkImage = __GetImage("touch_system.tga");
		if (!__DrawIcon(pkImage, x, y, (c_bPressed ? 1.8f : 2.0f) * R, std::min(1.0f, a + 0.45f)))
			__DrawFallback(i, x, y, R, a, c_bPressed);
		// The red dot announces a running event on the menu button while the menu is closed; with
		// the menu open, the event control carries its own dot.
		if (i == CONTROL_MENU && m_bEventActive && !m_bMenuMode)
			__DrawCircle(m_pkDiscTexture, x + 0.7f * R, y - 0.7f * R, 0.24f * R, 0xFFE53A2E);
	}
	else if (i == CONTROL_JOYSTICK)
	{
		if (!__DrawHudImage(HUD_JOY_BASE, x, y, R, std::min(1.0f, a + 0.1f)))
			__DrawFallback(i, x, y, R, a, c_bPressed);
		float vx = 0.0f, vy = 0.0f;
		__GetJoystickVector(vx, vy);
		// A stick vector of length 1 moves the knob 0.6 of the base's radius from the middle; at
		// rest it sits in the centre.
		const float kx = x + 0.6f * R * vx, ky = y + 0.6f * R * vy;
		if (!__DrawHudImage(HUD_JOY_KNOB, kx, ky, 0.42f * R, std::min(1.0f, a + 0.37f)))
			__DrawCircle(m_pkDiscTexture, kx, ky, 0.42f * R, WithAlpha(0xC8B880, std::min(1.0f, a + 0.25f) * 255.0f));
	}
	else if (i == CONTROL_ATTACK)
		__DrawAttack(x, y, R, a, c_bPressed);
	else if (IsQuickSlotControl(i))
	{
		const int c_iSlot = i - CONTROL_SLOT1;
		const SSlotContent c_kContent = __GetSlotContent(c_iSlot);
		// A slot marked for clearing is shown as empty while editing, although the player still
		// holds its content.
		const bool c_bMarked = m_bEditing && m_abQuickClear[c_iSlot];
		int iImage = c_bPressed ? HUD_BTN_DOWN : HUD_BTN;
		// Empty or marked comes first, then active, then pressed; an active slot therefore does
		// not show the pressed image.
		if (c_kContent.bEmpty || c_bMarked)
			iImage = HUD_EMPTY;
		else if (c_kContent.bActive && !m_bEditing)
			iImage = HUD_BTN_ACTIVE;
		if (!__DrawHudImage(iImage, x, y, R, a))
			__DrawFallback(i, x, y, R, a, c_bPressed);
		if (!c_kContent.bEmpty && !c_bMarked)
			__DrawQuickSlotIcon(c_kContent, x, y, R, a, 1.0f, dwNow);
		// While editing, a badge at the lower right names the slot. Otherwise a green ring marks
		// the slots as targets while the window manager has something attached and a drop handler
		// is set.
		if (m_bEditing)
		{
			const float bx = x + 0.72f * R, by = y + 0.72f * R;
			__DrawHudImage(HUD_BADGE, bx, by, 0.38f * R, a);
			__DrawText(GetControlDef(i).c_szLabel, bx, by, 0xFFE8D8C0);
		}
		else if (UI::CWindowManager::IsInstance() && UI::CWindowManager::Instance().IsAttaching() && HasSlotDropHandler())
			__DrawCircle(m_pkRingTexture, x, y, 1.12f * R, 0xFF40FF40);
	}
	else if (i == CONTROL_PICKUP || i == CONTROL_MOUNT || i == CONTROL_TARGET || i == CONTROL_PAGE || i == CONTROL_ATKMODE)
	{
		int iImage = HUD_BTN;
		switch (i)
		{
		case CONTROL_PICKUP: iImage = c_bPressed ? HUD_PICKUP_DOWN : HUD_PICKUP; break;
		case CONTROL_MOUNT:  iImage = c_bPressed ? HUD_MOUNT_DOWN : HUD_MOUNT; break;
		case CONTROL_TARGET: iImage = c_bPressed ? HUD_TARGET_DOWN : HUD_TARGET; break;
		case CONTROL_PAGE:   iImage = c_bPressed ? HUD_BTN_DOWN : HUD_BTN; break;
		default:             iImage = HUD_ATK_AUTO + 2 * (m_bAtkAuto ? 0 : 1) + (c_bPressed ? 1 : 0); break;
		}
		// The page number is added only over the image, because the fallback already writes it as
		// its label.
		if (!__DrawHudImage(iImage, x, y, R, a))
			__DrawFallback(i, x, y, R, a, c_bPressed);
		else if (i == CONTROL_PAGE)
		{
			std::snprintf(szText, sizeof(szText), "S%d", __GetQuickPage() + 1);
			__DrawText(szText, x, y, 0xFFE8D8C0);
		}
		if (m_bEditing)
		{
			const char* c_szTitle = __GetEditorTitle(i, szText, sizeof(szText));
			if (i == CONTROL_MOUNT || i == CONTROL_TARGET)
				__DrawShadowText(c_szTitle, x, y - R - 10.0f, 0xFFFFFFFF, CGraphicTextInstance::HORIZONTAL_ALIGN_CENTER);
			else
				__DrawShadowText(c_szTitle, x - R - 6.0f, y, 0xFFFFFFFF, CGraphicTextInstance::HORIZONTAL_ALIGN_RIGHT);
		}
	}
	else if (IsMenuControl(i))
	{
		// The order of these tests matters: an item of the strip is drawn as such before the side
		// panel is asked, and what belongs to neither gets the plain icon.
		if (m_bMenuMode && !m_bEditing && __FindStrip(i) >= 0)
		{
			if (!__DrawStripItem(i, x, y, R, c_bPressed))
				__DrawMenuIcon(i, x, y, R, a, c_bPressed);
		}
		else if (m_bMenuMode && !m_bEditing && i >= CONTROL_M_CHARACTER && __FindSidePanel(i) >= 0)
			__DrawTile(i, x, y, c_bPressed);
		else
			__DrawMenuIcon(i, x, y, R, a, c_bPressed);
		if (m_bMenuMode && !m_bEditing)
		{
			if (IsPromoted(i))
			{
				// The dark disc goes first and the smaller orange one on top, which leaves a dark
				// rim around the mark.
				__DrawCircle(m_pkDiscTexture, x - 0.7f * R, y - 0.7f * R, 0.2f * R, 0xFF140C06);
				__DrawCircle(m_pkDiscTexture, x - 0.7f * R, y - 0.7f * R, 0.14f * R, 0xFFF0A11C);
			}
			if (i == CONTROL_M_EVENT && m_bEventActive)
				__DrawCircle(m_pkDiscTexture, x + 0.7f * R, y - 0.7f * R, 0.2f * R, 0xFFE53A2E);
		}
	}
	else
		__DrawFallback(i, x, y, R, a, c_bPressed);

	if (m_bEditing && i == m_iSelected)
		__DrawCircle(m_pkRingTexture, x, y, 1.15f * R, 0xFF40FF40);
}

void CTouchControls::__DrawEditorOverlay()
{
	const float W = __GetScreenWidth();
	// Each button overwrites this with its own bottom edge, so the hint ends up below the last
	// one.
	float fBottom = 96.0f;
	for (int i = 0; i < EDITOR_BUTTON_COUNT; ++i)
	{
		const SRect c_kRect = __GetEditorButtonRect(i);
		const bool c_bEnabled = __IsEditorButtonEnabled(i);
		bool bPressed = false;
		// Any finger can hold a button, so all of them are checked.
		for (const STouchFinger& c_rkFinger : m_akFingers)
			bPressed = bPressed || (c_rkFinger.bActive && c_rkFinger.iMode == FINGER_EDITOR_BUTTON && c_rkFinger.iIndex == i);
		__DrawBar(c_kRect.fLeft, c_kRect.fTop, c_kRect.fRight, c_kRect.fBottom, bPressed ? 0xF55A3C14 : 0xEC160F08);
		const uint32_t c_dwFrame = !c_bEnabled ? 0xFF5A544C : (i == EDITOR_SAVE ? 0xFFF0A11C : 0xFF6B4A17);
		__DrawFrame(c_kRect.fLeft, c_kRect.fTop, c_kRect.fRight, c_kRect.fBottom, 1.0f, c_dwFrame);
		__DrawShadowText(c_aszEditorButtons[i], (c_kRect.fLeft + c_kRect.fRight) * 0.5f,
			(c_kRect.fTop + c_kRect.fBottom) * 0.5f, c_bEnabled ? 0xFFFFE2B0 : 0xFF968C80,
			CGraphicTextInstance::HORIZONTAL_ALIGN_CENTER);
		fBottom = c_kRect.fBottom;
	}
	char szTitle[64];
	char szHint[256];
	if (m_iSelected >= 0 && m_iSelected < CONTROL_COUNT)
		std::snprintf(szHint, sizeof(szHint), c_szHintSelected, __GetEditorTitle(m_iSelected, szTitle, sizeof(szTitle)));
	else
		std::snprintf(szHint, sizeof(szHint), "%s", c_szHintNone);
	// The bar is as wide as the measured hint plus 12 pixels on either side. The hint must
	// therefore be complete before this line.
	const float c_fWidth = __GetTextWidth(szHint) + 24.0f;
	const float c_fY = fBottom + 18.0f;
	__DrawBar(W * 0.5f - c_fWidth * 0.5f, c_fY - 10.0f, W * 0.5f + c_fWidth * 0.5f, c_fY + 10.0f, 0x96000000);
	__DrawShadowText(szHint, W * 0.5f, c_fY, 0xFFFFE080, CGraphicTextInstance::HORIZONTAL_ALIGN_CENTER);
}

int CTouchControls::__GetQuickPage()
{
	IAbstractPlayer* pkPlayer = IAbstractPlayer::InstancePtr();
	// The page counts from 0 and is kept within 0 to 98, so the labels, which add 1, run from S1
	// to S99. Without a player it is page 0.
	return pkPlayer ? std::clamp(pkPlayer->GetQuickPage(), 0, 98) : 0;
}

void CTouchControls::__DrawAttack(float x, float y, float R, float a, bool bPressed)
{
	IAbstractPlayer* pkPlayer = IAbstractPlayer::InstancePtr();
	IAbstractIconSource* pkIcons = IAbstractIconSource::InstancePtr();
	const uint32_t c_dwWeapon = pkPlayer ? pkPlayer->GetItemIndex(IAbstractPlayer::INVENTORY_WINDOW, IAbstractPlayer::WEAPON_CELL) : 0;
	CGraphicImage* pkIcon = c_dwWeapon && pkIcons ? __HoldIcon(pkIcons->GetItemIcon(c_dwWeapon)) : nullptr;
	// With no weapon, no icon source or no loaded icon, the attack control shows its standard
	// image. Past this point the icon and its source are known to be there.
	if (!pkIcon || pkIcon->GetWidth() <= 0 || pkIcon->GetHeight() <= 0)
	{
		if (!__DrawHudImage(bPressed ? HUD_ATTACK_DOWN : HUD_ATTACK, x, y, R, a))
			__DrawFallback(CONTROL_ATTACK, x, y, R, a, bPressed);
		return;
	}
	if (!__DrawHudImage(bPressed ? HUD_ATTACK_RING_DOWN : HUD_ATTACK_RING, x, y, R, a))
		__DrawFallback(CONTROL_ATTACK, x, y, R, a, bPressed);
	// The weapon's own slant is turned to about 30 degrees.
	int iType = 0, iSubType = 0;
	// The slant assumed for the icon when its type is unknown or not listed below; it gives a turn
	// of 30 minus 21.5, that is 8.5 degrees clockwise.
	float fSlant = 21.5f;
	if (pkIcons->GetItemType(c_dwWeapon, &iType, &iSubType) && iType == IAbstractIconSource::ITEM_TYPE_WEAPON)
	{
		if (iSubType == 1)
			fSlant = 45.0f;
		else if (iSubType == 3)
			fSlant = 11.7f;
		else if (iSubType == 2 || iSubType == 4 || iSubType == 5)
			fSlant = 30.0f;
	}
	// A slant of 45 gives minus 15, a turn counter-clockwise; 11.7 gives 18.3 clockwise; 30 leaves
	// the icon as it is.
	const float c_fDegrees = 30.0f - fSlant;
	const float c_fRad = c_fDegrees * c_fHudPi / 180.0f;
	const float w = static_cast<float>(pkIcon->GetWidth()), h = static_cast<float>(pkIcon->GetHeight());
	// The size of the upright box around the turned icon. A 32 by 32 icon turned by 15 degrees
	// needs about 39.2 each way, so scaling by the plain size would let its corners stick out of
	// the ring.
	const float c_fBoxW = w * std::fabs(std::cos(c_fRad)) + h * std::fabs(std::sin(c_fRad));
	const float c_fBoxH = w * std::fabs(std::sin(c_fRad)) + h * std::fabs(std::cos(c_fRad));
	const float c_fScale = 2.0f * 0.7963f * 0.9f * R / std::max(c_fBoxW, c_fBoxH);
	const float c_fY = y + (bPressed ? 1.0f : 0.0f);
	// The same icon in black, shifted by 1.5 pixels, serves as a shadow and has to be drawn first.
	DrawTurnedImage(pkIcon, x + 1.5f, c_fY + 1.5f, c_fScale, c_fDegrees, WithAlpha(0x000000, 0.55f * a * 255.0f));
	DrawTurnedImage(pkIcon, x, c_fY, c_fScale, c_fDegrees, WhiteWithAlpha(a));
}

namespace
{
	CGraphicImageInstance* LoadImageInstance(const std::string& c_rstrFile);
}

// Passes an icon on only after an instance in the cache holds it. One instance is made for each
// distinct icon and kept until the cache is cleared. The result still belongs to its source and
// must not be deleted by the caller.
CGraphicImage* CTouchControls::__HoldIcon(CGraphicImage* pkIcon) const
{
	if (!pkIcon || !m_pkImages)
		return nullptr;
	auto it = m_pkImages->kIcons.find(pkIcon);
	if (it == m_pkImages->kIcons.end())
	{
		CGraphicImageInstance* pkInstance = CGraphicImageInstance::New();
		pkInstance->SetImage(pkIcon);
		it = m_pkImages->kIcons.emplace(pkIcon, pkInstance).first;
	}
	// The entry stays even when the image is empty, and the test runs on each call, so an icon
	// that becomes available later is picked up.
	return it->second->IsEmpty() ? nullptr : pkIcon;
}

CTouchControls::SSlotContent CTouchControls::__GetSlotContent(int iLocalSlot) const
{
	SSlotContent kContent;
	IAbstractPlayer* pkPlayer = IAbstractPlayer::InstancePtr();
	IAbstractIconSource* pkIcons = IAbstractIconSource::InstancePtr();
	int iType = IAbstractPlayer::QUICK_SLOT_EMPTY, iPosition = 0;
	// The content starts out as empty, so every early return here, and any slot type other than
	// item and skill, reports an empty slot.
	if (!pkPlayer || !pkPlayer->GetLocalQuickSlotData(iLocalSlot, &iType, &iPosition))
		return kContent;
	if (iType == IAbstractPlayer::QUICK_SLOT_ITEM)
	{
		const uint32_t c_dwVnum = pkPlayer->GetItemIndex(IAbstractPlayer::INVENTORY_WINDOW, iPosition);
		if (c_dwVnum == 0)
			return kContent;
		kContent.bEmpty = false;
		kContent.pkIcon = pkIcons ? __HoldIcon(pkIcons->GetItemIcon(c_dwVnum)) : nullptr;
		kContent.dwCount = pkPlayer->GetItemCount(IAbstractPlayer::INVENTORY_WINDOW, iPosition);
		// Only listed items are asked for their socket; for others a value there says nothing
		// about being active.
		if (std::find(std::begin(c_adwActiveItems), std::end(c_adwActiveItems), c_dwVnum) != std::end(c_adwActiveItems))
			kContent.bActive = pkPlayer->GetItemRuvakSocket(IAbstractPlayer::INVENTORY_WINDOW, iPosition, 0) != 0;
	}
	else if (iType == IAbstractPlayer::QUICK_SLOT_SKILL)
	{
		const uint32_t c_dwSkill = pkPlayer->GetSkillIndex(iPosition);
		if (c_dwSkill == 0)
			return kContent;
		kContent.bEmpty = false;
		kContent.pkIcon = pkIcons ? __HoldIcon(pkIcons->GetSkillIcon(c_dwSkill, pkPlayer->GetSkillGrade(iPosition))) : nullptr;
		kContent.bActive = pkPlayer->IsSkillActive(iPosition);
		kContent.fCoolTime = pkPlayer->GetSkillRemainingCoolTime(iPosition);
	}
	return kContent;
}

// f chooses the shape: below 1.4 the icon is cut to a disc of fixed size, from 1.4 on it is a
// square image whose longer side is 2 f R.
void CTouchControls::__DrawQuickSlotIcon(const SSlotContent& c_rkContent, float x, float y, float R, float a, float f,
	uint32_t dwNow)
{
	const float c_fAlpha = std::min(1.0f, a + 0.35f);
	const bool c_bDisc = f < 1.4f;
	if (c_rkContent.pkIcon)
	{
		if (!c_bDisc)
		{
			const float c_fSize = static_cast<float>(std::max(c_rkContent.pkIcon->GetWidth(), c_rkContent.pkIcon->GetHeight()));
			if (c_fSize > 0.0f)
				DrawTurnedImage(c_rkContent.pkIcon, x, y, f * R / c_fSize * 2.0f, 0.0f, WhiteWithAlpha(c_fAlpha));
		}
		else
		{
			DrawImageDisc(c_rkContent.pkIcon, x, y, 0.87f * R, WhiteWithAlpha(c_fAlpha));
			__DrawCircle(m_pkRingTexture, x, y, 0.87f * R, WhiteWithAlpha(c_fAlpha));
		}
	}
	char szText[16];
	if (c_rkContent.dwCount > 1)
	{
		std::snprintf(szText, sizeof(szText), "%u", c_rkContent.dwCount);
		__DrawText(szText, x + 0.62f * R, y + 0.48f * R, 0xFFFFFFFF);
	}
	// The second test keeps an endless cool-down away from the conversion to a number.
	if (c_rkContent.fCoolTime > 0.0f && std::isfinite(c_rkContent.fCoolTime))
	{
		__DrawCircle(m_pkDiscTexture, x, y, (c_bDisc ? 0.8f : 0.95f) * R, 0xA0000000);
		// Rounded up, so 0.2 seconds still shows 1 and the number never reads 0 while the slot is
		// cooling. The limit keeps the value within an int and the text short.
		std::snprintf(szText, sizeof(szText), "%d", static_cast<int>(std::min(99999.0f, std::ceil(c_rkContent.fCoolTime))));
		__DrawLargeText(szText, x, y - 12.0f, 0xFFFFFFFF);
	}
	if (!c_rkContent.bActive)
		return;
	if (m_pkImages && !m_pkImages->bAnimationLoaded)
	{
		// Set before loading, so missing frames are not looked for again in every frame drawn.
		m_pkImages->bAnimationLoaded = true;
		for (int i = 0; i < 13; ++i)
		{
			char szName[96];
			std::snprintf(szName, sizeof(szName), "%stouch_active_%02d.tga", c_szTouchFolder, i);
			CGraphicImageInstance* pkFrame = LoadImageInstance(szName);
			if (!pkFrame)
				break;
			m_pkImages->kAnimation.push_back(pkFrame);
		}
	}
	if (c_bDisc && m_pkImages && !m_pkImages->kAnimation.empty())
	{
		// Each frame lasts 60 ms and the cycle 780 ms: at 1000 ms, 16 modulo 13 gives frame 3. The
		// cycle is fixed at 13, so when fewer frames were loaded the rest of it passes without a
		// mark.
		const size_t c_uFrame = (dwNow / 60) % 13;
		if (c_uFrame < m_pkImages->kAnimation.size())
			__DrawIcon(m_pkImages->kAnimation[c_uFrame], x, y, 2.0f * R, 1.0f);
		return;
	}
	// Without the animation, or for the square shape, two rings pulse instead. The alpha swings
	// between 0.3 and 1 of full strength about once a second, as 0.006 per millisecond makes a
	// period of some 1047 ms.
	const float c_fPulse = (0.65f + 0.35f * std::sin(0.006f * static_cast<float>(dwNow))) * 255.0f;
	__DrawCircle(m_pkRingTexture, x, y, 1.1f * R, WithAlpha(0xFFD040, c_fPulse));
	__DrawCircle(m_pkRingTexture, x, y, 1.02f * R, WithAlpha(0xFFE890, c_fPulse));
}
