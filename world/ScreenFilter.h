#pragma once
// The full-screen colour filter an environment may ask for: a switch, two blend factors and a
// colour, drawn over the world's picture (before the interface) while switched on.
#include "graphics/Screen.h"

#include <cstdint>

class CScreenFilter : public CScreen
{
public:
	CScreenFilter() = default;
	~CScreenFilter() override = default;

	void SetEnable(bool bOn)                        { m_bEnable = bOn; }
	void SetBlendType(uint8_t bySrc, uint8_t byDest) { m_bySrcType = bySrc; m_byDestType = byDest; }
	void SetColor(float r, float g, float b, float a) { m_afColor[0] = r; m_afColor[1] = g; m_afColor[2] = b; m_afColor[3] = a; }

	bool         IsEnable() const     { return m_bEnable; }
	uint8_t      GetSrcBlend() const  { return m_bySrcType; }
	uint8_t      GetDestBlend() const { return m_byDestType; }
	const float* GetColor() const     { return m_afColor; }

	// Nothing while switched off; otherwise one untextured quad over the whole screen in the
	// colour, blended with the two factors. A factor outside the blend numbers the device knows
	// (1 to 15) draws with the defaults, source alpha and inverse source alpha, instead.
	void Render() const;

private:
	bool    m_bEnable    = false;
	uint8_t m_bySrcType  = 5;	// source alpha
	uint8_t m_byDestType = 6;	// inverse source alpha
	float   m_afColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

// One untextured quad over the whole screen (the graphics statics' size) in screen space as part
// of the world: no depth, lighting, fog, culling or alpha test; blending on with the two factors;
// every state, transform, the texture of stage 0 and the vertex format put back. The channels are
// clamped to 0..1 (NaN as 0). Nothing without a state cache or with a screen size of 0.
void DrawWorldScreenBar(const float c_afColor[4], uint32_t dwSrcBlend, uint32_t dwDestBlend);
