/*
 * Keeps and draws the name tags of characters, the labels of items and the chat or info lines over
 * characters. Tails come from one pool and are owned through three maps keyed by virtual ID; two
 * lists name the tags and labels shown in the current frame. Data runs one way through a frame:
 * HideAllTextTail empties the lists, UpdateAllTextTail measures distances, the Show methods fill
 * the lists, UpdateShowingTextTail projects to screen, ArrangeTextTail places the parts, and
 * Render draws them. The Attach and Set methods change the parts of a tail between frames, and a
 * null part pointer means the tag lacks that part.
 */
#include "game/PythonTextTail.h"

#include "actor/ActorBackground.h"
#include "actor/ActorInstance.h"
#include "base/Debug.h"
#include "base/Profiler.h"
#include "base/TextCodePage.h"
#include "base/Timer.h"
#include "base/UldaPackManager.h"
#include "game/AbstractGuild.h"
#include "game/GameSwitches.h"
#include "game/InstanceBase.h"
#include "game/PythonCharacterManager.h"
#include "graphics/BoardBatch.h"
#include "graphics/GraphicDevice.h"
#include "graphics/GraphicImageInstance.h"
#include "graphics/GraphicMarkInstance.h"
#include "graphics/GraphicMath.h"
#include "graphics/GraphicText.h"
#include "graphics/GraphicTextInstance.h"
#include "graphics/PythonGraphic.h"
#include "graphics/Screen.h"
#include "ui/WindowManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
	// Keeps the missing font from being logged for each text made; Initialize arms the message
	// again.
	bool       s_bNoFontTraced  = false;
	// While this is off, attaching a title, level or rank flag does nothing, and neither does
	// detaching a level, rank flag or guild. DetachTitle and the shop methods do not look at it.
	bool       s_bPKTitleEnable = false;
	// Both guild ids are shared by all tags, and 0 means that no guild holds the title.
	uint32_t   s_dwKingGuildID   = 0;
	uint32_t   s_dwLeaderGuildID = 0;
	// Weight of the projected depth in the z that __ProjectTail gives to distant tails.
	float      s_fDepthFactor    = 1.0f;
	// Render copies the device's split-view state here before it draws, and CElementRegion reads
	// it.
	bool       s_bElementRegions = false;

	// True also after a search that found no file, so an empty name is a remembered answer and the
	// packs are not searched again for each tag.
	bool        s_bVerifiedBadgeChosen = false;
	std::string s_strVerifiedBadgeFileName;

	const float c_afWhite[4]          = {1.0f, 1.0f, 1.0f, 1.0f};
	const float c_afInfoColor[4]      = {1.0f, 0.785f, 0.785f, 1.0f};
	const float c_afGuildNameColor[4] = {0.937f, 0.827f, 1.0f, 1.0f};

	// Tried from top to bottom, and the first one the pack manager has is used. Sizes may differ,
	// since __SetVerifiedBadge scales the image to 12 pixels high.
	const char* const c_aszVerifiedBadgeFiles[] = {
		"d:/vesk work/ui/game/windows/verified_badge_12.png",
		"d:/vesk work/ui/game/windows/verified_badge.png",
		"d:/vesk work/ui/emoji/16/check.sub",
		"d:/vesk work/ui/emoji/check.sub",
		"d:/vesk work/ui/emoji/check.png",
	};

	// The rank and shop text were meant to use this font; its face name was lost to replacement
	// characters, so no face answers to it and those texts use the default font instead.
	const char c_szLostRankFontName[] = "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xC3\xBC:15.fnt";

	// The region of one tag element while the element regions are on.
	class CElementRegion
	{
	public:
		// The switch is copied once, so a change of s_bElementRegions while the region is open
		// cannot leave a phase begun without its end.
		explicit CElementRegion(const char* c_szName) : m_bOpen(s_bElementRegions)
		{
			if (m_bOpen)
				CGraphicDevice::BeginPhase(c_szName);
		}
		~CElementRegion()
		{
			if (m_bOpen)
				CGraphicDevice::EndPhase();
		}
		// A copy would end the same phase a second time, so copying is forbidden here and in
		// CPhaseRegion.
		CElementRegion(const CElementRegion&)            = delete;
		CElementRegion& operator=(const CElementRegion&) = delete;

	private:
		bool m_bOpen;
	};

	// The unconditional sibling of CElementRegion, put around whole loops and flushes rather than
	// single tag parts.
	class CPhaseRegion
	{
	public:
		explicit CPhaseRegion(const char* c_szName) { CGraphicDevice::BeginPhase(c_szName); }
		~CPhaseRegion() { CGraphicDevice::EndPhase(); }
		CPhaseRegion(const CPhaseRegion&)            = delete;
		CPhaseRegion& operator=(const CPhaseRegion&) = delete;
	};

	// The player's OUTLINE setting (not the window manager's debug outline of window boxes).
	bool IsOutline() { return IsTextTailOutlineSwitch() != 0; }

	// Never returns null, so the map tests can hand the result straight to strcmp; an empty name
	// matches none of them.
	const char* CurrentMapName()
	{
		const char* c_szName = ActorBackground().GetCurrentMapName();
		return c_szName ? c_szName : "";
	}

	// The interface's default font as it is now (a code page change reloads it, so no pointer is
	// kept); a line the first time there is none.
	CResource* DefaultFont()
	{
		CResource* pkFont = GetDefaultFontResource();
		if (!pkFont && !s_bNoFontTraced)
		{
			s_bNoFontTraced = true;
			TraceError("CPythonTextTail::Initialize - CANNOT_FIND_DEFAULT_FONT");
		}
		return pkFont;
	}

	// Takes four floats in the order red, green, blue, alpha.
	uint32_t PackColor(const float* c_pfColor)
	{
		return PackColorARGBClamped(c_pfColor[0], c_pfColor[1], c_pfColor[2], c_pfColor[3]);
	}

	// A text of the default font with the tails' alignment (centre, bottom) and the settings'
	// outline.
	CGraphicTextInstance* NewText(const char* c_szText, uint32_t dwColor, int iHorizontalAlign = CGraphicTextInstance::HORIZONTAL_ALIGN_CENTER)
	{
		CGraphicTextInstance* pkText = CGraphicTextInstance::New();
		pkText->SetFont(DefaultFont());
		pkText->SetHorizontalAlign(iHorizontalAlign);
		pkText->SetVerticalAlign(CGraphicTextInstance::VERTICAL_ALIGN_BOTTOM);
		// The outline setting is read when the text is made, so a later change of the setting does
		// not by itself reach texts that exist already.
		pkText->SetOutline(IsOutline());
		pkText->SetValue(c_szText ? c_szText : "");
		pkText->SetColor(dwColor);
		pkText->Update();
		return pkText;
	}

	// Takes the pointer by reference and leaves it null. Layout and drawing test that null to see
	// whether the part exists, and a second delete does nothing.
	void DeleteText(CGraphicTextInstance*& rpkText)
	{
		if (rpkText)
			CGraphicTextInstance::Delete(rpkText);
		rpkText = nullptr;
	}

	void DeleteImage(CGraphicImageInstance*& rpkImage)
	{
		if (rpkImage)
			CGraphicImageInstance::Delete(rpkImage);
		rpkImage = nullptr;
	}

	void DeleteMark(CGraphicMarkInstance*& rpkMark)
	{
		if (rpkMark)
			CGraphicMarkInstance::Delete(rpkMark);
		rpkMark = nullptr;
	}

	// An absent text counts as width 0, so layout sums need no test of their own.
	int TextWidth(const CGraphicTextInstance* c_pkText)
	{
		if (!c_pkText)
			return 0;
		int w = 0, h = 0;
		c_pkText->GetTextSize(&w, &h);
		return w;
	}

	int TextHeight(const CGraphicTextInstance* c_pkText)
	{
		if (!c_pkText)
			return 0;
		int w = 0, h = 0;
		c_pkText->GetTextSize(&w, &h);
		return h;
	}

	// The box of a name: centred on x, two pixels of margin, from 2 above to its height below.
	void SetNameBox(CPythonTextTail::STextTail* pTail)
	{
		// The box is relative to the tail's x and y. A text 81 wide and 12 high gives 81 / 2 = 40,
		// so x runs from -42 to 42 and y from -2 to 12. The text must exist.
		int w = 0, h = 0;
		pTail->pTextInstance->GetTextSize(&w, &h);
		pTail->xStart = float(-(w / 2) - 2);
		pTail->yStart = -2.0f;
		pTail->xEnd   = float(w / 2 + 2);
		pTail->yEnd   = float(h);
	}

	// The possessive suffix of an item's owner line.
	const char* OwnerSuffix() { return "'s"; }

	// A null instance gives false, so the result of FindInstance can be passed in unchecked.
	bool HasWarMode(CInstanceBase* pInstance)
	{
		return pInstance && (pInstance->GetPKMode() == 18 || pInstance->GetPKMode() == 19);
	}

	// Null while there is no character manager, so callers have to test the result.
	CInstanceBase* FindInstance(uint32_t dwVirtualID)
	{
		return CPythonCharacterManager::IsInstance() ? CPythonCharacterManager::Instance().GetInstancePtr(dwVirtualID) : nullptr;
	}

	CInstanceBase* MainInstance()
	{
		return CPythonCharacterManager::IsInstance() ? CPythonCharacterManager::Instance().GetMainInstancePtr() : nullptr;
	}

	// Where a tail's owner stands: an actor's own position, else the object's.
	SVector3 OwnerPosition(const CGraphicObjectInstance* c_pkOwner)
	{
		// The owner must not be null, since the fallback below dereferences it; Distance2d and
		// __ProjectTail test it first.
		if (const CActorInstance* c_pkActor = dynamic_cast<const CActorInstance*>(c_pkOwner))
			return c_pkActor->GetPositionVectorRef();
		return c_pkOwner->GetPosition();
	}

	// Height is ignored: an owner 300 away in x and 400 in y is at 500, however high it stands. A
	// tail without an owner gets 0 and so passes the distance tests as if it were near.
	float Distance2d(const CGraphicObjectInstance* c_pkOwner, const SVector3& c_rkMain)
	{
		if (!c_pkOwner)
			return 0.0f;
		const SVector3 c_rkPos = OwnerPosition(c_pkOwner);
		const float dx = c_rkPos.x - c_rkMain.x, dy = c_rkPos.y - c_rkMain.y;
		return std::sqrt(dx * dx + dy * dy);
	}
}

// An exact, case-sensitive match. On this map tags are sorted by depth and drawn by
// __RenderTournamentTail with fewer parts.
bool IsTextTailTournamentMap() { return std::strcmp(CurrentMapName(), "ruvak2_map_t01") == 0; }

// On these maps a tag gets no guild mark or name, level, rank flag or verified badge when they are
// set. A title can still be attached, but it is neither placed nor drawn.
bool IsTextTailTitleFreeMap()
{
	const char* c_szName = CurrentMapName();
	return std::strcmp(c_szName, "ruvak2_pvp_arena") == 0 || std::strcmp(c_szName, "qrv_new_imp") == 0;
}

CPythonTextTail::CPythonTextTail() = default;

CPythonTextTail::~CPythonTextTail()
{
	// The tails hold separately allocated texts and images, so they are released one by one before
	// the pool itself goes.
	Clear();
	m_TextTailPool.Destroy();
}

// The default font is taken when a tail's text is made, not here: the client starts without
// loading a font it may never draw with, and a reloaded default font is never missed.
void CPythonTextTail::Initialize() { s_bNoFontTraced = false; }

void CPythonTextTail::Clear()
{
	// The VIDs are remembered because a DeleteCharacterTextTail or DeleteItemTextTail may still
	// come for a tail removed here; the record keeps that call from logging an error. Registering
	// the VID again drops the record.
	for (const auto& c_rkPair : m_CharacterTextTailMap)
		m_kClearedCharacterVIDs.insert(c_rkPair.first);
	for (const auto& c_rkPair : m_ItemTextTailMap)
		m_kClearedItemVIDs.insert(c_rkPair.first);
	// Chat tails leave no record, since deleting a character without one is no error.
	for (TTextTailMap* pkMap : {&m_CharacterTextTailMap, &m_ItemTextTailMap, &m_ChatTailMap})
	{
		for (auto& rkPair : *pkMap)
			__DeleteTextTail(rkPair.second);
		pkMap->clear();
	}
	// The lists and the sorted vector hold plain pointers to tails that have just gone back to the
	// pool, so they must be emptied too.
	m_CharacterTextTailList.clear();
	m_ItemTextTailList.clear();
	m_vecDepthSorted.clear();
	++m_dwFrameStamp;
}

void CPythonTextTail::GetInfo(std::string* pstInfo) const
{
	if (!pstInfo)
		return;
	char szBuf[160];
	std::snprintf(szBuf, sizeof(szBuf), "TextTail: ChatTail %zu, ChrTail (Map %zu, List %zu), ItemTail (Map %zu, List %zu), Pool %u",
	              m_ChatTailMap.size(), m_CharacterTextTailMap.size(), m_CharacterTextTailList.size(), m_ItemTextTailMap.size(),
	              m_ItemTextTailList.size(), m_TextTailPool.GetCreatedCount());
	*pstInfo = szBuf;
}

// ---- making and removing ----

CPythonTextTail::STextTail* CPythonTextTail::__NewTextTail(uint32_t dwVirtualID, const char* c_szText, CGraphicObjectInstance* pOwner,
                                                           float fHeight, const float* c_pfColor)
{
	// A pool slot may have been used before, so it is reset to defaults before it is filled. The
	// caller has to put the result in a map, since the maps are how tails are found and freed
	// later.
	STextTail* pTail = m_TextTailPool.Alloc();
	*pTail = STextTail();
	pTail->dwVirtualID   = dwVirtualID;
	pTail->pOwner        = pOwner;
	pTail->fHeight       = fHeight;
	pTail->pTextInstance = NewText(c_szText, PackColor(c_pfColor));
	// Kept beside the text's own colour because ArrangeTextTail paints shown texts from afColor
	// again.
	std::copy(c_pfColor, c_pfColor + 4, pTail->afColor);
	SetNameBox(pTail);
	// Off screen until the first projection. Pick searches the whole item map, so a label that has
	// no place yet must not lie under the mouse.
	pTail->x = -100.0f;
	pTail->y = -100.0f;
	return pTail;
}

// Frees each part, resets the tail and returns it to the pool. Callers must also remove the tail
// from its map and from the frame's lists, which would otherwise point at a reusable slot.
void CPythonTextTail::__DeleteTextTail(STextTail* pTail)
{
	if (!pTail)
		return;
	DeleteText(pTail->pTextInstance);
	DeleteText(pTail->pOwnerTextInstance);
	DeleteMark(pTail->pMarkInstance);
	DeleteText(pTail->pGuildNameTextInstance);
	DeleteText(pTail->pTitleTextInstance);
	DeleteText(pTail->pLevelTextInstance);
	DeleteImage(pTail->pRankFlagImageInstance);
	DeleteImage(pTail->pVerifiedBadgeInstance);
	DeleteImage(pTail->pKingBadgeImageInstance);
	DeleteImage(pTail->pLeaderBadgeImageInstance);
	DeleteText(pTail->pKingBadgeTextInstance);
	DeleteText(pTail->pLeaderBadgeTextInstance);
	DeleteText(pTail->pRankTextInstance);
	DeleteImage(pTail->pShopImageInstance);
	DeleteText(pTail->pShopTextInstance);
	*pTail = STextTail();
	m_TextTailPool.Free(pTail);
}

CPythonTextTail::STextTail* CPythonTextTail::__FindCharacterTextTail(uint32_t dwVirtualID)
{
	const auto it = m_CharacterTextTailMap.find(dwVirtualID);
	return it == m_CharacterTextTailMap.end() ? nullptr : it->second;
}

const CPythonTextTail::STextTail* CPythonTextTail::FindCharacterTextTail(uint32_t dwVirtualID) const
{
	const auto it = m_CharacterTextTailMap.find(dwVirtualID);
	return it == m_CharacterTextTailMap.end() ? nullptr : it->second;
}

void CPythonTextTail::RegisterCharacterTextTail(uint32_t dwGuildID, uint32_t dwVirtualID, const float* c_pfColor, float fAddHeight)
{
	CInstanceBase* pInstance = FindInstance(dwVirtualID);
	// An unknown VID and race 20375 get no tag.
	if (!pInstance || pInstance->GetRace() == 20375)
		return;
	if (m_CharacterTextTailMap.count(dwVirtualID))	// a VID has one tag; the existing one stays
		return;
	CActorInstance* pActor = pInstance->GetGraphicThingInstancePtr();
	// Height above the owner's position at which the tag is projected; without an actor only the
	// added height counts.
	const float c_fHeight = (pActor ? pActor->GetHeight() : 0.0f) + fAddHeight;

	STextTail* pTail = __NewTextTail(dwVirtualID, pInstance->GetNameString().c_str(), pActor, c_fHeight, c_pfColor);
	// The tail has to be in the map before the colour call at the end, which finds it again by
	// VID.
	m_CharacterTextTailMap[dwVirtualID] = pTail;
	// The VID has a live tag again, so a later delete that finds nothing is a real error and
	// should be logged.
	m_kClearedCharacterVIDs.erase(dwVirtualID);
	if (pInstance->IsVerified())
		__SetVerifiedBadge(pTail, true);
	__SetGuild(pTail, dwGuildID);
	// Comes after __SetGuild so that the guild name exists and can take the mixed colour of the
	// tournament map.
	SetCharacterTextTailColor(dwVirtualID, c_pfColor);
}

void CPythonTextTail::RegisterItemTextTail(uint32_t dwVirtualID, const char* c_szText, CGraphicObjectInstance* pOwner)
{
	// An item that already has a label keeps it, and the new text is ignored.
	if (m_ItemTextTailMap.count(dwVirtualID))
		return;
	// The negative height anchors the label ten units below the owner's position.
	m_ItemTextTailMap[dwVirtualID] = __NewTextTail(dwVirtualID, c_szText, pOwner, -10.0f, c_afWhite);
	m_kClearedItemVIDs.erase(dwVirtualID);
}

void CPythonTextTail::SetItemTextTailOwner(uint32_t dwVirtualID, const char* c_szName)
{
	const auto it = m_ItemTextTailMap.find(dwVirtualID);
	if (it == m_ItemTextTailMap.end())
		return;
	STextTail* pTail = it->second;
	// An empty or null name takes the owner line away and shrinks the box back to the item name.
	if (!c_szName || !*c_szName)
	{
		DeleteText(pTail->pOwnerTextInstance);
		SetNameBox(pTail);
		return;
	}

	bool bOwn = true;	// without a main instance the line stays yellow
	if (CInstanceBase* pMain = MainInstance())
	{
		// The line is yellow when the name is the player's own or that of the player's guild, and
		// red otherwise. The guild is looked up only when the names differ and the player has one,
		// as id 0 means none.
		bOwn = pMain->GetNameString() == c_szName;
		std::string strGuildName;
		const uint32_t c_dwOwnGuild = AbstractGuild().GetOwnGuildID();
		if (!bOwn && c_dwOwnGuild && AbstractGuild().GetGuildName(c_dwOwnGuild, &strGuildName))
			bOwn = strGuildName == c_szName;
	}
	const uint32_t c_dwColor = bOwn ? 0xFFFFFF00 : 0xFFFF0000;
	const std::string c_strLine = std::string(c_szName) + OwnerSuffix();
	if (!pTail->pOwnerTextInstance)
		pTail->pOwnerTextInstance = NewText(c_strLine.c_str(), c_dwColor);
	else
	{
		pTail->pOwnerTextInstance->SetValue(c_strLine);
		pTail->pOwnerTextInstance->SetColor(c_dwColor);
		pTail->pOwnerTextInstance->Update();
	}

	// The box starts again from the item name, so a second call does not add the line's height
	// twice. With both texts 12 high, yEnd goes from 12 to 12 + 12 + 4 = 28.
	SetNameBox(pTail);
	int w = 0, h = 0;
	pTail->pOwnerTextInstance->GetTextSize(&w, &h);
	pTail->yStart = -2.0f;
	pTail->yEnd  += float(h + 4);
	pTail->xStart = std::min(pTail->xStart, float(-(w / 2) - 1));
	pTail->xEnd   = std::max(pTail->xEnd, float(w / 2 + 1));
}

// A chat bubble (white) or info line (pink) of a character: made with the character's actor as
// owner, or, when the VID has one already, given the new text, colour and expire time.
void CPythonTextTail::__RegisterChatOrInfo(uint32_t dwVirtualID, const char* c_szChat, bool bChat)
{
	CInstanceBase* pInstance = FindInstance(dwVirtualID);
	if (!pInstance)
		return;
	const float*   c_pfColor  = bChat ? c_afWhite : c_afInfoColor;
	// A negative living time counts as 0. The sum may pass the end of the 32-bit clock, which
	// ArrangeTextTail allows for when it compares.
	const uint32_t c_dwExpire = ELTimer_GetMSec() + uint32_t(std::max(0, GetTextTailLivingTime()));
	STextTail*     pTail      = nullptr;
	const auto     it         = m_ChatTailMap.find(dwVirtualID);
	if (it != m_ChatTailMap.end())
	{
		// A character has one chat tail, so a new chat replaces an info line and the reverse. Chat
		// tails are drawn without a box, so the box is not measured again.
		pTail = it->second;
		pTail->pTextInstance->SetValue(c_szChat ? c_szChat : "");
		pTail->pTextInstance->SetColor(PackColor(c_pfColor));
		pTail->pTextInstance->Update();
		std::copy(c_pfColor, c_pfColor + 4, pTail->afColor);
	}
	else
	{
		CActorInstance* pActor = pInstance->GetGraphicThingInstancePtr();
		pTail = __NewTextTail(dwVirtualID, c_szChat, pActor, (pActor ? pActor->GetHeight() : 0.0f) + 10.0f, c_pfColor);
		m_ChatTailMap[dwVirtualID] = pTail;
	}
	// The kind decides the layout: a chat also brings up the name tag and lifts it, while an info
	// line is stacked above the tag.
	pTail->bIsChat      = bChat ? 1 : 0;
	pTail->dwLivingTime = c_dwExpire;
}

void CPythonTextTail::RegisterChatTail(uint32_t dwVirtualID, const char* c_szChat) { __RegisterChatOrInfo(dwVirtualID, c_szChat, true); }
void CPythonTextTail::RegisterInfoTail(uint32_t dwVirtualID, const char* c_szChat) { __RegisterChatOrInfo(dwVirtualID, c_szChat, false); }

void CPythonTextTail::DeleteCharacterTextTail(uint32_t dwVirtualID)
{
	const auto it = m_CharacterTextTailMap.find(dwVirtualID);
	if (it == m_CharacterTextTailMap.end())
	{
		// The erase uses the record up, so a second delete of the same VID is logged.
		if (!m_kClearedCharacterVIDs.erase(dwVirtualID))	// a tail Clear took is gone already
			TraceError("CPythonTextTail::DeleteCharacterTextTail - Find VID[%u] Error", dwVirtualID);
	}
	else
	{
		// Both containers hold the bare pointer and must lose it before the tail returns to the
		// pool. The sorted vector still has the tails of the last tournament frame.
		m_CharacterTextTailList.remove(it->second);
		std::erase(m_vecDepthSorted, it->second);
		__DeleteTextTail(it->second);
		m_CharacterTextTailMap.erase(it);
	}
	// Runs even if there was no tag, because a chat tail can exist without one.
	const auto itChat = m_ChatTailMap.find(dwVirtualID);
	if (itChat != m_ChatTailMap.end())
	{
		__DeleteTextTail(itChat->second);
		m_ChatTailMap.erase(itChat);
	}
}

void CPythonTextTail::DeleteItemTextTail(uint32_t dwVirtualID)
{
	const auto it = m_ItemTextTailMap.find(dwVirtualID);
	if (it == m_ItemTextTailMap.end())
	{
		if (!m_kClearedItemVIDs.erase(dwVirtualID))	// a tail Clear took is gone already
			TraceError(" CPythonTextTail::DeleteItemTextTail - None Item Text Tail\n");
		return;
	}
	m_ItemTextTailList.remove(it->second);
	__DeleteTextTail(it->second);
	m_ItemTextTailMap.erase(it);
}

// ---- the parts of a name tag ----

void CPythonTextTail::SetCharacterTextTailColor(uint32_t dwVirtualID, const float* c_pfColor)
{
	STextTail* pTail = __FindCharacterTextTail(dwVirtualID);
	if (!pTail)
		return;
	pTail->pTextInstance->SetColor(PackColor(c_pfColor));
	std::copy(c_pfColor, c_pfColor + 4, pTail->afColor);
	// The rest deals with the guild name, which normally keeps its own fixed colour whatever the
	// name's colour is.
	if (!pTail->pGuildNameTextInstance)
		return;
	float afGuild[4];
	std::copy(c_afGuildNameColor, c_afGuildNameColor + 4, afGuild);
	// In PK mode 18 or 19 on the tournament map the guild name takes the average of its colour and
	// the name's. With a pure red name (1, 0, 0) it becomes 0.9685, 0.4135, 0.5.
	if (IsTextTailTournamentMap() && HasWarMode(FindInstance(dwVirtualID)))
		for (int i = 0; i < 4; ++i)
			afGuild[i] = (c_afGuildNameColor[i] + c_pfColor[i]) * 0.5f;
	pTail->pGuildNameTextInstance->SetColor(PackColor(afGuild));
}

// Leaves dwGuildID and the badges as they are; callers go on to update both.
void CPythonTextTail::__RemoveGuild(STextTail* pTail)
{
	DeleteMark(pTail->pMarkInstance);
	DeleteText(pTail->pGuildNameTextInstance);
}

// The guild mark and name of a tag (none on the two title-free maps), its guild id and badges.
void CPythonTextTail::__SetGuild(STextTail* pTail, uint32_t dwGuildID)
{
	// Expects the mark and guild name to be null, as the new pointers overwrite them. That holds
	// for a fresh tail and after __RemoveGuild.
	if (dwGuildID != 0 && !IsTextTailTitleFreeMap())
	{
		pTail->pMarkInstance = CGraphicMarkInstance::New();
		const int32_t c_iMarkID = AbstractGuild().GetMarkID(dwGuildID);
		std::string strFileName;
		// Each mark image holds 1280 marks, so the id splits into an image number and an index
		// within it: id 3000 is index 440 of image 2. With a negative id the mark object exists
		// but loads no image.
		if (c_iMarkID >= 0 && AbstractGuild().GetMarkImageFileName(uint32_t(c_iMarkID) / 1280, &strFileName))
		{
			pTail->pMarkInstance->SetImageFileName(strFileName.c_str());
			pTail->pMarkInstance->Load();
			pTail->pMarkInstance->SetIndex(c_iMarkID % 1280);
		}
		std::string strGuildName;
		pTail->bGuildNameKnown = AbstractGuild().GetGuildName(dwGuildID, &strGuildName);
		if (!pTail->bGuildNameKnown)
			strGuildName = "Noname";
		pTail->pGuildNameTextInstance = NewText(strGuildName.c_str(), PackColor(c_afGuildNameColor));
	}
	// The id is stored even where no mark was made. The badges come last because
	// __RefreshGuildBadges looks at both the id and the mark.
	pTail->dwGuildID = dwGuildID;
	__RefreshGuildBadges(pTail);
}

// A guild's name that comes after the character's tag (the server sends the character before
// the names of its guilds): the tag shows it once the guild data has it.
void CPythonTextTail::__RefreshGuildName(STextTail* pTail)
{
	// Runs for each shown tag in each frame, so it leaves early once the name is known or when the
	// tag has no guild text to change.
	if (pTail->bGuildNameKnown || !pTail->dwGuildID || !pTail->pGuildNameTextInstance)
		return;
	std::string strGuildName;
	if (!AbstractGuild().GetGuildName(pTail->dwGuildID, &strGuildName))
		return;
	pTail->bGuildNameKnown = true;
	pTail->pGuildNameTextInstance->SetValue(strGuildName.c_str());
	pTail->pGuildNameTextInstance->Update();
}

void CPythonTextTail::SetCharacterTextTailGuild(uint32_t dwVirtualID, uint32_t dwGuildID)
{
	STextTail* pTail = __FindCharacterTextTail(dwVirtualID);
	if (!pTail)
		return;
	__RemoveGuild(pTail);
	__SetGuild(pTail, dwGuildID);
	// The new guild text was made in the plain guild colour; setting the tag's own colour again
	// gives it the tournament mix where that applies.
	SetCharacterTextTailColor(dwVirtualID, pTail->afColor);
}

void CPythonTextTail::DetachCharacterGuild(uint32_t dwVirtualID)
{
	STextTail* pTail = __FindCharacterTextTail(dwVirtualID);
	if (!pTail || !s_bPKTitleEnable)
		return;
	__RemoveGuild(pTail);
	pTail->dwGuildID = 0;
	__RefreshGuildBadges(pTail);
}

void CPythonTextTail::__ClearGuildBadges(STextTail* pTail)
{
	DeleteImage(pTail->pKingBadgeImageInstance);
	DeleteImage(pTail->pLeaderBadgeImageInstance);
	DeleteText(pTail->pKingBadgeTextInstance);
	DeleteText(pTail->pLeaderBadgeTextInstance);
	// A box of zero width tells the drawing code that the badge has not been laid out.
	std::fill(pTail->afKingBadgeBox, pTail->afKingBadgeBox + 4, 0.0f);
	std::fill(pTail->afLeaderBadgeBox, pTail->afLeaderBadgeBox + 4, 0.0f);
}

void CPythonTextTail::__RefreshGuildBadges(STextTail* pTail)
{
	// The badges are rebuilt from nothing, so this can be called after any change of the guild,
	// the mark or the title holders.
	__ClearGuildBadges(pTail);
	// Badges are placed from the position of the guild mark, so a tag without a mark gets none.
	if (!pTail->dwGuildID || !pTail->pMarkInstance)
		return;
	// The text is left aligned because __ArrangeBadges works out the left edge of each part.
	auto make = [](CGraphicImageInstance** ppImage, CGraphicTextInstance** ppText, const char* c_szImage, const char* c_szText,
	               float r, float g, float b)
	{
		*ppImage = CGraphicImageInstance::NewFromPackFile(c_szImage);
		*ppText  = NewText(c_szText, PackColorARGBClamped(r, g, b, 1.0f), CGraphicTextInstance::HORIZONTAL_ALIGN_LEFT);
		(*ppText)->SetOutlineColor(0.0f, 0.0f, 0.0f, 1.0f);
	};
	// The two tests are independent, so a guild with both titles gets both badges.
	if (s_dwKingGuildID && pTail->dwGuildID == s_dwKingGuildID)
		make(&pTail->pKingBadgeImageInstance, &pTail->pKingBadgeTextInstance, "d:/vesk work/ui/game/windows/guild_title_king.png",
		     "KRAL", 1.0f, 0.88f, 0.54f);
	// The text literal is split because a hex escape takes in all hex digits after it, and the D
	// and E that follow would otherwise become part of the character.
	if (s_dwLeaderGuildID && pTail->dwGuildID == s_dwLeaderGuildID)
		make(&pTail->pLeaderBadgeImageInstance, &pTail->pLeaderBadgeTextInstance, "d:/vesk work/ui/game/windows/guild_title_leader.png",
		     "L\xDD" "DER", 0.85f, 0.89f, 0.96f);	// code page 1254
}

void CPythonTextTail::AttachTitle(uint32_t dwVirtualID, const char* c_szName, const float* c_pfColor)
{
	STextTail* pTail = __FindCharacterTextTail(dwVirtualID);
	if (!pTail || !s_bPKTitleEnable)
		return;
	// The alignment is chosen once, when the text is made: centred if the tag has a rank text at
	// that moment, else right aligned so that the title ends beside the name. Later calls change
	// the words and the colour.
	if (!pTail->pTitleTextInstance)
		pTail->pTitleTextInstance = NewText(c_szName, PackColor(c_pfColor), pTail->pRankTextInstance ? CGraphicTextInstance::HORIZONTAL_ALIGN_CENTER
		                                                                                               : CGraphicTextInstance::HORIZONTAL_ALIGN_RIGHT);
	pTail->pTitleTextInstance->SetValue(c_szName ? c_szName : "");
	pTail->pTitleTextInstance->SetColor(PackColor(c_pfColor));
	pTail->pTitleTextInstance->Update();
}

void CPythonTextTail::DetachTitle(uint32_t dwVirtualID)
{
	// Works with the titles switched off too, so a title left from before can still be removed.
	if (STextTail* pTail = __FindCharacterTextTail(dwVirtualID))
		DeleteText(pTail->pTitleTextInstance);
}

void CPythonTextTail::AttachLevel(uint32_t dwVirtualID, const char* c_szText, const float* c_pfColor)
{
	STextTail* pTail = __FindCharacterTextTail(dwVirtualID);
	// On the title-free maps no level is attached at all, so neither layout nor drawing has to
	// test for it there.
	if (!pTail || !s_bPKTitleEnable || IsTextTailTitleFreeMap())
		return;
	if (!pTail->pLevelTextInstance)
		pTail->pLevelTextInstance = NewText(c_szText, PackColor(c_pfColor), CGraphicTextInstance::HORIZONTAL_ALIGN_RIGHT);
	pTail->pLevelTextInstance->SetValue(c_szText ? c_szText : "");
	pTail->pLevelTextInstance->SetColor(PackColor(c_pfColor));
	pTail->pLevelTextInstance->Update();
}

void CPythonTextTail::DetachLevel(uint32_t dwVirtualID)
{
	STextTail* pTail = __FindCharacterTextTail(dwVirtualID);
	if (pTail && s_bPKTitleEnable)
		DeleteText(pTail->pLevelTextInstance);
}

void CPythonTextTail::AttachRankFlag(uint32_t dwVirtualID, const char* c_szImageFileName, const char* c_szText, const float* c_pfColor)
{
	STextTail* pTail = __FindCharacterTextTail(dwVirtualID);
	if (!pTail || !s_bPKTitleEnable || IsTextTailTitleFreeMap())
		return;
	// The old flag goes first, so each call replaces it. An empty or null file name leaves a rank
	// text without a flag.
	DeleteImage(pTail->pRankFlagImageInstance);
	if (c_szImageFileName && *c_szImageFileName)
		pTail->pRankFlagImageInstance = CGraphicImageInstance::NewFromPackFile(c_szImageFileName);
	(void)c_szLostRankFontName;
	if (!pTail->pRankTextInstance)
		pTail->pRankTextInstance = NewText("", 0xFFFFFFFF);
	pTail->pRankTextInstance->SetValue(c_szText ? c_szText : "");
	pTail->pRankTextInstance->SetColor(PackColor(c_pfColor));
	pTail->pRankTextInstance->Update();
}

void CPythonTextTail::DetachRankFlag(uint32_t dwVirtualID)
{
	STextTail* pTail = __FindCharacterTextTail(dwVirtualID);
	if (!pTail || !s_bPKTitleEnable)
		return;
	DeleteImage(pTail->pRankFlagImageInstance);
	DeleteText(pTail->pRankTextInstance);
}

void CPythonTextTail::AttachShopInfo(uint32_t dwVirtualID)
{
	STextTail* pTail = __FindCharacterTextTail(dwVirtualID);
	if (!pTail)
		return;
	// The image is made anew on each call while the text, which is fixed, is made once.
	DeleteImage(pTail->pShopImageInstance);
	pTail->pShopImageInstance = CGraphicImageInstance::NewFromPackFile("icon/item/71049.tga");
	if (!pTail->pShopTextInstance)
		pTail->pShopTextInstance = NewText("Premium Pazar", PackColorARGBClamped(0.588f, 0.859f, 0.273f, 1.0f));
}

void CPythonTextTail::DetachShopInfo(uint32_t dwVirtualID)
{
	if (STextTail* pTail = __FindCharacterTextTail(dwVirtualID))
	{
		DeleteImage(pTail->pShopImageInstance);
		DeleteText(pTail->pShopTextInstance);
	}
}

const std::string& CPythonTextTail::GetVerifiedBadgeFileName()
{
	// Before the pack manager exists the answer is empty but is not recorded, so a later call
	// still searches.
	if (!s_bVerifiedBadgeChosen && CUldaPackManager::IsInstance())
	{
		s_bVerifiedBadgeChosen = true;
		s_strVerifiedBadgeFileName.clear();
		for (const char* c_szName : c_aszVerifiedBadgeFiles)
			if (CUldaPackManager::Instance().IsExist(c_szName))
			{
				s_strVerifiedBadgeFileName = c_szName;
				break;
			}
	}
	return s_strVerifiedBadgeFileName;
}

// The next request searches the packs again. Tags made earlier keep the badge they have.
void CPythonTextTail::ResetVerifiedBadgeFileName()
{
	s_bVerifiedBadgeChosen = false;
	s_strVerifiedBadgeFileName.clear();
}

void CPythonTextTail::__SetVerifiedBadge(STextTail* pTail, bool bShow)
{
	// Removing the old badge first lets one method show, replace and hide; a false bShow ends at
	// the next test.
	DeleteImage(pTail->pVerifiedBadgeInstance);
	if (!bShow || IsTextTailTitleFreeMap())
		return;
	const std::string& c_rstrFile = GetVerifiedBadgeFileName();
	if (c_rstrFile.empty())
		return;
	pTail->pVerifiedBadgeInstance = CGraphicImageInstance::NewFromPackFile(c_rstrFile.c_str());
	if (!pTail->pVerifiedBadgeInstance)
		return;
	pTail->pVerifiedBadgeInstance->SetDiffuseColor(1.0f, 1.0f, 1.0f, 0.9f);
	const int32_t h = pTail->pVerifiedBadgeInstance->GetHeight();
	// Brings the badge to 12 pixels high with its proportions kept: an image 24 high gets scale
	// 0.5. A height of 0 is left alone because it would be the divisor.
	if (h > 0 && h != 12)
		pTail->pVerifiedBadgeInstance->SetScale(12.0f / float(h), 12.0f / float(h));
}

void CPythonTextTail::SetVerifiedBadge(uint32_t dwVirtualID, bool bShow)
{
	if (STextTail* pTail = __FindCharacterTextTail(dwVirtualID))
		__SetVerifiedBadge(pTail, bShow);
}

void CPythonTextTail::SetGuildTitle(uint32_t dwKingGuildID, uint32_t dwLeaderGuildID)
{
	// Unchanged ids return at once, which saves rebuilding the badge images and texts of all tags.
	if (dwKingGuildID == s_dwKingGuildID && dwLeaderGuildID == s_dwLeaderGuildID)
		return;
	s_dwKingGuildID   = dwKingGuildID;
	s_dwLeaderGuildID = dwLeaderGuildID;
	for (auto& rkPair : m_CharacterTextTailMap)
		__RefreshGuildBadges(rkPair.second);
}

// ---- the frame ----

bool CPythonTextTail::__ShowCharacterTextTail(STextTail* pTail, CInstanceBase* pInstance)
{
	// The stamp marks a tag already in this frame's list. A chat and ShowAllTextTail can both ask
	// for the same tag, and it must not be listed twice.
	if (pTail->dwShownStamp == m_dwFrameStamp)
		return false;
	if (!pTail->pOwner || !pTail->pOwner->IsShow() || !pInstance)
		return false;
	if (IsAnchoredObjectRaceNumber(pInstance->GetRace()) || !pInstance->CanPickInstance())
		return false;
	// Stamped only after the checks, so a tag refused now can still be shown later in the same
	// frame.
	pTail->dwShownStamp = m_dwFrameStamp;
	m_CharacterTextTailList.push_back(pTail);
	return true;
}

void CPythonTextTail::ShowCharacterTextTail(uint32_t dwVirtualID)
{
	// There is no distance test here, so a tag asked for by VID appears however far away its owner
	// is.
	if (STextTail* pTail = __FindCharacterTextTail(dwVirtualID))
		__ShowCharacterTextTail(pTail, FindInstance(dwVirtualID));
}

void CPythonTextTail::ShowItemTextTail(uint32_t dwVirtualID)
{
	const auto it = m_ItemTextTailMap.find(dwVirtualID);
	if (it == m_ItemTextTailMap.end() || it->second->dwShownStamp == m_dwFrameStamp)
		return;
	it->second->dwShownStamp = m_dwFrameStamp;
	m_ItemTextTailList.push_back(it->second);
}

void CPythonTextTail::ShowAllTextTail()
{
	ProfileScope kZone("TextTail::ShowAll");
	// Uses the distances stored by the last UpdateAllTextTail, which therefore has to run first
	// for them to be current.
	for (auto& rkPair : m_CharacterTextTailMap)
		if (rkPair.second->fDistance < 3500.0f)
			__ShowCharacterTextTail(rkPair.second, FindInstance(rkPair.first));
	for (auto& rkPair : m_ItemTextTailMap)
		if (rkPair.second->fDistance < 3500.0f)
			ShowItemTextTail(rkPair.first);
}

void CPythonTextTail::HideAllTextTail()
{
	ProfileScope kZone("TextTail::HideAll");
	m_CharacterTextTailList.clear();
	m_ItemTextTailList.clear();
	// A new stamp makes the marks of the last frame stale, so each tag and label can be listed
	// again. The tails themselves stay in their maps.
	++m_dwFrameStamp;
}

void CPythonTextTail::UpdateAllTextTail()
{
	ProfileScope kZone("TextTail::UpdateAll");
	CInstanceBase* pMain = MainInstance();
	// Without the player's actor there is nothing to measure from: the old distances stay and
	// chats bring up no tags.
	if (!pMain || !pMain->GetGraphicThingInstancePtr())
		return;
	const SVector3 c_kMain = pMain->GetGraphicThingInstancePtr()->GetPositionVectorRef();
	for (TTextTailMap* pkMap : {&m_CharacterTextTailMap, &m_ItemTextTailMap, &m_ChatTailMap})
		for (auto& rkPair : *pkMap)
			rkPair.second->fDistance = Distance2d(rkPair.second->pOwner, c_kMain);
	// A chat brings up its speaker's name tag even beyond the distance limit of ShowAllTextTail;
	// an info line does not.
	for (auto& rkPair : m_ChatTailMap)
		if (rkPair.second->bIsChat)
			ShowCharacterTextTail(rkPair.first);
}

void CPythonTextTail::__ProjectTail(STextTail* pTail) const
{
	if (!pTail->pOwner)
		return;
	const SVector3 c_rkPos = OwnerPosition(pTail->pOwner);
	// The owner's position is already in world coordinates, so no leftover world transform may be
	// applied to it.
	SetIdentityWorldTransform();
	CScreen kScreen;
	float fx = 0.0f, fy = 0.0f, fz = 0.0f;
	kScreen.ProjectPosition(c_rkPos.x, c_rkPos.y, c_rkPos.z + pTail->fHeight, &fx, &fy, &fz);
	// Whole pixels keep the text from being placed between two pixels.
	pTail->x      = std::floor(fx);
	pTail->y      = std::floor(fy);
	pTail->fDepth = fz;
	// Tails nearer than 1300 share z 0. Farther ones get a z from their depth: with factor 1 a
	// depth of 0.95 gives 9.05.
	pTail->z      = pTail->fDistance < 1300.0f ? 0.0f : 10.0f - s_fDepthFactor * fz;
}

void CPythonTextTail::UpdateShowingTextTail()
{
	ProfileScope kZone("TextTail::UpdateShowing");
	for (STextTail* pTail : m_ItemTextTailList)
		__ProjectTail(pTail);
	// Chat tails come before the name tags, since a tag with a chat takes its height from the
	// chat's new y. They have no list of their own, so the whole map is projected.
	for (auto& rkPair : m_ChatTailMap)
		__ProjectTail(rkPair.second);
	for (STextTail* pTail : m_CharacterTextTailList)
	{
		__RefreshGuildName(pTail);
		__ProjectTail(pTail);
		const auto it = m_ChatTailMap.find(pTail->dwVirtualID);
		// Screen y grows downward, so the name moves to 17 pixels above the chat text.
		if (it != m_ChatTailMap.end() && it->second->bIsChat)
			pTail->y = it->second->y - 17.0f;
	}
}

void CPythonTextTail::__ArrangeItemTails(float fLimitY)
{
	// Labels are placed in list order and a placed one never moves again. Each new label gives way
	// to those before it.
	std::vector<STextTail*> vecPlaced;
	for (STextTail* pTail : m_ItemTextTailList)
	{
		const float c_fFirstY = pTail->y;
		int         iSideways = 0;
		// Starts over after a move, because the new place may overlap a label that was already
		// passed in this round.
		for (bool bMoved = true; bMoved;)
		{
			bMoved = false;
			// Starts at the label's own right edge and grows with each overlapping neighbour, so a
			// sideways move clears all those met so far in this round.
			float fRightMost = pTail->x + pTail->xEnd;
			for (STextTail* pOther : vecPlaced)
			{
				// Boxes that merely touch count as overlapping.
				const bool c_bOverlap = pTail->x + pTail->xStart <= pOther->x + pOther->xEnd && pOther->x + pOther->xStart <= pTail->x + pTail->xEnd &&
				                        pTail->y + pTail->yStart <= pOther->y + pOther->yEnd && pOther->y + pOther->yStart <= pTail->y + pTail->yEnd;
				if (!c_bOverlap)
					continue;
				fRightMost = std::max(fRightMost, pOther->x + pOther->xEnd);
				const float t      = pOther->y + pOther->yEnd + 5.0f;
				const bool  c_bFit = pTail->y + pTail->yEnd <= fLimitY;
				// A label that fits now but would be pushed below the limit goes to the right
				// instead, back at its first height. With limit 698, a neighbour ending at 692
				// gives t = 697, and 697 + 12 is too low. If the neighbours end at x = 300 and
				// xStart is -42, the label's x becomes 348 and its box begins at 306.
				if (c_bFit && iSideways < 8 && t + (pTail->yEnd - 0.0f) > fLimitY)
				{
					pTail->x = std::floor(fRightMost + 6.0f - pTail->xStart);
					pTail->y = c_fFirstY;
					++iSideways;
					bMoved = true;
				}
				else if (t > pTail->y)
				{
					// A downward step always raises y and sideways steps stop at eight, so the
					// loop ends. A neighbour ending at 112 gives y = 117, and the box, which
					// begins 2 higher, stays 3 pixels clear.
					pTail->y = t;
					bMoved   = true;
				}
			}
		}
		vecPlaced.push_back(pTail);

		const uint32_t c_dwColor = PackColor(pTail->afColor);
		if (pTail->pOwnerTextInstance)
		{
			// The owner line takes the tail's own place and the item name goes 15 pixels lower,
			// into the room SetItemTextTailOwner added to the box.
			pTail->pOwnerTextInstance->SetPosition(pTail->x, pTail->y, pTail->z);
			pTail->pOwnerTextInstance->Update();
			pTail->pTextInstance->SetPosition(pTail->x, pTail->y + 15.0f, pTail->z);
		}
		else
			pTail->pTextInstance->SetPosition(pTail->x, pTail->y, pTail->z);
		pTail->pTextInstance->SetColor(c_dwColor);
		pTail->pTextInstance->Update();
	}
}

void CPythonTextTail::__ArrangeBadges(STextTail* pTail, float fTextY)
{
	if (!pTail->pMarkInstance || (!pTail->pKingBadgeTextInstance && !pTail->pLeaderBadgeTextInstance))
		return;
	// Badges are laid out leftwards from the mark, so the mark must already be in its place for
	// this frame.
	float       fRunning = pTail->pMarkInstance->GetPositionX();
	// Top of a row 12 pixels high, centred on the mark: a mark at y 100 that is 16 high gives 102.
	const float a        = std::floor(pTail->pMarkInstance->GetPositionY() + float(pTail->pMarkInstance->GetHeight() - 12) / 2.0f);
	auto layout = [&](CGraphicImageInstance* pImage, CGraphicTextInstance* pText, float* pfBox)
	{
		if (!pText)
			return;
		// An image 12 wide gives d = 15, and with a text 30 wide the box is e = 15 + 3 + 30 + 3 =
		// 51. From a mark at x 400 the running edge moves to 346, so the box covers 346 to 397 and
		// leaves a gap of 3.
		const float d = pImage ? float(pImage->GetWidth() + 3) : 0.0f;
		const float e = d + 3.0f + float(TextWidth(pText)) + 3.0f;
		fRunning -= e + 3.0f;
		pfBox[0] = std::floor(fRunning);
		pfBox[1] = a - 1.0f;
		pfBox[2] = std::floor(fRunning + e);
		pfBox[3] = a + 13.0f;
		if (pImage)
			pImage->SetPosition(std::floor(fRunning + 3.0f), std::floor(a + float(12 - pImage->GetHeight()) / 2.0f));
		pText->SetPosition(std::floor(fRunning + 3.0f + d), fTextY, pTail->z);
		pText->Update();
	};
	// The first one laid out is nearest the mark, so a guild with both badges has the leader's on
	// the far left.
	layout(pTail->pKingBadgeImageInstance, pTail->pKingBadgeTextInstance, pTail->afKingBadgeBox);
	layout(pTail->pLeaderBadgeImageInstance, pTail->pLeaderBadgeTextInstance, pTail->afLeaderBadgeBox);
}

void CPythonTextTail::__ArrangeCharacterTail(STextTail* pTail, bool bTournament, bool bTitleFree)
{
	const float X = pTail->x, Y = pTail->y, Z = pTail->z;
	const int   w = TextWidth(pTail->pTextInstance);
	// The rank flag, the shop sign and the title are left out on the tournament map.
	const bool c_bRank  = !bTournament && pTail->pRankTextInstance;
	const bool c_bShop  = !bTournament && pTail->pShopTextInstance;
	const bool c_bTitle = !bTournament && !bTitleFree && pTail->pTitleTextInstance;
	const bool c_bGuild = pTail->pMarkInstance && pTail->pGuildNameTextInstance;
	// Cleared on each layout, so a box from an earlier frame does not outlast a change of mode or
	// map.
	pTail->bWarBox = 0;

	if (c_bRank)
	{
		// Flag and text are centred on X as a pair. A flag 20 wide and a text 60 wide put the flag
		// from X - 41 to X - 21 and the text from X - 19 to X + 41.
		const float c_fImageWidth = pTail->pRankFlagImageInstance ? float(pTail->pRankFlagImageInstance->GetWidth()) : 0.0f;
		if (pTail->pRankFlagImageInstance)
			pTail->pRankFlagImageInstance->SetPosition(X - float(TextWidth(pTail->pRankTextInstance)) / 2.0f - c_fImageWidth / 2.0f - 1.0f, Y - 27.0f);
		pTail->pRankTextInstance->SetPosition(X + c_fImageWidth / 2.0f + 1.0f, Y - 14.0f, Z);
		pTail->pRankTextInstance->Update();
	}
	if (c_bShop)
	{
		if (pTail->pShopImageInstance)
		{
			pTail->pShopImageInstance->SetScale(0.8f, 0.8f);
			pTail->pShopImageInstance->SetPosition(X - 11.5f, Y - 50.0f);
		}
		pTail->pShopTextInstance->SetPosition(X, Y - 12.0f, Z);
		pTail->pShopTextInstance->Update();
	}
	if (c_bGuild)
	{
		const float c_fGuildWidth = float(TextWidth(pTail->pGuildNameTextInstance));
		// Half the mark's width plus a gap, cut to whole pixels: 9 for a mark 16 wide. With a
		// guild name 60 wide the mark covers X - 39 to X - 23 and the name X - 21 to X + 39, so
		// the pair is centred.
		const float m             = float(int(float(pTail->pMarkInstance->GetWidth()) / 2.0f + 1.5f));
		// A rank text takes the row right above the name, so the guild row moves up to make room.
		const float c_fMarkY      = c_bRank ? Y - 43.0f : Y - 26.0f;
		const float c_fTextY      = c_bRank ? Y - 30.0f : Y - 15.0f;
		pTail->pMarkInstance->SetPosition(X - c_fGuildWidth / 2.0f - m, c_fMarkY);
		__ArrangeBadges(pTail, c_fTextY);
		pTail->pGuildNameTextInstance->SetPosition(X + m, c_fTextY, Z);
		pTail->pGuildNameTextInstance->Update();
		if (!c_bRank && bTournament && HasWarMode(FindInstance(pTail->dwVirtualID)))
		{
			// Not null here, since HasWarMode has just accepted the instance of the same VID.
			CInstanceBase* pInstance = FindInstance(pTail->dwVirtualID);
			pTail->afWarBox[0] = std::floor(pTail->pMarkInstance->GetPositionX()) - 4.0f;
			pTail->afWarBox[2] = std::floor(X + m + c_fGuildWidth / 2.0f) + 5.0f;
			// The guild text is bottom aligned, so its top is its y minus its height. The box
			// takes the higher top and the lower bottom of mark and text, plus a margin.
			pTail->afWarBox[1] = std::floor(std::min(Y - 26.0f, Y - 15.0f - float(TextHeight(pTail->pGuildNameTextInstance)))) - 2.0f;
			pTail->afWarBox[3] = std::floor(std::max(Y - 26.0f + float(pTail->pMarkInstance->GetHeight()), Y - 15.0f)) + 3.0f;
			pTail->dwWarBoxColor = pInstance->GetPKMode() == 18 ? 0xBE461216 : 0xBE102040;
			pTail->bWarBox       = 1;
		}
	}

	// The level gives way to a rank line or a shop sign. On the tournament map those are not laid
	// out, so the level stays.
	const bool c_bLevel = pTail->pLevelTextInstance && (bTournament || !c_bRank) && !c_bShop;
	float      fNameX   = X;
	if (c_bTitle)
	{
		// Without a rank the title is right aligned: for a name 60 wide it ends at X - 34, and
		// with a title 40 wide the level ends at X - 74.
		pTail->pTitleTextInstance->SetPosition(X - float(w) / 2.0f - (c_bRank ? 2.0f : 4.0f), Y, Z);
		pTail->pTitleTextInstance->Update();
		if (c_bLevel)
			pTail->pLevelTextInstance->SetPosition(X - float(w) / 2.0f - float(TextWidth(pTail->pTitleTextInstance)) - 4.0f, Y, Z);
		// With a rank the title and name are centred as a pair, which relies on the centred
		// alignment AttachTitle chose. For a title 40 and a name 60 wide, the title covers X - 52
		// to X - 12 and the name X - 8 to X + 52.
		if (c_bRank)
			fNameX = X + float(TextWidth(pTail->pTitleTextInstance)) / 2.0f + 2.0f;
	}
	else if (c_bLevel)
		pTail->pLevelTextInstance->SetPosition(X - float(w) / 2.0f - 4.0f, Y, Z);
	if (c_bLevel)
		pTail->pLevelTextInstance->Update();

	pTail->pTextInstance->SetPosition(fNameX, Y, Z);
	pTail->pTextInstance->SetColor(PackColor(pTail->afColor));
	pTail->pTextInstance->Update();
	// Placed from fNameX rather than X, so the badge stays beside a name that was shifted for its
	// title.
	if (pTail->pVerifiedBadgeInstance)
		pTail->pVerifiedBadgeInstance->SetPosition(std::floor(fNameX + float(w) / 2.0f + 3.0f),
		                                           std::floor(Y - float(TextHeight(pTail->pTextInstance)) / 2.0f - 5.0f));
}

void CPythonTextTail::ArrangeTextTail()
{
	ProfileScope kZone("TextTail::Arrange");
	// Labels avoid the lowest 70 pixels: a height of 768 gives a limit of 698.
	__ArrangeItemTails(float(CGraphicBase::ms_iHeight - 70));

	const bool c_bTournament = IsTextTailTournamentMap();
	const bool c_bTitleFree  = IsTextTailTitleFreeMap();
	for (STextTail* pTail : m_CharacterTextTailList)
		__ArrangeCharacterTail(pTail, c_bTournament, c_bTitleFree);

	const uint32_t c_dwNow = ELTimer_GetMSec();
	// The loop header does not advance, because erase already returns the next entry.
	for (auto it = m_ChatTailMap.begin(); it != m_ChatTailMap.end();)
	{
		STextTail* pTail = it->second;
		// With an expire time of 100 after the wrap and the clock at 0xFFFFFFF0, the difference is
		// -116 and the line stays. This holds while the two times are less than 2^31 milliseconds
		// apart.
		if (int32_t(c_dwNow - pTail->dwLivingTime) > 0)	// past its expire time, across the clock's wrap
		{
			__DeleteTextTail(pTail);
			it = m_ChatTailMap.erase(it);
			continue;
		}
		// An info line sits above the tag, counted in rows of 15 pixels: one for the name, one for
		// a guild and one for a rank. With all three it is 45 higher than the name.
		if (!pTail->bIsChat)
			if (const STextTail* c_pTag = __FindCharacterTextTail(it->first))
			{
				const int g = c_pTag->pGuildNameTextInstance ? 1 : 0;
				const int t = c_pTag->pRankTextInstance && !c_bTournament ? 2 : 1;
				pTail->x = c_pTag->x;
				pTail->z = c_pTag->z;
				pTail->y = c_pTag->y - float((g + t) * 15);
			}
		pTail->pTextInstance->SetColor(PackColor(pTail->afColor));
		pTail->pTextInstance->SetPosition(pTail->x, pTail->y, pTail->z);
		pTail->pTextInstance->Update();
		++it;
	}
}

void CPythonTextTail::__RenderCharacterTail(STextTail* pTail)
{
	auto renderText = [](const char* c_szRegion, CGraphicTextInstance* pText)
	{
		if (!pText)
			return;
		// Lives until the end of the lambda, so the phase closes after the text has been rendered.
		CElementRegion kRegion(c_szRegion);
		pText->Render();
	};
	auto renderImage = [](const char* c_szRegion, CGraphicImageInstance* pImage)
	{
		if (!pImage)
			return;
		CElementRegion kRegion(c_szRegion);
		pImage->Render();
	};
	auto renderBadge = [](CGraphicImageInstance* pImage, CGraphicTextInstance* pText, const float* c_pfBox, uint32_t dwColor)
	{
		// Skips a badge whose box is still all zeros, which is one that __ArrangeBadges has not
		// placed.
		if (!pText || !(c_pfBox[2] > c_pfBox[0]))
			return;
		CScreen kScreen;
		// Splits the packed colour into its bytes, alpha on top: 0x504A3208 has alpha 0x50, which
		// is 80 / 255 or about 0.31.
		kScreen.SetDiffuseColor(float((dwColor >> 16) & 0xFF) / 255.0f, float((dwColor >> 8) & 0xFF) / 255.0f, float(dwColor & 0xFF) / 255.0f,
		                        float(dwColor >> 24) / 255.0f);
		kScreen.RenderBar2d(c_pfBox[0], c_pfBox[1], c_pfBox[2], c_pfBox[3], 0.0f);
		if (pImage)
			pImage->Render();
		pText->Render();
	};

	renderText("etiket: isim", pTail->pTextInstance);
	renderImage("etiket: dogrulanmis rozeti", pTail->pVerifiedBadgeInstance);
	renderBadge(pTail->pKingBadgeImageInstance, pTail->pKingBadgeTextInstance, pTail->afKingBadgeBox, 0x504A3208);
	renderBadge(pTail->pLeaderBadgeImageInstance, pTail->pLeaderBadgeTextInstance, pTail->afLeaderBadgeBox, 0x50142A4A);
	if (pTail->pMarkInstance && pTail->pGuildNameTextInstance)
	{
		{
			CElementRegion kRegion("etiket: lonca isareti");
			pTail->pMarkInstance->Render();
		}
		renderText("etiket: lonca adi", pTail->pGuildNameTextInstance);
	}
	// __ArrangeCharacterTail does not place titles on these maps, so drawing one would show it at
	// an old position.
	if (!IsTextTailTitleFreeMap())
		renderText("etiket: unvan", pTail->pTitleTextInstance);
	renderText("etiket: seviye", pTail->pLevelTextInstance);
	renderImage("etiket: rutbe bayragi", pTail->pRankFlagImageInstance);
	renderText("etiket: rutbe yazisi", pTail->pRankTextInstance);
	renderImage("etiket: dukkan gorseli", pTail->pShopImageInstance);
	renderText("etiket: dukkan yazisi", pTail->pShopTextInstance);
}

void CPythonTextTail::__RenderTournamentTail(STextTail* pTail)
{
	// Just the name, guild mark and guild name are drawn here; badges, titles, levels, ranks and
	// shop signs are left out.
	pTail->pTextInstance->Render();
	if (!pTail->pMarkInstance || !pTail->pGuildNameTextInstance)
		return;
	// Drawn before the mark and guild name so that it lies behind them.
	if (pTail->bWarBox)
	{
		const uint32_t c = pTail->dwWarBoxColor;
		CScreen kScreen;
		kScreen.SetDiffuseColor(float((c >> 16) & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f, float(c & 0xFF) / 255.0f, float(c >> 24) / 255.0f);
		kScreen.RenderBar2d(pTail->afWarBox[0], pTail->afWarBox[1], pTail->afWarBox[2], pTail->afWarBox[3], 0.0f);
	}
	pTail->pMarkInstance->Render();
	pTail->pGuildNameTextInstance->Render();
}

void CPythonTextTail::Render()
{
	ProfileScope kZone("TextTail::Render");
	if (m_CharacterTextTailList.empty() && m_ItemTextTailList.empty() && m_ChatTailMap.empty())
		return;	// nothing to draw (also before the device exists)
	SetElementRegions(CGraphicDevice::IsSplitViewsOn());	// the interface's debug markers: a region per tag element
	if (IsTextTailTournamentMap())
	{
		CPhaseRegion kRegion("etiket karakter dongusu");
		// Sorts a copy so that the frame's list keeps its order; the vector is a member and can
		// reuse its memory from frame to frame.
		m_vecDepthSorted.assign(m_CharacterTextTailList.begin(), m_CharacterTextTailList.end());
		// Larger depth comes first, so nearer tags are painted over farther ones. The stable sort
		// keeps tags of equal depth in list order.
		std::stable_sort(m_vecDepthSorted.begin(), m_vecDepthSorted.end(),
		                 [](const STextTail* a, const STextTail* b) { return a->fDepth > b->fDepth; });
		for (STextTail* pTail : m_vecDepthSorted)
			__RenderTournamentTail(pTail);
	}
	else
	{
		// Images and texts of every tag queue into the board batches and are drawn in two flushes.
		const bool c_bImageBatch = !IsBoardImageBatchActive();
		// A batch that is already active belongs to a caller, who also flushes it. Only batches
		// begun here are flushed here.
		const bool c_bTextBatch  = !IsBoardTextBatchActive();
		if (c_bImageBatch)
			BeginBoardImageBatch();
		if (c_bTextBatch)
			BeginBoardTextBatch();
		{
			CPhaseRegion kRegion("etiket karakter dongusu");
			for (STextTail* pTail : m_CharacterTextTailList)
				__RenderCharacterTail(pTail);
		}
		// Images are flushed before texts, so the texts end up on top of them.
		if (c_bImageBatch)
		{
			CPhaseRegion kRegion("etiket resimleri (toplu)");
			FlushBoardImageBatch();
		}
		if (c_bTextBatch)
		{
			CPhaseRegion kRegion("etiket yazilari (toplu)");
			FlushBoardTextBatches();
		}
	}

	CPhaseRegion kRegion("etiket esya + sohbet");
	CScreen kScreen;
	for (STextTail* pTail : m_ItemTextTailList)
	{
		// Turns the box, which is stored relative to the tail, into screen edges.
		const float l = pTail->x + pTail->xStart, t = pTail->y + pTail->yStart, r = pTail->x + pTail->xEnd, b = pTail->y + pTail->yEnd;
		kScreen.SetDiffuseColor(0.0f, 0.0f, 0.0f, 1.0f);
		kScreen.RenderBox2d(l, t, r, b, pTail->z);
		// The frame was drawn in solid black; the fill is black at 30 percent, so the scene stays
		// visible behind the label.
		kScreen.SetDiffuseColor(0.0f, 0.0f, 0.0f, 0.3f);
		kScreen.RenderBar2d(l, t, r, b, pTail->z);
		pTail->pTextInstance->Render();
		if (pTail->pOwnerTextInstance)
			pTail->pOwnerTextInstance->Render();
	}
	for (auto& rkPair : m_ChatTailMap)
	{
		STextTail*     pTail     = rkPair.second;
		CInstanceBase* pInstance = FindInstance(rkPair.first);
		// A skipped line still expires on time, because ArrangeTextTail goes through the whole
		// map.
		if (pInstance && pInstance->IsHiddenByLimit())
			continue;
		if (!pTail->pOwner || !pTail->pOwner->IsShow())
			continue;
		pTail->pTextInstance->Render();
	}
}

// ---- questions ----

int CPythonTextTail::Pick(int ixMouse, int iyMouse)
{
	ProfileScope kZone("TextTail::Pick");
	const float x = float(ixMouse), y = float(iyMouse);
	// Edges count as inside. Where labels overlap, the first one in map order wins, not the
	// nearest. A hit also turns the label green, and -1 means there was none.
	for (auto& rkPair : m_ItemTextTailMap)
	{
		STextTail* pTail = rkPair.second;
		if (x >= pTail->x + pTail->xStart && x <= pTail->x + pTail->xEnd && y >= pTail->y + pTail->yStart && y <= pTail->y + pTail->yEnd)
		{
			SelectItemName(rkPair.first);
			return int(rkPair.first);
		}
	}
	return -1;
}

void CPythonTextTail::SelectItemName(uint32_t dwVirtualID)
{
	const auto it = m_ItemTextTailMap.find(dwVirtualID);
	if (it == m_ItemTextTailMap.end())
		return;
	const float c_afGreen[4] = {0.1f, 0.9f, 0.1f, 1.0f};
	// Stored in the tail as well, because __ArrangeItemTails repaints the text from afColor and
	// would undo a change made to the text alone.
	std::copy(c_afGreen, c_afGreen + 4, it->second->afColor);
	it->second->pTextInstance->SetColor(PackColor(c_afGreen));
}

bool CPythonTextTail::GetPosition(uint32_t dwVirtualID, float* pfx, float* pfy, float* pfz) const
{
	const STextTail* c_pTail = FindCharacterTextTail(dwVirtualID);
	// On false the three outputs are left untouched.
	if (!c_pTail)
		return false;
	*pfx = c_pTail->x;
	*pfy = c_pTail->y;
	*pfz = c_pTail->z;
	return true;
}

// True for an info line too, since both kinds share the map.
bool CPythonTextTail::IsChat(uint32_t dwVirtualID) const { return m_ChatTailMap.count(dwVirtualID) != 0; }
// Affects later attach and detach calls; titles, levels and rank flags already on tags are not
// removed.
void CPythonTextTail::EnablePKTitle(bool bOn) { s_bPKTitleEnable = bOn; }

void  CPythonTextTail::SetElementRegions(bool bOn) { s_bElementRegions = bOn; }
