#pragma once
// The fading ribbon behind a weapon while its owner attacks: each frame records a base point at
// the weapon part's first bone and a tip point further along the blade; at draw time both lists
// become smooth curves sampled at a fixed time step and a triangle strip is stretched between
// them, the tip edge fading with age and the base edge transparent.
#include "base/Pool.h"
#include "graphics/GraphicImageInstance.h"
#include "graphics/StateManager.h"
#include "model/ActorBoneOperations.h"

#include <cstdint>
#include <vector>

class CGraphicThingInstance;

class CWeaponTrace
{
public:
	enum
	{
		TRACE_COLOR_RGB = 0x004DCCFF,	// the strip's colour; the alpha comes from the age
	};
	static constexpr float c_fDefaultLifetime     = 0.18f;
	static constexpr float c_fDefaultSamplingStep = 0.003f;

	CWeaponTrace();
	virtual ~CWeaponTrace();

	CWeaponTrace(const CWeaponTrace&)            = delete;
	CWeaponTrace& operator=(const CWeaponTrace&) = delete;

	// The pool: the most recently freed trace, else a new one; Delete clears it and frees it.
	static CWeaponTrace*               New();
	static void                        Delete(CWeaponTrace* pkTrace);	// null is ignored
	static void                        DestroyPool();					// only while no trace is in use
	static CDynamicPool<CWeaponTrace>& GetPool();

	void Clear();		// both point lists emptied, then Initialize
	void Initialize();	// the reset values; the vertex list, the image and the length stay

	// Binds the trace to a part of the owner (an actor): the owner's pose is built without skin,
	// the length is the farther of the part box's corners from bone 0. False, and the trace stays
	// unbound (records and draws nothing), when the part has no model instance.
	bool SetWeaponInstance(CGraphicThingInstance* pkOwner, uint32_t dwPart);

	void TurnOn()     { m_isActive = 1; }
	void TurnOff()    { m_isActive = 0; }
	void UseTexture() { m_bUseTexture = true; }
	void UseAlpha()   { m_bUseTexture = false; }
	void SetTexture(const char* c_szFileName);	// an image that cannot be had leaves the image empty

	// The owner's position and rotation (degrees about z), copied each frame before Update.
	void SetPosition(float x, float y, float z) { m_fx = x; m_fy = y; m_fz = z; }
	void SetRotation(float fRotation)           { m_fRotation = fRotation; }

	// Ages, trims and records points with the timer's seconds since the last update.
	void Update(float fRange);
	// The strip (tip sample k, then base sample k) from the two curves; false with fewer than two
	// points of distinct ages, and the vertex list is left as it was.
	bool BuildVertex();
	// Draws the strip through the state cache, every changed state put back; nothing for a strip
	// of three vertices or fewer.
	void Render();

	bool                           IsActive() const       { return m_isActive != 0; }
	bool                           IsUsingTexture() const { return m_bUseTexture; }
	bool                           IsBound() const        { return m_pkOwner != nullptr; }
	CGraphicThingInstance*         GetOwner() const       { return m_pkOwner; }
	uint32_t                       GetPart() const        { return m_dwPart; }
	float                          GetLength() const      { return m_fLength; }
	float                          GetLifetime() const    { return m_fLifetime; }
	const SWeaponTracePoints&      GetPoints() const      { return m_kPoints; }
	const std::vector<SPDTVertex>& GetVertices() const    { return m_vecVertices; }
	const CGraphicImageInstance&   GetImage() const       { return m_kImage; }

private:
	float                   m_fLastUpdate  = 0.0f;
	SWeaponTracePoints      m_kPoints;
	std::vector<SPDTVertex> m_vecVertices;
	float                   m_fLifetime    = c_fDefaultLifetime;
	float                   m_fSamplingStep = c_fDefaultSamplingStep;
	CGraphicThingInstance*  m_pkOwner      = nullptr;	// not owned
	uint32_t                m_dwPart       = 0;
	CGraphicImageInstance   m_kImage;
	float                   m_fx = 0.0f, m_fy = 0.0f, m_fz = 0.0f;
	float                   m_fRotation    = 0.0f;
	float                   m_fLength      = 0.0f;
	uint32_t                m_isActive     = 0;
	bool                    m_bUseTexture  = false;
	uint32_t                m_dwBone       = 0;

	static CDynamicPool<CWeaponTrace> ms_kPool;
};

// The tip alpha byte of a sample whose age plus offset is fAge: (1 - I)^2 / 2.5 - 0.1 limited to
// 0..1 with I = age / lifetime limited to 0..1; 77 at age 0, 0 from half the lifetime on.
uint32_t WeaponTraceTipAlpha(float fAge, float fLifetime);
