/*
 * Loads a light's settings from a script and works out its record and its range at a given time.
 * OnClear sets the defaults that OnLoadScript overwrites, and the const methods only read the
 * result. Times are used as given: bringing a looping time back into the cycle is left to the
 * caller.
 */
#include "effect/LightData.h"

#include "base/TextFileLoader.h"

#include <cmath>

void CLightData::OnClear()
{
	m_fMaxRange      = 300.0f;
	m_fDuration      = 1.0f;
	m_kTimeEventRange.clear();
	m_afAmbientColor = {0.5f, 0.5f, 0.5f, 1.0f};
	m_afDiffuseColor = {0.0f, 0.0f, 0.0f, 1.0f};
	m_dwLoopFlag     = 0;
	m_iLoopCount     = 0;
	m_afAttenuation  = {0.0f, 0.1f, 0.0f};
}

bool CLightData::OnLoadScript(CTextFileLoader& rkLoader)
{
	// A duration that is not a finite number would keep the light, and its effect, alive for
	// ever without looping: it counts as missing.
	if (!rkLoader.GetTokenFloat("duration", &m_fDuration) || !std::isfinite(m_fDuration))
		m_fDuration = 1.0f;
	int iLoopFlag = 0;
	m_dwLoopFlag = rkLoader.GetTokenInteger("loopflag", &iLoopFlag) ? uint32_t(iLoopFlag) : 0;
	// A missing count becomes 0, which together with a set loop flag means an endless light.
	if (!rkLoader.GetTokenInteger("loopcount", &m_iLoopCount))
		m_iLoopCount = 0;

	if (!rkLoader.GetTokenVector4("ambientcolor", m_afAmbientColor.data()))
		return false;
	if (!rkLoader.GetTokenVector4("diffusecolor", m_afDiffuseColor.data()))
		return false;
	if (!rkLoader.GetTokenFloat("maxrange", &m_fMaxRange))
		return false;
	static const char* const c_aszAttenuation[] = {"attenuation0", "attenuation1", "attenuation2"};
	for (int i = 0; i < 3; ++i)
		if (!rkLoader.GetTokenFloat(c_aszAttenuation[i], &m_afAttenuation[size_t(i)]))
			return false;

	// The table is optional, so a failed read does not fail the load; the empty table makes
	// GetRange return the maximum range.
	if (!ReadTimeEventTable(rkLoader, "timeeventrange", &m_kTimeEventRange))
		m_kTimeEventRange.clear();
	return true;
}

float CLightData::GetRange(float fTime) const
{
	if (m_kTimeEventRange.empty())
		return m_fMaxRange;
	// Table values are factors: 0.5 with a maximum of 300 gives 150, and -0.5 gives 0.
	const float c_fRange = EvaluateTimeEvent(m_kTimeEventRange, fTime) * m_fMaxRange;
	return c_fRange < 0.0f ? 0.0f : c_fRange;
}

void CLightData::InitializeLight(SD3DLight* pkLight) const
{
	// Only the fields below are written, so the caller must pass a record whose other fields are
	// already set or zeroed.
	pkLight->Type    = 1;
	pkLight->Diffuse = {m_afDiffuseColor[0], m_afDiffuseColor[1], m_afDiffuseColor[2], m_afDiffuseColor[3]};
	pkLight->Ambient = {m_afAmbientColor[0], m_afAmbientColor[1], m_afAmbientColor[2], m_afAmbientColor[3]};
	pkLight->Attenuation0 = m_afAttenuation[0];
	pkLight->Attenuation1 = m_afAttenuation[1];
	pkLight->Attenuation2 = m_afAttenuation[2];
	const SVector3 c_v3Position = GetPosition(0.0f);
	pkLight->Position = {c_v3Position.x, c_v3Position.y, c_v3Position.z};
	pkLight->Range    = GetRange(0.0f);
}
