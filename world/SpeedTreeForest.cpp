/*
 * Keeps one loaded main tree per type id and hands out instances made from it, along with the
 * wind, light, fog and camera values the trees share. The map owns the main trees, and instances
 * are found through their main tree's list, so teardown frees instances first. AdvanceTime drives
 * both the tree layer's clock and the wind matrices, which reach the renderer through the virtual
 * UploadWindMatrix.
 */
#include "world/SpeedTreeForest.h"

#include "base/MappedFile.h"
#include "base/UldaPackManager.h"
#include "graphics/StateManager.h"
#include "world/SpeedTreeWrapper.h"
#include "world/treekit/SpeedTreeRT.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
	// The four wind oscillators: each swings at its own rate; the strength scales how far the
	// step moves them and how far a matrix bends.
	constexpr float c_afWindRate[CSpeedTreeForest::WIND_MATRIX_COUNT]  = {1.0f, 1.37f, 0.83f, 1.91f};
	// Largest lean in radians at full strength: 0.05 is about 2.9 degrees.
	constexpr float c_afWindBend[CSpeedTreeForest::WIND_MATRIX_COUNT]  = {0.05f, 0.035f, 0.06f, 0.025f};
}

CSpeedTreeForest::CSpeedTreeForest()
{
	const float c_afDefault[3][4] = {{0.0f, 0.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}};
	std::copy(&c_afDefault[0][0], &c_afDefault[0][0] + 12, &m_afLighting[0][0]);
	for (int i = 0; i < 3; ++i)
	{
		m_afExtents[i]     = FLT_MAX;
		m_afExtents[i + 3] = -FLT_MAX;
	}
	for (SMatrix& rkMatrix : m_akWindMatrix)
		rkMatrix = SMatrix::Identity();
	CSpeedTreeRT::SetNumWindMatrices(WIND_MATRIX_COUNT);
}

CSpeedTreeForest::~CSpeedTreeForest()
{
	// The base class clears too, so trees are freed whichever class derives from it. A second
	// Clear finds an empty map and does nothing.
	Clear();
}

// ---------------------------------------------------------------------------------------------
// Trees

bool CSpeedTreeForest::GetMainTree(uint32_t dwTypeID, CSpeedTreeWrapper** ppkMainTree, const char* c_szFileName)
{
	// The lookup comes before the name check, so a type already loaded can be asked for with a
	// null file name.
	if (const auto it = m_pMainTreeMap.find(dwTypeID); it != m_pMainTreeMap.end())
	{
		*ppkMainTree = it->second;
		return true;
	}
	if (!c_szFileName || !*c_szFileName || !CUldaPackManager::IsInstance())
		return false;
	CMappedFile kFile;
	const void* c_pvData = nullptr;
	if (!CUldaPackManager::Instance().Get(kFile, c_szFileName, &c_pvData) || !c_pvData)
		return false;
	auto* pkTree = new CSpeedTreeWrapper;
	if (!pkTree->LoadTree(c_szFileName, static_cast<const uint8_t*>(c_pvData), uint32_t(kFile.Size()), 1, -1.0f, -1.0f))
	{
		// Nothing has entered the map yet, so a failed load leaves no trace and a later call for
		// the id tries again.
		delete pkTree;
		return false;
	}
	m_pMainTreeMap[dwTypeID] = pkTree;
	*ppkMainTree = pkTree;
	return true;
}

CSpeedTreeWrapper* CSpeedTreeForest::CreateInstance(float fx, float fy, float fz, uint32_t dwTypeID, const char* c_szFileName)
{
	CSpeedTreeWrapper* pkMainTree = nullptr;
	if (!GetMainTree(dwTypeID, &pkMainTree, c_szFileName))
		return nullptr;
	CSpeedTreeWrapper* pkInstance = pkMainTree->MakeInstance();
	if (!pkInstance)
		return nullptr;
	pkInstance->SetPosition(fx, fy, fz);
	pkInstance->RegisterCullingSphere();
	// SetWindStrength reaches only instances that exist when it is called, so a new one picks up
	// the current strength here.
	if (m_fWindStrength != 1.0f && pkInstance->GetSpeedTree())
		pkInstance->GetSpeedTree()->SetWindStrength(m_fWindStrength, -1.0f, -1.0f);
	return pkInstance;
}

void CSpeedTreeForest::DeleteInstance(CSpeedTreeWrapper* pkInstance)
{
	if (!pkInstance || !pkInstance->GetMainTree())
		return;
	// The memory is freed only when the main tree confirms the removal; otherwise the pointer is
	// left alone.
	if (pkInstance->GetMainTree()->DeleteInstance(pkInstance))
		delete pkInstance;
}

void CSpeedTreeForest::Clear()
{
	for (auto& rkEntry : m_pMainTreeMap)
	{
		CSpeedTreeWrapper* pkMainTree = rkEntry.second;
		// A copy: each deletion edits the main tree's list.
		const std::vector<CSpeedTreeWrapper*> c_vecInstances = pkMainTree->GetInstanceList();
		for (CSpeedTreeWrapper* pkInstance : c_vecInstances)
			if (pkMainTree->DeleteInstance(pkInstance))
				delete pkInstance;
		delete pkMainTree;
	}
	m_pMainTreeMap.clear();
}

uint32_t CSpeedTreeForest::GetInstanceCount() const
{
	uint32_t uCount = 0;
	for (const auto& c_rkEntry : m_pMainTreeMap)
		uCount += uint32_t(c_rkEntry.second->GetInstanceList().size());
	return uCount;
}

// ---------------------------------------------------------------------------------------------
// Wind, light, fog, camera

void CSpeedTreeForest::SetWindStrength(float fStrength)
{
	if (fStrength == m_fWindStrength)
		return;
	m_fWindStrength = fStrength;
	for (auto& rkEntry : m_pMainTreeMap)
		for (CSpeedTreeWrapper* pkInstance : rkEntry.second->GetInstanceList())
			if (pkInstance->GetSpeedTree())
				pkInstance->GetSpeedTree()->SetWindStrength(fStrength, -1.0f, -1.0f);
}

void CSpeedTreeForest::SetLight(const float* c_pfDirection, const float* c_pfAmbient, const float* c_pfDiffuse)
{
	for (int i = 0; i < 3; ++i)
		m_afLighting[0][i] = c_pfDirection[i];
	m_afLighting[0][3] = 1.0f;
	for (int i = 0; i < 4; ++i)
	{
		m_afLighting[1][i] = c_pfAmbient[i];
		m_afLighting[2][i] = c_pfDiffuse[i];
	}
}

void CSpeedTreeForest::SetFog(float fStart, float fEnd)
{
	m_afFog[0] = fStart;
	m_afFog[1] = fEnd;
	// An empty or reversed range would divide by nothing: the fog factor then stays flat.
	const float c_fRange = fEnd - fStart;
	// The reciprocal is worked out once here: start 1000 and end 5000 store 0.00025.
	m_afFog[2] = c_fRange > 0.0f ? 1.0f / c_fRange : 0.0f;
	m_afFog[3] = 0.0f;
}

void CSpeedTreeForest::AdvanceTime(float fSeconds)
{
	if (!std::isfinite(fSeconds))
		return;
	// The first call only sets the base: the trees get time 0 and the wind a step of 0, however
	// large the clock value is.
	if (!m_bTimeBase)
	{
		m_bTimeBase  = true;
		m_fTimeBase  = fSeconds;
		m_fLastTime  = fSeconds;
	}
	const float c_fSinceBase = fSeconds - m_fTimeBase;
	for (auto& rkEntry : m_pMainTreeMap)
	{
		if (rkEntry.second->GetSpeedTree())
			rkEntry.second->GetSpeedTree()->SetTime(c_fSinceBase);
		for (CSpeedTreeWrapper* pkInstance : rkEntry.second->GetInstanceList())
			if (pkInstance->GetSpeedTree())
				pkInstance->GetSpeedTree()->SetTime(c_fSinceBase);
	}
	// The wind moves by the time since the previous call, however many callers advance it.
	const float c_fStep = std::max(0.0f, fSeconds - m_fLastTime);
	// The latest time seen is kept, so a clock reading 10, 8, 11 gives steps of 0 and then 1, not
	// 3.
	m_fLastTime = std::max(m_fLastTime, fSeconds);
	m_fAccumulatedTime += c_fStep;
	__UpdateWindMatrices(c_fStep);
}

void CSpeedTreeForest::__UpdateWindMatrices(float fStep)
{
	// The clamp limits only the wind matrices; the trees were given the raw strength. At 0 the
	// phases still run at half rate, but the angle is 0 and the trees stand straight.
	const float c_fStrength = std::clamp(m_fWindStrength, 0.0f, 1.0f);
	for (uint32_t i = 0; i < WIND_MATRIX_COUNT; ++i)
	{
		// Wrapping at a full turn keeps the phase small, so float precision does not fade over a
		// long session. At strength 1, a step of 0.1 moves the second phase by 0.1 x 1.37 x 1.5 =
		// 0.2055.
		m_afWindPhase[i] = std::fmod(m_afWindPhase[i] + fStep * c_afWindRate[i] * (0.5f + c_fStrength), 6.2831853f);
		// A small rotation about x and y: the tree leans with the wind and swings back.
		const float c_fAngle = c_afWindBend[i] * c_fStrength * std::sin(m_afWindPhase[i]);
		const float c = std::cos(c_fAngle), s = std::sin(c_fAngle);
		SMatrix kMatrix;
		// These four entries mix x and z, so the turn is about the y axis.
		kMatrix.m[0][0] = c;
		kMatrix.m[0][2] = -s;
		kMatrix.m[2][0] = s;
		kMatrix.m[2][2] = c;
		m_akWindMatrix[i] = kMatrix;
		// Four registers per matrix: the four start at 54, 58, 62 and 66 and end at 69, below the
		// light at 71.
		UploadWindMatrix(VSC_WIND + i * 4, kMatrix);
	}
}

void CSpeedTreeForest::SetCamera(const SVector3& c_rkPosition, const SMatrix& c_rkView, const SMatrix& c_rkProjection)
{
	SMatrix kViewProjection;
	MatrixMultiply(&kViewProjection, c_rkView, c_rkProjection);
	const float c_afPosition[3]  = {c_rkPosition.x, c_rkPosition.y, c_rkPosition.z};
	const float c_afDirection[3] = {kViewProjection.m[0][2], kViewProjection.m[1][2], kViewProjection.m[2][2]};
	// The tree layer gets the camera even without a state manager; only the shader constants need
	// one.
	CSpeedTreeRT::SetCamera(c_afPosition, c_afDirection);
	if (CStateManager::IsInstance())
	{
		SMatrix kTransposed;
		MatrixTranspose(&kTransposed, kViewProjection);
		CStateManager::Instance().SetVertexShaderConstant(VSC_CAMERA, &kTransposed.m[0][0], 4);
	}
}
