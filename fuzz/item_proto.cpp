// "item_proto" from arbitrary bytes, in two ways chosen by the first byte: the bytes as the
// whole file, or the bytes as a table body (with the count from the next four bytes) under
// either header and the fixed key, so the record reader and the count check see varied bodies.
// Every item found by its own vnum answers that vnum.
#include "GameTableFuzz.h"

#include "game/ItemManager.h"
#include "tools/k4proto/ProtoWriter.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pbyData, size_t uSize)
{
	gametablefuzz::Prepare();
	const uint8_t c_byMode = uSize ? pbyData[0] : 0;
	if (uSize)
	{
		++pbyData;
		--uSize;
	}
	if (c_byMode & 1)
	{
		uint32_t dwCount = 0;
		for (size_t i = 0; i < 4 && i < uSize; ++i)
			dwCount |= uint32_t(pbyData[i]) << (8 * i);
		const size_t c_uSkip = uSize < 4 ? uSize : 4;
		const std::vector<uint8_t> c_kBody(pbyData + c_uSkip, pbyData + uSize);
		uint32_t adwKey[4];
		gametablefuzz::ItemKey(adwKey);
		std::string strFile;
		if (!ProtoWriter::WrapItemBlock(c_kBody, dwCount % 64, (c_byMode & 2) ? ProtoWriter::ITEM_PROTO_LEGACY : ProtoWriter::ITEM_PROTO_EXTENDED,
		                                (c_byMode & 4) ? nullptr : adwKey, &strFile))
			return 0;
		gametablefuzz::WriteInput(reinterpret_cast<const uint8_t*>(strFile.data()), strFile.size(), "fuzz_item_proto");
	}
	else
		gametablefuzz::WriteInput(pbyData, uSize, "fuzz_item_proto");

	CItemManager kItems;
	kItems.LoadItemTable("fuzz_item_proto");
	for (const auto& c_rkEntry : kItems.GetItemMap())
	{
		CItemData* pkData = nullptr;
		if (c_rkEntry.first != 0 && (!kItems.GetItemDataPointer(c_rkEntry.first, &pkData) || pkData != c_rkEntry.second))
			std::abort();
		if (std::char_traits<char>::length(c_rkEntry.second->GetName()) > ITEM_NAME_MAX_LEN)
			std::abort();
	}
	return 0;
}
