/*
 * Runs one mesh element of an effect, from binding it to its script through to drawing it.
 * OnSetDataPointer takes a reference on the mesh and builds one texture controller per mesh, and
 * OnDestroy gives all of that back. OnUpdate advances the mesh controller and then the texture
 * controllers. OnRender asks ComputeMeshDraw for the world matrix, colour, frame and image of a
 * mesh and passes them to the state manager. ComputeMeshDraw is const and writes only to its
 * output, so merged drawing can call it from several threads.
 */
#include "effect/EffectMeshInstance.h"

#include "base/Profiler.h"
#include "base/ResourceManager.h"
#include "effect/EffectClock.h"
#include "effect/EffectMeshScript.h"
#include "effect/TimeEvent.h"
#include "graphics/GraphicBase.h"
#include "graphics/GraphicDevice.h"
#include "graphics/GraphicImage.h"
#include "graphics/GraphicImageInstance.h"
#include "graphics/GraphicTexture.h"
#include "graphics/StateManager.h"

#include <algorithm>
#include <cmath>

void STextureFrameController::Release()
{
	// The vector holds raw pointers, so clearing it alone would lose the image instances; they go
	// back to their pool first.
	for (CGraphicImageInstance* pkImage : m_pImageInstanceVector)
		CGraphicImageInstance::Delete(pkImage);
	m_pImageInstanceVector.clear();
}

CEffectMeshInstance::~CEffectMeshInstance()
{
	// A virtual call inside a destructor resolves to this class, so its own OnDestroy runs. The
	// base destructor could no longer reach it.
	OnDestroy();
}

CDynamicPool<CEffectMeshInstance>& CEffectMeshInstance::GetPool()
{
	// Being a local static, the pool is built on the first call, independent of the initialisation
	// order of other globals.
	static CDynamicPool<CEffectMeshInstance> s_kPool;
	return s_kPool;
}

CEffectMeshInstance* CEffectMeshInstance::New()
{
	return GetPool().Alloc();
}

void CEffectMeshInstance::Delete(CEffectMeshInstance* pkInstance)
{
	if (!pkInstance)
		return;
	pkInstance->Destroy();
	GetPool().Free(pkInstance);
}

void CEffectMeshInstance::DestroyPool()
{
	GetPool().Destroy();
}

void CEffectMeshInstance::OnSetDataPointer(const CEffectElementBase* c_pkElement)
{
	// An element of another type gives null here, and isActive() then keeps this instance from
	// updating or drawing.
	m_pkMeshScript = dynamic_cast<const CEffectMeshScript*>(c_pkElement);
	if (!m_pkMeshScript || !CResourceManager::IsInstance())
		return;
	CEffectMesh* pkMesh = dynamic_cast<CEffectMesh*>(CResourceManager::Instance().GetResourcePointer(m_pkMeshScript->GetMeshFileName()));
	if (!pkMesh)
		return;
	pkMesh->AddRef();	// loads it on the first reference
	// The new reference is taken before the old one is dropped, so binding the same mesh again
	// cannot let its count reach zero in between.
	ReleaseReference(m_pkMesh);
	m_pkMesh = pkMesh;

	m_kMeshFrameController.Initialize();
	// The frame count is signed. Without the clamp a count of -1 would turn into 4294967295
	// frames.
	m_kMeshFrameController.SetMaxFrame(uint32_t(std::max(0, m_pkMesh->GetFrameCount())));
	m_kMeshFrameController.SetFrameTime(m_pkMeshScript->GetMeshAnimationFrameDelay());
	m_kMeshFrameController.SetLoopFlag(m_pkMeshScript->GetMeshAnimationLoopEnable() != 0);
	m_kMeshFrameController.SetLoopCount(m_pkMeshScript->GetMeshAnimationLoopCount());
	m_kMeshFrameController.SetStartFrame(0);

	for (STextureFrameController& rkController : m_kVec_kTextureFrameController)
		rkController.Release();
	m_kVec_kTextureFrameController.clear();
	m_kVec_kTextureFrameController.resize(m_pkMesh->GetMeshCount());
	for (uint32_t m = 0; m < m_pkMesh->GetMeshCount(); ++m)
	{
		// A mesh without a script element keeps its default controller and no images. Its slot
		// stays, because the controllers are indexed by mesh number.
		const CEffectMeshScript::SMeshData* c_pkData = m_pkMeshScript->GetMeshDataPointer(m);
		if (!c_pkData)
			continue;
		STextureFrameController&           rkController = m_kVec_kTextureFrameController[m];
		const std::vector<CGraphicImage*>* c_pkTextures = m_pkMesh->GetTextureVectorPointer(m);
		const uint32_t c_dwTextures = c_pkTextures ? uint32_t(c_pkTextures->size()) : 0;
		rkController.m_kFrameController.Initialize();
		// The number of textures is the length of this animation, and it is 0 when the mesh has no
		// texture list.
		rkController.m_kFrameController.SetMaxFrame(c_dwTextures);
		rkController.m_kFrameController.SetFrameTime(c_pkData->fTextureAnimationFrameDelay);
		rkController.m_kFrameController.SetLoopFlag(c_pkData->bTextureAnimationLoopEnable != 0);
		rkController.m_kFrameController.SetStartFrame(c_pkData->dwTextureAnimationStartFrame);
		for (uint32_t t = 0; t < c_dwTextures; ++t)
		{
			CGraphicImageInstance* pkImage = CGraphicImageInstance::New();
			pkImage->SetImage((*c_pkTextures)[t]);
			rkController.m_pImageInstanceVector.push_back(pkImage);
		}
	}
}

void CEffectMeshInstance::OnDestroy()
{
	for (STextureFrameController& rkController : m_kVec_kTextureFrameController)
		rkController.Release();
	m_kVec_kTextureFrameController.clear();
	ReleaseReference(m_pkMesh);
	m_pkMeshScript = nullptr;
	m_kMeshFrameController = CFrameController();
}

bool CEffectMeshInstance::isActive() const
{
	if (!m_isActive || !m_pkMesh || !m_pkMeshScript || !m_kMeshFrameController.IsActive(0))
		return false;
	const uint32_t c_dwFrame = m_kMeshFrameController.GetCurrentFrame();
	// Only meshes that have both a controller and a script element count. With 5 meshes and 3
	// elements, controllers 0 to 2 are asked and one running is enough.
	const size_t   c_uScripted = std::min(m_kVec_kTextureFrameController.size(), m_pkMeshScript->GetMeshDataCount());
	for (size_t m = 0; m < c_uScripted; ++m)
		if (m_kVec_kTextureFrameController[m].m_kFrameController.IsActive(c_dwFrame))
			return true;
	return false;
}

bool CEffectMeshInstance::OnUpdate(float fElapsedTime)
{
	if (!isActive())
		return false;
	if (m_kMeshFrameController.IsActive(0))
		m_kMeshFrameController.Update(fElapsedTime);
	// Read after the mesh controller has moved, so the texture controllers are tested against the
	// new frame. The script pointer used below was already checked by isActive().
	const uint32_t c_dwFrame   = m_kMeshFrameController.GetCurrentFrame();
	const size_t   c_uScripted = std::min(m_kVec_kTextureFrameController.size(), m_pkMeshScript->GetMeshDataCount());
	for (size_t m = 0; m < c_uScripted; ++m)
	{
		CFrameController& rkController = m_kVec_kTextureFrameController[m].m_kFrameController;
		if (rkController.IsActive(c_dwFrame))
			rkController.Update(fElapsedTime);
	}
	return true;
}

uint32_t CEffectMeshInstance::ComposeTextureFactor(float fAlpha, float r, float g, float b)
{
	auto Byte = [](float f) -> uint32_t {
		// The negated test also catches NaN, for which any comparison is false. Converting NaN to
		// an integer would be undefined.
		if (!(f > 0.0f))
			f = 0.0f;
		if (f > 1.0f)
			f = 1.0f;
		// Adding 0.5 before truncation rounds to nearest: 0.5 gives 127.5 + 0.5 = 128. So (1, 1,
		// 0.5, 0) composes to 0xFFFF8000.
		return uint32_t(f * 255.0f + 0.5f);
	};
	return Byte(fAlpha) << 24 | Byte(r) << 16 | Byte(g) << 8 | Byte(b);
}

SMatrix CEffectMeshInstance::ComputeBillboardMatrix(uint8_t byBillboardType, const SMatrix& c_rkInverseView, float fFrameElapsed) const
{
	// A default SMatrix is the identity, so BILLBOARD_TYPE_NONE, unknown types and a path that
	// hardly moves keep the mesh unrotated.
	SMatrix kMatrix;
	switch (byBillboardType)
	{
		case CEffectMeshScript::BILLBOARD_TYPE_ALL:
		{
			// The angle is 90 radians as the effect files were made with, not 90 degrees.
			SMatrix kRotation;
			// Less its whole turns, 90 radians is about 116.6 degrees, so changing the value to a
			// quarter turn would tilt these billboards differently.
			MatrixRotationX(&kRotation, 90.0f);
			MatrixMultiply(&kMatrix, kRotation, c_rkInverseView);
			break;
		}
		case CEffectMeshScript::BILLBOARD_TYPE_Y:
			// Only the upper left 2x2 part follows the camera. The third row and column stay
			// identity, so in spite of the type's name the local z axis is the one left alone.
			kMatrix.m[0][0] = c_rkInverseView.m[0][0];
			kMatrix.m[0][1] = c_rkInverseView.m[0][1];
			kMatrix.m[1][0] = c_rkInverseView.m[1][0];
			kMatrix.m[1][1] = c_rkInverseView.m[1][1];
			break;
		case CEffectMeshScript::BILLBOARD_TYPE_MOVE:
		{
			const CEffectElementBase* c_pkData = m_pkElementData;
			if (!c_pkData)
				break;
			SVector3 d = c_pkData->GetPosition(m_fLocalTime) - c_pkData->GetPosition(m_fLocalTime - fFrameElapsed);
			// The limit is on the squared length, so steps shorter than about 0.032 count as
			// standing still. It also keeps the division below away from a zero length.
			if (Vec3LengthSq(d) > 0.001f)
			{
				d = d / Vec3Length(d);
				SQuaternion q;
				// The rotation takes (0, -1, 0) onto the direction of travel, so local -y is the
				// end of the mesh that points forward.
				QuaternionFromTwoVectors(&q, SVector3(0.0f, -1.0f, 0.0f), d);
				MatrixRotationQuaternion(&kMatrix, q);
			}
			break;
		}
		default:
			break;
	}
	// The translation row is written last for all types, replacing whatever the camera product
	// left in it.
	const SVector3 c_kPosition = m_pkElementData ? m_pkElementData->GetPosition(m_fLocalTime) : SVector3(0.0f, 0.0f, 0.0f);
	kMatrix.m[3][0] = c_kPosition.x;
	kMatrix.m[3][1] = c_kPosition.y;
	kMatrix.m[3][2] = c_kPosition.z;
	return kMatrix;
}

bool CEffectMeshInstance::ComputeMeshDraw(uint32_t dwMesh, const SMatrix& c_rkInverseView, float fFrameElapsed, SMeshDraw* pkOut) const
{
	if (!m_pkMesh || !m_pkMeshScript || !m_pkGlobalMatrix)
		return false;
	const CEffectMeshScript::SMeshData* c_pkData = m_pkMeshScript->GetMeshDataPointer(dwMesh);
	const STextureFrameController*      c_pkTexture = GetTextureFrameController(dwMesh);
	const CEffectMesh::SEffectMeshData* c_pkMeshData = m_pkMesh->GetMeshDataPointer(dwMesh);
	// Meshes beyond the script's elements are not drawn.
	if (!c_pkData || !c_pkTexture || !c_pkMeshData)
		return false;
	const uint32_t c_dwFrame = m_kMeshFrameController.GetCurrentFrame();
	// One mesh may hold fewer frames than the mesh controller counts, so the index is checked
	// against this mesh's own list before it is used.
	if (!c_pkTexture->m_kFrameController.IsActive(c_dwFrame) || c_dwFrame >= c_pkMeshData->EffectFrameDataVector.size())
		return false;

	const SMatrix c_kBillboard = ComputeBillboardMatrix(c_pkData->byBillboardType, c_rkInverseView, fFrameElapsed);
	// Vectors are rows here, so the billboard and path position apply first and the instance's
	// global matrix after them.
	MatrixMultiply(&pkOut->kWorld, c_kBillboard, *m_pkGlobalMatrix);

	const CEffectMesh::SEffectFrameData& c_rkFrame = c_pkMeshData->EffectFrameDataVector[c_dwFrame];
	float fAlpha = c_pkData->kTimeEventAlpha.empty() ? 1.0f : EvaluateTimeEvent(c_pkData->kTimeEventAlpha, m_fLocalTime);
	// The script's alpha and the frame's visibility multiply: 0.8 and 0.5 give 0.4, which is
	// stored as 102.
	fAlpha *= c_rkFrame.fVisibility;
	pkOut->dwTextureFactor = ComposeTextureFactor(fAlpha, c_pkData->afColorFactor[0], c_pkData->afColorFactor[1], c_pkData->afColorFactor[2]);
	pkOut->pkFrame         = &c_rkFrame;
	const uint32_t c_dwTextureFrame = c_pkTexture->m_kFrameController.GetCurrentFrame();
	pkOut->pkImage = c_dwTextureFrame < c_pkTexture->m_pImageInstanceVector.size() ? c_pkTexture->m_pImageInstanceVector[c_dwTextureFrame] : nullptr;
	return true;
}

void CEffectMeshInstance::OnRender()
{
	ProfileScope kZone("EffectR::Mesh");
	if (!isActive() || !CStateManager::IsInstance())
		return;
	CStateManager& rkState = CStateManager::Instance();
	const float    c_fElapsed = GetEffectElapsedSeconds();
	for (uint32_t m = 0; m < m_pkMesh->GetMeshCount(); ++m)
	{
		SMeshDraw kDraw;
		if (!ComputeMeshDraw(m, CGraphicBase::ms_kInverseView, c_fElapsed, &kDraw))
			continue;
		// Not null here, since ComputeMeshDraw returns false for a mesh without a script element.
		const CEffectMeshScript::SMeshData* c_pkData = m_pkMeshScript->GetMeshDataPointer(m);
		if (c_pkData->bBlendingEnable)
		{
			rkState.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
			rkState.SetRenderState(D3DRS_SRCBLEND, c_pkData->byBlendingSrcType);
			rkState.SetRenderState(D3DRS_DESTBLEND, c_pkData->byBlendingDestType);
		}
		else
			rkState.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
		rkState.SetTransform(D3DTS_WORLD, &kDraw.kWorld);
		rkState.SetTextureStageState(0, D3DTSS_COLOROP, c_pkData->byColorOperationType);
		if (kDraw.pkImage && kDraw.pkImage->GetTexturePointer())
			rkState.SetTexture(0, kDraw.pkImage->GetTexturePointer()->GetBridgeTexture());
		rkState.SetRenderState(D3DRS_TEXTUREFACTOR, kDraw.dwTextureFactor);
		rkState.SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);

		const CEffectMesh::SEffectFrameData& c_rkFrame = *kDraw.pkFrame;
		if (!c_rkFrame.IsDrawable())
			continue;
		// A filled 32-bit index list takes precedence over the 16-bit one, and the pointer and the
		// format passed below must both follow this choice.
		const bool c_b32 = !c_rkFrame.pkIndex->m_vecIndices32.empty();
		rkState.DrawIndexedPrimitiveUPFrameLived(D3DPT_TRIANGLELIST, 0, uint32_t(c_rkFrame.vecVertices.size()), uint32_t(c_rkFrame.iIndexCount) / 3,
		                               c_b32 ? static_cast<const void*>(c_rkFrame.pkIndex->m_vecIndices32.data())
		                                     : static_cast<const void*>(c_rkFrame.pkIndex->m_vecIndices16.data()),
		                               c_b32 ? D3DFMT_INDEX32 : D3DFMT_INDEX16, c_rkFrame.vecVertices.data(), sizeof(CEffectMesh::SEffectVertex));
	}
}
