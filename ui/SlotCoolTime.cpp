/*
 * Turns the seconds left into a short centred text and draws it from a cache. RenderCoolTimeText
 * asks the provider for the font on every call, formats the time, and looks the string up in two
 * maps, creating a text instance only for a new key; slots showing the same string share it and
 * just move it. Cached instances are tied to the font they were made with, so a changed font drops
 * both maps.
 */
#include "ui/SlotCoolTime.h"

#include "graphics/GraphicText.h"
#include "graphics/GraphicTextInstance.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

namespace
{
	// Deleter that returns an instance through Delete, the counterpart of New, so clearing a map
	// releases its texts.
	struct STextInstanceReturn
	{
		void operator()(CGraphicTextInstance* pk) const { CGraphicTextInstance::Delete(pk); }
	};
	using TTextPtr = std::unique_ptr<CGraphicTextInstance, STextInstanceReturn>;

	struct SCoolTimeTexts
	{
		std::map<std::string, TTextPtr> kMain;
		std::map<std::string, TTextPtr> kShadow;
		const CGraphicText*             c_pkFont = nullptr;
	};

	// Never destroyed: the text pool may be gone at exit; the owner empties it at shutdown.
	SCoolTimeTexts& Texts()
	{
		static SCoolTimeTexts* s_pkTexts = new SCoolTimeTexts;
		return *s_pkTexts;
	}

	// Whole seconds from a float: NaN 0, the rest clamped into int range.
	int CeilToInt(double d)
	{
		// Only NaN differs from itself. It would pass both range tests below, and casting it to
		// int is undefined.
		if (!(d == d))
			return 0;
		d = std::ceil(d);
		if (d >= 2147483647.0)
			return 2147483647;
		if (d <= -2147483648.0)
			return -2147483647 - 1;
		return int(d);
	}

	CGraphicTextInstance* NewText(CGraphicText* pkFont, const std::string& c_strText, uint32_t dwColor)
	{
		CGraphicTextInstance* pk = CGraphicTextInstance::New();
		pk->SetFont(pkFont);
		pk->SetColor(dwColor);
		pk->SetHorizontalAlign(CGraphicTextInstance::HORIZONTAL_ALIGN_CENTER);
		pk->SetVerticalAlign(CGraphicTextInstance::VERTICAL_ALIGN_CENTER);
		pk->SetOutline(true);
		pk->SetValue(c_strText);
		return pk;
	}

	void Draw(CGraphicTextInstance& rk, float x, float y)
	{
		// The instance is shared between draws, so its position is set and updated right before
		// each render.
		rk.SetPosition(x, y);
		rk.Update();
		rk.Render();
	}
}

CGraphicText* GetCoolTimeFontFromProvider()
{
	if (!ICoolTimeFontProvider::IsInstance())
		return nullptr;
	CResource* pkFont = ICoolTimeFontProvider::Instance().GetCoolTimeFont();
	// This type check is what makes the downcast below valid.
	if (!pkFont || !pkFont->IsType(CGraphicText::Type()))
		return nullptr;
	return static_cast<CGraphicText*>(pkFont);
}

std::string FormatCoolTimeText(float fRemaining, bool* pbWarning)
{
	// The longest result is the clamped "2147483647d", 11 characters, which fits with its
	// terminator.
	char szText[COOLTIME_TEXT_MAX + 1] = {};
	bool bWarning = false;
	// Minutes are rounded up: 100 s is 1.67 minutes and shows "2d".
	if (!(fRemaining < 100.0f))	// NaN counts as a long wait
		std::snprintf(szText, sizeof(szText), "%dd", CeilToInt(double(fRemaining) / 60.0));
	else if (fRemaining >= 3.0f)
	{
		// The warning follows the rounded number, not the raw time: 9.2 s shows "10" without it,
		// 9.0 s shows "9" with it.
		const int c_iSeconds = CeilToInt(fRemaining);
		bWarning = c_iSeconds < 10;
		std::snprintf(szText, sizeof(szText), "%d", c_iSeconds);
	}
	else
	{
		// Tenths round up too: 2.95 s gives 30 and shows "3.0". The floor of 1 keeps a nearly or
		// fully elapsed time at "0.1".
		int iTenths = CeilToInt(double(fRemaining) * 10.0);
		if (iTenths < 1)
			iTenths = 1;
		bWarning = true;
		std::snprintf(szText, sizeof(szText), "%d.%d", iTenths / 10, iTenths % 10);
	}
	if (pbWarning)
		*pbWarning = bWarning;
	return szText;
}

void RenderCoolTimeText(float fCenterX, float fCenterY, float fRemaining)
{
	CGraphicText* pkFont = GetCoolTimeFontFromProvider();
	if (!pkFont)
		return;
	SCoolTimeTexts& rkTexts = Texts();
	// Must come before the lookups, since clearing would leave the references taken below
	// dangling. Both maps get the same keys, so one size stands for both.
	if (rkTexts.c_pkFont != pkFont || rkTexts.kMain.size() >= COOLTIME_TEXT_CACHE_MAX)
	{
		rkTexts.kMain.clear();
		rkTexts.kShadow.clear();
		rkTexts.c_pkFont = pkFont;
	}
	bool bWarning = false;
	const std::string c_strText = FormatCoolTimeText(fRemaining, &bWarning);
	TTextPtr& rpkMain = rkTexts.kMain[c_strText];
	// The colour can be fixed at creation because equal strings always carry the same warning
	// state.
	if (!rpkMain)
		rpkMain.reset(NewText(pkFont, c_strText, bWarning ? 0xFFFFE14Au : 0xFFFFFFFFu));
	TTextPtr& rpkShadow = rkTexts.kShadow[c_strText];
	if (!rpkShadow)
		rpkShadow.reset(NewText(pkFont, c_strText, 0xFF000000u));

	// Snapped to whole units, then nudged: a centre of (50.5, 40.5) puts the text at (51, 38) and
	// its shadows one unit away diagonally.
	const float x = std::floor(fCenterX) + 1.0f;
	const float y = std::floor(fCenterY) - 2.0f;
	static const float c_aafShadow[4][2] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {-1.0f, 1.0f}, {1.0f, 1.0f}};
	for (const auto& c_afOffset : c_aafShadow)
		Draw(*rpkShadow, x + c_afOffset[0], y + c_afOffset[1]);
	Draw(*rpkMain, x, y);
}

size_t GetCoolTimeTextCacheSize() { return Texts().kMain.size(); }

void ClearCoolTimeTextCache()
{
	SCoolTimeTexts& rkTexts = Texts();
	rkTexts.kMain.clear();
	rkTexts.kShadow.clear();
	rkTexts.c_pkFont = nullptr;
}
