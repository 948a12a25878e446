#pragma once
// One posed copy of a model: its playing motions, the world and skinning matrices of its own
// skeleton (or those of another controller's instance it borrows), the mesh matrices, the CPU
// deformation into a deform vertex buffer or the bone palettes of GPU skinning, the four draw
// passes, bounds, bone queries and picking. Taken from a pool and owned by a level-of-detail
// controller; one thread at a time touches an instance.
#include "base/Pool.h"
#include "graphics/GraphicMath.h"
#include "graphics/GraphicBase.h"
#include "graphics/GraphicCollisionObject.h"
#include "model/GrannyMaterial.h"
#include "model/GrannyModel.h"
#include "model/GrannyMotion.h"

#include <cstdint>
#include <memory>
#include <vector>

class CGraphicVertexBuffer;

class CGrannyModelInstance : public CGraphicCollisionObject, public CGraphicBase
{
public:
	CGrannyModelInstance();
	~CGrannyModelInstance() override;

	static CGrannyModelInstance* New();
	static void                  Delete(CGrannyModelInstance* pkInstance);	// cleared, then back to the pool
	static void                  DestroyPool();
	static size_t                GetPoolFreeCount();

	// Binds a model: the shared deform buffer when given (else an own one when the model has
	// skinned vertices), the skeleton of the owner's current instance when an owner slot is given.
	void SetLinkedModelPointer(CGrannyModel* pkModel, CGraphicVertexBuffer* pkSharedDeformBuffer, CGrannyModelInstance** ppkSkeletonOwner);
	void Clear();

	CGrannyModel* GetModel() const           { return m_pkModel; }
	bool          HasMeshMatrices() const    { return !m_vecMeshMatrices.empty(); }
	const SMatrix& GetMeshMatrix(int i) const { return m_vecMeshMatrices[size_t(i)]; }
	CGrannyMaterialPalette& GetMaterialPalette() { return m_kPalette; }
	bool          HasOwnWorldPose() const    { return m_pkWorldPose != nullptr; }
	int64_t       GetPoseStamp() const;
	void          SetDeformBuffer(CGraphicVertexBuffer* pkShared);	// the controller's buffer moved
	CGraphicVertexBuffer* GetDeformBuffer() const { return m_pkDeformBuffer; }

	// Posing.
	void SamplePose();
	void UpdateWorldPose(const SMatrix& c_rkWorld);
	void DeformDynamicBuffer(const SMatrix& c_rkWorld);
	void ResetFrameMarker() { m_iFrameMarker = 0; }

	// GPU skinning.
	bool IsGpuSkinned() const;
	void PrepareGpuSkinPalettes();
	void SetBonePalette(int iMesh);
	void ClearBonePalette();
	const std::vector<float>& GetBonePalette(int iMesh) const { return m_vecPalettes[size_t(iMesh)].vecValues; }

	// Draw passes.
	void RenderDeformedAndRigid();
	void RenderSecondTexture();
	void RenderWithoutTexture();
	void RenderLightmapped();
	// Every mesh of both kinds (deformed and rigid), with no material and no texture change:
	// the stages set by the caller decide the colour.
	void RenderWithoutMaterial();

	// Bounds, bones, picking.
	void           GetBoundBox(SVector3* pkMin, SVector3* pkMax) const;
	const SMatrix* GetBoneMatrixPointer(int iBone) const;		// identity for a bad index or no pose
	const SMatrix* GetSkinningMatrixPointer(int iBone) const;
	bool           GetBoneIndexByName(const char* c_szName, int* piOut) const;
	void           SetParentBone(CGrannyModelInstance* pkParent, int iBone);
	bool           GetWorldPointIntersection(const SVector3& c_rkOrigin, const SVector3& c_rkDir, float* pfX, float* pfY, float* pfT) const;

	// Motions.
	void  ChangeMotion(const std::shared_ptr<CGrannyMotion>& c_rpkMotion, float fBlendTime, int iLoopCount, float fSpeed);
	void  SetMotionPointer(const std::shared_ptr<CGrannyMotion>& c_rpkMotion, int iLoopCount, float fSpeed);
	void  CopyMotion(CGrannyModelInstance* pkOther, bool bKillOther);
	bool  IsMotionPlaying() const;
	void  SetMotionAtEnd();
	void  AdvanceTime(int iUpdateRate);
	void  AddElapsed(float fSeconds);
	float GetClock() const         { return m_fClock; }
	void  SetClock(float fSeconds) { m_fClock = fSeconds; }	// the motions replay from that time
	void  UpdateTransform(SMatrix* pkMatrix, float fElapsed) const;
	void  GetRootMotion(float fElapsed, float* pfTranslation, float* pfRotation) const;
	size_t GetControlCount() const { return m_vecControls.size(); }
	SMotionControl* GetCurrentControl() const { return m_pkCurrent; }
	void  SampleLocalPose(SK4GTransform* pkOut);	// into one transform per bone of the model

	static SMatrix LocalMatrix(const SK4GTransform& c_rkTransform);	// row vectors, position in row 4

private:
	struct SWorldPose
	{
		std::vector<SMatrix> vecWorld;
		std::vector<SMatrix> vecSkinning;
		int64_t              i64Stamp = 0;
	};
	struct SBonePalette
	{
		int64_t            i64Stamp = -1;
		std::vector<float> vecValues;	// 12 per bone: the skinning matrix's first three columns as rows
	};

	const SWorldPose* __GetWorldPose() const;
	void __SkinMeshes(SGrannyPNTVertex* pkVertices, const SWorldPose& c_rkPose) const;	// the skinned meshes' ranges only
	void __BuildWorld(const SK4GTransform* c_pkLocal, SWorldPose* pkPose) const;
	void __BuildPalette(int iMesh);
	void __RemoveKilledControls();
	void __RemoveControl(SMotionControl* pkControl);
	SMotionControl* __CreateControl(const std::shared_ptr<CGrannyMotion>& c_rpkMotion, float fClock, int iLoopCount, float fSpeed);
	void __RenderMeshList(bool bSkinned, int iType, bool bApplyMaterial, bool bGpu, uint32_t dwRigidStride);

	CGrannyModel*                                m_pkModel = nullptr;
	std::vector<std::unique_ptr<SMotionControl>> m_vecControls;	// newest first
	SMotionControl*                              m_pkCurrent = nullptr;
	std::shared_ptr<CGrannyMotion>               m_pkCurrentMotion;
	float                                        m_fFillThreshold = 0.2f;
	std::vector<SMatrix>                         m_vecMeshMatrices;
	CGrannyModelInstance*                        m_pkParent = nullptr;
	int                                          m_iParentBone = 0;
	int                                          m_iFrameMarker = 0;
	float                                        m_fClock = 0.0f;
	float                                        m_fLastElapsed = 0.0f;
	int32_t                                      m_iStoredTick = 0;
	std::unique_ptr<SWorldPose>                  m_pkWorldPose;
	std::shared_ptr<const TBoneBindingTable>     m_pkBoneTables;
	CGrannyMaterialPalette                       m_kPalette;
	CGraphicVertexBuffer*                        m_pkDeformBuffer = nullptr;
	std::unique_ptr<CGraphicVertexBuffer>        m_pkOwnDeformBuffer;
	std::vector<SBonePalette>                    m_vecPalettes;
	std::vector<SGrannyPNTVertex>                m_vecSkinAhead;		// vertices skinned off the main thread
	int64_t                                      m_i64SkinAheadStamp = -1;	// the pose they were skinned from
	CGrannyModelInstance**                       m_ppkSkeletonOwner = nullptr;
	uint8_t                                      m_bPosed = 0;
	uint8_t                                      m_bDeformed = 0;
	uint8_t                                      m_bGpuSkinBound = 0;

	static CDynamicPool<CGrannyModelInstance> ms_kPool;
};

uint32_t GetGrannyDrawnTriangleCount();	// triangles drawn since the last reset
void     ResetGrannyDrawnTriangleCount();
