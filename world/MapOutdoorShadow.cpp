// The outdoor map's character shadow: the target the characters' shadows are drawn into, the
// objects that receive that shadow and the objects that hide the player from the camera (drawn
// faded with the blocker image).
#include "world/MapOutdoor.h"
#include "model/GrannyLODController.h"
#include "model/GrannyModel.h"
#include "model/GrannyModelInstance.h"

#include "base/Debug.h"
#include "graphics/Camera.h"
#include "graphics/CullingManager.h"
#include "graphics/GraphicImage.h"
#include "graphics/GraphicImageInstance.h"
#include "graphics/GraphicImageTexture.h"
#include "graphics/GraphicRenderTargetTexture.h"
#include "graphics/Screen.h"
#include "graphics/StateManager.h"
#include "graphics/StateSaveGuard.h"
#include "model/GraphicThingInstance.h"
#include "world/MapFunctors.h"
#include "world/TerrainPass.h"

#include <algorithm>
#include <cstdio>

namespace
{
	// The character-shadow target is asked for in 16 bits; the bridge makes BGRA8 with D24S8.
	constexpr int32_t c_iShadowColorFormat = 23;	// R5G6B5
	constexpr int32_t c_iShadowDepthFormat = 80;	// D16
	// The bound is exclusive: a size of exactly 128 also means no character shadow.
	constexpr uint32_t c_dwShadowMinSize   = 128;	// no target at or below it
	constexpr uint32_t c_dwShadowFactor    = 0xFF808080;
	// Width and height of the square that the light's orthographic view covers, in world units.
	constexpr float    c_fShadowViewSide   = 2550.0f;
	constexpr float    c_fShadowNear = 1.0f, c_fShadowFar = 15000.0f;

	CCamera* CurrentCamera()
	{
		// Null without a camera manager, so callers test the result before using it.
		return CCameraManager::IsInstance() ? CCameraManager::Instance().GetCurrentCamera() : nullptr;
	}

	SVector3 ShadowLightEye(const SVector3& c_rkTarget)
	{
		// The offset is about 5000 units long and 60 degrees above the horizontal, so the light
		// keeps one direction and moves with the target. The far plane of 15000 lies well beyond
		// the target.
		return SVector3(c_rkTarget.x - 2165.0f, c_rkTarget.y - 1250.0f, c_rkTarget.z + 4330.0f);
	}

	bool Contains(const std::vector<CGraphicObjectInstance*>& c_rkList, const CGraphicObjectInstance* c_pkObject)
	{
		return std::find(c_rkList.begin(), c_rkList.end(), c_pkObject) != c_rkList.end();
	}

	bool HasBlendedMaterial(const CGraphicObjectInstance* c_pkObject)
	{
		// The type test turns away other objects before the dynamic cast is needed.
		if (c_pkObject->GetType() != MAP_OBJECT_TYPE_THING)
			return false;
		const auto* c_pkThing = dynamic_cast<const CGraphicThingInstance*>(c_pkObject);
		if (!c_pkThing)
			return false;
		for (size_t i = 0; i < c_pkThing->GetPartCount(); ++i)
		{
			const CGrannyLODController* c_pkPart = c_pkThing->GetPart(int(i));
			const CGrannyModelInstance* c_pkInstance = c_pkPart ? c_pkPart->GetModelInstance() : nullptr;
			const CGrannyModel* c_pkModel = c_pkInstance ? c_pkInstance->GetModel() : nullptr;
			// One part with a non-empty list 1, under either value of the first argument, is
			// enough. Parts lacking a controller, an instance or a model are skipped.
			if (c_pkModel && (!c_pkModel->GetRenderList(false, 1).empty() || !c_pkModel->GetRenderList(true, 1).empty()))
				return true;
		}
		return false;
	}
}

// ---------------------------------------------------------------------------------------------
// The character-shadow target

void CMapOutdoor::ReleaseShadowTexture()
{
	// The textures are released while the object still exists. The terrain pass holds only a plain
	// pointer to the bridge texture, so it must be set to null here as well.
	if (m_pkCharacterShadowTexture)
		m_pkCharacterShadowTexture->ReleaseTextures();
	m_pkCharacterShadowTexture.reset();
	m_pkTerrainPass->SetCharacterShadowTexture(nullptr);
}

void CMapOutdoor::SetShadowTextureSize(uint32_t uSize) { m_pkTerrainPass->SetShadowTextureSize(uSize); }

uint32_t CMapOutdoor::GetShadowTextureSize() const { return m_pkTerrainPass->GetShadowTextureSize(); }

// The sizes this tries (the option's minimum, the halvings of a failed size) are its own: they
// ask for no other attempt afterwards.
bool CMapOutdoor::CreateCharacterShadowTexture()
{
	// The old target goes first, so when every size fails the map has no target and the terrain
	// pass no texture, rather than an outdated one.
	ReleaseShadowTexture();
	// With the option on, the size becomes 128, the loop below never runs and the result is false:
	// the option turns the character shadow off.
	if (GetGraphicsOptionFlag())
		SetShadowTextureSize(c_dwShadowMinSize);
	bool bMade = false;
	// Each failure halves the size, and the halved size stays set. From 1024 the tries are 1024,
	// 512 and 256; at 128 the loop ends without a target.
	while (GetShadowTextureSize() > c_dwShadowMinSize)
	{
		const uint32_t c_dwSize = GetShadowTextureSize();
		auto pkTarget = std::make_unique<CGraphicRenderTargetTexture>();
		if (pkTarget->Create(int32_t(c_dwSize), int32_t(c_dwSize), c_iShadowColorFormat, c_iShadowDepthFormat))
		{
			// A new target has not been cleared yet, so the next pass must clear it even without
			// casters.
			m_bShadowTargetClear = false;
			m_pkCharacterShadowTexture = std::move(pkTarget);
			// The terrain pass gets the raw texture while the map keeps ownership, so any later
			// release has to go through ReleaseShadowTexture.
			m_pkTerrainPass->SetCharacterShadowTexture(m_pkCharacterShadowTexture->GetBridgeTexture());
			bMade = true;
			break;
		}
		TraceError("CMapOutdoor::CreateCharacterShadowTexture - failed at size %u (hr=0x%08x), falling back", unsigned(c_dwSize), 0x8007000Eu);
		pkTarget->ReleaseTextures();
		SetShadowTextureSize(c_dwSize / 2);
	}
	m_pkTerrainPass->TakeShadowTextureRecreate();
	return bMade;
}

void CMapOutdoor::__UpdateCharacterShadowForFrame()
{
	m_pkTerrainPass->SetDrawShadow(m_bDrawShadow);
	// The wish to draw the shadow counts only while a target exists; without one the terrain pass
	// would have no shadow texture to read.
	m_pkTerrainPass->SetDrawCharacterShadow(m_bDrawChrShadow && m_pkCharacterShadowTexture);
	// The matrix follows the camera's target, which is also the point the light looks at in the
	// shadow pass. Without a camera the previous matrix stays.
	if (CCamera* pkCamera = CurrentCamera(); pkCamera && CStateManager::IsInstance())
		m_pkTerrainPass->UpdateCharacterShadowMatrix(pkCamera->GetTarget(), m_kMatDynamicShadowScale);
}

void CMapOutdoor::__SetViewport(int32_t iX, int32_t iY, int32_t iWidth, int32_t iHeight)
{
	// A negative origin would become a huge number in the unsigned fields, and an empty area
	// cannot be drawn to. In these cases the current viewport stays.
	if (!CStateManager::IsInstance() || iX < 0 || iY < 0 || iWidth <= 0 || iHeight <= 0)
		return;
	SBgfxViewport kViewport;
	kViewport.dwX      = uint32_t(iX);
	kViewport.dwY      = uint32_t(iY);
	kViewport.dwWidth  = uint32_t(iWidth);
	kViewport.dwHeight = uint32_t(iHeight);
	kViewport.fMinZ    = 0.0f;
	kViewport.fMaxZ    = 1.0f;
	STATEMANAGER.SetViewport(&kViewport);
}

bool CMapOutdoor::GetCharacterShadowLightBox(SMatrix* pkView, float* pfHalfSide) const
{
	CCamera* pkCamera = CurrentCamera();
	if (!pkCamera)
		return false;
	const SVector3& c_rkTarget = pkCamera->GetTarget();
	// The same eye, target and up vector as in BeginRenderCharacterShadowToTexture, so a box built
	// from this view matches what the target shows. The half side is 1275, half of 2550. Change
	// both places together.
	MatrixLookAt(pkView, ShadowLightEye(c_rkTarget), c_rkTarget, SVector3(0.0f, 0.0f, 1.0f));
	*pfHalfSide = c_fShadowViewSide * 0.5f;
	return true;
}

bool CMapOutdoor::BeginRenderCharacterShadowToTexture(bool bCasters)
{
	// Reset before the first early return, so that an End after a failed Begin restores nothing.
	m_kShadowPassSaved.bBegun = false;
	CCamera* pkCamera = CurrentCamera();
	if (!pkCamera || !CStateManager::IsInstance())
		return false;

	// A size changed since the target was made asks for a new one.
	const bool c_bResized = m_pkCharacterShadowTexture && uint32_t(m_pkCharacterShadowTexture->GetImageDescWidth()) != GetShadowTextureSize();
	// The request is taken on the left of the "or", so it is used up even when the size differs
	// too. On the right it could stay pending and cause a second rebuild in the next frame.
	if (m_pkTerrainPass->TakeShadowTextureRecreate() || c_bResized)
		CreateCharacterShadowTexture();
	// No target (its creation failed at every size): the device keeps the frame's camera and
	// states, since the caller ends only a pass that began.
	if (!m_pkCharacterShadowTexture || !m_pkCharacterShadowTexture->IsValid())
		return false;

	CStateManager& rkState = STATEMANAGER;
	const SVector3& c_rkTarget = pkCamera->GetTarget();
	SMatrix kLightView, kLightProjection;
	MatrixLookAt(&kLightView, ShadowLightEye(c_rkTarget), c_rkTarget, SVector3(0.0f, 0.0f, 1.0f));
	MatrixOrtho(&kLightProjection, c_fShadowViewSide, c_fShadowViewSide, c_fShadowNear, c_fShadowFar);
	// The frame's camera transforms are read before the light's replace them;
	// EndRenderCharacterShadowToTexture puts them back.
	rkState.GetTransform(D3DTS_VIEW, &m_kShadowPassSaved.kView);
	rkState.GetTransform(D3DTS_PROJECTION, &m_kShadowPassSaved.kProjection);
	rkState.SetTransform(D3DTS_VIEW, &kLightView);
	rkState.SetTransform(D3DTS_PROJECTION, &kLightProjection);

	m_kShadowPassSaved.dwLighting      = rkState.GetRenderState(D3DRS_LIGHTING);
	m_kShadowPassSaved.dwTextureFactor = rkState.GetRenderState(D3DRS_TEXTUREFACTOR);
	// With lighting off and stage 0 taking its colour from the texture factor alone, casters come
	// out in flat grey 0x808080, whatever their own textures are.
	rkState.SetRenderState(D3DRS_LIGHTING, 0);
	rkState.SetRenderState(D3DRS_TEXTUREFACTOR, c_dwShadowFactor);
	rkState.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
	rkState.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
	rkState.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
	rkState.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
	// Set only now that the old transforms and states are stored, because End relies on them once
	// it sees this flag.
	m_kShadowPassSaved.bBegun = true;

	m_pkCharacterShadowTexture->SetRenderTarget();
	// Nothing to draw into a target that holds its clear: the target stays as it is (pushed and
	// popped all the same, so the passes after it find the device as before).
	if (bCasters || !m_bShadowTargetClear)
	{
		// The clear comes before the viewport shrinks, so it is not confined to the smaller area.
		CScreen::ClearTarget(0xFFFFFFFF, 1.0f);
		// Casters leave the target dirty. The first frame without them clears it once more, and
		// the empty frames after that skip the clear.
		m_bShadowTargetClear = !bCasters;
		const int32_t c_iSide = m_pkCharacterShadowTexture->GetImageDescWidth();
		// Leaves a border of one texel that casters cannot draw into: at a side of 1024 the
		// viewport runs from 1 to 1022, so texels 0 and 1023 keep the white of the clear.
		__SetViewport(1, 1, c_iSide - 2, c_iSide - 2);
	}
	return true;
}

void CMapOutdoor::EndRenderCharacterShadowToTexture()
{
	// Does nothing unless the matching Begin returned true, and a second End in a row has no
	// effect either.
	if (!m_kShadowPassSaved.bBegun || !CStateManager::IsInstance())
		return;
	m_kShadowPassSaved.bBegun = false;
	// The target is popped before the transforms and states of the frame return.
	if (m_pkCharacterShadowTexture)
		m_pkCharacterShadowTexture->ResetRenderTarget();
	CStateManager& rkState = STATEMANAGER;
	rkState.SetTransform(D3DTS_VIEW, &m_kShadowPassSaved.kView);
	rkState.SetTransform(D3DTS_PROJECTION, &m_kShadowPassSaved.kProjection);
	rkState.SetRenderState(D3DRS_LIGHTING, m_kShadowPassSaved.dwLighting);
	rkState.SetRenderState(D3DRS_TEXTUREFACTOR, m_kShadowPassSaved.dwTextureFactor);
}

// ---------------------------------------------------------------------------------------------
// Receivers and blockers

void CMapOutdoor::__UpdateShadowReceiversAndBlockers(const SVector3& c_rkPlayerPos)
{
	// The lists hold plain pointers to objects the map does not own here. They are emptied even
	// when no camera exists, so that none is carried over from the previous frame.
	m_kVec_pkShadowReceiver.clear();
	m_kVec_pkPCBlocker.clear();
	CCamera* pkCamera = CurrentCamera();
	if (pkCamera && CCullingManager::IsInstance())
	{
		const SVector3 c_kLight(SHADOW_LIGHT_X, SHADOW_LIGHT_Y, SHADOW_LIGHT_Z);
		// The order decides who wins. Receivers found by height data come first and cannot become
		// blockers; blockers come next and cannot become receivers in the last step. So an object
		// is never in both lists.
		__CollectShadowReceiversFromHeightData(c_rkPlayerPos, c_kLight);
		__CollectPCBlockers(pkCamera->GetEye(), c_rkPlayerPos, pkCamera->GetDistance());
		CollectShadowReceivers(c_rkPlayerPos, c_kLight);
	}
	// Runs in every case, also without a camera or a culling manager.
	UpdateAreas();
}

void CMapOutdoor::__CollectShadowReceiversFromHeightData(const SVector3& c_rkPos, const SVector3& c_rkLightDir)
{
	if (!CCullingManager::IsInstance())
		return;
	// The receiver test gets two points on the ground plane: the position itself and the position
	// moved by twice the light vector.
	FGetShadowReceiverFromHeightData kReceiver(c_rkPos.x, c_rkPos.y, c_rkPos.x + 2.0f * c_rkLightDir.x, c_rkPos.y + 2.0f * c_rkLightDir.y);
	RangeTester<FGetShadowReceiverFromHeightData> kTester(&kReceiver);
	CCullingManager::Instance().RangeTest(c_rkPos, 10.0f, &kTester);
	// Skipping objects already in the list keeps each receiver in it once.
	for (uint32_t i = 0; i < kReceiver.m_dwCount; ++i)
		if (!IsShadowReceiver(kReceiver.m_apkObject[i]))
			m_kVec_pkShadowReceiver.push_back(kReceiver.m_apkObject[i]);
}

void CMapOutdoor::__CollectPCBlockers(const SVector3& c_rkEye, const SVector3& c_rkPlayerPos, float fCameraDistance)
{
	CCamera* pkCamera = CurrentCamera();
	if (!pkCamera || !CCullingManager::IsInstance())
		return;
	// The midpoint between eye and player splits the line of sight in two, and each sphere's
	// radius is half the camera distance.
	const SVector3 c_kMid((c_rkEye.x + c_rkPlayerPos.x) * 0.5f, (c_rkEye.y + c_rkPlayerPos.y) * 0.5f, (c_rkEye.z + c_rkPlayerPos.z) * 0.5f);
	const float    c_fRadius = fCameraDistance * 0.5f;
	auto Moving = [c_fRadius](const SVector3& c_rkFrom, const SVector3& c_rkTo) {
		SMovingSphere k;
		k.v3LastPosition = c_rkFrom;
		k.v3Position     = c_rkTo;
		k.fRadius        = c_fRadius;
		return k;
	};
	// The four sweeps run over both halves of the line of sight, each half once in either
	// direction.
	const SMovingSphere c_akSphere[PCBlocker_SInstanceList::SPHERE_NUM] = {
		Moving(c_kMid, c_rkEye), Moving(c_rkPlayerPos, c_kMid), Moving(c_kMid, c_rkPlayerPos), Moving(c_rkEye, c_kMid)};

	auto pkBlocker = std::make_unique<PCBlocker_SInstanceList>(pkCamera, c_akSphere, pkCamera->GetTarget(), pkCamera->GetView());
	RangeTester<PCBlocker_SInstanceList> kTester(pkBlocker.get());
	// Centred on the eye with the full camera distance as radius, so the search reaches as far as
	// the player.
	CCullingManager::Instance().RangeTest(c_rkEye, fCameraDistance, &kTester);
	for (uint32_t i = 0; i < pkBlocker->m_dwCount; ++i)
	{
		CGraphicObjectInstance* pkObject = pkBlocker->m_apkInstance[i];
		// Trees are faded only when transparent trees are switched on; otherwise they are left out
		// of this list.
		if (pkObject->GetType() == MAP_OBJECT_TYPE_TREE && !m_bTransparentTree)
			continue;
		// A receiver stays a receiver, and an object reported twice is taken once.
		if (IsShadowReceiver(pkObject) || IsPCBlocker(pkObject))
			continue;
		m_kVec_pkPCBlocker.push_back(pkObject);
	}
	auto EyeDistanceSq = [&c_rkEye](const CGraphicObjectInstance* c_pk) { return Vec3LengthSq(c_pk->GetPosition() - c_rkEye); };
	// Farthest from the eye first, because blended objects must be drawn from back to front. The
	// stable sort keeps equal distances in the order they were found, so they do not swap places
	// by chance.
	std::stable_sort(m_kVec_pkPCBlocker.begin(), m_kVec_pkPCBlocker.end(),
	                 [&](const CGraphicObjectInstance* a, const CGraphicObjectInstance* b) { return EyeDistanceSq(a) > EyeDistanceSq(b); });
}

void CMapOutdoor::CollectShadowReceivers(const SVector3& c_rkPos, const SVector3& c_rkOffset)
{
	if (!CCullingManager::IsInstance())
		return;
	SMovingSphere kSphere;
	// The sphere of radius 50 sweeps from one light vector away from the position to two, so it
	// tests the stretch beyond the position and not the position itself.
	kSphere.v3LastPosition = c_rkPos + c_rkOffset;
	kSphere.v3Position     = c_rkPos + c_rkOffset * 2.0f;
	kSphere.fRadius        = 50.0f;
	std::vector<CGraphicObjectInstance*> kVec_pkFound;
	FGetShadowReceiverFromCollisionData kReceiver(kSphere, &kVec_pkFound);
	RangeTester<FGetShadowReceiverFromCollisionData> kTester(&kReceiver);
	// The range test gathers candidates within 100 units of the position; the functor then tests
	// them against the sweep. The results go to a local list first, so the filter below can check
	// them against both member lists.
	CCullingManager::Instance().RangeTest(c_rkPos, 100.0f, &kTester);
	for (CGraphicObjectInstance* pkObject : kVec_pkFound)
		if (!IsShadowReceiver(pkObject) && !IsPCBlocker(pkObject))
			m_kVec_pkShadowReceiver.push_back(pkObject);
}

bool CMapOutdoor::IsShadowReceiver(const CGraphicObjectInstance* c_pkObject) const
{
	return Contains(m_kVec_pkShadowReceiver, c_pkObject);
}

bool CMapOutdoor::IsPCBlocker(const CGraphicObjectInstance* c_pkObject) const
{
	return Contains(m_kVec_pkPCBlocker, c_pkObject);
}

SMatrix CMapOutdoor::GetPCBlockerMatrix() const
{
	SMatrix k;
	// Maps a camera-space position to the blocker image, with the centre at 0.5. At a width of
	// 800, x of -400 gives 0 and 400 gives 1; y is flipped, so at a height of 600, y of 300 gives
	// 0. The lower bound of 1 prevents a division by zero.
	MatrixScaling(&k, 1.0f / float(std::max<int32_t>(1, ms_iWidth)), -1.0f / float(std::max<int32_t>(1, ms_iHeight)), 1.0f);
	k.m[3][0] = 0.5f;
	k.m[3][1] = 0.5f;
	return k;
}

void CMapOutdoor::RenderPCBlocker()
{
	if (m_kVec_pkPCBlocker.empty() || !CStateManager::IsInstance())
		return;
	CStateManager& rkState = STATEMANAGER;
	CStateSaveGuard kStates;
	kStates.SaveRenderStates({{D3DRS_ALPHABLENDENABLE, 1}, {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
	                          {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA}});
	// Stage 0 lights the object's texture as usual and passes on the texture's own alpha.
	kStates.SaveTextureStageStates(0, {{D3DTSS_COLORARG1, D3DTA_TEXTURE}, {D3DTSS_COLORARG2, D3DTA_CURRENT},
	                                   {D3DTSS_COLOROP, D3DTOP_MODULATE}, {D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
	                                   {D3DTSS_ALPHAOP, D3DTOP_SELECTARG1}});
	// Stage 1 leaves the colour alone and replaces the alpha with that of the blocker image,
	// looked up by camera-space position. The fade therefore depends on where a pixel lies in the
	// view, not on the object's own texture coordinates.
	kStates.SaveTextureStageStates(1, {{D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION},
	                                   {D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2}, {D3DTSS_COLORARG1, D3DTA_CURRENT},
	                                   {D3DTSS_COLOROP, D3DTOP_SELECTARG1}, {D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
	                                   {D3DTSS_ALPHAOP, D3DTOP_SELECTARG1}});
	// Positions outside the image take its edge value instead of repeating it.
	kStates.SaveSamplerStates(1, {{D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP}, {D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP}});
	const SMatrix c_kBlockerMatrix = GetPCBlockerMatrix();
	kStates.SaveTransform(D3DTS_TEXTURE1, &c_kBlockerMatrix);
	const CGraphicTexture* c_pkBlockerTexture = m_pkBlockerAlphaTexture ? m_pkBlockerAlphaTexture->GetTexturePointer() : nullptr;
	rkState.SetTexture(1, c_pkBlockerTexture ? c_pkBlockerTexture->GetBridgeTexture() : nullptr);

	for (CGraphicObjectInstance* pkObject : m_kVec_pkPCBlocker)
	{
		pkObject->Show();
		// An object with blended parts keeps the alpha from stage 0, since the blocker image would
		// overwrite it. The state is set in both branches because the previous object may have
		// left the other value.
		if (HasBlendedMaterial(pkObject))
		{
			rkState.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
			pkObject->RenderPass5();
		}
		else
		{
			rkState.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
			pkObject->RenderPass8();
		}
	}

	// The blocker image is unbound by hand; the guard was given states and a transform, not the
	// texture.
	rkState.SetTexture(1, nullptr);
	kStates.Restore();
}
