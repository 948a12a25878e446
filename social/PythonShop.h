#pragma once
// What the shop windows show: an NPC shop or another player's private shop in up to three tabs of
// 40 items, each tab priced in gold or in the second currency; the stock of the private shop the
// player is building, keyed by item position; the private-shop search results (sold-item lists
// share them), ten to a page; and the list of shops the search shows. The game stream's shop
// handlers fill it; the windows read and edit it through the `shop` module
// (PythonShopModule.cpp), and BuildPrivateShop sends the built shop through the game stream
// (IAbstractGameStream). Main thread.
#include "base/Singleton.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#pragma pack(push, 1)
// One shop item as the server sends it (104 bytes). In sold-item lists the name is the buyer's
// and the time that of the sale.
struct SShopItemData
{
	struct SAttribute { uint8_t bType; int16_t sValue; };
	struct SBlood     { uint8_t bType; uint32_t dwValue; };

	uint32_t   vnum;
	uint32_t   price;
	uint32_t   cheque;
	uint8_t    count;
	uint8_t    reserved;
	uint8_t    sold;
	uint8_t    vitrin;
	char       szName[25];
	uint32_t   time;
	uint32_t   alSockets[3];
	uint32_t   alSocketsEx[3];
	SAttribute aAttr[7];
	uint32_t   dwChangeLookVnum;
	SBlood     aBlood[2];
};

// One stock entry of the shop being built, also its form in the build request (18 bytes).
struct SPrivateShopStockItem
{
	uint32_t vnum;		// always 0 from the client
	uint8_t  count;		// always 0
	uint8_t  window_type;
	uint16_t cell;
	uint32_t price;
	uint32_t cheque;
	uint8_t  display_pos;
	uint8_t  vitrin;
};

// One search result as the server sends it, kept whole (137 bytes): the item, the seller's name
// and two values the buy request carries back.
struct SPrivateShopSearchResult
{
	SShopItemData item;
	char          szText[25];
	uint32_t      dwValue1;
	uint32_t      dwValue2;
};
#pragma pack(pop)
static_assert(sizeof(SShopItemData) == 104, "a shop item is 104 bytes");
static_assert(sizeof(SPrivateShopStockItem) == 18, "a stock entry is 18 bytes");
static_assert(sizeof(SPrivateShopSearchResult) == 137, "a search result is 137 bytes");

// One shop of the search's shop list.
struct SChildShopResult
{
	uint32_t    dwID = 0;
	std::string strFirstText;
	std::string strSecondText;
	uint8_t     byValue = 0;
	uint32_t    dwValue = 0;
};

class CPythonShop : public CSingleton<CPythonShop>
{
public:
	enum
	{
		SHOP_TAB_COUNT_MAX       = 3,
		SHOP_HOST_ITEM_MAX_NUM   = 40,
		SHOP_COIN_TYPE_GOLD      = 0,
		SHOP_COIN_TYPE_SECONDARY_COIN = 1,
		SEARCH_PAGE_SIZE         = 10,
		SEARCH_RESULT_MAX        = 99,
		SHOP_TAB_NAME_MAX        = 32,	// a tab name is kept to this many characters
		BUILD_TITLE_MAX          = 32,
		BUILD_SECOND_TEXT_MAX    = 24,
		BUILD_ENTRY_MAX          = 255,	// the build request counts its entries in 8 bits
	};

	using TItemPos = std::pair<uint8_t, uint16_t>;	// window type, cell

	CPythonShop();
	~CPythonShop() override;

	// ---- the shop window ----
	void Clear();		// flags and counts 0, stock empty, tab count 1, every tab's items zero
	void Open(int iPrivateShop, int iMainPlayerPrivateShop);
	void Close();		// open, private-shop, main-player and displayed-count fields 0
	int  IsOpen() const                 { return m_isOpen; }
	int  IsPrivateShop() const          { return m_isPrivateShop; }
	int  IsMainPlayerPrivateShop() const { return m_isMainPlayerPrivateShop; }
	uint32_t GetDisplayedCount() const  { return m_dwDisplayedCount; }
	void SetDisplayedCount(uint32_t dw) { m_dwDisplayedCount = dw; }

	void    SetTabCount(uint8_t byCount);	// kept at most 3
	uint8_t GetTabCount() const          { return m_byTabCount; }
	void    SetTabName(uint32_t dwTab, const char* c_szName);
	void    SetTabCoinType(uint32_t dwTab, uint8_t byType);
	const std::string* GetTabName(uint32_t dwTab) const;	// null and a line for a bad tab
	uint8_t GetTabCoinType(uint32_t dwTab) const;			// 255 and a line for a bad tab

	void SetItemData(uint32_t dwTab, uint32_t dwSlot, const SShopItemData& c_rkItem);
	void SetShopItemData(uint32_t dwPos, const SShopItemData& c_rkItem);
	const SShopItemData* GetTabItemData(uint32_t dwTab, uint32_t dwSlot) const;	// the tab's low byte counts
	const SShopItemData* GetItemDataByPos(uint32_t dwPos) const;

	// ---- the private shop being built ----
	void ClearPrivateShopStock() { m_kStock.clear(); }
	void SetPrivateShopItemStock(const TItemPos& c_rkPos, uint8_t byDisplayPos, uint32_t dwPrice, uint32_t dwCheque);
	void DelPrivateShopItemStock(const TItemPos& c_rkPos) { m_kStock.erase(c_rkPos); }
	const SPrivateShopStockItem* GetPrivateShopItemStock(const TItemPos& c_rkPos) const;
	void SetPrivateShopItemVitrin(uint8_t byDisplayPos, uint8_t byFlag);	// the first entry with that display position
	size_t GetPrivateShopStockCount() const { return m_kStock.size(); }
	// The stock ordered by display position, sent as the build request; false when nothing went out
	// (more entries than the request can count, no game stream, a full output buffer).
	bool BuildPrivateShop(const char* c_szTitle, const char* c_szSecondText);
	std::vector<SPrivateShopStockItem> GetBuildEntries() const;	// the stock by display position

	// ---- the private-shop search ----
	void ClearSearchResults();						// results empty, page 1
	// The search packets' clear: the results go, the page the player is on stays (a new result
	// packet fills the same page).
	void ClearPrivateShopItemStock();
	bool AppendSearchResult(const SPrivateShopSearchResult& c_rkResult);	// false beyond 99
	size_t GetSearchResultCount() const { return m_kSearchResults.size(); }
	void SetSearchPage(int iPage) { m_iSearchPage = iPage; }
	int  GetSearchPage() const    { return m_iSearchPage; }
	void SetSearchPageInfo(int32_t lFirst, int32_t lSecond) { m_alSearchPageInfo[0] = lFirst; m_alSearchPageInfo[1] = lSecond; }
	int32_t GetSearchPageInfo(int iIndex) const { return m_alSearchPageInfo[iIndex & 1]; }
	// The result at index + (page - 1) x 10; null outside the results or for a page below 1.
	const SPrivateShopSearchResult* GetSearchResultItemData(int iIndex) const;
	const SShopItemData*            GetItemData(int iIndex) const;	// its item

	void ClearShopShowList() { m_kChildShops.clear(); }
	void AppendShopShowEntry(const SChildShopResult& c_rkEntry) { m_kChildShops.push_back(c_rkEntry); }
	const SChildShopResult* GetChildShopResult(int iIndex) const;
	size_t GetChildShopCount() const { return m_kChildShops.size(); }

private:
	struct STab
	{
		uint8_t       byCoinType = SHOP_COIN_TYPE_GOLD;
		std::string   strName;
		SShopItemData akItems[SHOP_HOST_ITEM_MAX_NUM] = {};
	};

	int      m_isOpen                  = 0;
	int      m_isPrivateShop           = 0;
	int      m_isMainPlayerPrivateShop = 0;
	uint32_t m_dwDisplayedCount        = 0;
	uint8_t  m_byTabCount              = 1;
	STab     m_akTabs[SHOP_TAB_COUNT_MAX];

	std::map<TItemPos, SPrivateShopStockItem> m_kStock;

	std::vector<SPrivateShopSearchResult> m_kSearchResults;
	int                                   m_iSearchPage         = 1;
	int32_t                               m_alSearchPageInfo[2] = {0, 0};
	std::vector<SChildShopResult>         m_kChildShops;
};
