/*
 * Reads the mesh element of an effect script into a file name, the animation settings and one
 * record per child group, and answers lookups on those records. OnClear sets the defaults and
 * OnLoadScript then overwrites them key by key. A missing required key ends the load at once,
 * while an optional key falls back to a fixed value. Effect instances keep pointers to the
 * records, so the script must outlive their use of it.
 */
#include "effect/EffectMeshScript.h"

#include "base/TextFileLoader.h"
#include "base/PathStrings.h"

#include <algorithm>

void CEffectMeshScript::OnClear()
{
	m_isMeshAnimationLoop      = 0;
	m_iMeshAnimationLoopCount  = 0;
	m_fMeshAnimationFrameDelay = 0.02f;
	m_kVec_kMeshData.clear();
	m_strMeshFileName.clear();
}

bool CEffectMeshScript::OnLoadScript(CTextFileLoader& rkLoader)
{
	std::string strFileName;
	if (!rkLoader.GetTokenString("meshfilename", &strFileName))
		return false;
	// A relative mesh name is taken from the script's own directory. No separator is added here,
	// so the directory string has to end with one.
	if (!IsGlobalFileName(strFileName.c_str()))
		strFileName = std::string(GetPathDirectoryStatic(rkLoader.GetFileName().c_str())) + strFileName;
	m_strMeshFileName = strFileName;

	if (!rkLoader.GetTokenInteger("meshanimationloopenable", &m_isMeshAnimationLoop))
		return false;
	if (!rkLoader.GetTokenInteger("meshanimationloopcount", &m_iMeshAnimationLoopCount))
		m_iMeshAnimationLoopCount = 0;
	if (!rkLoader.GetTokenFloat("meshanimationframedelay", &m_fMeshAnimationFrameDelay))
		return false;

	uint32_t dwElementCount = 0;
	if (!rkLoader.GetTokenDoubleWord("meshelementcount", &dwElementCount))
		return false;
	// The list holds the records the group has, at most the count: a count above the child groups
	// (two billion in a damaged file) sizes nothing beyond them, the records that exist are read
	// and kept, and the load reports the missing ones.
	const uint32_t c_dwChildren = uint32_t(rkLoader.GetChildNodeCount());
	const uint32_t c_dwRecords  = std::min(dwElementCount, c_dwChildren);
	m_kVec_kMeshData.clear();
	// The resize builds new records, so nothing from an earlier load remains in them.
	m_kVec_kMeshData.resize(c_dwRecords);

	for (uint32_t i = 0; i < c_dwRecords; ++i)
	{
		if (!rkLoader.SetChildNodeByIndex(i))
			return false;
		// The guard lives for one pass of the loop, so its destructor also runs on the early
		// returns below.
		CTextFileLoader::ChildNodeGuard kGuard(rkLoader);
		SMeshData& rkData = m_kVec_kMeshData[i];
		if (!rkLoader.GetTokenByte("billboardtype", &rkData.byBillboardType))
			return false;
		if (!rkLoader.GetTokenInteger("blendingenable", &rkData.bBlendingEnable))
			return false;
		if (!rkLoader.GetTokenByte("blendingsrctype", &rkData.byBlendingSrcType))
			return false;
		if (!rkLoader.GetTokenByte("blendingdesttype", &rkData.byBlendingDestType))
			return false;
		if (!rkLoader.GetTokenInteger("textureanimationloopenable", &rkData.bTextureAnimationLoopEnable))
			return false;
		if (!rkLoader.GetTokenFloat("textureanimationframedelay", &rkData.fTextureAnimationFrameDelay))
			return false;
		// From here on the keys are optional, and a missing one gets its fallback without failing
		// the load.
		if (!rkLoader.GetTokenDoubleWord("textureanimationstartframe", &rkData.dwTextureAnimationStartFrame))
			rkData.dwTextureAnimationStartFrame = 0;
		if (!rkLoader.GetTokenByte("coloroperationtype", &rkData.byColorOperationType))
			rkData.byColorOperationType = 4;
		if (!rkLoader.GetTokenVector4("colorfactor", rkData.afColorFactor.data()))
			rkData.afColorFactor = {1.0f, 1.0f, 1.0f, 1.0f};
		if (!ReadTimeEventTable(rkLoader, "timeeventalpha", &rkData.kTimeEventAlpha))
			rkData.kTimeEventAlpha.clear();
	}
	// With a count of 5 and 3 child groups, three records are filled and the result is still
	// false.
	return dwElementCount <= c_dwChildren;
}

bool CEffectMeshScript::GetBillboardType(size_t uIndex, uint8_t* pbyType) const
{
	const SMeshData* c_pkData = GetMeshDataPointer(uIndex);
	if (!c_pkData)
		return false;
	*pbyType = c_pkData->byBillboardType;
	return true;
}

bool CEffectMeshScript::GetBlendingType(size_t uIndex, uint8_t* pbySrc, uint8_t* pbyDest) const
{
	// SetMeshStates in effect/EffectRender.cpp ignores the result and relies on its outputs
	// staying as they were when the element is missing.
	const SMeshData* c_pkData = GetMeshDataPointer(uIndex);
	if (!c_pkData)
		return false;
	*pbySrc  = c_pkData->byBlendingSrcType;
	*pbyDest = c_pkData->byBlendingDestType;
	return true;
}

bool CEffectMeshScript::GetColorOperationType(size_t uIndex, uint8_t* pbyType) const
{
	const SMeshData* c_pkData = GetMeshDataPointer(uIndex);
	if (!c_pkData)
		return false;
	*pbyType = c_pkData->byColorOperationType;
	return true;
}
