/*
 * Ties an instance to a light element's data and drives one light of CLightManager with it.
 * OnSetDataPointer creates the light and keeps its id, OnUpdate looks it up by that id and writes
 * the values for the local time, and OnDestroy releases it. An id of 0 means no light, so a second
 * release does nothing.
 */
#include "effect/LightInstance.h"

#include "effect/LightData.h"
#include "effect/LightManager.h"

#include <limits>

CLightInstance::~CLightInstance()
{
	// Called here because a base destructor can no longer reach this override.
	OnDestroy();
}

CDynamicPool<CLightInstance>& CLightInstance::GetPool()
{
	static CDynamicPool<CLightInstance> s_kPool;
	return s_kPool;
}

CLightInstance* CLightInstance::New()
{
	return GetPool().Alloc();
}

void CLightInstance::Delete(CLightInstance* pkInstance)
{
	if (!pkInstance)
		return;
	pkInstance->Destroy();
	// Dropped so that a reused instance does not point at the former element's data.
	pkInstance->m_pkData = nullptr;
	GetPool().Free(pkInstance);
}

void CLightInstance::OnSetDataPointer(const CEffectElementBase* c_pkElement)
{
	// The reset also drops the start delay just stored: a light starts with its effect.
	Destroy();
	m_pkData     = static_cast<const CLightData*>(c_pkElement);
	m_iLoopCount = m_pkData ? m_pkData->GetLoopCount() : 0;
	if (!m_pkData || !CLightManager::IsInstance())
		return;
	// Zeroed first, since InitializeLight fills only some of the fields.
	SD3DLight kLight{};
	m_pkData->InitializeLight(&kLight);
	m_dwLightID = CLightManager::Instance().CreateLight(kLight);
}

void CLightInstance::OnInitialize()
{
	m_dwLightID = 0;
}

void CLightInstance::OnDestroy()
{
	if (m_dwLightID != 0 && CLightManager::IsInstance())
		CLightManager::Instance().DeleteLight(m_dwLightID);
	m_dwLightID = 0;
}

bool CLightInstance::OnUpdate(float)
{
	if (!isActive())
	{
		Destroy();
		return false;
	}
	if (!m_pkData)
		return false;

	if (m_fLocalTime >= m_pkData->GetDuration())
	{
		bool bEnd = true;
		// A count of 2 drops to 1 at the first end and plays on, then reaches 0 at the second and
		// ends. The limit test avoids signed overflow in a light that loops for ever.
		if (m_pkData->GetLoopFlag())
		{
			// A count that started at 0 (or below) goes on below 0 and never ends the light.
			if (m_iLoopCount > std::numeric_limits<int32_t>::min())
				--m_iLoopCount;
			bEnd = m_iLoopCount == 0;
		}
		if (bEnd)
		{
			Destroy();
			m_iLoopCount = 1;
			return false;
		}
		// Subtracting keeps the overshoot: with a duration of 1, a time of 1.25 goes on at 0.25.
		// One update takes off one cycle at most.
		m_fLocalTime -= m_pkData->GetDuration();
	}

	CLight* pkLight = CLightManager::IsInstance() ? CLightManager::Instance().GetLight(m_dwLightID) : nullptr;
	// Without a light the element still runs through its duration and loops.
	if (!pkLight)
		return true;
	const std::array<float, 4>& c_rkAmbient = m_pkData->GetAmbientColor();
	const std::array<float, 4>& c_rkDiffuse = m_pkData->GetDiffuseColor();
	pkLight->SetAmbient(c_rkAmbient[0], c_rkAmbient[1], c_rkAmbient[2], c_rkAmbient[3]);
	pkLight->SetDiffuse(c_rkDiffuse[0], c_rkDiffuse[1], c_rkDiffuse[2], c_rkDiffuse[3]);
	pkLight->SetRange(m_pkData->GetRange(m_fLocalTime));
	// The path position is taken as a row vector, with the matrix's translation in its fourth row;
	// without a matrix it is used unchanged.
	const SVector3 p = m_pkData->GetPosition(m_fLocalTime);
	if (const SMatrix* M = GetGlobalMatrixPointer())
		pkLight->SetPosition(p.x * M->m[0][0] + p.y * M->m[1][0] + p.z * M->m[2][0] + M->m[3][0],
		                     p.x * M->m[0][1] + p.y * M->m[1][1] + p.z * M->m[2][1] + M->m[3][1],
		                     p.x * M->m[0][2] + p.y * M->m[1][2] + p.z * M->m[2][2] + M->m[3][2]);
	else
		pkLight->SetPosition(p.x, p.y, p.z);
	return true;
}
