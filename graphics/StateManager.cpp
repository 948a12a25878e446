// The render-state cache and its draw recording.
#include "graphics/StateManager.h"

#include "graphics/GraphicBase.h"
#include "render_bridge/BgfxBridge.h"
#include "render_bridge/BgfxBuffer.h"
#include "render_bridge/BgfxTexture.h"

#include <algorithm>
#include <cstring>

namespace
{
	// Built on the first call, so it is ready even if a CStateManager is constructed during static
	// initialisation.
	const SMatrix& Identity()
	{
		static const SMatrix s_kIdentity;
		return s_kIdentity;
	}

	// The block a texture stage or sampler stage belongs to, -1 for the unversioned stages.
	int StageBlock(uint32_t dwStage) { return dwStage < 3 ? int(1 + dwStage) : -1; }
	// Stages 0 and 1 give blocks 4 and 5, right after the 1 to 3 of StageBlock. Both stay below 6,
	// the range in which __Bump clears the single-entry record that __BumpOne writes.
	int SamplerBlock(uint32_t dwStage) { return dwStage < 2 ? int(4 + dwStage) : -1; }
	// The block of a transform slot, -1 for the slots no draw reads.
	int TransformBlock(uint32_t dwSlot)
	{
		switch (dwSlot)
		{
		case D3DTS_WORLD:      return XLAT_VERSION_WORLD;
		case D3DTS_VIEW:       return XLAT_VERSION_VIEW;
		case D3DTS_PROJECTION: return XLAT_VERSION_PROJECTION;
		// The second texture matrix relies on its version block directly following
		// XLAT_VERSION_TEXTURE_MATRIX0.
		case D3DTS_TEXTURE0:   return XLAT_VERSION_TEXTURE_MATRIX0;
		case D3DTS_TEXTURE1:   return XLAT_VERSION_TEXTURE_MATRIX0 + 1;
		default:               return -1;
		}
	}

	// A draw's own fields, every one set, the kind's own values left to the caller: the command
	// is not zeroed first (384 bytes a draw), and __RecordDraw sets all the state's fields.
	void SetDrawFields(SXlatDrawCommand* c, int32_t iKind, int32_t ePrimType, uint32_t uPrimCount)
	{
		// Must run before the caller fills in its kind's values, since it resets every source
		// pointer, offset and count to null or 0.
		c->iKind = iKind;
		c->ePrimType = ePrimType;
		c->uPrimCount = uPrimCount;
		c->uStartVertex = c->uBaseVertex = c->uNumVertices = c->uStartIndex = c->uMinVertexIndex = 0;
		c->pVertexData = nullptr;
		c->uVertexStride = 0;
		c->pIndexData = nullptr;
		c->eIndexFormat = 0;
		c->pInstanceData = nullptr;
		c->uInstanceCount = 0;
	}
}

CStateManager::CStateManager()
{
	// __ResetRecord does not touch the material, so both records get a defined one here, before
	// SetMaterial compares against it.
	m_kCurrent.m_kMaterial = SD3DMaterial{};
	m_kSaved.m_kMaterial = SD3DMaterial{};
	__Initialize();
}

CStateManager::~CStateManager() { __ReleaseAll(); }

void CStateManager::__Initialize()
{
	// Without anisotropy the two members keep their initial values. They are not part of the
	// default state; SetTerrainSamplerFilter applies them.
	if (Bgfx::IsAnisotropyEnabled())
	{
		m_dwBestMinFilter = D3DTEXF_ANISOTROPIC;
		m_dwBestMagFilter = D3DTEXF_ANISOTROPIC;
	}
	SetDefaultState();
}

// Gives back the one reference the cache holds for each bound texture, stream buffer and index
// buffer. Every entry is nulled afterwards, so a second call releases nothing. m_kSaved is left
// out because no setter here takes a reference for it.
void CStateManager::__ReleaseAll()
{
	for (SBgfxTexture*& p : m_kCurrent.m_apTextures)
	{
		if (p)
			p->Release();
		p = nullptr;
	}
	for (SStreamEntry& e : m_kCurrent.m_akStreams)
	{
		if (e.pkBuffer)
			e.pkBuffer->Release();
		e = SStreamEntry{};
	}
	if (m_kCurrent.m_kIndices.pkBuffer)
		m_kCurrent.m_kIndices.pkBuffer->Release();
	m_kCurrent.m_kIndices = SIndexEntry{};
}

// Overwrites the texture, stream and index pointers without releasing them, so the record must not
// own references at this point. States become XLAT_STATE_UNSET, so the first real value differs
// from the stored one and gets through the setters' equality test.
void CStateManager::__ResetRecord(SState* p)
{
	for (uint32_t& v : p->m_adwRenderStates) v = XLAT_STATE_UNSET;
	for (auto& stage : p->m_adwTextureStageStates)
		for (uint32_t& v : stage) v = XLAT_STATE_UNSET;
	for (auto& stage : p->m_adwSamplerStates)
		for (uint32_t& v : stage) v = XLAT_STATE_UNSET;
	std::memset(p->m_afVertexShaderConstants, 0, sizeof(p->m_afVertexShaderConstants));
	std::memset(p->m_afPixelShaderConstants, 0, sizeof(p->m_afPixelShaderConstants));
	for (SBgfxTexture*& t : p->m_apTextures) t = nullptr;
	p->m_pdwVertexDeclaration = nullptr;
	p->m_dwFVF = D3DFVF_XYZ;
	// All-zero matrices differ from any real transform, so the first SetTransform of a slot is not
	// mistaken for a repeat.
	for (SMatrix& m : p->m_akTransforms) std::memset(m.m, 0, sizeof(m.m));
	for (SStreamEntry& e : p->m_akStreams) e = SStreamEntry{};
	p->m_kIndices = SIndexEntry{};
}

// Marks a whole block as changed. The 0 in m_auChangedFrom withdraws the single-entry record that
// __BumpOne may have left, so the new version is not taken for a change of one entry. A negative
// block means that no version is kept for the value.
void CStateManager::__Bump(int iBlock)
{
	if (iBlock < 0)
		return;
	if (iBlock < 6)
		m_auChangedFrom[iBlock] = 0;
	// One counter serves all blocks, so a new version number also differs from those last given to
	// other blocks.
	m_auVersions[iBlock] = ++m_uVersionCounter;
}

// Marks a change of one entry and notes the version it started from, so a reader that holds
// exactly that version need refresh only dwIndex. With the block at 40 and the counter at 57, the
// block becomes 58, changed from 40. A second change makes it 59, changed from 58, and a reader
// still at 40 has to take the whole block.
void CStateManager::__BumpOne(int iBlock, uint32_t dwIndex)
{
	if (iBlock < 0)
		return;
	const uint32_t uFrom = m_auVersions[iBlock];
	m_auVersions[iBlock] = ++m_uVersionCounter;
	m_auChangedFrom[iBlock] = uFrom;
	m_adwChangedIndex[iBlock] = dwIndex;
}

void CStateManager::SetDefaultState()
{
	// Runs while the cache holds no references (construction).
	__ResetRecord(&m_kCurrent);
	// Clearing the saved record too means that a restore without an earlier save puts back the
	// unset value, or a zero matrix for a transform.
	__ResetRecord(&m_kSaved);
	m_bDeclarationMode = false;
	m_c_pkVertexProgram = nullptr;
	// The reset wrote the tables directly, past the setters, so every block needs a new version
	// here.
	for (int i = 0; i < XLAT_VERSION_COUNT; ++i)
		__Bump(i);
	SetTransform(D3DTS_WORLD, &Identity());
	SetTransform(D3DTS_VIEW, &Identity());
	SetTransform(D3DTS_PROJECTION, &Identity());
	const SD3DMaterial kMaterial = {{1, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0.0f};
	SetMaterial(&kMaterial);
	// The engine column of the defaults table; its unset entries stay unset.
	using namespace FixedFunction;
	for (const SStateDefault& r : kRenderStateDefaults)
		if (r.dwEngine != XLAT_STATE_UNSET)
			SetRenderState(r.dwState, r.dwEngine);
	// Stage 0 has its own column. These rows are not filtered for unset values as the other two
	// tables are: an unset value would equal what the reset left, and SetTextureStageState would
	// return early.
	for (uint32_t s = 0; s < STATEMANAGER_MAX_STAGES; ++s)
		for (const SStageStateDefault& r : kStageStateDefaults)
			SetTextureStageState(s, r.dwType, StageValue(s == 0 ? r.dwEngineStage0 : r.dwEngineOther, s));
	for (uint32_t s = 0; s < STATEMANAGER_MAX_STAGES; ++s)
		for (const SStateDefault& r : kSamplerStateDefaults)
			if (r.dwEngine != XLAT_STATE_UNSET)
				SetSamplerState(s, r.dwState, r.dwEngine);
	for (uint32_t s = 0; s < STATEMANAGER_MAX_STAGES; ++s)
		SetTexture(s, nullptr);
	SetFVF(D3DFVF_XYZ);
}

bool CStateManager::BeginScene()
{
	// The flag does not gate drawing; the draw calls test IsBgfxTranslationActive instead.
	m_bScene = true;
	return true;
}

void CStateManager::EndScene() { m_bScene = false; }

// Setting the value already stored keeps the version, so repeated sets cost no state work at the
// next draw. dwState indexes the table directly and must be a valid slot.
void CStateManager::SetRenderState(uint32_t dwState, uint32_t dwValue)
{
	if (m_kCurrent.m_adwRenderStates[dwState] == dwValue)
		return;
	m_kCurrent.m_adwRenderStates[dwState] = dwValue;
	__BumpOne(XLAT_VERSION_RENDER_STATES, dwState);
}

// There is one saved slot per state, not a stack. With a current value of 1, saving with 2 and
// then with 3 leaves 2 in the slot, so every later restore gives 2 and the 1 is lost. Pairs on the
// same state must not nest.
void CStateManager::SaveRenderState(uint32_t dwState, uint32_t dwValue)
{
	m_kSaved.m_adwRenderStates[dwState] = m_kCurrent.m_adwRenderStates[dwState];
	SetRenderState(dwState, dwValue);
}

// Goes through the setter, so the version moves only if the value really differs. The saved slot
// is kept.
void CStateManager::RestoreRenderState(uint32_t dwState) { SetRenderState(dwState, m_kSaved.m_adwRenderStates[dwState]); }

// Stages from 3 up are stored and can be read back, but bump no version, and __RecordDraw passes
// on only the first three.
void CStateManager::SetTextureStageState(uint32_t dwStage, uint32_t dwType, uint32_t dwValue)
{
	if (m_kCurrent.m_adwTextureStageStates[dwStage][dwType] == dwValue)
		return;
	m_kCurrent.m_adwTextureStageStates[dwStage][dwType] = dwValue;
	__BumpOne(StageBlock(dwStage), dwType);
}

// May yield XLAT_STATE_UNSET for a type that has not been given a value.
void CStateManager::GetTextureStageState(uint32_t dwStage, uint32_t dwType, uint32_t* pdwValue) const
{
	*pdwValue = m_kCurrent.m_adwTextureStageStates[dwStage][dwType];
}

// One saved slot per stage and type, with the same ban on nesting as SaveRenderState.
void CStateManager::SaveTextureStageState(uint32_t dwStage, uint32_t dwType, uint32_t dwValue)
{
	m_kSaved.m_adwTextureStageStates[dwStage][dwType] = m_kCurrent.m_adwTextureStageStates[dwStage][dwType];
	SetTextureStageState(dwStage, dwType, dwValue);
}

void CStateManager::RestoreTextureStageState(uint32_t dwStage, uint32_t dwType)
{
	SetTextureStageState(dwStage, dwType, m_kSaved.m_adwTextureStageStates[dwStage][dwType]);
}

// Sets colour and alpha alike to the texture multiplied by dwArg2. Up to six entries of the block
// change, and its single-entry record then describes only the last of them.
void CStateManager::SetTextureStageModulate(uint32_t dwStage, uint32_t dwArg2)
{
	SetTextureStageState(dwStage, D3DTSS_COLORARG1, D3DTA_TEXTURE);
	SetTextureStageState(dwStage, D3DTSS_COLORARG2, dwArg2);
	SetTextureStageState(dwStage, D3DTSS_COLOROP, D3DTOP_MODULATE);
	SetTextureStageState(dwStage, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
	SetTextureStageState(dwStage, D3DTSS_ALPHAARG2, dwArg2);
	SetTextureStageState(dwStage, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
}

// Only stages 0 and 1 have a version block and reach a draw; settings of higher stages are just
// stored.
void CStateManager::SetSamplerState(uint32_t dwStage, uint32_t dwType, uint32_t dwValue)
{
	if (m_kCurrent.m_adwSamplerStates[dwStage][dwType] == dwValue)
		return;
	m_kCurrent.m_adwSamplerStates[dwStage][dwType] = dwValue;
	__BumpOne(SamplerBlock(dwStage), dwType);
}

void CStateManager::SaveSamplerState(uint32_t dwStage, uint32_t dwType, uint32_t dwValue)
{
	m_kSaved.m_adwSamplerStates[dwStage][dwType] = m_kCurrent.m_adwSamplerStates[dwStage][dwType];
	SetSamplerState(dwStage, dwType, dwValue);
}

void CStateManager::RestoreSamplerState(uint32_t dwStage, uint32_t dwType)
{
	SetSamplerState(dwStage, dwType, m_kSaved.m_adwSamplerStates[dwStage][dwType]);
}

// The cache owns one reference per bound stage, so a texture stays alive while bound even if the
// caller drops its own. No version is bumped, because each draw command carries the texture
// pointers of stages 0 and 1 themselves.
void CStateManager::SetTexture(uint32_t dwStage, SBgfxTexture* pkTexture)
{
	SBgfxTexture*& rp = m_kCurrent.m_apTextures[dwStage];
	if (rp == pkTexture)
		return;
	if (pkTexture)
		pkTexture->AddRef();
	if (rp)
		rp->Release();
	rp = pkTexture;
}

void CStateManager::SetStreamSource(uint32_t dwStream, SBgfxBuffer* pkBuffer, uint32_t uStride)
{
	SStreamEntry& e = m_kCurrent.m_akStreams[dwStream];
	if (e.pkBuffer == pkBuffer && e.uStride == uStride)
		return;
	// The new reference is taken before the old one is dropped. When only the stride changes, both
	// are the same buffer: a count of 1 goes to 2 and back to 1, where the reverse order would
	// reach 0 and could destroy the buffer being bound.
	if (pkBuffer)
		pkBuffer->AddRef();
	if (e.pkBuffer)
		e.pkBuffer->Release();
	e.pkBuffer = pkBuffer;
	e.uStride = uStride;
}

void CStateManager::SetIndices(SBgfxBuffer* pkBuffer, uint32_t uBaseVertex)
{
	SIndexEntry& e = m_kCurrent.m_kIndices;
	if (e.pkBuffer == pkBuffer && e.uBaseVertex == uBaseVertex)
		return;
	// The same buffer with another base vertex gets this far, so AddRef must precede Release here
	// as well.
	if (pkBuffer)
		pkBuffer->AddRef();
	if (e.pkBuffer)
		e.pkBuffer->Release();
	e.pkBuffer = pkBuffer;
	e.uBaseVertex = uBaseVertex;
}

// The latest of SetFVF and SetVertexDeclaration decides the vertex format. This one also drops the
// vertex program; the old declaration pointer stays stored but is ignored while m_bDeclarationMode
// is false.
void CStateManager::SetFVF(uint32_t dwFVF)
{
	m_kCurrent.m_dwFVF = dwFVF;
	m_bDeclarationMode = false;
	m_c_pkVertexProgram = nullptr;
}

// Through SetFVF this also leaves declaration mode and drops the vertex program.
void CStateManager::RestoreFVF() { SetFVF(m_kSaved.m_dwFVF); }

// Only the pointer is kept, and __RecordDraw reads through it at each draw, so the declaration
// must outlive its use. A null declaration gives format 0.
void CStateManager::SetVertexDeclaration(const uint32_t* c_pdwDeclaration)
{
	m_kCurrent.m_pdwVertexDeclaration = c_pdwDeclaration;
	m_bDeclarationMode = true;
	m_c_pkVertexProgram = nullptr;
}

void CStateManager::SetVertexProgram(const SVertexProgram* c_pkProgram)
{
	// The declaration is set first because SetVertexDeclaration clears the program; the assignment
	// below then puts it in place. Null removes only the program and leaves the declaration and
	// its mode as they were.
	if (c_pkProgram)
		SetVertexDeclaration(&c_pkProgram->dwFVF);
	m_c_pkVertexProgram = c_pkProgram;
}

// Compared once here, so that a draw compares versions only: the same matrix again keeps the version.
void CStateManager::SetTransform(uint32_t dwSlot, const SMatrix* c_pkMatrix)
{
	SMatrix& r = m_kCurrent.m_akTransforms[dwSlot];
	// The comparison is bitwise, so 0.0 against -0.0 counts as a change.
	if (std::memcmp(&r, c_pkMatrix, sizeof(SMatrix)) == 0)
		return;
	r = *c_pkMatrix;
	// Slots without a block are stored, but no version moves for them.
	__Bump(TransformBlock(dwSlot));
}

void CStateManager::SetMaterial(const SD3DMaterial* c_pkMaterial)
{
	if (std::memcmp(&m_kCurrent.m_kMaterial, c_pkMaterial, sizeof(SD3DMaterial)) == 0)
		return;
	m_kCurrent.m_kMaterial = *c_pkMaterial;
	__Bump(XLAT_VERSION_MATERIAL);
}

// The old matrix is copied into the slot's single saved place before the new one is set, so nested
// saves of one slot lose the outer matrix.
void CStateManager::SaveTransform(uint32_t dwSlot, const SMatrix* c_pkMatrix)
{
	m_kSaved.m_akTransforms[dwSlot] = m_kCurrent.m_akTransforms[dwSlot];
	SetTransform(dwSlot, c_pkMatrix);
}

void CStateManager::RestoreTransform(uint32_t dwSlot) { SetTransform(dwSlot, &m_kSaved.m_akTransforms[dwSlot]); }

// Keeps both light tables at the same length, since a draw passes one count for the two. Index 5
// on empty tables makes six entries, the new ones zeroed and disabled. The tables do not shrink
// here, so a large index makes every later draw carry that many lights.
void CStateManager::__GrowLights(uint32_t dwIndex)
{
	if (m_vecLights.size() > dwIndex)
		return;
	// Both tables change length (and may move): both blocks are new.
	m_vecLights.resize(dwIndex + 1, SD3DLight{});
	m_vecLightEnables.resize(dwIndex + 1, 0);
	__Bump(XLAT_VERSION_LIGHTS);
	__Bump(XLAT_VERSION_LIGHT_ENABLES);
}

// Stores the light without enabling it. A zeroed light in a new slot returns at the comparison,
// but __GrowLights has already bumped the versions by then.
void CStateManager::SetLight(uint32_t dwIndex, const SD3DLight* c_pkLight)
{
	__GrowLights(dwIndex);
	SD3DLight& r = m_vecLights[dwIndex];
	if (std::memcmp(&r, c_pkLight, sizeof(SD3DLight)) == 0)
		return;
	r = *c_pkLight;
	__Bump(XLAT_VERSION_LIGHTS);
}

void CStateManager::LightEnable(uint32_t dwIndex, bool bEnable)
{
	__GrowLights(dwIndex);
	// Reduced to 0 or 1 so that the comparison with the stored value is exact.
	const uint32_t dw = bEnable ? 1 : 0;
	if (m_vecLightEnables[dwIndex] == dw)
		return;
	m_vecLightEnables[dwIndex] = dw;
	__Bump(XLAT_VERSION_LIGHT_ENABLES);
}

// Counts are in registers of four floats, 16 bytes each. A start beyond the table or a null source
// is ignored, and a range running over the end is cut: starting two registers before the end with
// a count of 5 copies 2. No version is kept; a program draw passes the table itself.
void CStateManager::SetVertexShaderConstant(uint32_t dwStart, const float* c_pfData, uint32_t dwCount)
{
	if (dwStart >= STATEMANAGER_MAX_VCONSTANTS || !c_pfData)
		return;
	// The subtraction cannot wrap, because dwStart was checked against the table size above.
	dwCount = std::min<uint32_t>(dwCount, STATEMANAGER_MAX_VCONSTANTS - dwStart);
	std::memcpy(m_kCurrent.m_afVertexShaderConstants[dwStart], c_pfData, size_t(dwCount) * 16);
}

void CStateManager::SetPixelShaderConstant(uint32_t dwStart, const float* c_pfData, uint32_t dwCount)
{
	std::memcpy(m_kCurrent.m_afPixelShaderConstants[dwStart], c_pfData, size_t(dwCount) * 16);
}

// Keeps the pointer, not the bones, so the array must stay valid while draws are recorded. It
// applies to every later draw until replaced; null sets the bone count to 0.
void CStateManager::SetSkinningData(const float* c_pfBones, uint32_t uBoneCount)
{
	m_c_pfSkinData = c_pfBones;
	m_uBoneCount = c_pfBones ? uBoneCount : 0;
}

// The viewport is not cached here: it goes to the bridge, and __RecordDraw asks the bridge for the
// current one at each draw. Null changes nothing and still returns 0.
int32_t CStateManager::SetViewport(const SBgfxViewport* c_pkViewport)
{
	if (c_pkViewport)
		Bgfx::SetViewportOverride(*c_pkViewport);
	return 0;
}

uint32_t CStateManager::GetFaceCount() const { return CGraphicBase::ms_dwFaceCount; }

// For callers that build their own command: they must have set all the fields SetDrawFields
// covers, because only the state fields are filled in here.
void CStateManager::RecordDraw(SXlatDrawCommand* c) { __RecordDraw(c, nullptr); }

// Completes a command with the current state and submits it. The tables are passed as pointers
// into m_kCurrent and the light vectors, not as copies, so the command describes this draw only
// until the next setter runs. The vertex program and the optional request then select one of four
// submit calls.
void CStateManager::__RecordDraw(SXlatDrawCommand* c, const SXlatDrawRequest* c_pkRequest)
{
	SState& s = m_kCurrent;
	c->pRenderStates = s.m_adwRenderStates;
	for (int i = 0; i < 3; ++i)
		c->apStageStates[i] = s.m_adwTextureStageStates[i];
	c->apSamplerStates[0] = s.m_adwSamplerStates[0];
	c->apSamplerStates[1] = s.m_adwSamplerStates[1];
	c->apTextures[0] = s.m_apTextures[0];
	c->apTextures[1] = s.m_apTextures[1];
	c->pWorld = &s.m_akTransforms[D3DTS_WORLD].m[0][0];
	c->pView = &s.m_akTransforms[D3DTS_VIEW].m[0][0];
	c->pProjection = &s.m_akTransforms[D3DTS_PROJECTION].m[0][0];
	c->apTexMatrices[0] = &s.m_akTransforms[D3DTS_TEXTURE0].m[0][0];
	c->apTexMatrices[1] = &s.m_akTransforms[D3DTS_TEXTURE1].m[0][0];
	c->pMaterial = &s.m_kMaterial;
	c->uLightCount = uint32_t(m_vecLights.size());
	c->pLights = m_vecLights.empty() ? nullptr : m_vecLights.data();
	c->pLightEnables = m_vecLightEnables.empty() ? nullptr : m_vecLightEnables.data();
	// In declaration mode the format is the first 32-bit word the declaration points at; for a
	// vertex program that is its dwFVF.
	c->dwFVF = m_bDeclarationMode ? (s.m_pdwVertexDeclaration ? *s.m_pdwVertexDeclaration : 0) : s.m_dwFVF;
	c->pStreamBuffer = s.m_akStreams[0].pkBuffer;
	c->uStreamStride = s.m_akStreams[0].uStride;
	c->pIndexBuffer = s.m_kIndices.pkBuffer;
	Bgfx::GetCurrentViewport(&c->viewport);
	c->pSkinData = m_c_pfSkinData;
	c->uBoneCount = m_uBoneCount;
	// Versions and change records are copied by value, so they stay those of this draw while the
	// live ones move on.
	std::memcpy(c->auVersions, m_auVersions, sizeof(m_auVersions));
	std::memcpy(c->auChangedFrom, m_auChangedFrom, sizeof(m_auChangedFrom));
	std::memcpy(c->adwChangedIndex, m_adwChangedIndex, sizeof(m_adwChangedIndex));
	const uint32_t c_uProgram = m_c_pkVertexProgram ? m_c_pkVertexProgram->uProgram : XLAT_VP_NONE;
	if (c_uProgram != XLAT_VP_NONE)
	{
		static_assert(STATEMANAGER_MAX_VCONSTANTS == XLAT_VP_MAX_REGISTERS, "the renderer reads the whole constant table");
		const float* c_pfConstants = &s.m_afVertexShaderConstants[0][0];
		if (c_pkRequest)
		{
			// The caller's request is const, so the program and its constants are added to a copy,
			// which keeps the terrain pass or instances already in it.
			SXlatDrawRequest kRequest = *c_pkRequest;
			kRequest.uVertexProgram   = c_uProgram;
			kRequest.pVertexConstants = c_pfConstants;
			Bgfx::SubmitDraw(*c, kRequest);
		}
		else
			Bgfx::SubmitProgramDraw(*c, c_uProgram, c_pfConstants);
	}
	else if (c_pkRequest)
		Bgfx::SubmitDraw(*c, *c_pkRequest);
	else
		Bgfx::SubmitDraw(*c);
}

bool CStateManager::IsRecordingDraws() { return IsBgfxTranslationActive(); }

// The draw is counted even when translation is off and nothing is submitted. The result is 0
// either way.
int32_t CStateManager::DrawPrimitive(int32_t ePrimType, uint32_t uStartVertex, uint32_t uPrimCount)
{
	CountStateManagerDraw();
	if (IsBgfxTranslationActive())
	{
		// Starts uninitialised, so a field added to SXlatDrawCommand has to be set in
		// SetDrawFields or __RecordDraw, or each draw would submit garbage in it.
		SXlatDrawCommand k;
		SetDrawFields(&k, XLAT_DRAW_STREAM, ePrimType, uPrimCount);
		k.uStartVertex = uStartVertex;
		RecordDraw(&k);
	}
	return 0;
}

int32_t CStateManager::DrawPrimitiveUP(int32_t ePrimType, uint32_t uPrimCount, const void* c_pvVertices, uint32_t uStride)
{
	CountStateManagerDraw();
	if (IsBgfxTranslationActive())
	{
		SXlatDrawCommand k;
		SetDrawFields(&k, XLAT_DRAW_USER, ePrimType, uPrimCount);
		k.pVertexData = c_pvVertices;
		k.uVertexStride = uStride;
		RecordDraw(&k);
	}
	// As in Direct3D 9, a draw from user memory leaves stream 0 unbound, even when nothing was
	// recorded. The next stream draw needs its buffer set again.
	SetStreamSource(0, nullptr, 0);
	return 0;
}

int32_t CStateManager::DrawIndexedPrimitive(int32_t ePrimType, uint32_t uMinIndex, uint32_t uNumVertices, uint32_t uStartIndex, uint32_t uPrimCount)
{
	return __DrawIndexedStream(ePrimType, uMinIndex, uNumVertices, uStartIndex, uPrimCount, nullptr);
}

// Takes the same path as DrawIndexedPrimitive, with a request that points at the caller's pass
// record instead of copying it.
int32_t CStateManager::DrawTerrainPatch(int32_t ePrimType, uint32_t uMinIndex, uint32_t uNumVertices, uint32_t uStartIndex, uint32_t uPrimCount,
                                        const STerrainPassRecord& c_rkPass)
{
	SXlatDrawRequest kRequest;
	kRequest.pTerrainPass = &c_rkPass;
	return __DrawIndexedStream(ePrimType, uMinIndex, uNumVertices, uStartIndex, uPrimCount, &kRequest);
}

// Shared by the plain and terrain draws from bound buffers. Unlike the user-memory draws it leaves
// the bindings alone, so several draws can follow one SetStreamSource and SetIndices.
int32_t CStateManager::__DrawIndexedStream(int32_t ePrimType, uint32_t uMinIndex, uint32_t uNumVertices, uint32_t uStartIndex, uint32_t uPrimCount,
                                           const SXlatDrawRequest* c_pkRequest)
{
	CountStateManagerDraw();
	if (IsBgfxTranslationActive())
	{
		SXlatDrawCommand k;
		SetDrawFields(&k, XLAT_DRAW_INDEXED_STREAM, ePrimType, uPrimCount);
		// The argument named uMinIndex is passed on as the base vertex; uMinVertexIndex stays 0
		// for this kind and is filled only by the user-memory path.
		k.uBaseVertex = uMinIndex;
		k.uNumVertices = uNumVertices;
		k.uStartIndex = uStartIndex;
		__RecordDraw(&k, c_pkRequest);
	}
	return 0;
}

int32_t CStateManager::DrawIndexedPrimitiveUP(int32_t ePrimType, uint32_t uMinVertexIndex, uint32_t uNumVertices, uint32_t uPrimCount,
                                              const void* c_pvIndices, uint32_t dwIndexFormat, const void* c_pvVertices, uint32_t uStride)
{
	return __DrawIndexedUser(ePrimType, uMinVertexIndex, uNumVertices, uPrimCount, c_pvIndices, dwIndexFormat, c_pvVertices, uStride, nullptr);
}

// Differs from DrawIndexedPrimitiveUP only in the request with bKeepVertices set.
int32_t CStateManager::DrawIndexedPrimitiveUPFrameLived(int32_t ePrimType, uint32_t uMinVertexIndex, uint32_t uNumVertices, uint32_t uPrimCount,
                                                        const void* c_pvIndices, uint32_t dwIndexFormat, const void* c_pvVertices, uint32_t uStride)
{
	SXlatDrawRequest kRequest;
	kRequest.bKeepVertices = true;
	return __DrawIndexedUser(ePrimType, uMinVertexIndex, uNumVertices, uPrimCount, c_pvIndices, dwIndexFormat, c_pvVertices, uStride, &kRequest);
}

// The instances travel in the request; the instance fields of the command itself stay null and 0
// from SetDrawFields. The minimum vertex index is fixed at 0.
int32_t CStateManager::DrawEffectMeshInstances(int32_t ePrimType, uint32_t uNumVertices, uint32_t uPrimCount, const void* c_pvIndices,
                                               uint32_t dwIndexFormat, const void* c_pvVertices, uint32_t uStride,
                                               const SEffectInstanceRecord* c_pkInstances, uint32_t uInstanceCount)
{
	SXlatDrawRequest kRequest;
	kRequest.bKeepVertices  = true;
	kRequest.pInstances     = c_pkInstances;
	kRequest.uInstanceCount = uInstanceCount;
	return __DrawIndexedUser(ePrimType, 0, uNumVertices, uPrimCount, c_pvIndices, dwIndexFormat, c_pvVertices, uStride, &kRequest);
}

int32_t CStateManager::__DrawIndexedUser(int32_t ePrimType, uint32_t uMinVertexIndex, uint32_t uNumVertices, uint32_t uPrimCount,
                                         const void* c_pvIndices, uint32_t dwIndexFormat, const void* c_pvVertices, uint32_t uStride,
                                         const SXlatDrawRequest* c_pkRequest)
{
	CountStateManagerDraw();
	if (IsBgfxTranslationActive())
	{
		SXlatDrawCommand k;
		SetDrawFields(&k, XLAT_DRAW_INDEXED_USER, ePrimType, uPrimCount);
		k.uMinVertexIndex = uMinVertexIndex;
		k.uNumVertices = uNumVertices;
		k.pIndexData = c_pvIndices;
		k.eIndexFormat = dwIndexFormat;
		k.pVertexData = c_pvVertices;
		k.uVertexStride = uStride;
		__RecordDraw(&k, c_pkRequest);
	}
	// Both bindings are dropped after every indexed user-memory draw, so a following draw from
	// buffers has to set indices and stream again.
	SetIndices(nullptr, 0);
	SetStreamSource(0, nullptr, 0);
	return 0;
}

// Copies a small batch into the next buffer of a ring and binds it to stream 0, so that
// consecutive batches use different buffers. Callers should draw only on true: an empty batch or
// one of 16 or more leaves the earlier binding in place, while a missing buffer or failed lock
// unbinds the stream.
bool SetPDTStream(const SPDTVertex* c_pkVertices, uint32_t uCount)
{
	if (uCount == 0)
		return false;
	const uint32_t uSlot = CGraphicBase::ms_uPDTRingPosition;
	// The position wraps to 0 after the last slot.
	CGraphicBase::ms_uPDTRingPosition = (uSlot + 1) % CGraphicBase::PDT_RING_SIZE;
	// At most 15 vertices are accepted.
	if (uCount >= 16)
		return false;
	SBgfxBuffer* pkBuffer = CGraphicBase::ms_apkPDTRing[uSlot];
	void* pv = nullptr;
	// The discard flag gives up the buffer's old contents, so the batch is written whole from
	// offset 0.
	if (!pkBuffer || pkBuffer->Lock(0, uCount * sizeof(SPDTVertex), &pv, D3DLOCK_DISCARD) < 0)
	{
		STATEMANAGER.SetStreamSource(0, nullptr, 0);
		return false;
	}
	std::memcpy(pv, c_pkVertices, uCount * sizeof(SPDTVertex));
	pkBuffer->Unlock();
	STATEMANAGER.SetStreamSource(0, pkBuffer, sizeof(SPDTVertex));
	return true;
}

bool SetPDTStreamVertices(const SPDTVertex* c_pkVertices, uint32_t uCount) { return SetPDTStream(c_pkVertices, uCount); }

// An index beyond the table is ignored and the previous index buffer stays bound.
void SetSharedIndexBuffer(uint32_t uIndex)
{
	if (uIndex >= CGraphicBase::SHARED_INDEX_BUFFER_COUNT)
		return;
	STATEMANAGER.SetIndices(CGraphicBase::ms_apkSharedIndexBuffers[uIndex], 0);
}

// Overwrites the stage's filters without saving them; a caller that needs the old ones back must
// use SaveSamplerState first.
void CStateManager::SetTerrainSamplerFilter(uint32_t dwStage)
{
	SetSamplerState(dwStage, D3DSAMP_MINFILTER, m_dwBestMinFilter);
	SetSamplerState(dwStage, D3DSAMP_MAGFILTER, m_dwBestMagFilter);
	SetSamplerState(dwStage, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
}

const uint16_t* GetSharedQuadIndices() { return Bgfx::GetQuadIndexData(); }
