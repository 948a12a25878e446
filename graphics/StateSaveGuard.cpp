/*
 * Each save reads the slot's current value from the render-state cache, logs it in the guard and
 * then has the cache save and set the new one. Restore walks that log backwards through the
 * cache's plain setters, so the cache's own saved values play no part in it. The table forms loop
 * over the single saves and so fill the same log. Guards that touch the same slot must be restored
 * innermost first, since each writes back what it found.
 */
#include "graphics/StateSaveGuard.h"

#include "graphics/StateManager.h"

// The vector is used only once the inline array is full, so its entries are newer than the inline
// ones; Restore relies on that order.
void CStateSaveGuard::__Push(const SEntry& c_rkEntry)
{
	if (m_uCount < INLINE_ENTRIES)
		m_akEntries[m_uCount++] = c_rkEntry;
	else
		m_vecMore.push_back(c_rkEntry);
}

void CStateSaveGuard::SaveRenderState(uint32_t dwState, uint32_t dwValue)
{
	CStateManager& sm = STATEMANAGER;
	// The old value has to be read before the cache's save below replaces it.
	__Push(SEntry{KIND_RENDER, 0, uint16_t(dwState), sm.GetRenderState(dwState)});
	sm.SaveRenderState(dwState, dwValue);
}

void CStateSaveGuard::SaveTextureStageState(uint32_t dwStage, uint32_t dwType, uint32_t dwValue)
{
	CStateManager& sm = STATEMANAGER;
	uint32_t dwOld = 0;
	sm.GetTextureStageState(dwStage, dwType, &dwOld);
	__Push(SEntry{KIND_STAGE, uint8_t(dwStage), uint16_t(dwType), dwOld});
	sm.SaveTextureStageState(dwStage, dwType, dwValue);
}

void CStateSaveGuard::SaveSamplerState(uint32_t dwStage, uint32_t dwType, uint32_t dwValue)
{
	CStateManager& sm = STATEMANAGER;
	__Push(SEntry{KIND_SAMPLER, uint8_t(dwStage), uint16_t(dwType), sm.GetSamplerState(dwStage, dwType)});
	sm.SaveSamplerState(dwStage, dwType, dwValue);
}

void CStateSaveGuard::SaveTransform(uint32_t dwSlot, const SMatrix* c_pkMatrix)
{
	CStateManager& sm = STATEMANAGER;
	SMatrix kOld;
	sm.GetTransform(dwSlot, &kOld);
	if (m_uMatrixCount < INLINE_MATRICES)
		m_akMatrices[m_uMatrixCount] = kOld;
	else
		m_vecMoreMatrices.push_back(kOld);
	// The entry carries the matrix's index, not a value, and the count moves on for both stores:
	// the fifth matrix gets index 4 and sits at m_vecMoreMatrices[0].
	__Push(SEntry{KIND_TRANSFORM, 0, uint16_t(dwSlot), m_uMatrixCount++});
	sm.SaveTransform(dwSlot, c_pkMatrix);
}

void CStateSaveGuard::SaveRenderStates(std::initializer_list<SSlotValue> c_rkList)
{
	for (const SSlotValue& c_rk : c_rkList)
		SaveRenderState(c_rk.dwSlot, c_rk.dwValue);
}

void CStateSaveGuard::SaveTextureStageStates(uint32_t dwStage, std::initializer_list<SSlotValue> c_rkList)
{
	for (const SSlotValue& c_rk : c_rkList)
		SaveTextureStageState(dwStage, c_rk.dwSlot, c_rk.dwValue);
}

void CStateSaveGuard::SaveSamplerStates(uint32_t dwStage, std::initializer_list<SSlotValue> c_rkList)
{
	for (const SSlotValue& c_rk : c_rkList)
		SaveSamplerState(dwStage, c_rk.dwSlot, c_rk.dwValue);
}

void CStateSaveGuard::SaveTextureStageModulate(uint32_t dwStage, uint32_t dwArg2)
{
	SaveTextureStageStates(dwStage, {{D3DTSS_COLORARG1, D3DTA_TEXTURE}, {D3DTSS_COLORARG2, dwArg2}, {D3DTSS_COLOROP, D3DTOP_MODULATE},
	                                 {D3DTSS_ALPHAARG1, D3DTA_TEXTURE}, {D3DTSS_ALPHAARG2, dwArg2}, {D3DTSS_ALPHAOP, D3DTOP_MODULATE}});
}

void CStateSaveGuard::__Put(const SEntry& c_rkEntry)
{
	CStateManager& sm = STATEMANAGER;
	switch (c_rkEntry.eKind)
	{
		case KIND_RENDER:  sm.SetRenderState(c_rkEntry.wSlot, c_rkEntry.dwValue); break;
		case KIND_STAGE:   sm.SetTextureStageState(c_rkEntry.byStage, c_rkEntry.wSlot, c_rkEntry.dwValue); break;
		case KIND_SAMPLER: sm.SetSamplerState(c_rkEntry.byStage, c_rkEntry.wSlot, c_rkEntry.dwValue); break;
		case KIND_TRANSFORM:
		{
			const uint32_t c_uIndex = c_rkEntry.dwValue;
			sm.SetTransform(c_rkEntry.wSlot, c_uIndex < INLINE_MATRICES ? &m_akMatrices[c_uIndex] : &m_vecMoreMatrices[c_uIndex - INLINE_MATRICES]);
			break;
		}
	}
}

void CStateSaveGuard::Restore()
{
	if (GetSavedCount() == 0)
		return;
	if (CStateManager::IsInstance())	// a cache already gone has nothing to put back into
	{
		// Newest first matters when a slot was saved twice: going from 1 to 2 to 3 logs 1 and 2,
		// and undoing 2 and then 1 ends at 1.
		for (size_t i = m_vecMore.size(); i-- > 0;)
			__Put(m_vecMore[i]);
		for (size_t i = m_uCount; i-- > 0;)
			__Put(m_akEntries[i]);
	}
	// Emptying the log makes a second Restore, such as the destructor's, return at once.
	m_vecMore.clear();
	m_vecMoreMatrices.clear();
	m_uCount       = 0;
	m_uMatrixCount = 0;
}
