#pragma once
// Snow around the player: up to 3000 flakes falling around a point ahead of the camera, drawn
// as camera-facing quads through one fixed vertex and index buffer. The flakes come from and go
// back to a process-wide pool.
#include "graphics/GraphicMath.h"
#include "graphics/Screen.h"

#include <cstdint>
#include <memory>
#include <vector>

class CGraphicImageInstance;
class CGraphicIndexBuffer;
class CGraphicVertexBuffer;
class CSnowParticle;

class CSnowEnvironment : public CScreen
{
public:
	enum { MAX_PARTICLE_COUNT = 3000, SPAWN_PER_UPDATE = 10 };

	CSnowEnvironment();
	~CSnowEnvironment() override;
	CSnowEnvironment(const CSnowEnvironment&)            = delete;
	CSnowEnvironment& operator=(const CSnowEnvironment&) = delete;

	// Drops the old flakes and buffers, makes the buffers (false when they cannot be made) and
	// loads the snow image (an image that does not load leaves it empty).
	bool Create();
	void Destroy();		// buffers, flakes, the pool and the image released; inactive
	void Enable();		// creates the snow the first time, then emits
	void Disable();		// no more emission; living flakes fall on
	// The centre moves only while snowing or while flakes remain.
	void SetCenter(const SVector3& c_rv3Center);
	void Update();		// moves, retires and emits flakes (the current camera's view)
	void Render();

	bool     IsEnable() const           { return m_bSnowEnable; }
	bool     IsCreated() const          { return m_pkVB != nullptr; }
	uint32_t GetParticleCount() const   { return uint32_t(m_kVct_pkParticleSnow.size()); }
	uint32_t GetMaxParticleCount() const { return m_dwParticleMaxNum; }
	void     SetMaxParticleCount(uint32_t dwMax) { m_dwParticleMaxNum = dwMax; }	// tests
	const SVector3& GetCenter() const   { return m_v3Center; }
	const std::vector<CSnowParticle*>& GetParticles() const { return m_kVct_pkParticleSnow; }
	// The last Render's quad count.
	uint32_t GetDrawnParticleCount() const { return m_uDrawnParticles; }

	static uint32_t GetPoolSize();		// free flakes waiting in the pool
	static CSnowParticle* __NewParticle();	// the most recently freed one, else a new zeroed one
	static void __DeleteParticle(CSnowParticle* pkParticle);	// back to the pool
	static void __DestroyParticlePool();

private:
	void __Reset();
	bool __CreateBuffers();
	void __DestroyParticles();

	std::unique_ptr<CGraphicVertexBuffer> m_pkVB;
	std::unique_ptr<CGraphicIndexBuffer>  m_pkIB;
	std::vector<CSnowParticle*> m_kVct_pkParticleSnow;
	uint32_t m_dwParticleMaxNum = MAX_PARTICLE_COUNT;
	CGraphicImageInstance* m_pImageInstance = nullptr;
	SVector3 m_v3Center;
	bool     m_bSnowEnable = false;
	bool     m_bHasLastTime = false;
	uint32_t m_dwLastTime = 0;
	uint32_t m_uDrawnParticles = 0;
};
