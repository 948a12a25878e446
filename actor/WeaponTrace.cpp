#include "actor/WeaponTrace.h"

#include "actor/ActorInstance.h"
#include "base/Timer.h"

CDynamicPool<CWeaponTrace> CWeaponTrace::ms_kPool;

namespace
{
	float NowSeconds() { return CTimer::IsInstance() ? CTimer::Instance().GetSeconds() : 0.0f; }
}

CWeaponTrace::CWeaponTrace() { Initialize(); }
CWeaponTrace::~CWeaponTrace() = default;

CWeaponTrace* CWeaponTrace::New() { return ms_kPool.Alloc(); }

void CWeaponTrace::Delete(CWeaponTrace* pkTrace)
{
	if (!pkTrace)
		return;
	pkTrace->Clear();
	ms_kPool.Free(pkTrace);
}

void CWeaponTrace::DestroySystem() { ms_kPool.Destroy(); }

void CWeaponTrace::Clear()
{
	m_kPoints.kBase.clear();
	m_kPoints.kTip.clear();
	Initialize();
}

void CWeaponTrace::Initialize()
{
	m_fLastUpdate = NowSeconds();
	m_fLifeTime = 0.18f;
	m_fSamplingTime = 0.003f;
	m_pkOwner = nullptr;
	m_dwPart = 0;
	m_fX = m_fY = m_fZ = 0.0f;
	m_fRotation = 0.0f;
	m_isPlaying = 0;
	m_bUseTexture = false;
	m_dwBone = 0;
}

void CWeaponTrace::Update(float fReachScale)
{
	const float c_fNow = NowSeconds();
	const float c_fElapsed = c_fNow - m_fLastUpdate;
	m_fLastUpdate = c_fNow;
	if (!m_pkOwner)
		return;
	UpdateWeaponTracePoints(m_kPoints, c_fElapsed, m_fLifeTime, m_isPlaying != 0, m_pkOwner, int(m_dwPart), int(m_dwBone),
	                        SVector3(m_fX, m_fY, m_fZ), m_fRotation, fReachScale, m_fLength);
}
