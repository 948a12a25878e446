#pragma once
// One of the three item text tables ("item_list.txt", "itemdesc.txt", "shiningtable.txt") from
// arbitrary bytes: it reads to the end without a fault, and every shining slot stays within its
// 255 characters.
#include "GameTableFuzz.h"

#include "game/ItemManager.h"

#include <cstring>

namespace gametablefuzz
{
	enum EItemText { ITEM_TEXT_LIST, ITEM_TEXT_DESC, ITEM_TEXT_SHINING };

	inline int FuzzItemText(EItemText eTable, const uint8_t* pbyData, size_t uSize)
	{
		Prepare();
		WriteInput(pbyData, uSize, "fuzz_item_text.txt");
		CItemManager kItems;
		kItems.FindOrCreateItemData(1);	// an item the descriptions can reach
		bool bRead = false;
		switch (eTable)
		{
		case ITEM_TEXT_LIST: bRead = kItems.LoadItemList("fuzz_item_text.txt");     break;
		case ITEM_TEXT_DESC: bRead = kItems.LoadItemDesc("fuzz_item_text.txt");     break;
		default:             bRead = kItems.LoadShiningTable("fuzz_item_text.txt"); break;
		}
		if (!bRead && uSize)
			std::abort();	// the file exists: only unreadable (and empty) files are refused
		for (const auto& c_rkEntry : kItems.GetItemMap())
			for (uint32_t i = 0; i < ITEM_SHINING_MAX_COUNT; ++i)
				if (std::strlen(c_rkEntry.second->GetShiningFileName(i)) > ITEM_SHINING_NAME_MAX)
					std::abort();
		return 0;
	}
}
