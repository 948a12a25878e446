/*
 * Stores shop tabs, the stock of a shop being built and paged search results, and turns flat
 * positions and page indices into array elements. Tab items sit in fixed arrays, the stock in a
 * map keyed by window type and cell, and the results in a vector read through the current page.
 * Getters return pointers into this storage, or null for a bad index, so a later clear or append
 * can invalidate them. BuildPrivateShop sorts a copy of the stock and hands it to the game stream.
 */
#include "social/PythonShop.h"

#include "base/Debug.h"
#include "net/AbstractGameStream.h"

#include <algorithm>
#include <cstring>

namespace
{
	void TraceItemOutOfIndex(uint32_t dwTab, uint32_t dwSlot)
	{
		TraceError("Out of Index. tabIdx(%d) must be less than %d. dwSlotPos(%d) must be less than %d", int(dwTab),
		           int(CPythonShop::SHOP_TAB_COUNT_MAX), int(dwSlot), int(CPythonShop::SHOP_HOST_ITEM_MAX_NUM));
	}

	void TraceTabOutOfIndex(uint32_t dwTab)
	{
		TraceError("Out of Index. tabIdx(%d) must be less than %d.", int(dwTab), int(CPythonShop::SHOP_TAB_COUNT_MAX));
	}
}

CPythonShop::CPythonShop() = default;
CPythonShop::~CPythonShop() = default;

// Tab names and coin types survive, as do the search results and the shop list. With the tab count
// back at 1, names and coin types for tabs 1 and 2 are refused until SetTabCount raises it.
void CPythonShop::Clear()
{
	Close();
	m_kStock.clear();
	m_byTabCount = 1;
	for (STab& rkTab : m_akTabs)
		std::memset(rkTab.akItems, 0, sizeof(rkTab.akItems));
}

void CPythonShop::Open(int iPrivateShop, int iMainPlayerPrivateShop)
{
	m_isOpen                  = 1;
	m_isPrivateShop           = iPrivateShop;
	m_isMainPlayerPrivateShop = iMainPlayerPrivateShop;
}

// Only the flags and the displayed count are reset; items, tabs and the stock stay readable.
void CPythonShop::Close()
{
	m_isOpen                  = 0;
	m_isPrivateShop           = 0;
	m_isMainPlayerPrivateShop = 0;
	m_dwDisplayedCount        = 0;
}

void CPythonShop::SetTabCount(uint8_t byCount)
{
	// A count of 5 is kept as 3, so m_byTabCount can bound the index into m_akTabs. A count of 0
	// is kept, and then every tab name and coin type call is refused.
	m_byTabCount = std::min<uint8_t>(byCount, SHOP_TAB_COUNT_MAX);
}

void CPythonShop::SetTabName(uint32_t dwTab, const char* c_szName)
{
	if (dwTab >= m_byTabCount)
	{
		TraceTabOutOfIndex(dwTab);
		return;
	}
	// strnlen stops at 32 characters, so a longer or unterminated name is cut there. Null gives an
	// empty name.
	m_akTabs[dwTab].strName.assign(c_szName ? c_szName : "", c_szName ? strnlen(c_szName, SHOP_TAB_NAME_MAX) : 0);
}

void CPythonShop::SetTabCoinType(uint32_t dwTab, uint8_t byType)
{
	if (dwTab >= m_byTabCount)
	{
		TraceTabOutOfIndex(dwTab);
		return;
	}
	m_akTabs[dwTab].byCoinType = byType;
}

const std::string* CPythonShop::GetTabName(uint32_t dwTab) const
{
	if (dwTab >= m_byTabCount)
	{
		TraceTabOutOfIndex(dwTab);
		return nullptr;
	}
	return &m_akTabs[dwTab].strName;
}

uint8_t CPythonShop::GetTabCoinType(uint32_t dwTab) const
{
	if (dwTab >= m_byTabCount)
	{
		TraceTabOutOfIndex(dwTab);
		return 255;
	}
	return m_akTabs[dwTab].byCoinType;
}

void CPythonShop::SetItemData(uint32_t dwTab, uint32_t dwSlot, const SShopItemData& c_rkItem)
{
	// Checked against the fixed maximum, not the current tab count, so items may arrive before
	// SetTabCount.
	if (dwTab >= SHOP_TAB_COUNT_MAX || dwSlot >= SHOP_HOST_ITEM_MAX_NUM)
	{
		TraceItemOutOfIndex(dwTab, dwSlot);
		return;
	}
	m_akTabs[dwTab].akItems[dwSlot] = c_rkItem;
}

void CPythonShop::SetShopItemData(uint32_t dwPos, const SShopItemData& c_rkItem)
{
	// Position 85 is tab 2, slot 5; position 120 would be tab 3 and is refused by SetItemData.
	SetItemData(dwPos / SHOP_HOST_ITEM_MAX_NUM, dwPos % SHOP_HOST_ITEM_MAX_NUM, c_rkItem);
}

const SShopItemData* CPythonShop::GetTabItemData(uint32_t dwTab, uint32_t dwSlot) const
{
	const uint8_t c_byTab = uint8_t(dwTab);
	if (c_byTab >= SHOP_TAB_COUNT_MAX || dwSlot >= SHOP_HOST_ITEM_MAX_NUM)
	{
		TraceItemOutOfIndex(c_byTab, dwSlot);
		return nullptr;
	}
	return &m_akTabs[c_byTab].akItems[dwSlot];
}

const SShopItemData* CPythonShop::GetItemDataByPos(uint32_t dwPos) const
{
	return GetTabItemData(dwPos / SHOP_HOST_ITEM_MAX_NUM, dwPos % SHOP_HOST_ITEM_MAX_NUM);
}

void CPythonShop::SetPrivateShopItemStock(const TItemPos& c_rkPos, uint8_t byDisplayPos, uint32_t dwPrice, uint32_t dwCheque)
{
	// emplace leaves an existing key alone, so without this erase a second call for the same cell
	// would keep the old price. The fresh entry also drops any vitrin flag set earlier.
	m_kStock.erase(c_rkPos);
	SPrivateShopStockItem kItem = {};
	kItem.window_type = c_rkPos.first;
	kItem.cell        = c_rkPos.second;
	kItem.price       = dwPrice;
	kItem.cheque      = dwCheque;
	kItem.display_pos = byDisplayPos;
	m_kStock.emplace(c_rkPos, kItem);
}

const SPrivateShopStockItem* CPythonShop::GetPrivateShopItemStock(const TItemPos& c_rkPos) const
{
	const auto c_it = m_kStock.find(c_rkPos);
	return c_it == m_kStock.end() ? nullptr : &c_it->second;
}

void CPythonShop::SetPrivateShopItemVitrin(uint8_t byDisplayPos, uint8_t byFlag)
{
	// The map runs by window type, then cell, so when two entries share a display position the
	// lower key gets the flag.
	for (auto& rkEntry : m_kStock)
		if (rkEntry.second.display_pos == byDisplayPos)
		{
			rkEntry.second.vitrin = byFlag;
			return;
		}
}

std::vector<SPrivateShopStockItem> CPythonShop::GetBuildEntries() const
{
	std::vector<SPrivateShopStockItem> kEntries;
	kEntries.reserve(m_kStock.size());
	for (const auto& c_rkEntry : m_kStock)
		kEntries.push_back(c_rkEntry.second);
	// The stable sort keeps entries with equal display positions in map order, so the same stock
	// gives the same request each time.
	std::stable_sort(kEntries.begin(), kEntries.end(),
	                 [](const SPrivateShopStockItem& a, const SPrivateShopStockItem& b) { return a.display_pos < b.display_pos; });
	return kEntries;
}

bool CPythonShop::BuildPrivateShop(const char* c_szTitle, const char* c_szSecondText)
{
	const std::vector<SPrivateShopStockItem> c_kEntries = GetBuildEntries();
	if (c_kEntries.size() > BUILD_ENTRY_MAX)
	{
		TraceError("CPythonShop::BuildPrivateShop - %d stock entries, the request carries at most %d", int(c_kEntries.size()),
		           int(BUILD_ENTRY_MAX));
		return false;
	}
	if (!IAbstractGameStream::IsInstance())
		return false;
	// The entries are packed, so the vector is a plain run of 18-byte records: three entries make
	// 54 bytes. The last argument counts entries, not bytes, and the pointer is good only during
	// this call.
	return IAbstractGameStream::Instance().SendBuildPrivateShopPacket(c_szTitle ? c_szTitle : "", c_szSecondText ? c_szSecondText : "",
	                                                                  reinterpret_cast<const uint8_t*>(c_kEntries.data()), c_kEntries.size());
}

void CPythonShop::ClearSearchResults()
{
	ClearPrivateShopItemStock();
	m_iSearchPage = 1;
}

// Despite its name this empties the search results; m_kStock is untouched.
void CPythonShop::ClearPrivateShopItemStock()
{
	m_kSearchResults.clear();
	m_kSearchResults.shrink_to_fit();
}

bool CPythonShop::AppendSearchResult(const SPrivateShopSearchResult& c_rkResult)
{
	if (m_kSearchResults.size() >= SEARCH_RESULT_MAX)
		return false;
	m_kSearchResults.push_back(c_rkResult);
	return true;
}

const SPrivateShopSearchResult* CPythonShop::GetSearchResultItemData(int iIndex) const
{
	if (iIndex < 0 || m_iSearchPage < 1)
		return nullptr;
	// Index 4 on page 3 is result 24. The sum is made in 64 bits so that a huge page number can't
	// overflow. The index itself isn't held to 10, so 12 on page 1 reads result 12.
	const int64_t c_llAt = int64_t(iIndex) + (int64_t(m_iSearchPage) - 1) * SEARCH_PAGE_SIZE;
	if (c_llAt >= int64_t(m_kSearchResults.size()))
		return nullptr;
	return &m_kSearchResults[size_t(c_llAt)];
}

// Works on the search results, not on the tabs; tab items come from GetTabItemData and
// GetItemDataByPos.
const SShopItemData* CPythonShop::GetItemData(int iIndex) const
{
	const SPrivateShopSearchResult* c_pkResult = GetSearchResultItemData(iIndex);
	return c_pkResult ? &c_pkResult->item : nullptr;
}

const SChildShopResult* CPythonShop::GetChildShopResult(int iIndex) const
{
	// The sign is tested before the cast, since a negative index would turn into a huge size_t.
	// This list isn't paged.
	if (iIndex < 0 || size_t(iIndex) >= m_kChildShops.size())
		return nullptr;
	return &m_kChildShops[size_t(iIndex)];
}
