#pragma once
// One dynamic light of the scene: a Direct3D 9 light record under an id, which is also the
// index of the device light it stands for, and whether the record changed since it was sent.
#include "graphics/GraphicBase.h"
#include "graphics/StateManager.h"

#include <cstdint>

// The common base of the light objects and their manager; it carries nothing of its own.
class CLightBase
{
public:
	virtual ~CLightBase() = default;
};

class CLight : public CGraphicBase, public CLightBase
{
public:
	CLight() { Initialize(); }
	~CLight() override = default;

	void Initialize();	// changed, id 0, a point light with attenuation 1 = 1 and nothing else
	void Clear();		// the device light switched off (when the id is not 0), then Initialize
	void SetLightRecord(uint32_t dwID, const SD3DLight& c_rkLight);	// the changed flag stays

	// Each stores its value and marks the light changed only when a component differs.
	void SetAmbient(float r, float g, float b, float a);
	void SetDiffuse(float r, float g, float b, float a);
	void SetPosition(float x, float y, float z);
	void SetRange(float fRange);

	// While the bridge runs: on sends a changed record to the device light first; then the
	// device light is switched on or off.
	void Update(bool bOn);

	uint32_t         GetID() const      { return m_dwID; }
	const SD3DLight& GetRecord() const  { return m_kLight; }
	bool             IsChanged() const  { return m_dwChanged != 0; }

private:
	uint32_t  m_dwID      = 0;
	SD3DLight m_kLight{};
	uint32_t  m_dwChanged = 0;
};
