/*
 * Turns an area's two text files into placed trees, buildings, effects, ambient sounds and dungeon
 * blocks, then updates and draws them. Load parses both files into one record list, sorts it by
 * property CRC, builds one instance per record and files the instances into lists by kind. The
 * frame methods walk those lists, and RefreshPortal rebuilds three of them from the shown portals.
 * The static passes take several areas at once, so that buildings are ordered by distance across
 * all of them. Instances come from pools the areas share, and Clear gives them back.
 */
#include "world/Area.h"
#include "model/GrannyLODController.h"
#include "model/GrannyModelInstance.h"

#include "base/CRC32.h"
#include "base/Debug.h"
#include "base/PropertyManager.h"
#include "base/PropertyReaders.h"
#include "base/ResourceManager.h"
#include "effect/EffectData.h"
#include "effect/EffectInstance.h"
#include "effect/EffectManager.h"
#include "graphics/AttributeData.h"
#include "graphics/AttributeInstance.h"
#include "graphics/Camera.h"
#include "graphics/StateSaveGuard.h"
#include "model/GraphicThing.h"
#include "model/GraphicThingInstance.h"
#include "sound/SoundManager.h"
#include "world/DungeonBlock.h"
#include "world/SpeedTreeForestDirectX8.h"
#include "world/SpeedTreeWrapper.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <mutex>

CDynamicPool<CArea> CArea::ms_kPool;

namespace
{
	// Shared by all areas. Whoever takes an instance from one of these three pools clears it
	// before use, so nothing of an earlier owner shows through.
	CDynamicPool<CArea::SObjectInstance>   s_kObjectInstancePool;
	CDynamicPool<CArea::SAmbienceInstance> s_kAmbienceInstancePool;
	CDynamicPool<CAttributeInstance>       s_kAttributeInstancePool;
	std::mutex                             s_kObjectListLock;		// the record appends
	std::mutex                             s_kPropertyInstanceLock;	// each builder call
	// Borrowed, not owned. Null means the sound manager's player is used.
	IAreaAmbiencePlayer*                   s_pkAmbiencePlayer = nullptr;

	// Forwards to the sound manager and copes with its absence: playing then answers -1, which the
	// ambience code reads as no voice, so it simply tries again on a later update.
	class CSoundManagerAmbiencePlayer : public IAreaAmbiencePlayer
	{
	public:
		int PlayAmbienceSound3D(float fx, float fy, float fz, const char* c_szFileName, int iPlayCount) override
		{
			return CSoundManager::IsInstance() ? CSoundManager::Instance().PlayAmbienceSound3D(fx, fy, fz, c_szFileName, iPlayCount) : -1;
		}
		void StopSound3D(int iVoice) override
		{
			if (CSoundManager::IsInstance())
				CSoundManager::Instance().StopSound3D(iVoice);
		}
		void SetSoundVolume3D(int iVoice, float fVolume) override
		{
			if (CSoundManager::IsInstance())
				CSoundManager::Instance().SetSoundVolume3D(iVoice, fVolume);
		}
		float GetSoundVolume() override { return CSoundManager::IsInstance() ? CSoundManager::Instance().GetSoundVolume() : 0.0f; }
	};

	IAreaAmbiencePlayer& AmbiencePlayer()
	{
		static CSoundManagerAmbiencePlayer s_kSoundManager;
		return s_pkAmbiencePlayer ? *s_pkAmbiencePlayer : s_kSoundManager;
	}

	// Folds ASCII letters alone, so other bytes in a path stay as they are whatever the locale.
	std::string Lower(std::string str)
	{
		for (char& ch : str)
			if (ch >= 'A' && ch <= 'Z')
				ch = char(ch - 'A' + 'a');
		return str;
	}

	// Text that does not start with a number reads as 0, and trailing text is ignored: "12abc"
	// gives 12. An infinite or NaN value also becomes 0.
	float ReadFloat(const std::string& c_rstr)
	{
		const float c_f = std::strtof(c_rstr.c_str(), nullptr);
		return std::isfinite(c_f) ? c_f : 0.0f;
	}

	// False for a value that does not read as a finite number ("nan", "inf", 1e999): a place,
	// a height or a volume from it would reach a transform.
	bool IsFiniteToken(const std::string& c_rstr)
	{
		return std::isfinite(std::strtof(c_rstr.c_str(), nullptr));
	}

	// A decimal integer clamped into the range of a 64-bit value; no digits read as 0.
	int64_t ReadInteger(const std::string& c_rstr)
	{
		return std::strtoll(c_rstr.c_str(), nullptr, 10);
	}

	uint32_t ReadCRC(const std::string& c_rstr)
	{
		// strtoull saturates and the result is clamped again, so 5000000000 becomes 4294967295
		// instead of wrapping round to the CRC of some other property.
		const unsigned long long c_ull = std::strtoull(c_rstr.c_str(), nullptr, 10);
		return uint32_t(std::min<unsigned long long>(c_ull, std::numeric_limits<uint32_t>::max()));
	}

	// The "object%03d" indices present in the file, below the object count: the loop over the
	// records ends with the keys, whatever count the file claims.
	std::vector<uint32_t> PresentObjectIndices(const TTokenVectorMap& c_rkMap, int64_t i64Count)
	{
		std::vector<uint32_t> kIndices;
		if (i64Count <= 0)
			return kIndices;
		// The map is ordered, so all keys that start with "object" lie next to each other. The
		// walk costs what the file really holds, even if objectcount claims billions.
		for (auto it = c_rkMap.lower_bound("object"); it != c_rkMap.end() && it->first.compare(0, 6, "object") == 0; ++it)
		{
			const std::string& c_rstrKey = it->first;
			// Six letters plus three to ten digits, the most a 32-bit index can need.
			// "objectcount" has a fitting length and falls out at the digit test below.
			if (c_rstrKey.size() < 9 || c_rstrKey.size() > 16)
				continue;
			if (!std::all_of(c_rstrKey.begin() + 6, c_rstrKey.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
				continue;
			const unsigned long long c_ullIndex = std::strtoull(c_rstrKey.c_str() + 6, nullptr, 10);
			if (c_ullIndex >= static_cast<unsigned long long>(i64Count) || c_ullIndex > std::numeric_limits<uint32_t>::max())
				continue;
			char szKey[32];
			// The index is printed back and compared, so that each record has exactly one
			// spelling. The caller rebuilds the key the same way and relies on finding it.
			std::snprintf(szKey, sizeof(szKey), "object%03u", unsigned(c_ullIndex));
			if (c_rstrKey == szKey)	// "object7" or "object0007" are not the key of record 7
				kIndices.push_back(uint32_t(c_ullIndex));
		}
		// Text order puts "object1000" before "object101"; the records are wanted in the order of
		// their numbers.
		std::sort(kIndices.begin(), kIndices.end());
		return kIndices;
	}

	bool IsKnownProperty(uint32_t dwCRC)
	{
		CProperty* pkProperty = nullptr;
		// Without a property manager every record counts as unknown, and loading leaves the list
		// empty.
		return CPropertyManager::IsInstance() && CPropertyManager::Instance().Get(dwCRC, &pkProperty);
	}

	SMatrix EffectTransform(const CArea::SObjectData& c_rkData)
	{
		SMatrix kMatrix;
		// 0.017453292 is pi / 180: a stored 90 becomes about 1.5708 radians. The position goes
		// into the fourth row afterwards, which moves the effect without turning its offset.
		MatrixRotationYawPitchRoll(&kMatrix, c_rkData.fRotation[0] * 0.017453292f, c_rkData.fRotation[1] * 0.017453292f,
		                           c_rkData.fRotation[2] * 0.017453292f);
		kMatrix(3, 0) = c_rkData.fx;
		kMatrix(3, 1) = c_rkData.fy;
		kMatrix(3, 2) = c_rkData.fz + c_rkData.fHeightBias;
		return kMatrix;
	}

	// Whether the building's models at their current detail have meshes of the material type:
	// 0 the ordinary meshes of the opaque pass, 1 the two-texture meshes of the blended pass.
	bool HasMeshesOfType(const CGraphicThingInstance* c_pkInstance, int iType)
	{
		// Looks at the model instance each part uses now, so the answer can change when the level
		// of detail does. Parts without a model are passed over.
		for (size_t i = 0; i < c_pkInstance->GetPartCount(); ++i)
		{
			const CGrannyLODController* c_pkPart = c_pkInstance->GetPart(int(i));
			const CGrannyModelInstance* c_pkModelInstance = c_pkPart ? c_pkPart->GetModelInstance() : nullptr;
			const CGrannyModel* c_pkModel = c_pkModelInstance ? c_pkModelInstance->GetModel() : nullptr;
			if (c_pkModel && (!c_pkModel->GetRenderList(false, iType).empty() || !c_pkModel->GetRenderList(true, iType).empty()))
				return true;
		}
		return false;
	}

	bool HasBlendPass(const CGraphicThingInstance* c_pkInstance) { return HasMeshesOfType(c_pkInstance, 1); }

	// Each mesh is drawn once, in the pass of its material: a building stays out of the opaque
	// pass only when every mesh it has is a two-texture one (the blended pass draws those alone).
	bool IsSecondPassOnly(const CGraphicThingInstance* c_pkInstance)
	{
		// A building with both kinds of mesh belongs to both passes. One with neither kind stays
		// in the opaque pass.
		return HasBlendPass(c_pkInstance) && !HasMeshesOfType(c_pkInstance, 0);
	}

	float EyeDistanceSq(const CGraphicObjectInstance* c_pkObject)
	{
		// Squared distances sort like real ones and save the root. Without a camera every object
		// gets 0, and the stable sorts of the callers then keep the list order.
		const CCamera* c_pkCamera = CCameraManager::IsInstance() ? CCameraManager::Instance().GetCurrentCamera() : nullptr;
		if (!c_pkCamera)
			return 0.0f;
		return Vec3LengthSq(c_pkObject->GetPosition() - c_pkCamera->GetEye());
	}

	// "Tree" objects: with a "TreeFile", a tree of the forest at the raised position.
	void PropertyReadTree(CArea::SObjectInstance* pkInstance, const CArea::SObjectData* c_pkData, const CProperty* c_pkProperty)
	{
		std::string strTreeFile;
		if (!c_pkProperty->GetString("TreeFile", strTreeFile))
			return;
		// The type is set before the forest is asked for, so a tree object can exist with a null
		// pTree. Users of the type have to test the pointer as well.
		pkInstance->dwType = PROPERTY_TYPE_TREE;
		if (!CSpeedTreeForestDirectX8::IsInstance())
			return;
		pkInstance->pTree = CSpeedTreeForestDirectX8::Instance().CreateInstance(c_pkData->fx, c_pkData->fy, c_pkData->fz + c_pkData->fHeightBias,
		                                                                GetCaseCRC32(strTreeFile.data(), strTreeFile.size()), strTreeFile.c_str());
	}
}

// ---------------------------------------------------------------------------------------------
// Pools and life

CArea::CArea() = default;

CArea::~CArea()
{
	// Clear runs here as well as in Delete; a second run finds the lists empty and does nothing.
	Clear();
}

CArea* CArea::New()
{
	return ms_kPool.Alloc();
}

void CArea::Delete(CArea* pkArea)
{
	if (!pkArea)
		return;
	// Everything the area holds goes back before the area itself does, so a pooled area keeps no
	// objects, map pointer or coordinates of its last use.
	pkArea->Clear();
	pkArea->m_pkMapOutDoor = nullptr;
	pkArea->m_wX = pkArea->m_wY = 0xFF;
	ms_kPool.Free(pkArea);
}

void CArea::DestroySystem()
{
	// The areas go first: the destructor of an area returns its objects to the pools below, which
	// must still be there to take them.
	ms_kPool.Destroy();
	s_kObjectInstancePool.Destroy();
	s_kAmbienceInstancePool.Destroy();
	s_kAttributeInstancePool.Destroy();
	CDungeonBlock::DestroySystem();
}

void CArea::SetAmbiencePlayer(IAreaAmbiencePlayer* pkPlayer)
{
	// The caller keeps ownership and must keep the player alive until another one or null is set.
	// Voices already started are not moved over.
	s_pkAmbiencePlayer = pkPlayer;
}

// Only forgets the pointers and releases nothing. On an instance in use, __DeleteObjectInstance
// has to free what they point to first, or it is lost to its pool.
void CArea::SObjectInstance::Clear()
{
	dwType             = 0;
	pAttributeInstance = nullptr;
	pTree              = nullptr;
	isShadowFlag       = false;
	pThingInstance     = nullptr;
	dwEffectID         = 0xFFFFFFFFu;
	iEffectKey         = -1;
	pAmbienceInstance  = nullptr;
	pDungeonBlock      = nullptr;
	std::fill(std::begin(abyPortalID), std::end(abyPortalID), uint8_t(0));
	kVec_kDummyCollision.clear();
}

void CArea::Clear()
{
	// The objects go first, while the effect table is still filled, because each one looks up its
	// own effect there by key.
	for (SObjectInstance* pkInstance : m_kVec_pkObjectInstance)
		__DeleteObjectInstance(pkInstance);
	m_kVec_pkObjectInstance.clear();
	m_kVec_kObjectData.clear();
	m_kVec_pkTree.clear();
	m_kVec_pkBuilding.clear();
	m_kVec_pkDungeonBlock.clear();
	m_kVec_pkAnimated.clear();
	m_kVec_pkShadow.clear();
	m_kVec_pkAmbience.clear();
	// Both maps are keyed by object address. A pooled object can turn up again at the same address
	// for another property, so no entry may outlive its object.
	m_kMap_dwBuildingCRC.clear();
	m_kMap_dwObjectCRC.clear();
	m_bPortalEnable = false;
	ClearPortal();
	for (auto& rkPair : m_kMap_pkEffect)
		CEffectInstance::Delete(rkPair.second);
	m_kMap_pkEffect.clear();
	// Restarting the keys at 0 is possible only because the table and all objects holding a key
	// are gone by now.
	m_iNextEffectKey = 0;
}

// Releases everything an object may own and then the object itself. Which members are set depends
// on its kind, so each is tested by itself instead of going by dwType. The caller must drop the
// pointer from the area's lists.
void CArea::__DeleteObjectInstance(SObjectInstance* pkInstance)
{
	if (!pkInstance)
		return;
	if (pkInstance->iEffectKey != -1)
	{
		// The key may lead nowhere: RenderEffect removes finished effects from the table and
		// leaves the key in the object.
		auto it = m_kMap_pkEffect.find(pkInstance->iEffectKey);
		if (it != m_kMap_pkEffect.end())
		{
			CEffectInstance::Delete(it->second);
			m_kMap_pkEffect.erase(it);
		}
	}
	if (pkInstance->pAttributeInstance)
	{
		pkInstance->pAttributeInstance->Clear();
		s_kAttributeInstancePool.Free(pkInstance->pAttributeInstance);
	}
	// At shutdown the forest can be gone before the areas are; the tree pointer is then just
	// dropped.
	if (pkInstance->pTree && CSpeedTreeForestDirectX8::IsInstance())
		CSpeedTreeForestDirectX8::Instance().DeleteInstance(pkInstance->pTree);
	if (pkInstance->pThingInstance)
	{
		// A pooled instance keeps its collision shapes through its own reset.
		pkInstance->pThingInstance->ClearCollisionData();
		CGraphicThingInstance::Delete(pkInstance->pThingInstance);
	}
	if (SAmbienceInstance* pkAmbience = pkInstance->pAmbienceInstance)
	{
		// A looping voice would go on playing for an area no longer loaded.
		if (pkAmbience->pfnUpdate == &SAmbienceInstance::UpdateLoopSound && pkAmbience->iPlaySoundIndex != -1)
			AmbiencePlayer().StopSound3D(pkAmbience->iPlaySoundIndex);
		pkAmbience->Clear();
		s_kAmbienceInstancePool.Free(pkAmbience);
	}
	if (pkInstance->pDungeonBlock)
		CDungeonBlock::Delete(pkInstance->pDungeonBlock);
	pkInstance->Clear();
	s_kObjectInstancePool.Free(pkInstance);
}

// ---------------------------------------------------------------------------------------------
// Reading

bool CArea::Load(const char* c_szPathName)
{
	// Clearing first makes a second Load replace the area instead of adding to it. The path is
	// joined to the file names as it stands, so it must end with its separator.
	Clear();
	const std::string c_strPath = c_szPathName ? c_szPathName : "";
	// A file that cannot be read is traced and skipped. The other one is still used, and Load
	// answers true either way.
	__LoadObject((c_strPath + "AreaData.txt").c_str());
	__LoadAmbience((c_strPath + "AreaAmbienceData.txt").c_str());
	__Load();
	return true;
}

bool CArea::__LoadObject(const char* c_szFileName)
{
	TTokenVectorMap kMap;
	if (!LoadMultipleTextData(c_szFileName, kMap))
	{
		TraceError(" CArea::Load File Load %s ERROR", c_szFileName);
		return false;
	}
	return LoadObjectData(kMap, c_szFileName);
}

bool CArea::__LoadAmbience(const char* c_szFileName)
{
	TTokenVectorMap kMap;
	if (!LoadMultipleTextData(c_szFileName, kMap))
	{
		TraceError(" CArea::Load File Load %s ERROR", c_szFileName);
		return false;
	}
	return LoadAmbienceData(kMap, c_szFileName);
}

// Token order is x, y, z, property CRC, then optionally rotation, height bias and portal numbers.
// The record is built in a local and copied out at the end, so a refused line leaves *pkOut
// untouched.
bool CArea::ParseObjectLine(const std::vector<std::string>& c_rkTokens, SObjectData* pkOut)
{
	if (c_rkTokens.size() < 4 || !IsFiniteToken(c_rkTokens[0]) || !IsFiniteToken(c_rkTokens[1]) || !IsFiniteToken(c_rkTokens[2]) ||
	    (c_rkTokens.size() > 5 && !IsFiniteToken(c_rkTokens[5])))
		return false;
	SObjectData kData;
	kData.fx    = ReadFloat(c_rkTokens[0]);
	kData.fy    = ReadFloat(c_rkTokens[1]);
	kData.fz    = ReadFloat(c_rkTokens[2]);
	kData.dwCRC = ReadCRC(c_rkTokens[3]);
	if (c_rkTokens.size() > 4)
	{
		// One number turns about z alone; "a#b#c" gives all three.
		const std::string& c_rstrRotation = c_rkTokens[4];
		// "90" sets only the third angle to 90. Rotations are read as integers, so "45.7" gives
		// 45.
		if (c_rstrRotation.find('#') == std::string::npos)
			kData.fRotation[2] = float(ReadInteger(c_rstrRotation));
		else
		{
			// "10#20#30" yields 10, 20 and 30. With "10#20" the second round finds no further '#',
			// reads to the end and stops, and the third angle keeps its default. Anything after a
			// third '#' is ignored.
			size_t uBegin = 0;
			for (int i = 0; i < 3; ++i)
			{
				const size_t c_uEnd = c_rstrRotation.find('#', uBegin);
				kData.fRotation[i] = float(ReadInteger(c_rstrRotation.substr(uBegin, c_uEnd == std::string::npos ? std::string::npos : c_uEnd - uBegin)));
				if (c_uEnd == std::string::npos)
					break;
				uBegin = c_uEnd + 1;
			}
		}
		// The stored yaw and pitch are whole degrees; values beyond a turn are kept as given.
		for (float& rf : kData.fRotation)
			rf = std::clamp(rf, -1.0e6f, 1.0e6f);
	}
	if (c_rkTokens.size() > 5)
		kData.fHeightBias = ReadFloat(c_rkTokens[5]);
	// Each portal token keeps its place: a 0 is no portal there (the object's portal list ends
	// at it, the instance still stores the numbers after it at their own places). Numbers are
	// bytes 1..255: another value is refused (its place left 0), not wrapped into a byte.
	for (size_t i = 6; i < c_rkTokens.size() && i < 6 + PORTAL_ID_MAX_NUM; ++i)
	{
		// Tokens 6, 7, 8 with "3 300 5" store 3, leave the second place at 0 and store 5 in the
		// third. Wrapping would have turned 300 into portal 44.
		const int64_t c_i64Portal = ReadInteger(c_rkTokens[i]);
		if (c_i64Portal < 0 || c_i64Portal > 255)
		{
			TraceError("CArea::__LoadObject - portal number %s out of 1..255, refused", c_rkTokens[i].c_str());
			continue;
		}
		kData.abyPortalID[i - 6] = uint8_t(c_i64Portal);
	}
	*pkOut = kData;
	return true;
}

// The first four tokens are those of an object line. The fifth is the range, which is required
// here, and the optional sixth is the part of the range heard at full volume, as a fraction.
bool CArea::ParseAmbienceLine(const std::vector<std::string>& c_rkTokens, SObjectData* pkOut)
{
	if (c_rkTokens.size() < 5 || !IsFiniteToken(c_rkTokens[0]) || !IsFiniteToken(c_rkTokens[1]) || !IsFiniteToken(c_rkTokens[2]) ||
	    (c_rkTokens.size() > 5 && !IsFiniteToken(c_rkTokens[5])))
		return false;
	SObjectData kData;
	kData.fx    = ReadFloat(c_rkTokens[0]);
	kData.fy    = ReadFloat(c_rkTokens[1]);
	kData.fz    = ReadFloat(c_rkTokens[2]);
	kData.dwCRC = ReadCRC(c_rkTokens[3]);
	// Clamped before the cast, so an oversized range becomes the largest int32_t and not a
	// negative number. A negative range is kept and is never heard, as no distance lies below it.
	kData.iRange = int32_t(std::clamp<int64_t>(ReadInteger(c_rkTokens[4]), std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
	if (c_rkTokens.size() >= 6)
		kData.fMaxVolumeAreaPercentage = ReadFloat(c_rkTokens[5]);
	*pkOut = kData;
	return true;
}

namespace
{
	// What tells the two object files apart: their header key, the name their lines carry, the
	// line reader and the tokens it needs, the property line's format.
	struct SObjectFileKind
	{
		const char* c_szHeaderKey;
		const char* c_szName;
		bool (*pfnParse)(const std::vector<std::string>&, CArea::SObjectData*);
		// Only picks the error message after a failed parse; the parser makes its own check. The
		// two numbers must be kept equal or the trace names the wrong cause.
		unsigned    uTokens;
		const char* c_szPropertyFormat;
	};
}

// Both files hold "objectcount" lines "object%03u" of one record each, read into one list.
static bool LoadObjectLines(const TTokenVectorMap& c_rkMap, const char* c_szFileName, const SObjectFileKind& c_rkKind,
                            std::vector<CArea::SObjectData>& rvecOut)
{
	// The header key proves the file is of the expected kind, so an ambience file given as an
	// object file is refused before any record is read.
	if (c_rkMap.find(c_rkKind.c_szHeaderKey) == c_rkMap.end())
	{
		TraceError(" CArea::__Load%s File Format %s ERROR 1", c_rkKind.c_szName, c_szFileName);
		return false;
	}
	auto itCount = c_rkMap.find("objectcount");
	if (itCount == c_rkMap.end())
	{
		TraceError(" CArea::__Load%s File Format %s ERROR 2", c_rkKind.c_szName, c_szFileName);
		return false;
	}
	// An objectcount line without a value counts as 0 and yields no records, which is not an
	// error.
	const int64_t c_i64Count = itCount->second.empty() ? 0 : ReadInteger(itCount->second.front());
	const std::vector<uint32_t> c_kIndices = PresentObjectIndices(c_rkMap, c_i64Count);
	// The map also holds the header and the count itself, so a larger count cannot be right. It is
	// reported, and the records that exist are still loaded.
	if (c_i64Count > int64_t(c_rkMap.size()))
		TraceError(" CArea::__Load%s File Format %s: objectcount %lld is more than the file holds; its %u records are read", c_rkKind.c_szName,
		           c_szFileName, static_cast<long long>(c_i64Count), unsigned(c_kIndices.size()));
	for (uint32_t dwIndex : c_kIndices)
	{
		char szKey[32];
		std::snprintf(szKey, sizeof(szKey), "object%03u", dwIndex);
		// The lookup cannot miss: each index came from a key of this map whose spelling was
		// checked against the same format.
		const std::vector<std::string>& c_rkTokens = c_rkMap.find(szKey)->second;
		CArea::SObjectData kData;
		if (!c_rkKind.pfnParse(c_rkTokens, &kData))
		{
			if (c_rkTokens.size() < c_rkKind.uTokens)
				TraceError(" CArea::__Load%s File Format %s ERROR (%s: %u tokens, %u needed)", c_rkKind.c_szName, c_szFileName, szKey,
				           unsigned(c_rkTokens.size()), c_rkKind.uTokens);
			else
				TraceError(" CArea::__Load%s File Format %s ERROR (%s: a position or height that is not a finite number)", c_rkKind.c_szName,
				           c_szFileName, szKey);
			// A bad record costs only itself; the ones after it are still read.
			continue;
		}
		// Unknown properties are dropped here, so the list normally holds only records a builder
		// can look up again.
		if (!IsKnownProperty(kData.dwCRC))
		{
			TraceError(c_rkKind.c_szPropertyFormat, kData.dwCRC);
			continue;
		}
		// Held for the append alone; parsing and tracing run outside it.
		std::lock_guard<std::mutex> kLock(s_kObjectListLock);
		rvecOut.push_back(kData);
	}
	return true;
}

bool CArea::LoadObjectData(const TTokenVectorMap& c_rkMap, const char* c_szFileName)
{
	static const SObjectFileKind s_kObjects = {"areadatafile", "Object", &CArea::ParseObjectLine, 4, " CArea::LoadObject Property(%u) Load ERROR"};
	return LoadObjectLines(c_rkMap, c_szFileName, s_kObjects, m_kVec_kObjectData);
}

bool CArea::LoadAmbienceData(const TTokenVectorMap& c_rkMap, const char* c_szFileName)
{
	// Ambience records are added to the same list as the objects. From here on a record's kind is
	// decided by its property, not by the file it came from.
	static const SObjectFileKind s_kAmbience = {"areaambiencedatafile", "Ambience", &CArea::ParseAmbienceLine, 5, " CArea::LoadAmbience Property(%d) Load ERROR"};
	return LoadObjectLines(c_rkMap, c_szFileName, s_kAmbience, m_kVec_kObjectData);
}

// ---------------------------------------------------------------------------------------------
// Building the instances

void CArea::__Load()
{
	m_kMap_dwBuildingCRC.clear();
	m_kMap_dwObjectCRC.clear();
	// Records of one property end up side by side, and equal CRCs keep their reading order. The
	// list must not be reordered after this, because instance i belongs to record i.
	std::stable_sort(m_kVec_kObjectData.begin(), m_kVec_kObjectData.end(),
	                 [](const SObjectData& a, const SObjectData& b) { return a.dwCRC < b.dwCRC; });
	m_kVec_pkObjectInstance.reserve(m_kVec_kObjectData.size());
	for (const SObjectData& c_rkData : m_kVec_kObjectData)
	{
		SObjectInstance* pkInstance = s_kObjectInstancePool.Alloc();
		pkInstance->Clear();
		// Stored even if the builder below makes nothing of it. This keeps the indices of both
		// lists in step.
		m_kVec_pkObjectInstance.push_back(pkInstance);
		__SetObjectInstance(pkInstance, &c_rkData);
		if (pkInstance->dwType == PROPERTY_TYPE_BUILDING && pkInstance->pThingInstance)
		{
			// A building goes into both maps, a dungeon block only into the second. GetBuildingCRC
			// therefore does not know blocks, while GetObjectCRC finds either.
			m_kMap_dwBuildingCRC[pkInstance->pThingInstance] = c_rkData.dwCRC;
			m_kMap_dwObjectCRC[pkInstance->pThingInstance]   = c_rkData.dwCRC;
		}
		if (pkInstance->dwType == PROPERTY_TYPE_DUNGEON_BLOCK && pkInstance->pDungeonBlock)
			m_kMap_dwObjectCRC[pkInstance->pDungeonBlock] = c_rkData.dwCRC;
	}
	// Needs all instances built; it poses them and hooks up their collision data.
	__RegisterObjectLists();
}

void CArea::__SetObjectInstance(SObjectInstance* pkInstance, const SObjectData* c_pkData)
{
	// Copied before the property is looked up, so the instance has its portals even when the
	// lookup fails and it stays without a type.
	std::copy(std::begin(c_pkData->abyPortalID), std::end(c_pkData->abyPortalID), pkInstance->abyPortalID);
	CProperty* pkProperty = nullptr;
	if (!CPropertyManager::IsInstance() || !CPropertyManager::Instance().Get(c_pkData->dwCRC, &pkProperty))
		return;
	std::string strType;
	if (!pkProperty->GetString("PropertyType", strType))
		return;
	// One lock spans the whole builder call, so builders of different areas do not run at the same
	// time. A builder must not take this lock itself, since std::mutex is not recursive.
	std::lock_guard<std::mutex> kLock(s_kPropertyInstanceLock);
	switch (GetPropertyType(strType.c_str()))
	{
		case PROPERTY_TYPE_TREE:          __SetTreeInstance(pkInstance, c_pkData, pkProperty); break;
		case PROPERTY_TYPE_BUILDING:      __SetBuildingInstance(pkInstance, c_pkData, pkProperty); break;
		case PROPERTY_TYPE_EFFECT:        __SetEffectInstance(pkInstance, c_pkData, pkProperty); break;
		case PROPERTY_TYPE_AMBIENCE:      __SetAmbienceInstance(pkInstance, c_pkData, pkProperty); break;
		case PROPERTY_TYPE_DUNGEON_BLOCK: __SetDungeonBlockInstance(pkInstance, c_pkData, pkProperty); break;
		default: break;
	}
}

void CArea::__SetTreeInstance(SObjectInstance* pkInstance, const SObjectData* c_pkData, const CProperty* c_pkProperty)
{
	PropertyReadTree(pkInstance, c_pkData, c_pkProperty);
}

void CArea::__SetBuildingInstance(SObjectInstance* pkInstance, const SObjectData* c_pkData, const CProperty* c_pkProperty)
{
	// Until the model has proved usable nothing is written to the instance, so a failed building
	// stays an object without a type and is left out of every list.
	SPropertyBuilding kBuilding;
	if (!PropertyReadBuilding(c_pkProperty, kBuilding))
		return;
	CGraphicThing* pkThing = GetGraphicThingOrEmpty(kBuilding.strFileName.c_str());
	if (!pkThing)
		return;
	// Holds the model while it is examined and registered. Each way out below has to give this
	// reference back.
	pkThing->AddRef();
	if (pkThing->IsEmpty())
	{
		pkThing->Release();
		return;
	}

	pkInstance->dwType = PROPERTY_TYPE_BUILDING;
	CGraphicThingInstance* pkThingInstance = CGraphicThingInstance::New();
	pkInstance->pThingInstance = pkThingInstance;
	pkThingInstance->Initialize();
	const int c_iModelCount = pkThing->GetModelCount();
	pkThingInstance->ReserveModelThing(1);
	pkThingInstance->ReserveModelInstance(c_iModelCount);
	pkThingInstance->RegisterModelThing(0, pkThing);
	// Zero places are skipped, but the index is the place in the record: portals 3, 0, 5 go to
	// slots 0 and 2.
	for (uint32_t i = 0; i < PORTAL_ID_MAX_NUM; ++i)
		if (c_pkData->abyPortalID[i] != 0)
			pkThingInstance->SetPortal(i, c_pkData->abyPortalID[i]);

	// Lower details beside the model: "<stem>_lod_01.gr2" to "_lod_03.gr2", up to the first missing.
	const size_t c_uDot = kBuilding.strFileName.rfind('.');
	// The extension is cut at the last dot, so "house.gr2" leads to "house_lod_01.gr2". A name
	// without a dot is used whole.
	const std::string c_strStem = c_uDot == std::string::npos ? kBuilding.strFileName : kBuilding.strFileName.substr(0, c_uDot);
	for (int i = 1; i <= 3; ++i)
	{
		char szSuffix[16];
		std::snprintf(szSuffix, sizeof(szSuffix), "_lod_%.2d.gr2", i);
		const std::string c_strLOD = c_strStem + szSuffix;
		// The existence test comes first, so a missing detail ends the loop without asking for the
		// resource. Level 3 is not tried when level 2 is absent.
		if (!CResourceManager::IsInstance() || !CResourceManager::Instance().IsFileExist(c_strLOD.c_str()))
			break;
		CGraphicThing* pkLOD = GetGraphicThingOrEmpty(c_strLOD.c_str());
		if (!pkLOD)
			break;
		pkLOD->AddRef();
		const bool c_bLoaded = !pkLOD->IsEmpty();
		if (c_bLoaded)
			pkThingInstance->RegisterLODThing(0, pkLOD);
		// Returned whether or not the detail was registered; only the reference taken here is
		// dropped.
		pkLOD->Release();
		if (!c_bLoaded)
			break;
	}

	// Every model of the file gets an instance of its own, all from thing slot 0. The count
	// matches the number reserved above.
	for (int i = 0; i < c_iModelCount; ++i)
		pkThingInstance->SetModelInstance(i, 0, i);
	// The motions come from the model file itself. __RegisterObjectLists makes the same test later
	// to decide which buildings are animated.
	if (pkThing->GetMotionCount() > 0)
		pkThingInstance->RegisterMotionThing(0, pkThing);

	pkThingInstance->SetPosition(c_pkData->fx, c_pkData->fy, c_pkData->fz + c_pkData->fHeightBias);
	pkThingInstance->SetRotation(c_pkData->fRotation[0], c_pkData->fRotation[1], c_pkData->fRotation[2]);
	pkInstance->isShadowFlag = kBuilding.isShadowFlag;
	pkThingInstance->RegisterCullingSphere();
	__CreateAttributeInstance(pkInstance, kBuilding.strAttributeDataFileName.c_str());
	pkThing->Release();
}

// Gives the object its collision and height data. Where a building's attribute file is missing, a
// box round the model may replace it. If neither yields anything, pAttributeInstance stays null
// and the object has no collision from here.
void CArea::__CreateAttributeInstance(SObjectInstance* pkInstance, const char* c_szAttributeFileName)
{
	if (!CResourceManager::IsInstance())
		return;
	CResourceManager& rkManager = CResourceManager::Instance();
	// Asked separately from fetching the resource, to tell a missing file from one that is there
	// but empty: only a missing one may be replaced by a box.
	const bool c_bExist = rkManager.IsFileExist(c_szAttributeFileName);
	CResource* pkResource = rkManager.GetTypeResourcePointer(c_szAttributeFileName);
	if (!pkResource || !pkResource->IsType(CAttributeData::GetTypeId()))
		return;
	CAttributeData* pkData = static_cast<CAttributeData*>(pkResource);
	CAttributeInstance* pkAttribute = s_kAttributeInstancePool.Alloc();
	pkAttribute->Clear();
	pkAttribute->SetObjectPointer(pkData);

	const std::string c_strLower = Lower(c_szAttributeFileName);
	const bool c_bDungeon = c_strLower.find("/dungeon/") != std::string::npos || c_strLower.find("\\dungeon\\") != std::string::npos;
	if (!c_bExist && !c_bDungeon && pkData->IsEmpty() && pkInstance->pThingInstance)
	{
		// A box around the model stands in for missing collision data; it is the object's own,
		// so another building of the same model (or a later load) never sees it in the resource.
		CGraphicThingInstance* pkThing = pkInstance->pThingInstance;
		// The box is read from the posed model, so the pose has to come first.
		pkThing->DeformNoSkin();
		SVector3 kMin, kMax;
		pkThing->GetBoundBox(&kMin, &kMax);
		// A minimum above the maximum means no box was found, and no shape is made from it.
		if (kMin.x <= kMax.x && kMin.y <= kMax.y && kMin.z <= kMax.z)
		{
			SCollisionShapeRecord kRecord;
			kRecord.dwType = COLLISION_TYPE_OBB;
			std::snprintf(kRecord.szName, sizeof(kRecord.szName), "%s", "DummyCollisionOBB");
			// Centre and half sizes: x from -100 to 300 gives position 100 and dimension 200.
			kRecord.v3Position = SVector3((kMin.x + kMax.x) * 0.5f, (kMin.y + kMax.y) * 0.5f, (kMin.z + kMax.z) * 0.5f);
			kRecord.afDimensions[0] = (kMax.x - kMin.x) * 0.5f;
			kRecord.afDimensions[1] = (kMax.y - kMin.y) * 0.5f;
			kRecord.afDimensions[2] = (kMax.z - kMin.z) * 0.5f;
			const SVector3& c_rkRotation = pkThing->GetRotation();
			QuaternionRotationYawPitchRoll(&kRecord.qRotation, c_rkRotation.x * c_fDegToRad, c_rkRotation.y * c_fDegToRad,
			                               c_rkRotation.z * c_fDegToRad);
			pkInstance->kVec_kDummyCollision.push_back(kRecord);
		}
	}
	// Nothing to collide with, so the attribute instance goes straight back to its pool instead of
	// hanging on the object unused.
	if (pkData->IsEmpty() && pkInstance->kVec_kDummyCollision.empty())
	{
		pkAttribute->Clear();
		s_kAttributeInstancePool.Free(pkAttribute);
		return;
	}
	pkInstance->pAttributeInstance = pkAttribute;
}

void CArea::__SetEffectInstance(SObjectInstance* pkInstance, const SObjectData* c_pkData, const CProperty* c_pkProperty)
{
	SPropertyEffect kEffect;
	if (!PropertyReadEffect(c_pkProperty, kEffect))
		return;
	pkInstance->dwType     = PROPERTY_TYPE_EFFECT;
	// First guess of the key, from the name as the property spells it. Registration may replace it
	// below.
	pkInstance->dwEffectID = GetCaseCRC32(kEffect.strFileName.data(), kEffect.strFileName.size());
	if (!CEffectManager::IsInstance())
		return;
	CEffectManager& rkManager = CEffectManager::Instance();
	CEffectData* pkData = nullptr;
	// The manager keys its data by the normalised name's CRC: registering answers that key.
	if (!rkManager.GetEffectData(pkInstance->dwEffectID, &pkData) &&
	    !rkManager.RegisterEffectWithID(kEffect.strFileName.c_str(), &pkInstance->dwEffectID))
	{
		// Back to the value for no effect. The type stays set, so the object is an effect without
		// a running instance.
		pkInstance->dwEffectID = 0xFFFFFFFFu;
		TraceError("CArea::SetEffect effect register error %s\n", kEffect.strFileName.c_str());
		return;
	}
	CEffectInstance* pkEffect = nullptr;
	rkManager.CreateStandaloneEffectInstance(pkInstance->dwEffectID, &pkEffect);
	// Leaves iEffectKey at -1, which __DeleteObjectInstance takes as nothing to remove.
	if (!pkEffect)
		return;
	pkEffect->SetGlobalMatrix(EffectTransform(*c_pkData));
	// Keys come from a counter of the area: the table's size would hand out a key still in use
	// once a finished effect has left the table.
	const int32_t c_iKey = m_iNextEffectKey++;
	// The table owns the effect and the object holds only the key, so a finished effect can be
	// deleted without leaving a dangling pointer in the object.
	m_kMap_pkEffect[c_iKey] = pkEffect;
	pkInstance->iEffectKey  = c_iKey;
}

void CArea::__SetAmbienceInstance(SObjectInstance* pkInstance, const SObjectData* c_pkData, const CProperty* c_pkProperty)
{
	SAmbienceInstance* pkAmbience = s_kAmbienceInstancePool.Alloc();
	pkAmbience->Clear();
	SPropertyAmbience kProperty;
	// The instance is handed to the object only after the property has been read; until then a
	// failure must return it to the pool here.
	if (!PropertyReadAmbience(c_pkProperty, kProperty))
	{
		s_kAmbienceInstancePool.Free(pkAmbience);
		return;
	}
	pkInstance->dwType            = PROPERTY_TYPE_AMBIENCE;
	pkInstance->pAmbienceInstance = pkAmbience;
	pkAmbience->fx = c_pkData->fx;
	pkAmbience->fy = c_pkData->fy;
	pkAmbience->fz = c_pkData->fz + c_pkData->fHeightBias;
	pkAmbience->iRange                   = c_pkData->iRange;
	pkAmbience->fMaxVolumeAreaPercentage = c_pkData->fMaxVolumeAreaPercentage;
	pkAmbience->fPlayInterval            = kProperty.fPlayInterval;
	pkAmbience->fPlayIntervalVariation   = kProperty.fPlayIntervalVariation;
	pkAmbience->AmbienceSoundVector      = kProperty.AmbienceSoundVector;
	pkAmbience->strPlayType              = kProperty.strPlayType;
	// The play type is turned into a method pointer once, so the frame update compares no strings.
	// Any other word leaves the pointer null, and __Update then keeps the ambience silent.
	if (kProperty.strPlayType == "ONCE")
		pkAmbience->pfnUpdate = &SAmbienceInstance::UpdateOnceSound;
	else if (kProperty.strPlayType == "STEP")
		pkAmbience->pfnUpdate = &SAmbienceInstance::UpdateStepSound;
	else if (kProperty.strPlayType == "LOOP")
		pkAmbience->pfnUpdate = &SAmbienceInstance::UpdateLoopSound;
}

void CArea::__SetDungeonBlockInstance(SObjectInstance* pkInstance, const SObjectData* c_pkData, const CProperty* c_pkProperty)
{
	SPropertyDungeonBlock kProperty;
	if (!PropertyReadDungeonBlock(c_pkProperty, kProperty))
		return;
	pkInstance->dwType = PROPERTY_TYPE_DUNGEON_BLOCK;
	CDungeonBlock* pkBlock = CDungeonBlock::New();
	pkInstance->pDungeonBlock = pkBlock;
	pkBlock->Load(kProperty.strFileName.c_str());
	// The steps build on each other: position and rotation first, then the transform made from
	// them, then the bounding sphere, and last the registration for culling.
	pkBlock->SetPosition(c_pkData->fx, c_pkData->fy, c_pkData->fz + c_pkData->fHeightBias);
	pkBlock->SetRotation(c_pkData->fRotation[0], c_pkData->fRotation[1], c_pkData->fRotation[2]);
	pkBlock->UpdateTransform();
	pkBlock->UpdateBoundingSphere();
	pkBlock->RegisterCullingSphere();
	for (uint32_t i = 0; i < PORTAL_ID_MAX_NUM; ++i)
		if (c_pkData->abyPortalID[i] != 0)
			pkBlock->SetPortal(i, c_pkData->abyPortalID[i]);
	__CreateAttributeInstance(pkInstance, kProperty.strAttributeDataFileName.c_str());
}

// ---------------------------------------------------------------------------------------------
// Lists and portals

namespace
{
	void AttachAttributeInstance(CArea::SObjectInstance* pkInstance, CGraphicObjectInstance* pkObject)
	{
		CAttributeInstance* pkAttribute = pkInstance->pAttributeInstance;
		if (!pkAttribute)
			return;
		// Uses the object's present transform, so the object must have been placed and updated
		// before this call.
		pkAttribute->RefreshObject(pkObject->GetTransform());
		const CAttributeData* c_pkData = pkAttribute->GetObjectPointer();
		// Old shapes are removed first, so attaching again does not pile them up.
		pkObject->ClearCollisionData();
		if (!pkInstance->kVec_kDummyCollision.empty())
			pkObject->UpdateCollisionData(&pkInstance->kVec_kDummyCollision);
		else if (c_pkData)
			pkObject->UpdateCollisionData(&c_pkData->GetCollisionData());
		pkObject->SetHeightInstance(pkAttribute);
	}
}

// Rebuilds every list from the instances and takes no notice of portals; RefreshPortal narrows the
// lists afterwards. Effects have no list here, since RenderEffect walks their table.
void CArea::__RegisterObjectLists()
{
	m_kVec_pkTree.clear();
	m_kVec_pkBuilding.clear();
	m_kVec_pkAnimated.clear();
	m_kVec_pkShadow.clear();
	m_kVec_pkAmbience.clear();
	m_kVec_pkDungeonBlock.clear();
	for (SObjectInstance* pkInstance : m_kVec_pkObjectInstance)
	{
		switch (pkInstance->dwType)
		{
			case PROPERTY_TYPE_TREE:
				if (pkInstance->pTree)
					m_kVec_pkTree.push_back(pkInstance->pTree);
				break;
			case PROPERTY_TYPE_BUILDING:
			{
				CGraphicThingInstance* pkThing = pkInstance->pThingInstance;
				if (!pkThing)
					break;
				// Poses the building once at its place. The culling sphere, the collision shapes
				// and the height data below all rest on this, so they follow it.
				pkThing->Update();
				pkThing->UpdateTransform();
				pkThing->Show();
				pkThing->Deform();
				m_kVec_pkBuilding.push_back(pkThing);
				pkThing->UpdateCullingSphere();
				const CGraphicThing* c_pkBase = pkThing->GetBaseThing();
				if (c_pkBase && c_pkBase->GetMotionCount() > 0)
				{
					// Listed in addition to the building list: Update poses these anew each frame,
					// the others only when their level of detail changes.
					m_kVec_pkAnimated.push_back(pkThing);
					pkThing->SetMotion(0, 0.0f, 0, 1.0f);
				}
				if (pkInstance->isShadowFlag)
					m_kVec_pkShadow.push_back(pkThing);
				AttachAttributeInstance(pkInstance, pkThing);
				break;
			}
			case PROPERTY_TYPE_AMBIENCE:
				if (pkInstance->pAmbienceInstance)
					m_kVec_pkAmbience.push_back(pkInstance->pAmbienceInstance);
				break;
			case PROPERTY_TYPE_DUNGEON_BLOCK:
			{
				CDungeonBlock* pkBlock = pkInstance->pDungeonBlock;
				if (!pkBlock)
					break;
				// Same order as for a building: the block is updated and posed before its sphere
				// and its shapes are taken from it.
				pkBlock->Update();
				pkBlock->Deform();
				pkBlock->UpdateCullingSphere();
				m_kVec_pkDungeonBlock.push_back(pkBlock);
				AttachAttributeInstance(pkInstance, pkBlock);
				break;
			}
			default:
				break;
		}
	}
}

void CArea::EnablePortal(bool bFlag)
{
	// Changes only the flag. The lists stay as they are until RefreshPortal is called.
	if (m_bPortalEnable != bFlag)
		m_bPortalEnable = bFlag;
}

bool CArea::__IsInShownPortal(const SObjectInstance* c_pkInstance) const
{
	for (uint8_t byPortal : c_pkInstance->abyPortalID)
	{
		// The first 0 ends the list: with portals 3, 0, 5 only 3 is looked at. An object without
		// portals is therefore in none of the shown ones.
		if (byPortal == 0)
			break;
		if (m_kSet_iShowingPortalID.count(int(byPortal)))
			return true;
	}
	return false;
}

void CArea::RefreshPortal()
{
	// Only these three lists follow the portals. Animated buildings, shadow casters and ambience
	// stay complete, so an animated building goes on moving while its portal is hidden.
	m_kVec_pkTree.clear();
	m_kVec_pkBuilding.clear();
	m_kVec_pkDungeonBlock.clear();
	for (SObjectInstance* pkInstance : m_kVec_pkObjectInstance)
	{
		// With portals switched off everything is listed again. With them on, an object needs at
		// least one shown portal.
		if (m_bPortalEnable && !__IsInShownPortal(pkInstance))
			continue;
		if (pkInstance->dwType == PROPERTY_TYPE_TREE && pkInstance->pTree)
			m_kVec_pkTree.push_back(pkInstance->pTree);
		else if (pkInstance->dwType == PROPERTY_TYPE_BUILDING && pkInstance->pThingInstance)
			m_kVec_pkBuilding.push_back(pkInstance->pThingInstance);
		else if (pkInstance->dwType == PROPERTY_TYPE_DUNGEON_BLOCK && pkInstance->pDungeonBlock)
			m_kVec_pkDungeonBlock.push_back(pkInstance->pDungeonBlock);
	}
}

bool CArea::GetObjectDataPointer(size_t uIndex, const SObjectData** ppkOut) const
{
	// The pointer leads into the area's vector and is good only until the area is cleared or
	// loaded again.
	if (!CheckObjectIndex(uIndex))
		return false;
	*ppkOut = &m_kVec_kObjectData[uIndex];
	return true;
}

bool CArea::GetObjectInstancePointer(size_t uIndex, const SObjectInstance** ppkOut) const
{
	if (uIndex >= m_kVec_pkObjectInstance.size())
		return false;
	*ppkOut = m_kVec_pkObjectInstance[uIndex];
	return true;
}

uint32_t CArea::GetBuildingCRC(const CGraphicThingInstance* c_pkInstance) const
{
	auto it = m_kMap_dwBuildingCRC.find(c_pkInstance);
	// 0 stands for an object this area did not place as a building. GetObjectCRC reports the miss
	// separately instead.
	return it == m_kMap_dwBuildingCRC.end() ? 0 : it->second;
}

bool CArea::GetObjectCRC(const CGraphicObjectInstance* c_pkObject, uint32_t* pdwCRC) const
{
	auto it = m_kMap_dwObjectCRC.find(c_pkObject);
	if (it == m_kMap_dwObjectCRC.end())
		return false;
	*pdwCRC = it->second;
	return true;
}

// ---------------------------------------------------------------------------------------------
// Per frame

void CArea::Update()
{
	// A building is posed once when listed; a level of detail it switches to has never been
	// posed and would draw at the origin, so a switch poses the building again.
	std::vector<const CGrannyModelInstance*> kVec_pkBefore;
	// Walks the portal-filtered list, so buildings outside the shown portals keep the detail they
	// had.
	for (CGraphicThingInstance* pkThing : m_kVec_pkBuilding)
	{
		if (!pkThing->IsShow())
			continue;
		// Remembers which model instance each part uses, null for an empty part. A changed pointer
		// after UpdateLODLevel is how a switch is noticed.
		kVec_pkBefore.clear();
		for (size_t i = 0; i < pkThing->GetPartCount(); ++i)
			kVec_pkBefore.push_back(pkThing->GetPart(int(i)) ? pkThing->GetPart(int(i))->GetModelInstance() : nullptr);
		pkThing->UpdateLODLevel();
		for (size_t i = 0; i < pkThing->GetPartCount(); ++i)
			if (kVec_pkBefore[i] != (pkThing->GetPart(int(i)) ? pkThing->GetPart(int(i))->GetModelInstance() : nullptr))
			{
				// Deform covers the whole building, so one changed part is enough and the rest
				// need no test.
				pkThing->Deform();
				break;
			}
	}
	// Comes after the detail switch, so the motion is applied to the model that will be drawn.
	for (CGraphicThingInstance* pkThing : m_kVec_pkAnimated)
	{
		pkThing->Update();
		pkThing->Deform();
	}
	// Dungeon blocks are updated and posed every frame as well.
	for (CDungeonBlock* pkBlock : m_kVec_pkDungeonBlock)
	{
		if (!pkBlock->IsShow())
			continue;
		pkBlock->Update();
		pkBlock->Deform();
	}
}

void CArea::UpdateAroundAmbience(float fX, float fY, float fZ)
{
	// Goes through all ambience of the area, near or far: a loop has to be told that the listener
	// has left in order to stop.
	for (SAmbienceInstance* pkAmbience : m_kVec_pkAmbience)
		pkAmbience->__Update(fX, fY, fZ);
}

void CArea::SAmbienceInstance::Clear()
{
	fx = fy = fz = 0.0f;
	iRange                 = 0;
	iPlaySoundIndex        = -1;
	fNextPlayTime          = 0.0f;
	fPlayInterval          = 0.0f;
	fPlayIntervalVariation = 0.0f;
	AmbienceSoundVector.clear();
	strPlayType.clear();
	fMaxVolumeAreaPercentage = 0.0f;
	pfnUpdate                = nullptr;
}

void CArea::SAmbienceInstance::__Update(float fxListener, float fyListener, float fzListener)
{
	// A range of 0 or an unknown play type turns the sound off altogether.
	if (iRange == 0 || !pfnUpdate)
		return;
	(this->*pfnUpdate)(fxListener, fyListener, fzListener);
}

namespace
{
	double ListenerDistance(const CArea::SAmbienceInstance& c_rkAmbience, float fx, float fy, float fz)
	{
		// Worked out in double, where the square of even the largest float still fits.
		const double dx = double(c_rkAmbience.fx) - fx, dy = double(c_rkAmbience.fy) - fy, dz = double(c_rkAmbience.fz) - fz;
		return std::sqrt(dx * dx + dy * dy + dz * dz);
	}
}

void CArea::SAmbienceInstance::UpdateOnceSound(float fxListener, float fyListener, float fzListener)
{
	// Compared as a real number: the truncated distance is at least the range exactly then.
	const double c_dDistance = ListenerDistance(*this, fxListener, fyListener, fzListener);
	// Written as a negated test so that a distance that is not a number counts as out of range.
	// Leaving the range only forgets the voice, which plays to its end, and arms the sound for the
	// next visit.
	if (!(c_dDistance < double(iRange)))
	{
		iPlaySoundIndex = -1;
		return;
	}
	// While the listener stays inside, a remembered voice blocks a second start even after it has
	// ended. If starting failed with -1, the next update tries again.
	if (iPlaySoundIndex != -1 || AmbienceSoundVector.empty())
		return;
	iPlaySoundIndex = AmbiencePlayer().PlayAmbienceSound3D(fx, fy, fz, AmbienceSoundVector.front().c_str(), 1);
}

void CArea::SAmbienceInstance::UpdateStepSound(float fxListener, float fyListener, float fzListener)
{
	PlayAmbienceStep(*this, fxListener, fyListener, fzListener, &AmbiencePlayer());
}

void CArea::SAmbienceInstance::UpdateLoopSound(float fxListener, float fyListener, float fzListener)
{
	const double c_dDistance = ListenerDistance(*this, fxListener, fyListener, fzListener);
	IAreaAmbiencePlayer& rkPlayer = AmbiencePlayer();
	// Unlike the single sound, a loop never ends by itself, so it is stopped here before its index
	// is forgotten.
	if (!(c_dDistance < double(iRange)))
	{
		if (iPlaySoundIndex != -1)
		{
			rkPlayer.StopSound3D(iPlaySoundIndex);
			iPlaySoundIndex = -1;
		}
		return;
	}
	if (iPlaySoundIndex == -1)
	{
		if (AmbienceSoundVector.empty())
			return;
		// Play count 0, where the single sound passes 1. Only the first name of the property is
		// used.
		iPlaySoundIndex = rkPlayer.PlayAmbienceSound3D(fx, fy, fz, AmbienceSoundVector.front().c_str(), 0);
		if (iPlaySoundIndex == -1)
			return;
	}
	// The falloff within the effect volume the player set: the slider and the mute hold for the
	// loop as for every other sound.
	rkPlayer.SetSoundVolume3D(iPlaySoundIndex, GetVolume(float(c_dDistance)) * rkPlayer.GetSoundVolume());
}

float CArea::SAmbienceInstance::GetVolume(float fDistance) const
{
	// With a range of 1000 and a fraction of 0.25 the volume is full up to 250. At 625 it is 1 -
	// 375 / 750 = 0.5, and it reaches 0 at 1000. A fraction of 0 gives full volume throughout the
	// range.
	const float c_fRange = float(iRange);
	const float c_fMax   = c_fRange * fMaxVolumeAreaPercentage;
	// A full-volume part as large as the range leaves nothing to fade over.
	if (c_fMax <= 0.0f || fDistance <= c_fMax || c_fMax >= c_fRange)
		return 1.0f;
	return std::clamp(1.0f - (fDistance - c_fMax) / (c_fRange - c_fMax), 0.0f, 1.0f);
}

// ---------------------------------------------------------------------------------------------
// Drawing

void CArea::RenderEffect()
{
	// Effects are advanced here, so this must run once a frame. The iterator moves on through
	// erase when an effect has finished, because the erased one is no longer valid.
	for (auto it = m_kMap_pkEffect.begin(); it != m_kMap_pkEffect.end();)
	{
		CEffectInstance* pkEffect = it->second;
		pkEffect->Update();
		if (!pkEffect->IsActive())
		{
			// The object keeps its key: the counter never hands it out again.
			CEffectInstance::Delete(pkEffect);
			it = m_kMap_pkEffect.erase(it);
			continue;
		}
		++it;
	}
	// Tested after the loop: without a device effects still run and end, they are just not drawn.
	if (!CStateManager::IsInstance())
		return;
	STATEMANAGER.SetTexture(0, nullptr);
	STATEMANAGER.SetTexture(1, nullptr);
	// Static only to keep its memory from frame to frame. The pointers are filled in anew on each
	// call and mean nothing after it.
	static std::vector<CEffectInstance*> s_kVec_pkDraw;
	s_kVec_pkDraw.clear();
	for (auto& rkPair : m_kMap_pkEffect)
		s_kVec_pkDraw.push_back(rkPair.second);
	// Effects of the same data are drawn one after another, ordered by registration number. Equal
	// numbers keep their key order, so the drawing order does not flicker between frames.
	std::stable_sort(s_kVec_pkDraw.begin(), s_kVec_pkDraw.end(), [](const CEffectInstance* a, const CEffectInstance* b) {
		const CEffectData* c_pkA = a->GetEffectDataPointer();
		const CEffectData* c_pkB = b->GetEffectDataPointer();
		return (c_pkA ? c_pkA->GetRegistrationNumber() : 0) < (c_pkB ? c_pkB->GetRegistrationNumber() : 0);
	});
	for (CEffectInstance* pkEffect : s_kVec_pkDraw)
		if (!pkEffect->IsNotSeen())
			pkEffect->Render();
}

void CArea::RenderDungeon(SAreaRenderedObjects* pkRendered)
{
	if (!CStateManager::IsInstance())
		return;
	// Stage 0 passes its texture on unchanged and stage 1 multiplies its own texture onto it, in
	// colour and alpha alike.
	STATEMANAGER.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
	STATEMANAGER.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
	STATEMANAGER.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
	STATEMANAGER.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
	STATEMANAGER.SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
	STATEMANAGER.SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
	STATEMANAGER.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
	STATEMANAGER.SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
	STATEMANAGER.SetTextureStageState(1, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
	STATEMANAGER.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
	// Every block is rendered even when no list is wanted; only those whose Render answers true
	// are recorded.
	for (CDungeonBlock* pkBlock : m_kVec_pkDungeonBlock)
		if (pkBlock->Render() && pkRendered)
			pkRendered->kVec_pkObject.push_back(pkBlock);
	// Stage 1 is switched off again so the next draws are not multiplied by a second texture.
	// Stage 0 keeps the setting made above.
	STATEMANAGER.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
	STATEMANAGER.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
}

namespace
{
	void RenderCollisionShapes(const CGraphicObjectInstance* c_pkInstance)
	{
		// Accepts null, so the caller can pass all three object pointers without knowing the kind.
		if (!c_pkInstance || !c_pkInstance->IsShow())
			return;
		for (size_t i = 0; i < c_pkInstance->GetCollisionInstanceCount(); ++i)
			if (CBaseCollisionInstance* pkShape = c_pkInstance->GetCollisionInstance(i))
				pkShape->Render(D3DFILL_SOLID);
	}
}

// The states go back by value, not through the cache's save slots: the shapes' debug meshes
// save and restore the cull mode themselves, which would overwrite a saved value of ours.
void CArea::RenderCollision()
{
	if (!CStateManager::IsInstance())
		return;
	CStateManager& sm = STATEMANAGER;
	const uint32_t c_dwAlphaBlend = sm.GetRenderState(D3DRS_ALPHABLENDENABLE);
	const uint32_t c_dwCullMode   = sm.GetRenderState(D3DRS_CULLMODE);
	const uint32_t c_dwFactor     = sm.GetRenderState(D3DRS_TEXTUREFACTOR);
	sm.SetTexture(0, nullptr);
	sm.SetTexture(1, nullptr);
	sm.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
	sm.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
	sm.SetRenderState(D3DRS_LIGHTING, 0);
	// Opaque black as the constant colour, put back below with the other saved states.
	sm.SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF000000);
	// Walks all instances and not the lists, so shapes of objects outside the shown portals are
	// drawn too, unless hidden.
	for (const SObjectInstance* c_pkObject : m_kVec_pkObjectInstance)
	{
		if (!c_pkObject)
			continue;
		RenderCollisionShapes(c_pkObject->pTree);
		RenderCollisionShapes(c_pkObject->pThingInstance);
		RenderCollisionShapes(c_pkObject->pDungeonBlock);
	}
	sm.SetRenderState(D3DRS_TEXTUREFACTOR, c_dwFactor);
	sm.SetRenderState(D3DRS_LIGHTING, 1);	// switched on again, whatever it was
	sm.SetRenderState(D3DRS_CULLMODE, c_dwCullMode);
	sm.SetRenderState(D3DRS_ALPHABLENDENABLE, c_dwAlphaBlend);
}

void CArea::CollectOpaqueBuildings(std::vector<CGraphicThingInstance*>& rkList) const
{
	// Hidden buildings are left out. RenderAreaPass relies on this and hides whatever must not be
	// drawn in its opaque part.
	for (CGraphicThingInstance* pkThing : m_kVec_pkBuilding)
		if (pkThing->IsShow() && !IsSecondPassOnly(pkThing))
			rkList.push_back(pkThing);
}

void CArea::CollectBlendRenderObjects(std::vector<CGraphicThingInstance*>& rkList) const
{
	for (CGraphicThingInstance* pkThing : m_kVec_pkBuilding)
		if (pkThing->IsShow() && HasBlendPass(pkThing))
			rkList.push_back(pkThing);
}

// The receivers drawn with the character shadow on stage 1, each hidden after so the opaque
// pass leaves it out.
static void RenderShadowReceivers(const SAreaShadowReceiverPass& c_rkShadow, SAreaRenderedObjects* pkRendered)
{
	CStateManager& rkState = STATEMANAGER;
	// The fog colour and the texture are handled by hand, apart from the guard, and are put back
	// by hand at the end.
	const uint32_t c_dwFogColor = rkState.GetRenderState(D3DRS_FOGCOLOR);
	if (c_rkShadow.bEnvironment)
		rkState.SetRenderState(D3DRS_FOGCOLOR, 0xFFFFFFFF);
	rkState.SetTexture(1, c_rkShadow.pkShadowTexture);
	CStateSaveGuard kStates;
	// Projects the shadow: stage 1 takes the camera-space position as texture coordinate and the
	// matrix turns it into a place on the shadow texture. Colour is multiplied, alpha passes
	// through from stage 0, and clamping keeps the texture from repeating beyond its edge.
	kStates.SaveTransform(D3DTS_TEXTURE1, &c_rkShadow.kShadowMatrix);
	kStates.SaveTextureStageStates(1, {{D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION},
	                                   {D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2}, {D3DTSS_COLORARG1, D3DTA_TEXTURE},
	                                   {D3DTSS_COLORARG2, D3DTA_CURRENT}, {D3DTSS_COLOROP, D3DTOP_MODULATE},
	                                   {D3DTSS_ALPHAARG1, D3DTA_CURRENT}, {D3DTSS_ALPHAOP, D3DTOP_SELECTARG1}});
	kStates.SaveSamplerStates(1, {{D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP}, {D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP}});
	for (CGraphicObjectInstance* pkObject : *c_rkShadow.pkVec_pkReceiver)
	{
		// An object already hidden, for example as an obstruction, is not drawn as a receiver
		// either. The same test skips one listed twice, since its first turn hid it.
		if (!pkObject || !pkObject->IsShow())
			continue;
		pkObject->OnRenderPass7();
		pkObject->Hide();
		if (pkRendered)
			pkRendered->kVec_pkObject.push_back(pkObject);
	}
	kStates.Restore();
	rkState.SetTexture(1, nullptr);
	rkState.SetRenderState(D3DRS_FOGCOLOR, c_dwFogColor);
}

// The two counters from the list: an object drawn twice counts once; the properties come from
// the areas that placed the objects (a receiver no window area placed adds no property).
static void CountRenderedObjects(CArea* const* c_ppkArea, size_t uCount, SAreaRenderedObjects* pkRendered)
{
	// Works on a sorted copy, because the recorded list itself must keep its drawing order.
	std::vector<const CGraphicObjectInstance*> kVec_pkUnique(pkRendered->kVec_pkObject);
	std::sort(kVec_pkUnique.begin(), kVec_pkUnique.end());
	kVec_pkUnique.erase(std::unique(kVec_pkUnique.begin(), kVec_pkUnique.end()), kVec_pkUnique.end());
	std::vector<uint32_t> kVec_dwCRC;
	for (const CGraphicObjectInstance* c_pkObject : kVec_pkUnique)
		for (size_t i = 0; i < uCount; ++i)
		{
			uint32_t dwCRC = 0;
			if (c_ppkArea[i] && c_ppkArea[i]->GetObjectCRC(c_pkObject, &dwCRC))
			{
				kVec_dwCRC.push_back(dwCRC);
				// The first area that knows the object settles its property; asking further would
				// add the CRC again.
				break;
			}
		}
	// Three objects A, B and A, with A and B of one property, give an object count of 2 and a
	// property count of 1.
	std::sort(kVec_dwCRC.begin(), kVec_dwCRC.end());
	kVec_dwCRC.erase(std::unique(kVec_dwCRC.begin(), kVec_dwCRC.end()), kVec_dwCRC.end());
	pkRendered->dwObjectNum   = uint32_t(kVec_pkUnique.size());
	pkRendered->dwPropertyNum = uint32_t(kVec_dwCRC.size());
}

void CArea::RenderAreaPass(CArea* const* c_ppkArea, size_t uCount, const std::vector<CGraphicObjectInstance*>& c_rkObstructions,
                           const SAreaShadowReceiverPass* c_pkShadow, SAreaRenderedObjects* pkRendered)
{
	// Reset before the device test, so the caller sees empty results and not those of the last
	// frame if nothing can be drawn.
	if (pkRendered)
		pkRendered->Reset();
	if (!CStateManager::IsInstance())
		return;
	for (size_t i = 0; i < uCount; ++i)
		if (c_ppkArea[i])
			c_ppkArea[i]->RenderDungeon(pkRendered);
	// Hidden after the dungeon blocks and before the buildings are collected, which keeps
	// obstructions out of the receiver and opaque parts. They are still hidden when this pass
	// returns, except those shown again as receivers.
	for (CGraphicObjectInstance* pkObject : c_rkObstructions)
		if (pkObject)
			pkObject->Hide();
	// Both shadow switches and a receiver list are needed. Otherwise the receivers stay visible
	// and are drawn as ordinary buildings.
	const bool c_bReceivers = c_pkShadow && c_pkShadow->bDrawShadow && c_pkShadow->bDrawCharacterShadow && c_pkShadow->pkVec_pkReceiver;
	if (c_bReceivers)
		RenderShadowReceivers(*c_pkShadow, pkRendered);

	CStateSaveGuard kDepthWrite;
	kDepthWrite.SaveRenderState(D3DRS_ZWRITEENABLE, 1);
	static std::vector<CGraphicThingInstance*> s_kVec_pkOpaque;
	s_kVec_pkOpaque.clear();
	// Collected only now, after the hiding above, since the collection goes by IsShow.
	for (size_t i = 0; i < uCount; ++i)
		if (c_ppkArea[i])
			c_ppkArea[i]->CollectOpaqueBuildings(s_kVec_pkOpaque);
	std::vector<std::pair<float, CGraphicThingInstance*>> kSorted;
	kSorted.reserve(s_kVec_pkOpaque.size());
	for (CGraphicThingInstance* pkThing : s_kVec_pkOpaque)
		kSorted.emplace_back(EyeDistanceSq(pkThing), pkThing);
	// Nearest first, so that the depth test can reject more of what lies behind. Each distance is
	// computed once and kept beside its building rather than worked out in every comparison.
	std::stable_sort(kSorted.begin(), kSorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
	for (auto& rkPair : kSorted)
		if (rkPair.second->Render() && pkRendered)
			pkRendered->kVec_pkObject.push_back(rkPair.second);
	kDepthWrite.Restore();
	if (c_bReceivers)
		for (CGraphicObjectInstance* pkObject : *c_pkShadow->pkVec_pkReceiver)
			if (pkObject)
				pkObject->Show();
	// Runs last, when dungeon blocks, receivers and buildings are all in the list.
	if (pkRendered)
		CountRenderedObjects(c_ppkArea, uCount, pkRendered);
}

void CArea::RenderEffectPass(CArea* const* c_ppkArea, size_t uCount)
{
	// Each area draws its own effects in turn; their order is settled within an area, not across
	// areas.
	for (size_t i = 0; i < uCount; ++i)
		if (c_ppkArea[i])
			c_ppkArea[i]->RenderEffect();
}

void CArea::RenderBlendPass(CArea* const* c_ppkArea, size_t uCount)
{
	if (!CStateManager::IsInstance())
		return;
	std::vector<CGraphicThingInstance*> kBlend;
	for (size_t i = 0; i < uCount; ++i)
		if (c_ppkArea[i])
			c_ppkArea[i]->CollectBlendRenderObjects(kBlend);
	// Leaves before any state is touched when no building has two-texture meshes.
	if (kBlend.empty())
		return;
	std::vector<std::pair<float, CGraphicThingInstance*>> kSorted;
	kSorted.reserve(kBlend.size());
	for (CGraphicThingInstance* pkThing : kBlend)
		kSorted.emplace_back(EyeDistanceSq(pkThing), pkThing);
	// Farthest first, the reverse of the opaque pass: blending mixes with what is already on the
	// screen, so the rear has to be there before the front.
	std::stable_sort(kSorted.begin(), kSorted.end(), [](const auto& a, const auto& b) { return a.first > b.first; });

	CStateSaveGuard kStates;
	// The guard covers these four render states only. The texture stage settings below are not
	// saved and stay in force after the pass.
	kStates.SaveRenderStates({{D3DRS_ZWRITEENABLE, 1}, {D3DRS_ALPHABLENDENABLE, 1}, {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
	                          {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA}});
	STATEMANAGER.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
	STATEMANAGER.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
	STATEMANAGER.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
	STATEMANAGER.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
	STATEMANAGER.SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
	STATEMANAGER.SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
	STATEMANAGER.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
	STATEMANAGER.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
	// A building that also has ordinary meshes was drawn by the opaque pass already; this call
	// adds its two-texture meshes.
	for (auto& rkPair : kSorted)
		if (rkPair.second->IsShow())
			rkPair.second->RenderPass5();
	kStates.Restore();
}
