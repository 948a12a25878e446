/*
 * Turns an effect script into pooled element objects and gives them back. LoadScript walks the
 * script's groups, takes an element from the matching pool for each known one and lets it read its
 * own keys, then looks for the sounds that belong to the file name. Clear is the way back: it
 * returns every element to the pool it came from, and both Delete and the destructor go through
 * it.
 */
#include "effect/EffectData.h"

#include "base/TextFileLoader.h"
#include "base/PathStrings.h"

CEffectData::~CEffectData()
{
	Clear();
}

// Created on first use, as are the two pools below, so no order of static initialisation matters.
CDynamicPool<CEffectData>& CEffectData::GetPool()
{
	static CDynamicPool<CEffectData> s_kPool;
	return s_kPool;
}

CDynamicPool<CEffectMeshScript>& CEffectData::GetMeshScriptPool()
{
	static CDynamicPool<CEffectMeshScript> s_kPool;
	return s_kPool;
}

CDynamicPool<CLightData>& CEffectData::GetLightDataPool()
{
	static CDynamicPool<CLightData> s_kPool;
	return s_kPool;
}

CEffectData* CEffectData::New()
{
	return GetPool().Alloc();
}

void CEffectData::Delete(CEffectData* pkData)
{
	if (!pkData)
		return;
	// The elements belong to other pools, so they go back before the object itself does.
	pkData->Clear();
	GetPool().Free(pkData);
}

// The list has the element before it is loaded, so Clear finds and frees it even when its script
// fails.
CParticleSystemData* CEffectData::AllocParticle()
{
	CParticleSystemData* pkParticle = CParticleSystemData::GetPool().Alloc();
	m_kVec_pkParticle.push_back(pkParticle);
	return pkParticle;
}

CEffectMeshScript* CEffectData::AllocMesh()
{
	CEffectMeshScript* pkMesh = GetMeshScriptPool().Alloc();
	m_kVec_pkMesh.push_back(pkMesh);
	return pkMesh;
}

CLightData* CEffectData::AllocLight()
{
	CLightData* pkLight = GetLightDataPool().Alloc();
	m_kVec_pkLight.push_back(pkLight);
	return pkLight;
}

// Each element is cleared before it is freed, and each list is emptied afterwards, so a second
// Clear finds nothing to free twice.
void CEffectData::Clear()
{
	m_byCategory               = 11;
	m_fBoundingSphereRadius    = 0.0f;
	m_v3BoundingSpherePosition = SVector3(0.0f, 0.0f, 0.0f);
	for (CParticleSystemData* pkParticle : m_kVec_pkParticle)
	{
		pkParticle->Clear();
		CParticleSystemData::GetPool().Free(pkParticle);
	}
	m_kVec_pkParticle.clear();
	for (CEffectMeshScript* pkMesh : m_kVec_pkMesh)
	{
		pkMesh->Clear();
		GetMeshScriptPool().Free(pkMesh);
	}
	m_kVec_pkMesh.clear();
	for (CLightData* pkLight : m_kVec_pkLight)
	{
		pkLight->Clear();
		GetLightDataPool().Free(pkLight);
	}
	m_kVec_pkLight.clear();
	m_kVec_kSound.clear();
	m_strFileName.clear();
	m_dwRegistrationNumber = 0;
}

// Elements are appended to the lists, so an object that was loaded before needs Clear first. The
// lowered name with forward slashes is stored even when loading fails, but the file is opened
// under the name as given.
bool CEffectData::LoadScript(const char* c_szFileName)
{
	m_strFileName = c_szFileName ? c_szFileName : "";
	StringToLowerSlash(m_strFileName);

	CTextFileLoader kLoader;
	if (!c_szFileName || !kLoader.Load(c_szFileName))
		return false;
	kLoader.SetTopNode();

	if (!kLoader.GetTokenFloat("boundingsphereradius", &m_fBoundingSphereRadius))
		m_fBoundingSphereRadius = 0.0f;
	float afPosition[3];
	if (kLoader.GetTokenVector3("boundingsphereposition", afPosition))
		m_v3BoundingSpherePosition = SVector3(afPosition[0], afPosition[1], afPosition[2]);
	else
		m_v3BoundingSpherePosition = SVector3(0.0f, 0.0f, 0.0f);

	for (uint32_t i = 0; i < kLoader.GetChildNodeCount(); ++i)
	{
		if (!kLoader.SetChildNodeByIndex(i))
			break;
		// The guard lives for one pass of the loop, so it also ends on the continue below, before
		// the next child is selected by index.
		CTextFileLoader::ChildNodeGuard kGuard(kLoader);
		std::string strName;
		if (!kLoader.GetCurrentNodeName(&strName))
			continue;
		if (strName == "particle")
		{
			CParticleSystemData* pkParticle = AllocParticle();
			pkParticle->Clear();
			pkParticle->LoadScript(kLoader);	// a failing element stays with what it read
		}
		else if (strName == "mesh")
		{
			CEffectMeshScript* pkMesh = AllocMesh();
			pkMesh->Clear();
			pkMesh->LoadScript(kLoader);	// a failing element stays with what it read
		}
		else if (strName == "light")
		{
			CLightData* pkLight = AllocLight();
			pkLight->Clear();
			pkLight->LoadScript(kLoader);
		}
		// Other groups are skipped.
	}

	// The result is ignored on purpose of the flow: an effect without a readable sound script
	// still loads and just has no sounds.
	__LoadSoundScript(m_strFileName);
	return true;
}

bool CEffectData::__LoadSoundScript(const std::string& c_rstrFileName)
{
	m_kVec_kSound.clear();
	const std::string c_strScript = GetSoundScriptFileName(c_rstrFileName);
	if (c_strScript.empty())
		return false;
	std::vector<SSoundScriptEntry> kEntries;
	if (!LoadMotionSoundData(c_strScript.c_str(), kEntries))
		return false;
	SoundDataToInstances(kEntries, m_kVec_kSound);
	return true;
}
