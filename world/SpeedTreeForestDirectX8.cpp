/*
 * Draws the forest in passes over the main trees: branches, fronds, leaves, then billboards, as
 * the flags ask. Render advances the clock, sets the shared constants and states, sets up each
 * tree type once per pass before its visible instances, and puts the changed render states back at
 * the end. The branch and leaf shaders are process-wide: InitVertexShaders makes them on demand,
 * SetShaders replaces them, and the renderer's destructor drops them for all users. The helpers
 * for images, textures and indices accept null.
 */
#include "world/SpeedTreeForestDirectX8.h"

#include "base/Debug.h"
#include "base/Profiler.h"
#include "base/ResourceManager.h"
#include "base/Timer.h"
#include "base/UldaPackManager.h"
#include "graphics/Camera.h"
#include "graphics/GraphicImage.h"
#include "graphics/GraphicImageInstance.h"
#include "graphics/GraphicImageTexture.h"
#include "graphics/GraphicTexture.h"
#include "graphics/GraphicVertexBuffer.h"
#include "graphics/StateManager.h"
#include "graphics/StateSaveGuard.h"
#include "world/SpeedTreeWrapper.h"
#include "world/treekit/SpeedTreeRT.h"

namespace
{
	// Vertex elements (graphics/GraphicBase.h): stream, offset, type, method, usage, usage index.
	enum { TYPE_FLOAT2 = 1, TYPE_FLOAT3 = 2, TYPE_FLOAT4 = 3, TYPE_COLOR = 4, TYPE_UNUSED = 17, USAGE_POSITION = 0, USAGE_TEXCOORD = 5, USAGE_COLOR = 10 };
	// A branch vertex takes 32 bytes: position 12, colour 4 and two texture pairs of 8. The 0xFF
	// entry ends the list. Offsets here have to match the vertex buffers drawn with this program.
	const SVertexElement c_akBranchElements[] = {
		{0, 0, TYPE_FLOAT3, 0, USAGE_POSITION, 0}, {0, 12, TYPE_COLOR, 0, USAGE_COLOR, 0},
		{0, 16, TYPE_FLOAT2, 0, USAGE_TEXCOORD, 0}, {0, 24, TYPE_FLOAT2, 0, USAGE_TEXCOORD, 1},
		{0xFF, 0, TYPE_UNUSED, 0, 0, 0}};
	// A leaf vertex takes 40 bytes: the four floats at offset 24 replace the second texture pair
	// and go to texture coordinate 2, not 1.
	const SVertexElement c_akLeafElements[] = {
		{0, 0, TYPE_FLOAT3, 0, USAGE_POSITION, 0}, {0, 12, TYPE_COLOR, 0, USAGE_COLOR, 0},
		{0, 16, TYPE_FLOAT2, 0, USAGE_TEXCOORD, 0}, {0, 24, TYPE_FLOAT4, 0, USAGE_TEXCOORD, 2}, {0xFF, 0, TYPE_UNUSED, 0, 0, 0}};

	// The process-wide pair, shared by the pass and by single-tree drawing.
	SVertexProgram* s_pkBranchShader = nullptr;
	SVertexProgram* s_pkLeafShader   = nullptr;
	bool            s_bOwnShaders    = false;	// made here (and so deleted here), not handed in

	CSpeedTreeForestDirectX8::TClock s_pfnClock = nullptr;

	SVertexProgram* __CreateProgram(const SVertexElement* c_pkElements, uint32_t uProgram, const char* c_szFailure)
	{
		SVertexProgram* pkProgram = CreateVertexProgram(c_pkElements, uProgram);
		// A program without a format code counts as failed too. It is deleted here, so callers see
		// either a usable program or null.
		if (!pkProgram || pkProgram->dwFVF == 0)
		{
			delete pkProgram;
			ShowMessageBox(c_szFailure, "Vertex Shader Error", nullptr, 3);
			return nullptr;
		}
		return pkProgram;
	}
}

const SVertexProgram* CreateBranchVertexShader() { return __CreateProgram(c_akBranchElements, XLAT_VP_TREE_BRANCH, "Failed to create branch vertex shader."); }
const SVertexProgram* CreateLeafVertexShader()   { return __CreateProgram(c_akLeafElements, XLAT_VP_TREE_LEAF, "Failed to create leaf vertex shader."); }

void DestroyTreeVertexShaders()
{
	if (s_bOwnShaders)
	{
		delete s_pkBranchShader;
		// Both slots may hold the same program, which must be deleted only once.
		if (s_pkLeafShader != s_pkBranchShader)
			delete s_pkLeafShader;
	}
	s_pkBranchShader = s_pkLeafShader = nullptr;
	s_bOwnShaders = false;
}

bool LoadTreeImage(const char* c_szFileName, CGraphicImageInstance* pkImage)
{
	if (!pkImage)
		return false;
	// The old image goes first, so after a false return the instance never still shows the
	// previous tree's picture.
	pkImage->Destroy();
	if (!c_szFileName || !*c_szFileName || !CResourceManager::IsInstance())
		return false;
	// With a pack manager present, a name the packs do not hold stops here, before the resource
	// lookup.
	if (CUldaPackManager::IsInstance() && !CUldaPackManager::Instance().IsExist(c_szFileName))
		return false;
	CGraphicImage* pkResource = CGraphicImage::Find(c_szFileName);
	if (!pkResource)
		return false;
	pkImage->SetImage(pkResource);
	const CGraphicTexture* c_pkTexture = pkImage->GetTexturePointer();
	// A resource can be found and still have no texture; the instance is emptied again so that
	// callers can rely on the result.
	if (!c_pkTexture || c_pkTexture->IsEmpty())
	{
		pkImage->Destroy();
		return false;
	}
	return true;
}

void SetTextureOrNull(const CGraphicImageInstance* c_pkImage, uint32_t dwStage, uint32_t)
{
	// Without a usable image the stage is set to null, so the texture of the tree drawn before
	// does not stay bound. The last parameter is ignored.
	const CGraphicTexture* c_pkTexture = c_pkImage && !c_pkImage->IsEmpty() ? c_pkImage->GetTexturePointer() : nullptr;
	if (c_pkTexture)
		c_pkTexture->SetTextureStage(dwStage);
	else if (CStateManager::IsInstance())
		CStateManager::Instance().SetTexture(dwStage, nullptr);
}

void SetIndicesOrNull(CGraphicIndexBuffer* pkBuffer, uint32_t uBaseVertex)
{
	if (pkBuffer)
		pkBuffer->SetIndices(uBaseVertex);
	else if (CStateManager::IsInstance())
		CStateManager::Instance().SetIndices(nullptr, uBaseVertex);
}

// ---------------------------------------------------------------------------------------------
// The renderer

CSpeedTreeForestDirectX8::CSpeedTreeForestDirectX8() = default;

CSpeedTreeForestDirectX8::~CSpeedTreeForestDirectX8()
{
	// Trees go before the shaders. The base destructor clears again and finds the map empty.
	Clear();
	DestroyTreeVertexShaders();
}

void CSpeedTreeForestDirectX8::SetClock(TClock pfnClock) { s_pfnClock = pfnClock; }

float CSpeedTreeForestDirectX8::GetClockSeconds()
{
	// A clock set through SetClock replaces the system timer for the whole process; the fallback
	// turns milliseconds into seconds, 1500 into 1.5.
	if (s_pfnClock)
		return s_pfnClock();
	return float(ElapsedMSec()) / 1000.0f;
}

bool CSpeedTreeForestDirectX8::InitVertexShaders()
{
	// Each slot is filled on its own, so a shader already present is kept and one that failed is
	// tried again on the next call.
	if (!s_pkBranchShader)
	{
		s_pkBranchShader = const_cast<SVertexProgram*>(CreateBranchVertexShader());
		s_bOwnShaders    = true;
	}
	if (!s_pkLeafShader)
	{
		s_pkLeafShader = const_cast<SVertexProgram*>(CreateLeafVertexShader());
		s_bOwnShaders  = true;
	}
	return s_pkBranchShader && s_pkLeafShader;
}

void CSpeedTreeForestDirectX8::SetShaders(const SVertexProgram* c_pkBranchShader, const SVertexProgram* c_pkLeafShader)
{
	if (c_pkBranchShader == s_pkBranchShader && c_pkLeafShader == s_pkLeafShader)
		return;
	// A pair handed in again keeps the one it shares with the old pair.
	if (s_bOwnShaders)
	{
		// With an old pair A, B and a new pair B, C, A is deleted here while B survives, because
		// it is also in the new pair. Both new pointers are checked, since a program may change
		// slots.
		if (s_pkBranchShader != c_pkBranchShader && s_pkBranchShader != c_pkLeafShader)
			delete s_pkBranchShader;
		if (s_pkLeafShader != c_pkBranchShader && s_pkLeafShader != c_pkLeafShader && s_pkLeafShader != s_pkBranchShader)
			delete s_pkLeafShader;
	}
	s_pkBranchShader = const_cast<SVertexProgram*>(c_pkBranchShader);
	s_pkLeafShader   = const_cast<SVertexProgram*>(c_pkLeafShader);
	s_bOwnShaders    = true;	// handed over: the pair lives until the renderer goes
}

const SVertexProgram* CSpeedTreeForestDirectX8::GetBranchShader() { return s_pkBranchShader; }
const SVertexProgram* CSpeedTreeForestDirectX8::GetLeafShader()   { return s_pkLeafShader; }

bool CSpeedTreeForestDirectX8::SetupLights()
{
	if (!InitVertexShaders())
		return false;
	CSpeedTreeRT::SetNumWindMatrices(WIND_MATRIX_COUNT);
	const float c_afLight[16] = {-0.707f, -0.3f, 0.707f, 1.0f, 1.0f, 1.0f, 0.5f, 0.5f, 0.5f, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f};
	CSpeedTreeRT::SetLightAttributes(0, c_afLight);
	// Only the first wind matrix is uploaded here; AdvanceTime uploads all four.
	UploadWindMatrix(VSC_WIND, GetWindMatrix(0));
	if (CStateManager::IsInstance())
		CStateManager::Instance().LightEnable(0, true);
	return true;
}

void CSpeedTreeForestDirectX8::UploadWindMatrix(uint32_t uRegister, const SMatrix& c_rkMatrix)
{
	if (!CStateManager::IsInstance())
		return;
	SMatrix kTransposed;
	// Transposing puts one matrix column in each register, the same layout SetCamera uses for the
	// camera.
	MatrixTranspose(&kTransposed, c_rkMatrix);
	CStateManager::Instance().SetVertexShaderConstant(uRegister, &kTransposed.m[0][0], 4);
}

// Stage 0 colour and alpha = texture x diffuse; stage 1 alpha = texture x current (the
// self-shadow map darkens, never lightens). A shadow-style pass only needs stage 0's alpha.
void CSpeedTreeForestDirectX8::__SetTextureStages(uint32_t dwFlags)
{
	CStateManager& rkState = CStateManager::Instance();
	// Stage 1 is left untouched in this case, which is why Render does not switch it off after
	// such a pass.
	if (dwFlags & RENDER_SHADOW)
	{
		rkState.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
		rkState.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
		return;
	}
	rkState.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
	rkState.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
	rkState.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
	rkState.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
	rkState.SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
	rkState.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
	rkState.SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
	rkState.SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
	rkState.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
	rkState.SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
	rkState.SetTextureStageState(1, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
	rkState.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
}

void CSpeedTreeForestDirectX8::Render(uint32_t dwFlags)
{
	ProfileScope kZone("SpeedTree::Render");
	// The clock runs before the early return, so time and wind go on even while there are no trees
	// to draw.
	AdvanceTime(GetClockSeconds());
	if (m_pMainTreeMap.empty() || !CStateManager::IsInstance())
		return;
	CStateManager& rkState = CStateManager::Instance();
	InitVertexShaders();

	// RENDER_SHADOW_MASK counts as a shadow pass for the camera and the leaf alpha test, but still
	// gets both texture stages. In either shadow pass SetCamera is skipped, so the camera
	// constants set earlier stay in force.
	const bool c_bShadowPass = (dwFlags & (RENDER_SHADOW | RENDER_SHADOW_MASK)) != 0;
	if (!c_bShadowPass)
		if (const CCamera* c_pkCamera = CCameraManager::IsInstance() ? CCameraManager::Instance().GetCurrentCamera() : nullptr)
			SetCamera(c_pkCamera->GetEye(), ms_kView, ms_kProjection);

	// These three states are put back by hand at the end, separately from the guard below. Do not
	// return between here and there, or the changes leak into whatever is drawn next.
	const uint32_t c_dwLighting = rkState.GetRenderState(D3DRS_LIGHTING);
	const uint32_t c_dwColorVertex = rkState.GetRenderState(D3DRS_COLORVERTEX);
	const uint32_t c_dwFogVertexMode = rkState.GetRenderState(D3DRS_FOGVERTEXMODE);
	rkState.SetRenderState(D3DRS_LIGHTING, 0);
	rkState.SetRenderState(D3DRS_COLORVERTEX, 1);

	// Detail levels are updated for all instances, hidden ones included, before the first pass
	// draws anything.
	for (auto& rkEntry : m_pMainTreeMap)
		for (CSpeedTreeWrapper* pkInstance : rkEntry.second->GetInstanceList())
			pkInstance->UpdateLod();

	rkState.SetVertexShaderConstant(VSC_LIGHT, GetLightRegisters(), 3);
	rkState.SetVertexShaderConstant(VSC_FOG, GetFogRegister(), 1);

	__SetTextureStages(dwFlags);
	CStateSaveGuard kStates;
	kStates.SaveRenderStates({{D3DRS_ALPHATESTENABLE, 1}, {D3DRS_ALPHAFUNC, D3DCMP_GREATER}, {D3DRS_CULLMODE, D3DCULL_CW}});
	if (s_pkBranchShader)
		rkState.SetVertexProgram(s_pkBranchShader);

	if (dwFlags & RENDER_BRANCHES)
	{
		for (auto& rkEntry : m_pMainTreeMap)
		{
			// The setup runs once per type and serves the instances that follow, so trees must
			// stay grouped by type.
			rkEntry.second->SetupBranchForTreeType();
			for (CSpeedTreeWrapper* pkInstance : rkEntry.second->GetInstanceList())
				if (pkInstance->IsShow())
					pkInstance->RenderBranches();
		}
	}
	// From here on both faces are drawn, for fronds, leaves and billboards alike; only branches
	// are culled.
	rkState.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);

	if (dwFlags & RENDER_FRONDS)
	{
		for (auto& rkEntry : m_pMainTreeMap)
		{
			rkEntry.second->SetupFrondForTreeType();
			for (CSpeedTreeWrapper* pkInstance : rkEntry.second->GetInstanceList())
				if (pkInstance->IsShow())
					pkInstance->RenderFronds();
		}
	}

	if (dwFlags & RENDER_LEAVES)
	{
		// Leaves use another vertex layout, so the program has to change before the first leaf
		// buffer is drawn.
		if (s_pkLeafShader)
			rkState.SetVertexProgram(s_pkLeafShader);
		CStateSaveGuard kShadowRef;
		if (c_bShadowPass)
		{
			// With a reference of 0, greater-or-equal lets any alpha through, so the test drops no
			// leaf pixels in a shadow pass.
			rkState.SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
			kShadowRef.SaveRenderState(D3DRS_ALPHAREF, 0);
		}
		for (auto& rkEntry : m_pMainTreeMap)
		{
			rkEntry.second->SetLeafTexture();
			for (CSpeedTreeWrapper* pkInstance : rkEntry.second->GetInstanceList())
				if (pkInstance->IsShow())
					pkInstance->RenderLeaves();
			rkEntry.second->ClearLeafLevels();
		}
		if (c_bShadowPass)
		{
			// The comparison returns to greater, because billboards may still follow in the same
			// call.
			rkState.SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
			kShadowRef.Restore();
		}
	}

	if (dwFlags & RENDER_BILLBOARDS)
	{
		rkState.SetRenderState(D3DRS_LIGHTING, 0);
		// Billboards are drawn without vertex colours; the caller's setting comes back below.
		rkState.SetRenderState(D3DRS_COLORVERTEX, 0);
		for (auto& rkEntry : m_pMainTreeMap)
		{
			rkEntry.second->SetupBranchForTreeType();
			for (CSpeedTreeWrapper* pkInstance : rkEntry.second->GetInstanceList())
				if (pkInstance->IsShow())
					pkInstance->RenderBillboards();
		}
	}

	rkState.SetRenderState(D3DRS_LIGHTING, c_dwLighting);
	rkState.SetRenderState(D3DRS_COLORVERTEX, c_dwColorVertex);
	// Render does not change the fog mode itself; restoring it covers changes made while the trees
	// were drawn.
	rkState.SetRenderState(D3DRS_FOGVERTEXMODE, c_dwFogVertexMode);
	rkState.SetVertexProgram(nullptr);
	// Stage 1 was set up by the passes without RENDER_SHADOW, so it is switched off here, or later
	// drawing would still multiply by its texture.
	if (!(dwFlags & RENDER_SHADOW))
	{
		rkState.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
		rkState.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
	}
	kStates.Restore();
}

// ---------------------------------------------------------------------------------------------
// The actors' view

CSpeedTreeWrapper* CSpeedTreeForestDirectX8::CActorForest::CreateInstance(float fX, float fY, float fZ, uint32_t dwTreeCRC, const char* c_szTreeFileName)
{
	// Trees made for actors go into the same forest, so they share its main trees, wind and
	// drawing passes.
	return m_rkForest.CreateInstance(fX, fY, fZ, dwTreeCRC, c_szTreeFileName);
}

void CSpeedTreeForestDirectX8::CActorForest::DeleteInstance(CSpeedTreeWrapper* pkTree) { m_rkForest.DeleteInstance(pkTree); }

void CSpeedTreeForestDirectX8::CActorForest::SetPosition(CSpeedTreeWrapper* pkTree, float fX, float fY, float fZ)
{
	// A null tree is ignored, as in DeleteInstance, so an actor whose tree could not be created
	// needs no check of its own.
	if (pkTree)
		pkTree->SetPosition(fX, fY, fZ);
}
