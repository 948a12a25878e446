#pragma once
// The text tails: the screen-space labels above characters and ground items. A character's name
// tag (name, guild mark and guild name, title, level, rank flag, verified badge, king and leader
// badges, the fake shop's sign), a character's short-lived chat bubble or info line, and a ground
// item's name with its owner. The manager keeps them in three maps by VID, projects the shown ones
// to the screen each frame, lays them out so that they don't overlap and draws them. Tails come
// from a pool and go back to it. Main thread only.
#include "base/Pool.h"
#include "base/Singleton.h"

#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

class CGraphicImageInstance;
class CGraphicMarkInstance;
class CGraphicObjectInstance;
class CGraphicTextInstance;
class CInstanceBase;
class CResource;

class CPythonTextTail : public CSingleton<CPythonTextTail>
{
public:
	struct STextTail
	{
		virtual ~STextTail() = default;

		CGraphicTextInstance*   pTextInstance            = nullptr;	// the name, or the item name
		CGraphicTextInstance*   pOwnerTextInstance       = nullptr;	// item tails: the owner line
		CGraphicMarkInstance*   pMarkInstance            = nullptr;
		CGraphicTextInstance*   pGuildNameTextInstance   = nullptr;
		CGraphicTextInstance*   pTitleTextInstance       = nullptr;
		CGraphicTextInstance*   pLevelTextInstance       = nullptr;
		CGraphicImageInstance*  pRankFlagImageInstance   = nullptr;
		CGraphicImageInstance*  pVerifiedBadgeInstance   = nullptr;
		CGraphicImageInstance*  pKingBadgeImageInstance  = nullptr;
		CGraphicImageInstance*  pLeaderBadgeImageInstance = nullptr;
		uint32_t                dwGuildID                = 0;
		bool                    bGuildNameKnown          = false;	// else "Noname" until the guild data has it
		CGraphicTextInstance*   pKingBadgeTextInstance   = nullptr;
		CGraphicTextInstance*   pLeaderBadgeTextInstance = nullptr;
		float                   afKingBadgeBox[4]        = {0, 0, 0, 0};	// left, top, right, bottom
		float                   afLeaderBadgeBox[4]      = {0, 0, 0, 0};
		CGraphicTextInstance*   pRankTextInstance        = nullptr;
		CGraphicImageInstance*  pShopImageInstance       = nullptr;
		CGraphicTextInstance*   pShopTextInstance        = nullptr;
		CGraphicObjectInstance* pOwner                   = nullptr;	// followed, not owned
		uint32_t                dwVirtualID              = 0;
		float                   x = 0.0f, y = 0.0f, z = 0.0f;		// screen position; z the text depth
		float                   fDistance                = 0.0f;	// 2-D distance from the main instance
		float                   afColor[4]               = {1, 1, 1, 1};
		uint32_t                bIsChat                  = 0;		// chat tails: 1 bubble, 0 info line
		float                   xStart = 0.0f, yStart = 0.0f, xEnd = 0.0f, yEnd = 0.0f;	// box around (x, y)
		uint32_t                dwLivingTime             = 0;		// chat tails: expire time in ms
		float                   fHeight                  = 0.0f;	// world height above the owner
		uint32_t                dwShownStamp             = 0;
		float                   afWarBox[4]              = {0, 0, 0, 0};
		uint32_t                dwWarBoxColor            = 0;
		uint32_t                bWarBox                  = 0;
		float                   fDepth                   = 0.0f;	// the projected depth
	};

	using TTextTailMap  = std::map<uint32_t, STextTail*>;
	using TTextTailList = std::list<STextTail*>;

	CPythonTextTail();
	~CPythonTextTail() override;

	void Initialize();		// the default font is taken as texts are made (a line the first time there is none)
	void Clear();			// every tail destroyed; the frame stamp moves on
	void GetInfo(std::string* pstInfo) const;	// the text tail statistics line

	// ---- tails ----
	void RegisterCharacterTextTail(uint32_t dwGuildID, uint32_t dwVirtualID, const float* c_pfColor, float fAddHeight);
	void RegisterItemTextTail(uint32_t dwVirtualID, const char* c_szText, CGraphicObjectInstance* pOwner);
	void SetItemTextTailOwner(uint32_t dwVirtualID, const char* c_szName);
	void RegisterChatTail(uint32_t dwVirtualID, const char* c_szChat);
	void RegisterInfoTail(uint32_t dwVirtualID, const char* c_szChat);
	void DeleteCharacterTextTail(uint32_t dwVirtualID);	// its chat tail goes with it
	void DeleteItemTextTail(uint32_t dwVirtualID);

	// ---- the parts of a name tag ----
	void SetCharacterTextTailColor(uint32_t dwVirtualID, const float* c_pfColor);
	void SetCharacterTextTailGuild(uint32_t dwVirtualID, uint32_t dwGuildID);
	void DetachCharacterGuild(uint32_t dwVirtualID);
	void AttachTitle(uint32_t dwVirtualID, const char* c_szName, const float* c_pfColor);
	void DetachTitle(uint32_t dwVirtualID);
	void AttachLevel(uint32_t dwVirtualID, const char* c_szText, const float* c_pfColor);
	void DetachLevel(uint32_t dwVirtualID);
	void AttachRankFlag(uint32_t dwVirtualID, const char* c_szImageFileName, const char* c_szText, const float* c_pfColor);
	void DetachRankFlag(uint32_t dwVirtualID);
	void AttachShopInfo(uint32_t dwVirtualID);
	void DetachShopInfo(uint32_t dwVirtualID);
	void SetVerifiedBadge(uint32_t dwVirtualID, bool bShow);
	void SetGuildTitle(uint32_t dwKingGuildID, uint32_t dwLeaderGuildID);	// badges of every tag recomputed on a change

	// ---- the frame ----
	void ShowCharacterTextTail(uint32_t dwVirtualID);
	void ShowItemTextTail(uint32_t dwVirtualID);
	void ShowAllTextTail();			// every tail nearer than 3500
	void HideAllTextTail();			// both shown lists emptied; the frame stamp moves on
	void UpdateAllTextTail();		// distances from the main instance; chat bubbles show their tags
	void UpdateShowingTextTail();	// screen positions of what is shown
	void ArrangeTextTail();			// overlap-free layout; expired chat tails removed
	void Render();

	// ---- questions ----
	int  Pick(int ixMouse, int iyMouse);	// the item tail under the point (smallest VID first); -1 none
	void SelectItemName(uint32_t dwVirtualID);
	bool GetPosition(uint32_t dwVirtualID, float* pfx, float* pfy, float* pfz) const;
	bool IsChat(uint32_t dwVirtualID) const;
	void EnablePKTitle(bool bOn);

	const TTextTailMap&  GetCharacterTextTailMap() const { return m_CharacterTextTailMap; }
	const TTextTailMap&  GetItemTextTailMap() const      { return m_ItemTextTailMap; }
	const TTextTailMap&  GetChatTailMap() const          { return m_ChatTailMap; }
	const TTextTailList& GetShownCharacterList() const   { return m_CharacterTextTailList; }
	const TTextTailList& GetShownItemList() const        { return m_ItemTextTailList; }
	uint32_t             GetFrameStamp() const           { return m_dwFrameStamp; }
	const STextTail*     FindCharacterTextTail(uint32_t dwVirtualID) const;
	uint32_t             GetPoolCount() const            { return m_TextTailPool.GetCreatedCount(); }

	// A profiler region per element of a character tag, for the interface's debug markers (off).
	static void  SetElementRegions(bool bOn);

	// The verified badge file the pack manager holds, decided on the first call ("" for none).
	static const std::string& GetVerifiedBadgeFileName();
	static void               ResetVerifiedBadgeFileName();	// decided again on the next call

private:
	STextTail* __NewTextTail(uint32_t dwVirtualID, const char* c_szText, CGraphicObjectInstance* pOwner, float fHeight,
	                         const float* c_pfColor);
	void       __DeleteTextTail(STextTail* pTextTail);
	void       __RegisterChatOrInfo(uint32_t dwVirtualID, const char* c_szChat, bool bChat);
	STextTail* __FindCharacterTextTail(uint32_t dwVirtualID);
	void       __RemoveGuild(STextTail* pTextTail);
	void       __SetGuild(STextTail* pTextTail, uint32_t dwGuildID);
	void       __RefreshGuildName(STextTail* pTextTail);	// the guild's name once the guild data has it
	void       __RefreshGuildBadges(STextTail* pTextTail);
	void       __ClearGuildBadges(STextTail* pTextTail);
	void       __SetVerifiedBadge(STextTail* pTextTail, bool bShow);
	bool       __ShowCharacterTextTail(STextTail* pTextTail, CInstanceBase* pInstance);
	void       __ProjectTail(STextTail* pTextTail) const;
	void       __ArrangeItemTails(float fLimitY);
	void       __ArrangeCharacterTail(STextTail* pTextTail, bool bTournament, bool bTitleMap);
	void       __ArrangeBadges(STextTail* pTextTail, float fTextY);
	void       __RenderCharacterTail(STextTail* pTextTail);
	void       __RenderTournamentTail(STextTail* pTextTail);

	TTextTailMap             m_CharacterTextTailMap;
	TTextTailMap             m_ItemTextTailMap;
	TTextTailMap             m_ChatTailMap;
	TTextTailList            m_CharacterTextTailList;
	TTextTailList            m_ItemTextTailList;
	uint32_t                 m_dwFrameStamp = 1;
	CDynamicPool<STextTail>  m_TextTailPool;
	std::vector<STextTail*>  m_vecDepthSorted;	// the tournament map's drawing order, reused
	// The VIDs whose character and item tails Clear took (the shutdown clears the tails before
	// the characters and items go): deleting one of them later is no error.
	std::set<uint32_t>       m_kClearedCharacterVIDs;
	std::set<uint32_t>       m_kClearedItemVIDs;
};

// The three map names the tails compare with, exactly.
bool IsTextTailTournamentMap();		// "ruvak2_map_t01"
bool IsTextTailTitleFreeMap();		// "ruvak2_pvp_arena" or "qrv_new_imp": no guild, title, level or badge
