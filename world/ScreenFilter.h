#pragma once
// The full-screen colour filter an environment may ask for: a switch, two blend factors and a
// colour. No pass of the world draws it.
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

private:
	bool    m_bEnable    = false;
	uint8_t m_bySrcType  = 5;	// source alpha
	uint8_t m_byDestType = 6;	// inverse source alpha
	float   m_afColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};
