#pragma once
// A placed, multi-part model (a character's body, hair and weapons, a ground item, a building):
// parts are level-of-detail controllers, model things are registered in numbered slots,
// registered motions are found by key, and the scene reaches it through the object slots.
#include "graphics/GraphicObjectInstance.h"
#include "model/GrannyMaterial.h"

#include <cstdint>
#include <map>
#include <vector>

class CGrannyLODController;
class CGraphicThing;
class CGraphicImage;

// An object placed on a bone: part and bone (-1: the local matrix alone) and the local matrix.
struct SThingAttachingData
{
	int     iPart = 0;
	int     iBone = -1;
	SMatrix kLocal;
};

class CGraphicThingInstance : public CGraphicObjectInstance
{
public:
	enum { TYPE_ID = 0xADF21F13 };

	CGraphicThingInstance();
	~CGraphicThingInstance() override;

	static CGraphicThingInstance* New();
	static void                   Delete(CGraphicThingInstance* pk);
	static void                   DestroyPool();

	// Slots 1 to 14 of the scene object, then 15 and 16.
	uint32_t GetType() const override { return TYPE_ID; }
	int      OnInitialize() override;	// the reset state
	void     GetBoundingSphere(SVector3* pv3Center, float* pfRadius) override;
	void     OnRender() override;
	void     OnRenderPass5() override;	// second texture
	void     OnRenderPass6() override;	// without texture
	void     OnRenderPass7() override;
	void     OnRenderPass8() override;
	void     OnClear() override;
	void     OnUpdate() override;
	void     OnDeform() override;
	void     OnUpdateCollisionData(const CStaticCollisionDataVector* c_pkCollisionData) override;
	void     OnUpdateHeightInstance(CAttributeInstance* pkHeightInstance) override;
	bool     OnGetObjectHeight(float fX, float fY, float* pfHeight) override;
	virtual void UpdateWorldBoundBox();
	virtual bool GetLocalBoundBox(SVector3* pkMin, SVector3* pkMax);

	void ReserveModelInstance(int iCount);
	void ReserveModelThing(int iCount);
	bool CheckModelInstanceIndex(int i) const { return i >= 0 && size_t(i) < m_vecParts.size(); }
	bool CheckModelThingIndex(int i) const    { return i >= 0 && size_t(i) < m_vecThingSlots.size(); }
	void RegisterModelThing(int iSlot, CGraphicThing* pkThing);
	void RegisterLODThing(int iSlot, CGraphicThing* pkThing);	// a further level of detail for the slot
	void RegisterMotionThing(uint32_t dwMotionKey, CGraphicThing* pkThing);
	bool SetModelInstance(int iPart, int iSlot, int iModel, int iSkeletonPart = -1);
	void AttachModelInstance(int iDstPart, const char* c_szBoneName, int iSrcPart);
	void AttachModelInstance(int iDstPart, const char* c_szBoneName, CGraphicThingInstance& rkOther, int iSrcPart);
	void DetachModelInstance(int iDstPart, CGraphicThingInstance& rkOther, int iSrcPart);

	void UpdateLODLevel();
	void UpdateTime();
	bool UpdateLODAndTime();
	float GetLocalTime() const   { return m_fLocalTime; }
	float GetPreviousLocalTime() const { return m_fPreviousLocalTime; }
	// The clock jumps to the time: the previous time takes the old one, every part's motion clock
	// the new one.
	void  SetLocalTime(float fSeconds);
	float GetAverageElapsed() const { return m_fAverageElapsed; }
	void  SetPendingDelay(float fSeconds) { m_fDelay = fSeconds; }

	void GetBoundBox(SVector3* pkMin, SVector3* pkMax) const;
	bool GetPartBoundBox(int iPart, SVector3* pkMin, SVector3* pkMax) const;
	float GetHeight() const;
	bool GetBoneMatrix(int iPart, int iBone, SMatrix* pkOut) const;
	bool GetSkinningMatrix(int iPart, int iBone, SMatrix* pkOut) const;
	void GetBoneWorldPosition(const SThingAttachingData& c_rkAttach, CGraphicObjectInstance* pkObject) const;
	void UpdatePartTransform(SMatrix* pkMatrix, float fElapsed, int iPart) const;
	void PrepareGpuSkinPalettes();
	void DeformNoSkin();	// world poses with the instance matrix, no vertices written

	void SetMaterialImagePointer(int iPart, const char* c_szImageName, CGraphicImage* pkImage);
	void SetMaterialData(int iPart, const char* c_szImageName, const SMaterialData& c_rkData);
	void SetSpecularInfo(int iPart, const char* c_szImageName, int iMode, float fPower);
	void SetSpecularInfoOfPart(int iPart, int iMode, float fPower) { SetSpecularInfo(iPart, nullptr, iMode, fPower); }

	CGraphicThing*        GetBaseThing() const;
	CGraphicThing*        GetMotionThing(uint32_t dwMotionKey) const;	// null for a key not registered
	// Every part, the weapons too, starts the motion at once, without blending.
	bool                  SetMotionAtOnce(uint32_t dwMotionKey, int iLoopCount, float fSpeed);
	void                  SetMotionAtEnd();	// every part holds its current motion's last pose
	bool                  SetMotion(uint32_t dwMotionKey, float fBlendTime, int iLoopCount, float fSpeed);
	CGrannyLODController* GetPart(int i) const { return CheckModelInstanceIndex(i) ? m_vecParts[size_t(i)] : nullptr; }
	size_t                GetPartCount() const { return m_vecParts.size(); }
	// A world-space ray against the posed boxes of part 0's model. The bones stand in the model's
	// own space (the place and turn are put on only where it is drawn), so the ray is taken into
	// that space; false without a model or with a transform that has no inverse.
	bool                  IntersectMainModel(const SVector3& c_rkOrigin, const SVector3& c_rkDirection) const;

private:
	void __ClearParts();
	void __ClearThings();

	std::vector<CGrannyLODController*>        m_vecParts;
	std::vector<std::vector<CGraphicThing*>>  m_vecThingSlots;
	std::map<uint32_t, CGraphicThing*>        m_kMapMotion;
	uint8_t  m_bDeformed = 0;
	float    m_fLocalTime = 0.0f, m_fPreviousLocalTime = 0.0f, m_fDelay = 0.0f, m_fLastElapsed = 0.0f, m_fAverageElapsed = 0.03f;
	float    m_fRadius = -1.0f;
	SVector3 m_kCenter;
	SVector3 m_kLocalMin, m_kLocalMax;
	SVector3 m_akWorldCorners[8];
	SVector3 m_kWorldMin, m_kWorldMax;

	static CDynamicPool<CGraphicThingInstance> ms_kPool;
};

// Both pools of this subsystem emptied, before the resource manager shuts down.
void DestroyModelInstancePools();
