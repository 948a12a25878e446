#pragma once
// The base of the running elements of an effect (particle systems, meshes, lights): the start
// delay, the local clock and the element's data; the owner's global matrix is read by reference.
#include "graphics/GraphicMath.h"

#include <cstdint>

class CEffectElementBase;

class CEffectElementBaseInstance
{
public:
	CEffectElementBaseInstance() = default;
	virtual ~CEffectElementBaseInstance() = default;

	CEffectElementBaseInstance(const CEffectElementBaseInstance&)            = delete;
	CEffectElementBaseInstance& operator=(const CEffectElementBaseInstance&) = delete;

	// Binds the data: the start time is now (game milliseconds), the delay is the data's.
	void SetDataPointer(const CEffectElementBase* c_pkElement);
	void SetGlobalMatrixPointer(const SMatrix* c_pkMatrix) { m_pkGlobalMatrix = c_pkMatrix; }
	void Initialize();		// active, no matrix, clocks 0, not started, then OnInitialize
	void Destroy();			// OnDestroy, then Initialize (before going back to the pool)

	// Waiting: the delay runs down and true is returned (the first OnUpdate comes the update
	// after the delay is over). Started: the local clock advances and OnUpdate answers.
	bool Update(float fElapsedTime);
	void Render();			// OnRender once started

	void SetDeactive()           { m_isActive = false; }
	bool isActive() const        { return m_isActive; }
	bool isStart() const         { return m_isStart; }
	float GetLocalTime() const   { return m_fLocalTime; }
	float GetRemainingTime() const { return m_fRemainingTime; }
	void SetIgnoreFrustum(bool bFlag) { m_bIgnoreFrustum = bFlag; }
	bool IsIgnoreFrustum() const { return m_bIgnoreFrustum; }
	const SMatrix* GetGlobalMatrixPointer() const { return m_pkGlobalMatrix; }

protected:
	virtual void OnSetDataPointer(const CEffectElementBase* c_pkElement) = 0;
	virtual void OnInitialize() {}
	virtual void OnDestroy() = 0;
	virtual bool OnUpdate(float fElapsedTime) = 0;
	virtual void OnRender() = 0;

	bool                      m_bIgnoreFrustum = false;
	const SMatrix*            m_pkGlobalMatrix = nullptr;
	bool                      m_isActive       = true;
	float                     m_fLocalTime     = 0.0f;
	uint32_t                  m_dwStartTime    = 0;
	float                     m_fElapsedTime   = 0.0f;
	float                     m_fRemainingTime = 0.0f;
	bool                      m_isStart        = false;
	const CEffectElementBase* m_pkElementData  = nullptr;
};
