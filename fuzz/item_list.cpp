// "item_list.txt" from arbitrary bytes (see ItemTextFuzz.h).
#include "ItemTextFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pbyData, size_t uSize)
{
	return gametablefuzz::FuzzItemText(gametablefuzz::ITEM_TEXT_LIST, pbyData, uSize);
}
