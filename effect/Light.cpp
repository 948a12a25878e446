/*
 * Keeps a light record and sends it to the device only when needed. The setters mark a change, and
 * Update(true) sends a marked record and clears the mark before enabling the light, so unchanged
 * values cost only the enable call.
 */
#include "effect/Light.h"

#include "graphics/GraphicDevice.h"

void CLight::Initialize()
{
	m_dwChanged           = 1;
	m_dwID                = 0;
	m_kLight              = SD3DLight{};
	m_kLight.Type         = 1;
	m_kLight.Attenuation1 = 1.0f;
}

void CLight::Clear()
{
	// Must come before Initialize, which resets the id and with it the knowledge of which device
	// light to switch off.
	if (m_dwID != 0)
		Update(false);
	Initialize();
}

void CLight::SetLightRecord(uint32_t dwID, const SD3DLight& c_rkLight)
{
	m_dwID   = dwID;
	m_kLight = c_rkLight;
}

void CLight::SetAmbient(float r, float g, float b, float a)
{
	SD3DColorValue& rk = m_kLight.Ambient;
	if (rk.r == r && rk.g == g && rk.b == b && rk.a == a)
		return;
	rk = {r, g, b, a};
	m_dwChanged = 1;
}

void CLight::SetDiffuse(float r, float g, float b, float a)
{
	SD3DColorValue& rk = m_kLight.Diffuse;
	if (rk.r == r && rk.g == g && rk.b == b && rk.a == a)
		return;
	rk = {r, g, b, a};
	m_dwChanged = 1;
}

void CLight::SetPosition(float x, float y, float z)
{
	SD3DVector& rk = m_kLight.Position;
	if (rk.x == x && rk.y == y && rk.z == z)
		return;
	rk = {x, y, z};
	m_dwChanged = 1;
}

void CLight::SetRange(float fRange)
{
	if (m_kLight.Range == fRange)
		return;
	m_kLight.Range = fRange;
	m_dwChanged = 1;
}

void CLight::Update(bool bOn)
{
	// Leaving here keeps the changed mark, so the record is still sent by a later Update(true).
	if (!CGraphicDevice::IsReady() || !CStateManager::IsInstance())
		return;
	if (bOn && m_dwChanged)
	{
		CStateManager::Instance().SetLight(m_dwID, &m_kLight);
		m_dwChanged = 0;
	}
	CStateManager::Instance().LightEnable(m_dwID, bOn);
}
