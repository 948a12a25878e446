/*
 * Switches one model part between detail levels behind a single set of calls. Models are added
 * first, then other parts can be attached; in use, UpdateLODLevel sets the level and the rate that
 * UpdateTime passes on, and the pose, deform and render calls act on the level then shown. The
 * controller owns its instances and deform buffer, but not its parent or children.
 */
#pragma once
// One part of a placed model: a model instance per level of detail (the first model added, full
// detail, at the back), the one shown chosen by the camera distances, the deform buffer its
// instances share, and the parts attached to its bones.
#include "graphics/GraphicBase.h"
#include "model/GrannyModelInstance.h"

#include <deque>
#include <string>
#include <utility>
#include <vector>

class CGraphicThing;
class CGraphicVertexBuffer;

class CGrannyLODController : public CGraphicBase
{
public:
	CGrannyLODController();
	~CGrannyLODController() override;

	// Objects from New go back through Delete; DestroyPool ends the pool they come from.
	static CGrannyLODController* New();
	static void                  Delete(CGrannyLODController* pk);
	static void                  DestroyPool();

	void AddModel(CGraphicThing* pkThing, int iModel, CGrannyLODController* pkSkeletonOwner);
	void Clear();

	void AttachModelInstance(CGrannyLODController* pkChild, const char* c_szBoneName);
	void DetachModelInstance(CGrannyLODController* pkChild);
	void RefreshAttachedModelInstance();

	// d1: horizontal distance of the camera target, d2: distance of the eye.
	void UpdateLODLevel(float fTargetDistance, float fEyeDistance);
	// Expects an instance of this controller's own deque; null or the one already shown does
	// nothing.
	void SetCurrentModelInstance(CGrannyModelInstance* pkInstance);
	void UpdateTime(float fElapsed);

	void SetMotion(const std::shared_ptr<CGrannyMotion>& c_rpk, int iLoopCount, float fSpeed);
	void ChangeMotion(const std::shared_ptr<CGrannyMotion>& c_rpk, float fBlendTime, int iLoopCount, float fSpeed);
	void SetMotionAtEnd();
	void UpdateWorldPose(const SMatrix& c_rk);
	void DeformDynamic(const SMatrix& c_rk);
	void SetAttachedDeform(const SMatrix& c_rk);
	void RenderDeformedAndRigid();
	void RenderSecondTexture();
	void RenderWithoutTexture();
	void ResetFrameMarker();
	void GetBoundBox(SVector3* pkMin, SVector3* pkMax) const;
	void PrepareGpuSkinPalettes();

	CGrannyModelInstance*  GetModelInstance() const   { return m_pkCurrent; }
	// Points into this object, so it is good only while the controller lives; the pointer behind
	// it changes with each switch.
	CGrannyModelInstance** GetCurrentInstanceSlot()   { return &m_pkCurrent; }
	bool     HasModelInstance() const                 { return m_pkCurrent != nullptr; }
	size_t   GetLODCount() const                      { return m_kDeque.size(); }
	CGrannyModelInstance* GetLODInstance(size_t i) const { return i < m_kDeque.size() ? m_kDeque[i] : nullptr; }
	uint8_t  GetLODLevel() const                      { return m_byLODLevel; }
	uint32_t GetUpdateRate() const                    { return m_dwUpdateRate; }
	float    GetLODDistance() const                   { return m_fLODDistance; }
	CGraphicVertexBuffer* GetSharedDeformBuffer() const { return m_pkSharedDeformBuffer; }

private:
	// 5000 or 25000, set by the first model from its largest side; 0 before that.
	float                                                    m_fLODDistance = 0.0f;
	// 30 to 120 in steps of 10.
	uint32_t                                                 m_dwUpdateRate = 120;
	// Not owned; the bone name is kept so the bone can be found again after a switch.
	std::vector<std::pair<CGrannyLODController*, std::string>> m_vecAttached;
	CGrannyLODController*                                    m_pkParent = nullptr;
	// Can run ahead of m_pkCurrent while a switch is deferred.
	uint8_t                                                  m_byLODLevel = 0;
	// One of m_kDeque's instances; null until a model is added.
	CGrannyModelInstance*                                    m_pkCurrent = nullptr;
	// Owned, and deleted by Clear; index 0 is the last model added.
	std::deque<CGrannyModelInstance*>                        m_kDeque;
	// Acquired from the dynamic buffer pool and released by Clear; null when no level needs one.
	CGraphicVertexBuffer*                                    m_pkSharedDeformBuffer = nullptr;

	static CDynamicPool<CGrannyLODController> ms_kPool;
};
