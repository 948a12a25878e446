#pragma once
// A dungeon block: one static piece of indoor geometry (a corridor, a room) placed by an area
// object of property type "DungeonBlock". It holds the model file and one model instance per
// model of it, all drawn with the block's world matrix from one shared deform buffer sized for
// the largest model.
#include "base/Pool.h"
#include "graphics/GraphicObjectInstance.h"
#include "graphics/GraphicVertexBuffer.h"

#include <cstdint>
#include <vector>

class CDungeonModelInstance;
class CGraphicThing;

class CDungeonBlock : public CGraphicObjectInstance
{
public:
	CDungeonBlock();
	~CDungeonBlock() override;

	static CDungeonBlock* New();					// the last freed block, else a new one
	static void           Delete(CDungeonBlock* pk);	// Destroy, then back to the pool; null ignored
	static void           DestroySystem();			// every pooled block deleted
	static uint32_t       GetPoolCreatedCount();
	static uint32_t       TypeId();					// the model thing's code: the queries treat blocks as buildings

	// Destroy, then the model file: false (with the log line) when the file has no model; the
	// block then stays empty and draws nothing.
	bool Load(const char* c_szFileName);
	// The model reference released, every model instance deleted, the sphere cleared and the
	// scene-object base reset.
	void Destroy();

	// The local sphere from the union of the model instances' boxes: the box's middle, half its
	// diagonal plus 150.
	void UpdateBoundingSphere();

	// The shadow-receiver pass: the block's meshes in white, blended zero / source colour,
	// so the frame is multiplied by the stage-1 texture (the character shadow) where it lies.
	void RenderShadowReceiver();

	uint32_t GetType() const override { return TypeId(); }
	void     GetBoundingSphere(SVector3* pv3Center, float* pfRadius) override;	// the local centre by the world matrix
	void     OnRender() override;		// each model instance: its ordinary meshes, then its lightmapped ones
	void     OnRenderPass5() override {}
	void     OnRenderPass6() override {}
	void     OnRenderPass7() override { RenderShadowReceiver(); }
	void     OnRenderPass8() override {}
	void     OnUpdate() override;		// the world matrix from position and rotation; each model advanced by (30, 0)
	void     OnDeform() override;		// each model instance posed (and deformed) by the world matrix
	void     OnUpdateCollisionData(const CStaticCollisionDataVector* c_pkCollisionData) override;
	void     OnUpdateHeightInstance(CAttributeInstance*) override {}
	bool     OnGetObjectHeight(float fX, float fY, float* pfHeight) override;

	size_t                 GetModelInstanceCount() const { return m_kVec_pkModelInstance.size(); }
	CDungeonModelInstance* GetModelInstance(size_t i) const { return i < m_kVec_pkModelInstance.size() ? m_kVec_pkModelInstance[i] : nullptr; }
	const CGraphicVertexBuffer& GetDeformVertexBuffer() const { return m_kDeformVertexBuffer; }
	CGraphicThing*         GetModelThing() const         { return m_pkThing; }
	float                  GetLocalSphereRadius() const  { return m_fRadius; }

private:
	SVector3                             m_v3Center;
	float                                m_fRadius = 0.0f;
	CGraphicThing*                       m_pkThing = nullptr;	// one reference held while loaded
	std::vector<CDungeonModelInstance*>  m_kVec_pkModelInstance;
	CGraphicVertexBuffer                 m_kDeformVertexBuffer;

	static CDynamicPool<CDungeonBlock> ms_kPool;
};
