#pragma once
// The fading ribbon behind a weapon while its owner attacks: two point lists of one weapon part
// (base at the part's first bone, tip along the blade), aged every frame, turned into two
// sampled curves with a strip between them at draw time. Pooled.
#include "base/Pool.h"
#include "graphics/GraphicImageInstance.h"
#include "model/ActorBoneOperations.h"

#include <cstdint>
#include <vector>

class CActorInstance;

class CWeaponTrace
{
public:
	// A strip vertex: position, A8R8G8B8 colour, one texture pair (24 bytes).
	struct SVertex
	{
		float    x = 0.0f, y = 0.0f, z = 0.0f;
		uint32_t dwDiffuse = 0;
		float    u = 0.0f, v = 0.0f;
	};

	CWeaponTrace();
	virtual ~CWeaponTrace();

	static CWeaponTrace* New();
	static void          Delete(CWeaponTrace* pkTrace);	// cleared, back to the pool
	static void          DestroySystem();				// deletes every pooled trace (none in use)

	void Clear();		// both lists emptied, then Initialize
	void Initialize();	// the vertex list, the image and the length stay

	bool SetWeaponInstance(CActorInstance* pkOwner, uint32_t dwPart);	// false: unbound
	void TurnOn()     { m_isPlaying = 1; }
	void TurnOff()    { m_isPlaying = 0; }
	void UseTexture() { m_bUseTexture = true; }
	void UseAlpha()   { m_bUseTexture = false; }
	void SetTexture(const char* c_szFileName);
	void SetPosition(float fX, float fY, float fZ) { m_fX = fX; m_fY = fY; m_fZ = fZ; }
	void SetRotation(float fRotation)              { m_fRotation = fRotation; }
	void Update(float fReachScale);
	bool BuildVertex();
	void Render();

	bool                        IsActive() const      { return m_isPlaying != 0; }
	bool                        IsUsingTexture() const { return m_bUseTexture; }
	CActorInstance*             GetOwner() const      { return m_pkOwner; }
	uint32_t                    GetPart() const       { return m_dwPart; }
	float                       GetLength() const     { return m_fLength; }
	const SWeaponTracePoints&   GetPoints() const     { return m_kPoints; }
	const std::vector<SVertex>& GetVertices() const   { return m_kVec_kVertex; }

private:
	float                 m_fLastUpdate = 0.0f;
	SWeaponTracePoints    m_kPoints;	// base and tip lists, newest first
	std::vector<SVertex>  m_kVec_kVertex;
	float                 m_fLifeTime     = 0.18f;
	float                 m_fSamplingTime = 0.003f;
	CActorInstance*       m_pkOwner       = nullptr;
	uint32_t              m_dwPart        = 0;
	CGraphicImageInstance m_kImageInstance;
	float                 m_fX = 0.0f, m_fY = 0.0f, m_fZ = 0.0f;
	float                 m_fRotation = 0.0f;
	float                 m_fLength   = 0.0f;
	uint32_t              m_isPlaying = 0;
	bool                  m_bUseTexture = false;
	uint32_t              m_dwBone    = 0;

	static CDynamicPool<CWeaponTrace> ms_kPool;
};
