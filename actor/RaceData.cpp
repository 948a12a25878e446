/*
 * Holds what one race needs to be shown and animated: model and skin names, smoke effects,
 * attaching data, motion variants grouped by mode, and the attack and combo tables. LoadRaceData
 * fills the model side from a text file, while motions, attacks, combos and bone names come in
 * through the Register methods. A mode has to be registered before its motions and a combo
 * reserved before its steps, because the later calls look up the earlier entry. Races and modes
 * live in shared pools, so New is paired with Delete, and DestroySystem takes the pools down at
 * the end.
 */
#include "actor/RaceData.h"

#include "actor/RaceMotionData.h"
#include "actor/RaceMotionTable.h"
#include "base/Debug.h"
#include "base/Pool.h"
#include "base/ResourceManager.h"
#include "base/TextFileLoader.h"
#include "base/PathStrings.h"
#include "effect/EffectManager.h"
#include "model/GraphicThing.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>

namespace
{
	// The pool is a local static, so it is built on first use and does not depend on the start-up
	// order of other files' globals.
	CDynamicPool<CRaceData>& GetRacePool()
	{
		static CDynamicPool<CRaceData> s_kPool;
		return s_kPool;
	}

	CDynamicPool<CRaceData::SMotionModeData>& GetModePool()
	{
		static CDynamicPool<CRaceData::SMotionModeData> s_kPool;
		return s_kPool;
	}

	// Applied to source skin names only; target skin and model names keep their slashes. The
	// parameter is a copy, so the caller's string does not change.
	std::string SlashesToBackslashes(std::string str)
	{
		std::replace(str.begin(), str.end(), '/', '\\');
		return str;
	}

	// The mode fills the high 16 bits and the type the low 16, so no two pairs share a key: mode 2
	// with type 3 gives 0x00020003.
	uint32_t ComboKey(uint16_t wMode, uint16_t wType) { return (uint32_t(wMode) << 16) | wType; }

	// The indices below dwCount of the children named c_szGroup + "%02u", ascending: only groups
	// the file has are visited, whatever count it declares.
	std::vector<uint32_t> NumberedChildIndices(CTextFileLoader& rkLoader, const char* c_szGroup, uint32_t dwCount)
	{
		// The set sorts the indices and drops duplicates.
		std::set<uint32_t> kIndices;
		const std::string c_strGroup = c_szGroup;
		const uint32_t c_dwChildren = rkLoader.GetChildNodeCount();
		for (uint32_t i = 0; i < c_dwChildren; ++i)
		{
			if (!rkLoader.SetChildNodeByIndex(i))
				continue;
			std::string strName;
			rkLoader.GetCurrentNodeName(&strName);
			// Back to the group before any test can skip the child; otherwise the next index would
			// be looked up inside this child.
			rkLoader.SetParentNode();
			if (strName.size() <= c_strGroup.size() || strName.compare(0, c_strGroup.size(), c_strGroup) != 0)
				continue;
			const std::string c_strDigits = strName.substr(c_strGroup.size());
			// Ten digits are enough for the largest 32-bit number, 4294967295, and cannot overflow
			// strtoull.
			if (c_strDigits.size() > 10 || c_strDigits.find_first_not_of("0123456789") != std::string::npos)
				continue;
			const unsigned long long c_ullIndex = std::strtoull(c_strDigits.c_str(), nullptr, 10);
			// Compared at full width, so a number above 32 bits is dropped here and not cut down
			// to a small index below.
			if (c_ullIndex >= dwCount)
				continue;
			char szCanonical[16];
			std::snprintf(szCanonical, sizeof(szCanonical), "%02u", unsigned(c_ullIndex));
			// Only the two-digit spelling counts: for index 5, "05" is taken while "5" and "005"
			// are passed over.
			if (c_strDigits == szCanonical)
				kIndices.insert(uint32_t(c_ullIndex));
		}
		return {kIndices.begin(), kIndices.end()};
	}
}

CRaceData::CRaceData()
{
	__Initialize();
}

CRaceData::~CRaceData()
{
	// Does no harm after Delete has already emptied the race, since a second Destroy finds its
	// maps empty.
	Destroy();
}

CRaceData* CRaceData::New()
{
	return GetRacePool().Alloc();
}

void CRaceData::Delete(CRaceData* pkData)
{
	if (!pkData)
		return;
	// Emptied first, so that its modes and motion data go back to their own pools while the race
	// still holds the pointers to them.
	pkData->Destroy();
	GetRacePool().Free(pkData);
}

void CRaceData::DestroySystem()
{
	// The race pool goes first, because destroying a race hands its modes and motion data back to
	// the other pools.
	GetRacePool().Destroy();
	GetModePool().Destroy();
	CRaceMotionData::DestroySystem();
	NRaceData::DestroyAttachingDataPools();
}

// Sets the fields that have a fixed starting value; Destroy clears the maps and the other strings
// itself. The motion list name stands until a race file gives another, and a smoke id of 0 means
// no effect.
void CRaceData::__Initialize()
{
	m_strMotionListFileName = "motlist.txt";
	m_pBaseModelThing = nullptr;
	m_pLODModelThing  = nullptr;
	m_dwRaceIndex     = 0;
	std::fill(std::begin(m_adwSmokeEffectID), std::end(m_adwSmokeEffectID), 0u);
}

void CRaceData::Destroy()
{
	// The maps hold plain pointers that the race owns, so clearing them alone would leak every
	// mode and its motion data.
	for (auto& rkMode : m_pMotionModeDataMap)
	{
		SMotionModeData* pkMode = rkMode.second;
		for (auto& rkMotions : pkMode->MotionVectorMap)
			for (SMotion& rkMotion : rkMotions.second)
				CRaceMotionData::Delete(rkMotion.pMotionData);
		// Emptied before it returns to the pool, so the pooled object keeps no pointers to the
		// motion data just deleted.
		pkMode->MotionVectorMap.clear();
		pkMode->wMotionModeIndex = 0;
		GetModePool().Free(pkMode);
	}
	m_pMotionModeDataMap.clear();
	m_AttachingBoneNameMap.clear();
	m_ComboAttackDataMap.clear();
	m_NormalAttackIndexMap.clear();
	m_kMap_dwHairKey_kHairData.clear();
	m_kMap_dwShapeKey_kShapeData.clear();
	NRaceData::ClearAttachingData(m_AttachingDataVector);
	m_strSmokeBoneName.clear();
	m_strBaseModelFileName.clear();
	m_strTreeFileName.clear();
	m_strAttributeFileName.clear();
	__Initialize();
}

// Adds to what the race already holds: a second load without Destroy would append its skins to the
// first one's. It fails on an unreadable file, a bad smoke list, a smoke effect that cannot be
// registered or bad attaching data, and what was read before the failure stays.
bool CRaceData::LoadRaceData(const char* c_szFileName)
{
	CTextFileLoader kLoader;
	if (!c_szFileName || !kLoader.Load(c_szFileName))
		return false;
	kLoader.SetTopNode();

	kLoader.GetTokenString("basemodelfilename", &m_strBaseModelFileName);
	kLoader.GetTokenString("treefilename", &m_strTreeFileName);
	kLoader.GetTokenString("attributefilename", &m_strAttributeFileName);
	kLoader.GetTokenString("smokebonename", &m_strSmokeBoneName);
	kLoader.GetTokenString("motionlistfilename", &m_strMotionListFileName);
	StringToLowerSlash(m_strTreeFileName);

	const TTokenVector* pkSmoke = nullptr;
	if (kLoader.GetTokenVector("smokefilename", &pkSmoke))
	{
		// The tokens come in pairs of slot number and effect file, so "0 a.mse" puts that effect
		// into slot 0. An odd count leaves a number without a file.
		if (pkSmoke->size() % 2 != 0)
		{
			TraceError("SmokeFileName ArgCount[%d]%%2==0", int(pkSmoke->size()));
			return false;
		}
		for (size_t i = 0; i < pkSmoke->size(); i += 2)
		{
			const int c_iSmoke = static_cast<int>(std::strtol((*pkSmoke)[i].c_str(), nullptr, 10));
			if (c_iSmoke < 0 || c_iSmoke >= SMOKE_NUM)
			{
				TraceError("SmokeFileName SmokeNum[%d] OUT OF RANGE", c_iSmoke);
				return false;
			}
			const std::string& c_rstrEffect = (*pkSmoke)[i + 1];
			uint32_t dwID = 0;
			// Stricter than the motion events: without an effect manager, a race that names a
			// smoke effect does not load.
			if (!CEffectManager::IsInstance() || !CEffectManager::Instance().RegisterEffectWithID(c_rstrEffect.c_str(), &dwID))
			{
				TraceError("CRaceData::RegisterEffect2(%s) ERROR", c_rstrEffect.c_str());
				m_adwSmokeEffectID[c_iSmoke] = 0;
				return false;
			}
			m_adwSmokeEffectID[c_iSmoke] = dwID;
		}
	}

	if (kLoader.SetChildNode("shapedata"))
	{
		// The result is ignored on purpose of the load going on: a group without its path or count
		// adds no shapes. The loader then returns to the top, where the next group is looked up.
		__LoadShapeGroup(kLoader, false);
		kLoader.SetTopNode();
	}
	if (kLoader.SetChildNode("hairdata"))
	{
		__LoadShapeGroup(kLoader, true);
		kLoader.SetTopNode();
	}
	if (kLoader.SetChildNode("attachingdata"))
	{
		if (!NRaceData::LoadAttachingData(kLoader, &m_AttachingDataVector))
			return false;
		kLoader.SetTopNode();
	}
	return true;
}

// The loader stands at a `shapedata` or `hairdata` group. Entries that lack what they need are
// skipped; nothing here fails the load.
bool CRaceData::__LoadShapeGroup(CTextFileLoader& rkLoader, bool bHair)
{
	const char* c_szGroup = bHair ? "hairdata" : "shapedata";
	std::string strPath;
	uint32_t    dwCount = 0;
	if (!rkLoader.GetTokenString("pathname", &strPath) || !rkLoader.GetTokenDoubleWord(bHair ? "hairdatacount" : "shapedatacount", &dwCount))
		return false;

	for (uint32_t i : NumberedChildIndices(rkLoader, c_szGroup, dwCount))
	{
		if (!rkLoader.SetChildNodeNumbered(c_szGroup, i))
			continue;
		// The loop body has several early exits, and after each the loader must stand at the group
		// again for the next entry; the guard sees to that at the end of the scope.
		CTextFileLoader::ChildNodeGuard kGuard(rkLoader);

		std::string strSpecialPath;
		// Replaces the path for the later entries too, until another specialpath comes: one given
		// in entry 02 also applies to entry 03. It counts even if its own entry is then skipped.
		if (rkLoader.GetTokenString("specialpath", &strSpecialPath))
			strPath = strSpecialPath;

		uint32_t dwIndex = 0;
		if (!rkLoader.GetTokenDoubleWord(bHair ? "hairindex" : "shapeindex", &dwIndex))
			continue;

		std::string strModel, strSource, strTarget;
		if (bHair)
		{
			// All three names are read before the map is touched, so an incomplete entry creates
			// no hair.
			if (!rkLoader.GetTokenString("model", &strModel) || !rkLoader.GetTokenString("sourceskin", &strSource) ||
			    !rkLoader.GetTokenString("targetskin", &strTarget))
				continue;
			SShapeData& rkHair = m_kMap_dwHairKey_kHairData[dwIndex];
			// Entries that share a hair index add up their skins, while the last one's model name
			// wins.
			rkHair.m_kVct_kSkin.push_back({0, SlashesToBackslashes(strPath + strSource), strPath + strTarget});
			rkHair.m_stModelFileName = strPath + strModel;
			continue;
		}

		std::string strLocalModel;
		// Path and name are simply joined, so the path must end in a slash: "d:/a/" and "b.gr2"
		// give "d:/a/b.gr2". A local_model is used as it stands, and only when model is absent.
		if (rkLoader.GetTokenString("model", &strModel))
			SetShapeModel(dwIndex, (strPath + strModel).c_str());
		else if (rkLoader.GetTokenString("local_model", &strLocalModel))
			SetShapeModel(dwIndex, strLocalModel.c_str());
		else
			continue;

		// Each pair counts only when both its names are present, so one entry can add up to three
		// skins, all for part 0. The local pair is stored without the path in front.
		if (rkLoader.GetTokenString("local_sourceskin", &strSource) && rkLoader.GetTokenString("local_targetskin", &strTarget))
			AppendShapeSkin(dwIndex, 0, strSource.c_str(), strTarget.c_str());
		if (rkLoader.GetTokenString("sourceskin", &strSource) && rkLoader.GetTokenString("targetskin", &strTarget))
			AppendShapeSkin(dwIndex, 0, (strPath + strSource).c_str(), (strPath + strTarget).c_str());
		if (rkLoader.GetTokenString("sourceskin2", &strSource) && rkLoader.GetTokenString("targetskin2", &strTarget))
			AppendShapeSkin(dwIndex, 0, (strPath + strSource).c_str(), (strPath + strTarget).c_str());
	}
	return true;
}

CGraphicThing* CRaceData::GetBaseModelThing()
{
	// Fetched on the first call and kept until Destroy, so a base model name that changes in
	// between has no effect here.
	if (!m_pBaseModelThing)
		m_pBaseModelThing = GetGraphicThingOrEmpty(m_strBaseModelFileName.c_str());
	return m_pBaseModelThing;
}

CGraphicThing* CRaceData::GetLODModelThing()
{
	if (m_pLODModelThing)
		return m_pLODModelThing;
	// The extension is cut off before the suffix is added: "body.gr2" becomes "body_lod_01.gr2". A
	// name without a dot just gets the suffix.
	const size_t c_uDot = m_strBaseModelFileName.rfind('.');
	const std::string c_strLOD = (c_uDot == std::string::npos ? m_strBaseModelFileName : m_strBaseModelFileName.substr(0, c_uDot)) + "_lod_01.gr2";
	// A missing file is not remembered, so the next call checks again.
	if (!CResourceManager::IsInstance() || !CResourceManager::Instance().IsFileExist(c_strLOD.c_str()))
		return nullptr;
	m_pLODModelThing = GetGraphicThingOrEmpty(c_strLOD.c_str());
	return m_pLODModelThing;
}

CGraphicThing* CRaceData::GetAttributeThing()
{
	// Unlike the two models, this one is not kept in a member; each call checks the file and asks
	// for it anew.
	if (m_strAttributeFileName.empty() || !CResourceManager::IsInstance() ||
	    !CResourceManager::Instance().IsFileExist(m_strAttributeFileName.c_str()))
		return nullptr;
	return GetGraphicThingOrEmpty(m_strAttributeFileName.c_str());
}

uint32_t CRaceData::GetSmokeEffectID(uint32_t eSmoke) const
{
	// The caller cannot tell a bad slot from an unset one by the result, as both give 0; only the
	// bad slot is traced.
	if (eSmoke >= SMOKE_NUM)
	{
		TraceError("CRaceData::GetSmokeEffectID(eSmoke=%d)", int(eSmoke));
		return 0;
	}
	return m_adwSmokeEffectID[eSmoke];
}

void CRaceData::RegisterMotionMode(uint16_t wMotionModeIndex)
{
	// Registering a mode again keeps the motions it already has.
	if (m_pMotionModeDataMap.count(wMotionModeIndex))
		return;
	SMotionModeData* pkMode = GetModePool().Alloc();
	pkMode->wMotionModeIndex = wMotionModeIndex;
	pkMode->MotionVectorMap.clear();
	m_pMotionModeDataMap.emplace(wMotionModeIndex, pkMode);
}

CGraphicThing* CRaceData::RegisterMotionData(uint16_t wMotionMode, uint16_t wMotionIndex, const char* c_szFileName, uint8_t byPercentage)
{
	// The race takes the motion data over only at the final push_back, so each failure before it
	// has to give the data back to its pool.
	CRaceMotionData* pkMotionData = CRaceMotionData::New();
	if (!pkMotionData->LoadMotionData(c_szFileName))
	{
		TraceError("CRaceData::RegisterMotionData - LoadMotionData(c_szFileName=%s) ERROR", c_szFileName ? c_szFileName : "");
		CRaceMotionData::Delete(pkMotionData);
		return nullptr;
	}
	pkMotionData->SetName(wMotionIndex);

	SMotionModeData* pkMode = nullptr;
	if (!GetMotionModeDataPointer(wMotionMode, &pkMode))
	{
		TraceError("Failed getting motion mode data!");
		CRaceMotionData::Delete(pkMotionData);
		return nullptr;
	}
	TMotionVector& rkVariants = pkMode->MotionVectorMap[wMotionIndex];
	// Variants get their sub index from the order of registration, starting at 0, and a motion
	// that is full refuses further ones.
	if (rkVariants.size() >= MAX_MOTION_VARIANT)
	{
		TraceError("CRaceData::RegisterMotionData(c_szFileName=%s) - motion %d of mode %d has %d variants already", c_szFileName,
		           int(wMotionIndex), int(wMotionMode), int(MAX_MOTION_VARIANT));
		CRaceMotionData::Delete(pkMotionData);
		return nullptr;
	}

	// Fetched last, so a refused variant never asks for its model. The file name comes from the
	// motion data, not from the caller.
	CGraphicThing* pkMotionThing = GetGraphicThingOrEmpty(pkMotionData->GetMotionFileName().c_str());
	rkVariants.push_back({byPercentage, pkMotionThing, pkMotionData});
	return pkMotionThing;
}

// Changes the weight of one variant and leaves those of its siblings alone. A missing motion is
// traced, whereas an unknown mode or sub index just returns false.
bool CRaceData::SetMotionRandomWeight(uint16_t wMode, uint16_t wMotionIndex, uint16_t wMotionSubIndex, uint8_t byPercentage)
{
	SMotionModeData* pkMode = nullptr;
	if (!GetMotionModeDataPointer(wMode, &pkMode))
		return false;
	auto it = pkMode->MotionVectorMap.find(wMotionIndex);
	if (it == pkMode->MotionVectorMap.end())
	{
		TraceError("CRaceData::SetMotionRandomWeight(wMotionModeIndex=%d, wMotionIndex=%d, wMotionSubIndex=%d, byPercentage=%d) - Find Motion(wMotionIndex=%d) FAILED",
		           int(wMode), int(wMotionIndex), int(wMotionSubIndex), int(byPercentage), int(wMotionIndex));
		return false;
	}
	if (wMotionSubIndex >= it->second.size())
		return false;
	it->second[wMotionSubIndex].byPercentage = byPercentage;
	return true;
}

bool CRaceData::GetMotionModeDataPointer(uint16_t wMotionMode, SMotionModeData** ppMotionModeData)
{
	// As in the other lookups, the output is written only on success, so callers have to check the
	// result before using it.
	auto it = m_pMotionModeDataMap.find(wMotionMode);
	if (it == m_pMotionModeDataMap.end())
		return false;
	*ppMotionModeData = it->second;
	return true;
}

bool CRaceData::GetMotionVectorPointer(uint16_t wMotionMode, uint16_t wMotionIndex, const TMotionVector** c_ppMotionVector)
{
	SMotionModeData* pkMode = nullptr;
	if (!GetMotionModeDataPointer(wMotionMode, &pkMode))
		return false;
	auto it = pkMode->MotionVectorMap.find(wMotionIndex);
	if (it == pkMode->MotionVectorMap.end())
		return false;
	*c_ppMotionVector = &it->second;
	return true;
}

// Finds one variant in three steps: mode, motion, then sub index. The other overload splits a
// packed key into these three parts and ends up here.
bool CRaceData::GetMotionDataPointer(uint16_t wMotionMode, uint16_t wMotionIndex, uint16_t wMotionSubIndex, CRaceMotionData** ppMotionData)
{
	const TMotionVector* pkVariants = nullptr;
	if (!GetMotionVectorPointer(wMotionMode, wMotionIndex, &pkVariants))
		return false;
	if (wMotionSubIndex >= pkVariants->size())
		return false;
	CRaceMotionData* pkData = (*pkVariants)[wMotionSubIndex].pMotionData;
	if (!pkData)
		return false;
	*ppMotionData = pkData;
	return true;
}

bool CRaceData::GetMotionDataPointer(uint32_t dwMotionKey, CRaceMotionData** ppMotionData)
{
	return GetMotionDataPointer(GetMotionModeOfKey(dwMotionKey), GetMotionIndexOfKey(dwMotionKey), GetMotionSubIndexOfKey(dwMotionKey), ppMotionData);
}

// Gives the key of the mode in which the motion was found, which can differ from the mode asked
// for. The requested mode must itself be registered, or the fallback is not tried.
bool CRaceData::GetMotionKey(uint16_t wMotionModeIndex, uint16_t wMotionIndex, uint32_t* pdwMotionKey)
{
	SMotionModeData* pkMode = nullptr;
	if (!GetMotionModeDataPointer(wMotionModeIndex, &pkMode))
		return false;
	if (pkMode->MotionVectorMap.count(wMotionIndex))
	{
		*pdwMotionKey = MakeMotionKey(wMotionModeIndex, wMotionIndex);
		return true;
	}
	// Horse modes with a weapon fall back to the plain horse mode, all others to the general one.
	// The range test relies on the enum order, so a new mounted weapon mode has to lie between
	// these two values.
	const uint16_t c_wFallback = (wMotionModeIndex >= MOTION_MODE_HORSE_ONEHAND_SWORD && wMotionModeIndex <= MOTION_MODE_HORSE_BELL)
	                                 ? uint16_t(MOTION_MODE_HORSE) : uint16_t(MOTION_MODE_GENERAL);
	SMotionModeData* pkFallback = nullptr;
	if (!GetMotionModeDataPointer(c_wFallback, &pkFallback) || !pkFallback->MotionVectorMap.count(wMotionIndex))
		return false;
	*pdwMotionKey = MakeMotionKey(c_wFallback, wMotionIndex);
	return true;
}

// Starts a walk that suits a do-while loop: the iterator is already at the first mode when this
// returns true, and NextMotionModeIterator returns false once the last is passed. It must not be
// advanced again after that.
bool CRaceData::CreateMotionModeIterator(TMotionModeDataIterator& itor)
{
	if (m_pMotionModeDataMap.empty())
		return false;
	itor = m_pMotionModeDataMap.begin();
	return true;
}

bool CRaceData::NextMotionModeIterator(TMotionModeDataIterator& itor)
{
	++itor;
	return itor != m_pMotionModeDataMap.end();
}

void CRaceData::RegisterNormalAttack(uint16_t wMotionModeIndex, uint16_t wMotionIndex)
{
	// The first attack registered for a mode stays; emplace ignores later ones.
	m_NormalAttackIndexMap.emplace(wMotionModeIndex, wMotionIndex);
}

bool CRaceData::GetNormalAttackIndex(uint16_t wMotionModeIndex, uint16_t* pwMotionIndex)
{
	auto it = m_NormalAttackIndexMap.find(wMotionModeIndex);
	if (it == m_NormalAttackIndexMap.end())
		return false;
	*pwMotionIndex = it->second;
	return true;
}

void CRaceData::ReserveComboAttack(uint16_t wMotionModeIndex, uint16_t wComboType, uint32_t dwComboCount)
{
	// Bounds the memory one call can ask for, since the count becomes the size of the vector.
	if (dwComboCount > MAX_COMBO_SLOTS)
	{
		TraceError("CRaceData::ReserveComboAttack(wMotionModeIndex=%d, wComboType=%d, dwComboCount=%u) - more than %d slots refused",
		           int(wMotionModeIndex), int(wComboType), dwComboCount, int(MAX_COMBO_SLOTS));
		return;
	}
	// Parentheses, not braces, make this a count and a fill value: 4 gives four slots holding 0.
	// Reserving the same combo again changes nothing.
	m_ComboAttackDataMap.emplace(ComboKey(wMotionModeIndex, wComboType), TComboData(dwComboCount, 0));
}

void CRaceData::RegisterCombo(uint16_t wMotionModeIndex, uint16_t wComboType, uint32_t dwComboIndex, uint16_t wMotionIndex)
{
	// A combo that was never reserved, or was refused for its size, is skipped without a trace.
	// With 4 slots the valid indices are 0 to 3.
	auto it = m_ComboAttackDataMap.find(ComboKey(wMotionModeIndex, wComboType));
	if (it == m_ComboAttackDataMap.end())
		return;
	if (dwComboIndex >= it->second.size())
	{
		TraceError("CRaceData::RegisterCombo - Strange combo index!");
		return;
	}
	it->second[dwComboIndex] = wMotionIndex;
}

bool CRaceData::GetComboDataPointer(uint16_t wMotionModeIndex, uint16_t wComboType, TComboData** ppComboData)
{
	auto it = m_ComboAttackDataMap.find(ComboKey(wMotionModeIndex, wComboType));
	if (it == m_ComboAttackDataMap.end())
		return false;
	*ppComboData = &it->second;
	return true;
}

void CRaceData::RegisterAttachingBoneName(uint32_t dwPartIndex, const char* c_szBoneName)
{
	// The first name given for a part is kept, and a null name is stored as an empty one.
	m_AttachingBoneNameMap.emplace(dwPartIndex, c_szBoneName ? c_szBoneName : "");
}

// The returned text belongs to the stored string, so it must not be used after Destroy.
bool CRaceData::GetAttachingBoneName(uint32_t dwPartIndex, const char** c_pszBoneName)
{
	auto it = m_AttachingBoneNameMap.find(dwPartIndex);
	if (it == m_AttachingBoneNameMap.end())
		return false;
	*c_pszBoneName = it->second.c_str();
	return true;
}

void CRaceData::SetShapeModel(uint32_t eShape, const char* c_szModelFileName)
{
	// Creates the shape if it is new. A second model replaces the first, while AppendShapeSkin
	// adds to the list.
	m_kMap_dwShapeKey_kShapeData[eShape].m_stModelFileName = c_szModelFileName ? c_szModelFileName : "";
}

void CRaceData::AppendShapeSkin(uint32_t eShape, uint32_t ePart, const char* c_szSrcFileName, const char* c_szDstFileName)
{
	m_kMap_dwShapeKey_kShapeData[eShape].m_kVct_kSkin.push_back(
		{ePart, SlashesToBackslashes(c_szSrcFileName ? c_szSrcFileName : ""), c_szDstFileName ? c_szDstFileName : ""});
}

// Uses find, so that asking for an unknown shape does not add an empty one to the map.
CRaceData::SShapeData* CRaceData::GetShapeDataPointer(uint32_t eShape)
{
	auto it = m_kMap_dwShapeKey_kShapeData.find(eShape);
	return it == m_kMap_dwShapeKey_kShapeData.end() ? nullptr : &it->second;
}

CRaceData::SShapeData* CRaceData::GetHairDataPointer(uint32_t eHair)
{
	auto it = m_kMap_dwHairKey_kHairData.find(eHair);
	if (it != m_kMap_dwHairKey_kHairData.end())
		return &it->second;
	// Hair 0 may be absent without a trace; any other missing number is reported.
	if (eHair != 0)
		TraceError("Hair number %d is not exist.", int(eHair));
	return nullptr;
}

// The pointer leads into the vector itself, so it ends with Destroy or with a load that makes the
// vector grow.
bool CRaceData::GetAttachingDataPointer(uint32_t dwIndex, const NRaceData::SAttachingData** c_ppAttachingData) const
{
	if (dwIndex >= m_AttachingDataVector.size())
		return false;
	*c_ppAttachingData = &m_AttachingDataVector[dwIndex];
	return true;
}

const NRaceData::SAttachingData* CRaceData::GetAttachingDataEntry(uint32_t dwIndex) const
{
	return dwIndex < m_AttachingDataVector.size() ? &m_AttachingDataVector[dwIndex] : nullptr;
}
