#pragma once
// The running form of one mesh element: the mesh animation's frame controller, one texture
// animation per mesh of the file, and the drawing of every mesh of the current frame with the
// element's billboard, path position, blending and colour.
#include "base/Pool.h"
#include "effect/EffectElementBaseInstance.h"
#include "effect/EffectMesh.h"
#include "effect/FrameController.h"

#include <cstdint>
#include <vector>

class CEffectMeshScript;
class CGraphicImageInstance;

// The texture animation of one mesh: its controller and one image instance per texture, owned.
struct STextureFrameController
{
	CFrameController                    m_kFrameController;
	std::vector<CGraphicImageInstance*> m_pImageInstanceVector;

	void Release();	// every image instance back to its pool
};

class CEffectMeshInstance : public CEffectElementBaseInstance
{
public:
	// What one mesh of the current frame draws with (shared with merged drawing).
	struct SMeshDraw
	{
		SMatrix                             kWorld;
		uint32_t                            dwTextureFactor = 0;	// ARGB
		const CEffectMesh::SEffectFrameData* pkFrame        = nullptr;
		CGraphicImageInstance*              pkImage         = nullptr;	// null: the texture frame names none
	};

	CEffectMeshInstance() = default;
	~CEffectMeshInstance() override;

	static CDynamicPool<CEffectMeshInstance>& GetPool();
	static CEffectMeshInstance* New();
	static void                 Delete(CEffectMeshInstance* pkInstance);	// Destroy, then back to the pool
	static void                 DestroyPool();

	// The element is active, the mesh animation runs, and a texture animation with a script
	// element runs at the mesh animation's current frame.
	bool isActive() const;

	const CEffectMesh*       GetMesh() const       { return m_pkMesh; }
	const CEffectMeshScript* GetMeshScript() const { return m_pkMeshScript; }
	const CFrameController&  GetMeshFrameController() const { return m_kMeshFrameController; }
	const STextureFrameController* GetTextureFrameController(uint32_t dwMesh) const
	{
		return dwMesh < m_kVec_kTextureFrameController.size() ? &m_kVec_kTextureFrameController[dwMesh] : nullptr;
	}

	// The draw of mesh m at the current frame with the given inverse view and frame step; false
	// when mesh m has no script element or its texture animation does not run at this frame.
	bool ComputeMeshDraw(uint32_t dwMesh, const SMatrix& c_rkInverseView, float fFrameElapsed, SMeshDraw* pkOut) const;

	// The billboard matrix of script element m with the path position as its translation row.
	SMatrix ComputeBillboardMatrix(uint8_t byBillboardType, const SMatrix& c_rkInverseView, float fFrameElapsed) const;
	// ARGB of (alpha, r, g, b), each clamped to 0..1, times 255, rounded.
	static uint32_t ComposeTextureFactor(float fAlpha, float r, float g, float b);

protected:
	void OnSetDataPointer(const CEffectElementBase* c_pkElement) override;
	void OnDestroy() override;
	bool OnUpdate(float fElapsedTime) override;
	void OnRender() override;

private:
	const CEffectMeshScript*             m_pkMeshScript = nullptr;
	CEffectMesh*                         m_pkMesh       = nullptr;	// held by one reference while bound
	CFrameController                     m_kMeshFrameController;
	std::vector<STextureFrameController> m_kVec_kTextureFrameController;
};
