#pragma once
// A scoped save of render-state cache slots that puts back exactly what it saved.
#include "graphics/GraphicMath.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

// Save-and-set of render, texture stage and sampler states and transforms through the cache,
// each set back on destruction (or at Restore) to the value it had before this guard's save,
// the last saved first. It keeps those values itself, so a nested save of the same slot, which
// overwrites the cache's one saved value, cannot change what the guard puts back.
class CStateSaveGuard
{
public:
	CStateSaveGuard() = default;
	~CStateSaveGuard() { Restore(); }
	CStateSaveGuard(const CStateSaveGuard&)            = delete;
	CStateSaveGuard& operator=(const CStateSaveGuard&) = delete;

	void   Restore();	// puts every saved slot back now (none without a cache); the guard is empty after
	size_t GetSavedCount() const { return m_uCount + m_vecMore.size(); }

	void   SaveRenderState(uint32_t dwState, uint32_t dwValue);
	void   SaveTextureStageState(uint32_t dwStage, uint32_t dwType, uint32_t dwValue);
	void   SaveSamplerState(uint32_t dwStage, uint32_t dwType, uint32_t dwValue);
	void   SaveTransform(uint32_t dwSlot, const SMatrix* c_pkMatrix);

	// Tables of the same saves, in their order.
	struct SSlotValue
	{
		template <typename TSlot, typename TValue>
		SSlotValue(TSlot tSlot, TValue tValue) : dwSlot(uint32_t(tSlot)), dwValue(uint32_t(tValue)) {}	// enums and flags alike
		uint32_t dwSlot, dwValue;
	};
	void   SaveRenderStates(std::initializer_list<SSlotValue> c_rkList);
	void   SaveTextureStageStates(uint32_t dwStage, std::initializer_list<SSlotValue> c_rkList);
	void   SaveSamplerStates(uint32_t dwStage, std::initializer_list<SSlotValue> c_rkList);
	// Colour and alpha: the texture times dwArg2 (the saves of CStateManager::SetTextureStageModulate).
	void   SaveTextureStageModulate(uint32_t dwStage, uint32_t dwArg2);

private:
	enum EKind : uint8_t { KIND_RENDER, KIND_STAGE, KIND_SAMPLER, KIND_TRANSFORM };
	struct SEntry
	{
		EKind    eKind;
		uint8_t  byStage;
		uint16_t wSlot;		// the state, stage state, sampler state or transform slot
		uint32_t dwValue;	// the value before the save; for a transform the index of its matrix
	};
	enum { INLINE_ENTRIES = 40, INLINE_MATRICES = 4 };

	void     __Push(const SEntry& c_rkEntry);
	void     __Put(const SEntry& c_rkEntry);

	SEntry               m_akEntries[INLINE_ENTRIES];
	size_t               m_uCount = 0;
	std::vector<SEntry>  m_vecMore;			// saves past the inline entries
	SMatrix              m_akMatrices[INLINE_MATRICES];
	std::vector<SMatrix> m_vecMoreMatrices;
	uint32_t             m_uMatrixCount = 0;
};
