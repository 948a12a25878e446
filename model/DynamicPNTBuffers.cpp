/*
 * Hands out vertex buffers from one free list per size class and takes them back, working out the
 * class from the buffer's own vertex count. CreateDynamicPNTBuffers only raises counters; the
 * device buffers are made in TakeFromClass, which both Take and Acquire go through. Acquire
 * differs in making an extra buffer when the class gives none, and Release in deleting a buffer
 * that fits no class.
 */
#include "model/DynamicPNTBuffers.h"

#include "base/Debug.h"
#include "base/Timer.h"
#include "graphics/GraphicVertexBuffer.h"

#include <array>
#include <vector>

namespace
{
	enum
	{
		DYNAMIC_PNT_USAGE = 8,		// write-only
		DYNAMIC_PNT_POOL  = 1,		// managed
		DYNAMIC_PNT_MAX_VERTICES = DYNAMIC_PNT_CLASS_COUNT * DYNAMIC_PNT_CLASS_VERTICES,
	};

	// Free buffers only: one handed out is recorded nowhere and belongs to its taker until it
	// comes back.
	std::array<std::vector<CGraphicVertexBuffer*>, DYNAMIC_PNT_CLASS_COUNT> s_akClass;
	std::array<int, DYNAMIC_PNT_CLASS_COUNT> s_aiUnmade = {};	// pooled buffers not made yet: made when first taken
	// Recognised by its address, so the give-back functions can ignore it.
	CGraphicVertexBuffer s_kEmptyBuffer;	// made at program start, gone at exit; never pooled

	uint32_t ClassVertexCount(int iClass) { return uint32_t(iClass + 1) * DYNAMIC_PNT_CLASS_VERTICES; }

	// A free buffer of the class: the last one given back, else one of those not made yet (a new
	// buffer is what a pooled one is before its first use); null when the class has none.
	CGraphicVertexBuffer* TakeFromClass(size_t uClass)
	{
		std::vector<CGraphicVertexBuffer*>& rkClass = s_akClass[uClass];
		// Made buffers are reused before new ones are created, the last returned first.
		if (!rkClass.empty())
		{
			CGraphicVertexBuffer* pkBuffer = rkClass.back();
			rkClass.pop_back();
			return pkBuffer;
		}
		if (s_aiUnmade[uClass] <= 0)
			return nullptr;
		CGraphicVertexBuffer* pkBuffer = new CGraphicVertexBuffer;
		if (!pkBuffer->Create(ClassVertexCount(int(uClass)), DYNAMIC_PNT_FVF, DYNAMIC_PNT_USAGE, DYNAMIC_PNT_POOL))
		{
			delete pkBuffer;
			TraceError("TakeDynamicPNTBuffer - cannot create a buffer of %u vertices", ClassVertexCount(int(uClass)));
			return nullptr;
		}
		// Lowered only after Create succeeded, so a failed attempt leaves the count and the next
		// take tries again.
		--s_aiUnmade[uClass];
		return pkBuffer;
	}
}

bool CreateDynamicPNTBuffers(const SDynamicPNTClassCount* c_pkCounts, int iCount)
{
	if (iCount < 0 || (iCount > 0 && !c_pkCounts))
	{
		TraceError("CreateDynamicPNTBuffers - bad class list (%d entries)", iCount);
		return false;
	}
	for (int i = 0; i < iCount; ++i)
	{
		const SDynamicPNTClassCount& c_rkCount = c_pkCounts[i];
		if (c_rkCount.iClass < 0 || c_rkCount.iClass >= DYNAMIC_PNT_CLASS_COUNT || c_rkCount.iCount < 0)
		{
			TraceError("CreateDynamicPNTBuffers - class %d count %d out of range", c_rkCount.iClass, c_rkCount.iCount);
			return false;
		}
		std::vector<CGraphicVertexBuffer*>& rkClass = s_akClass[size_t(c_rkCount.iClass)];
		// Room for the free, the unmade and the newly added buffers, so filling the class up to
		// that number needs no reallocation.
		rkClass.reserve(rkClass.size() + size_t(s_aiUnmade[size_t(c_rkCount.iClass)]) + size_t(c_rkCount.iCount));
		s_aiUnmade[size_t(c_rkCount.iClass)] += c_rkCount.iCount;
	}
	return true;
}

// Buffers still handed out are not reached; one released later goes into the emptied class.
void DestroyDynamicPNTBuffers()
{
	for (std::vector<CGraphicVertexBuffer*>& rkClass : s_akClass)
	{
		for (CGraphicVertexBuffer* pkBuffer : rkClass)
		{
			pkBuffer->DestroyDeviceBuffer();
			delete pkBuffer;
		}
		rkClass.clear();
	}
	s_aiUnmade.fill(0);
}

CGraphicVertexBuffer* TakeDynamicPNTBuffer(uint32_t uVertexCount)
{
	if (uVertexCount == 0)
		return &s_kEmptyBuffer;
	if (uVertexCount > DYNAMIC_PNT_MAX_VERTICES)
		return nullptr;
	// The minus one keeps exact multiples in the smaller class: 500 gives class 0, 501 gives class
	// 1. Zero must be handled before this, as it would wrap.
	return TakeFromClass((uVertexCount - 1) / DYNAMIC_PNT_CLASS_VERTICES);
}

// The class comes from the buffer's own size; a buffer of no class's size is not ours and is
// left to its owner.
void GiveBackDynamicPNTBuffer(CGraphicVertexBuffer* pkBuffer)
{
	if (!pkBuffer || pkBuffer == &s_kEmptyBuffer)
		return;
	const uint32_t uVertexCount = pkBuffer->GetVertexCount();
	if (uVertexCount == 0 || uVertexCount > DYNAMIC_PNT_MAX_VERTICES || uVertexCount % DYNAMIC_PNT_CLASS_VERTICES != 0)
	{
		TraceError("GiveBackDynamicPNTBuffer - a buffer of %u vertices belongs to no class", uVertexCount);
		return;
	}
	// A count of 1500 gives 1500 / 500 - 1, class 2.
	s_akClass[uVertexCount / DYNAMIC_PNT_CLASS_VERTICES - 1].push_back(pkBuffer);
}

CGraphicVertexBuffer& GetEmptyDynamicPNTBuffer() { return s_kEmptyBuffer; }

int GetDynamicPNTBufferCount(int iClass)
{
	if (iClass < 0 || iClass >= DYNAMIC_PNT_CLASS_COUNT)
		return 0;
	return int(s_akClass[size_t(iClass)].size()) + s_aiUnmade[size_t(iClass)];
}

CGraphicVertexBuffer* AcquireDynamicPNTBuffer(uint32_t uVertexCount)
{
	if (uVertexCount == 0)
		return &s_kEmptyBuffer;
	// A request for 4600 gives class 9, which has no free list, so a buffer of 5000 vertices is
	// made below.
	const uint32_t c_uClass = (uVertexCount - 1) / DYNAMIC_PNT_CLASS_VERTICES;
	if (c_uClass < DYNAMIC_PNT_CLASS_COUNT)
		if (CGraphicVertexBuffer* pkBuffer = TakeFromClass(c_uClass))
			return pkBuffer;
	CGraphicVertexBuffer* pkBuffer = new CGraphicVertexBuffer;
	const uint32_t c_uSize = (c_uClass + 1) * DYNAMIC_PNT_CLASS_VERTICES;
	if (!pkBuffer->Create(c_uSize, DYNAMIC_PNT_FVF, DYNAMIC_PNT_USAGE, DYNAMIC_PNT_POOL))
	{
		delete pkBuffer;
		TraceError("NEW_ERROR %8d: %d(%d)", int(ELTimer_GetMSec()), int(c_uSize), int(uVertexCount));
		return nullptr;
	}
	return pkBuffer;
}

// A buffer made beyond the counted ones is pooled too if its size fits a class, so a class can
// grow past what CreateDynamicPNTBuffers added. After this call the caller must drop its pointer,
// since the buffer may be deleted or handed to someone else.
void ReleaseDynamicPNTBuffer(CGraphicVertexBuffer* pkBuffer)
{
	if (!pkBuffer || pkBuffer == &s_kEmptyBuffer)
		return;
	const uint32_t uVertexCount = pkBuffer->GetVertexCount();
	if (uVertexCount == 0 || uVertexCount > DYNAMIC_PNT_MAX_VERTICES || uVertexCount % DYNAMIC_PNT_CLASS_VERTICES != 0)
	{
		pkBuffer->DestroyDeviceBuffer();
		delete pkBuffer;
		return;
	}
	s_akClass[uVertexCount / DYNAMIC_PNT_CLASS_VERTICES - 1].push_back(pkBuffer);
}
