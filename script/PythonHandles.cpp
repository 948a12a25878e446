/*
 * Turns object pointers into integer handles and back through one table of slots. A released slot
 * goes on a free list and its generation moves on, so handles given out earlier stop matching when
 * the slot is reused. The table does not own the objects: a handle must be released before its
 * object is destroyed, or it still resolves to the old address.
 */
#include "script/PythonHandles.h"

#include <vector>

namespace
{
	struct SHandleSlot
	{
		void*    pvObject    = nullptr;
		uint16_t wGeneration = 1;
		uint8_t  byKind      = SCRIPT_HANDLE_NONE;
	};

	struct SHandleTable
	{
		std::vector<SHandleSlot> kSlots;
		std::vector<uint32_t>    kFree;
		uint32_t                 dwLive = 0;
	};

	SHandleTable& Table()	// main thread only, like every script call
	{
		static SHandleTable s_kTable;
		return s_kTable;
	}

	const uint64_t c_qwSlotMask = 0xFFFFFFFFull;

	SHandleSlot* FindLiveSlot(uint64_t qwHandle)
	{
		if (qwHandle == 0 || (qwHandle >> 56) != 0)
			return nullptr;
		uint64_t slot = qwHandle & c_qwSlotMask;
		SHandleTable& t = Table();
		if (slot == 0 || slot > t.kSlots.size())
			return nullptr;
		SHandleSlot& s = t.kSlots[slot - 1];
		// The casts keep the low 16 and 8 bits of the shifted handle, which are its generation and
		// kind.
		if (s.byKind == SCRIPT_HANDLE_NONE || s.wGeneration != static_cast<uint16_t>(qwHandle >> 32)
			|| s.byKind != static_cast<uint8_t>(qwHandle >> 48))
			return nullptr;
		return &s;
	}
}

uint64_t RegisterScriptHandle(EScriptHandleKind eKind, void* pvObject)
{
	if (!pvObject || eKind == SCRIPT_HANDLE_NONE || eKind >= SCRIPT_HANDLE_KIND_COUNT)
		return 0;
	SHandleTable& t = Table();
	uint32_t index;
	if (!t.kFree.empty())
	{
		index = t.kFree.back();
		t.kFree.pop_back();
	}
	else
	{
		if (t.kSlots.size() >= c_qwSlotMask - 1)
			return 0;
		index = static_cast<uint32_t>(t.kSlots.size());
		t.kSlots.emplace_back();
	}
	// Taken only after emplace_back, since growing the vector can move the slots.
	SHandleSlot& s = t.kSlots[index];
	s.pvObject = pvObject;
	s.byKind   = eKind;
	++t.dwLive;
	// Kind 2 in the first slot at generation 1 gives 0x0002000100000001.
	return (static_cast<uint64_t>(eKind) << 48) | (static_cast<uint64_t>(s.wGeneration) << 32) | (index + 1ull);
}

void* ResolveScriptHandle(uint64_t qwHandle, EScriptHandleKind eKind)
{
	SHandleSlot* s = FindLiveSlot(qwHandle);
	return (s && s->byKind == eKind) ? s->pvObject : nullptr;
}

bool ReleaseScriptHandle(uint64_t qwHandle)
{
	SHandleSlot* s = FindLiveSlot(qwHandle);
	if (!s)
		return false;
	s->pvObject = nullptr;
	s->byKind   = SCRIPT_HANDLE_NONE;
	if (++s->wGeneration == 0)	// generation 0 never appears in a handle
		s->wGeneration = 1;
	SHandleTable& t = Table();
	t.kFree.push_back(static_cast<uint32_t>(s - t.kSlots.data()));
	--t.dwLive;
	return true;
}

uint32_t GetLiveScriptHandleCount()
{
	return Table().dwLive;
}
