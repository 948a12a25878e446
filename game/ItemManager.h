#pragma once
// The item table: every item definition by vnum, filled per locale from the binary "item_proto"
// and the text tables "item_list.txt", "itemdesc.txt" and "shiningtable.txt". Items with a vnum
// range also answer the vnums just above their own. The actors read items through the seam this
// table implements. Main thread only.
#include "actor/ActorItemTable.h"
#include "base/Singleton.h"
#include "game/ItemData.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

enum
{
	ITEM_TABLE_MAGIC_EXTENDED = 0x58504957,	// "WIPX"
	ITEM_TABLE_MAGIC_LEGACY   = 0x54504957,	// "WIPT"
	ITEM_TABLE_VERSION        = 1,
	ITEM_ICON_FALLBACK_VNUM   = 27995,
};

class CItemManager : public CSingleton<CItemManager>, public IActorItemTable
{
public:
	using TItemMap     = std::map<uint32_t, CItemData*>;
	using TItemNameMap = std::map<uint32_t, std::string>;

	// The table's own singleton answers; the seam's are reached through the seam.
	using CSingleton<CItemManager>::Instance;
	using CSingleton<CItemManager>::InstancePtr;
	using CSingleton<CItemManager>::IsInstance;

	CItemManager();
	~CItemManager() override;

	// Readers of the four locale files; false when the file cannot be read or (item table) its
	// header or block is bad, with an error line for a bad one. Damaged text lines are skipped.
	bool LoadItemTable(const char* c_szFileName);
	bool LoadItemList(const char* c_szFileName);
	bool LoadItemDesc(const char* c_szFileName);
	bool LoadShiningTable(const char* c_szFileName);

	CItemData* FindOrCreateItemData(uint32_t dwVnum);
	// The exact entry, else the first range item of the load order holding the vnum; false (and a
	// trace line) when none does, at once for 0.
	bool       GetItemDataPointer(uint32_t dwVnum, CItemData** ppkOut);
	bool       SelectItemData(uint32_t dwVnum);	// a miss keeps the selection
	CItemData* GetSelectedItemDataPointer() const { return m_pkSelectedItem; }
	void       GetItemNameMap(TItemNameMap* pkOut) const;	// vnum -> shown name, unnamed items left out
	const TItemMap& GetItemMap() const { return m_kItemMap; }
	// How often the flat look-up copy was built: once for each read that added items.
	uint32_t   GetLookupIndexBuildCount() const { return m_dwLookupIndexBuilds; }
	// Frees every definition to the pool and empties the map, the range list and the selection
	// (a definition freed here may come back as another item on the next load).
	void       Destroy();

	static uint32_t HashItemName(const char* c_szName);	// djb2 over signed bytes

	// IActorItemTable
	bool GetItemData(uint32_t dwVnum, SActorItemData* pkOut) override;

private:
	void       __BuildLookupIndex();			// the flat copy, after a table was read
	CItemData* __FindExact(uint32_t dwVnum);
	CItemData* __FindInRanges(uint32_t dwVnum) const;
	bool       __Find(uint32_t dwVnum, CItemData** ppkOut);

	TItemMap                m_kItemMap;
	std::vector<CItemData*> m_kRangeItems;		// load order; not owned
	CItemData*              m_pkSelectedItem = nullptr;
	// A flat copy of the map for the lookups, rebuilt once a table is read; the map answers while
	// the copy is stale.
	std::vector<std::pair<uint32_t, CItemData*>> m_kLookupIndex;
	bool                    m_bLookupIndexDirty = false;
	uint32_t                m_dwLookupIndexBuilds = 0;
};
