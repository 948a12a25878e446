// Device creation and teardown.
#include "graphics/GraphicDevice.h"

#include "base/BgfxIni.h"
#include "base/Debug.h"
#include "graphics/StateManager.h"
#include "script/PythonUtils.h"
#include "render_bridge/BgfxBridge.h"
#include "render_bridge/BgfxBridgeState.h"
#include "render_bridge/BgfxBuffer.h"
#include "render_bridge/BgfxInstancing.h"
#include "render_bridge/BgfxPrograms.h"

#include <cmath>
#include <cstring>

namespace
{
	// Offsets are in bytes: three position floats fill 0 to 11, three normal floats 12 to 23, and
	// the texture pair starts at 24. The second list adds another pair at 32. The entry with
	// stream 0xFF ends each list and must stay last.
	const SVertexElement s_akPNT[] = {{0, 0, 2, 0, 0, 0}, {0, 12, 2, 0, 3, 0}, {0, 24, 1, 0, 5, 0}, {0xFF, 0, 17, 0, 0, 0}};
	const SVertexElement s_akPNT2[] = {{0, 0, 2, 0, 0, 0}, {0, 12, 2, 0, 3, 0}, {0, 24, 1, 0, 5, 0}, {0, 32, 1, 0, 5, 1}, {0xFF, 0, 17, 0, 0, 0}};

	// The position in this table is the index into ms_apkSharedIndexBuffers, so the order must not
	// change. The first four lists are index pairs for lines (a line, then the outlines of a
	// triangle, a quad and a box); the last three are triples for filled triangles, a quad and a
	// box. The box lists number corners by bits, so an edge joins two corners that differ in one
	// bit, such as 1 and 5.
	const std::vector<uint16_t> s_avecSharedIndices[CGraphicBase::SHARED_INDEX_BUFFER_COUNT] = {
		{0, 1},
		{0, 1, 0, 2, 1, 2},
		{0, 1, 0, 2, 1, 3, 2, 3},
		{0, 1, 0, 2, 1, 3, 2, 3, 0, 4, 1, 5, 2, 6, 3, 7, 4, 5, 4, 6, 5, 7, 6, 7},
		{0, 1, 2},
		{0, 2, 1, 2, 3, 1},
		{0, 1, 2, 1, 3, 2, 2, 0, 6, 0, 4, 6, 0, 1, 4, 1, 5, 4, 1, 3, 5, 3, 7, 5, 3, 2, 7, 2, 6, 7, 4, 5, 6, 5, 7, 6}};

	// Slice j of a ring lies at θ = π/2 − j · 2π / n: the first slice on +y, turning clockwise.
	float SliceAngle(int j, int iSlices) { return c_fPi / 2.0f - float(j) * 2.0f * c_fPi / float(iSlices); }

	// Two triangles per slice between the rings starting at indices a and b (n vertices each).
	void JoinRings(uint16_t a, uint16_t b, int iSlices, std::vector<uint16_t>* pvecI)
	{
		for (int j = 0; j < iSlices; ++j)
		{
			// The modulo closes the ring: with 8 slices, slice 7 joins back to vertex 0 of its
			// ring instead of running into the next one.
			const uint16_t t = uint16_t(a + j), tn = uint16_t(a + (j + 1) % iSlices);
			const uint16_t f = uint16_t(b + j), fn = uint16_t(b + (j + 1) % iSlices);
			pvecI->insert(pvecI->end(), {t, tn, f, tn, fn, f});
		}
	}

	// The debug sphere: a pole, m − 1 rings of n vertices and the other pole; fans close the
	// poles (2 + (m − 1) · n vertices, 2 · n · (m − 1) triangles).
	void Sphere(float fRadius, int iSlices, int iStacks, std::vector<SPNVertex>* pvecV, std::vector<uint16_t>* pvecI)
	{
		// Indices below count from 0 with this pole as vertex 0, so both vectors must be empty on
		// entry.
		pvecV->push_back(SPNVertex{0.0f, 0.0f, fRadius, 0.0f, 0.0f, 1.0f});
		for (int i = 1; i < iStacks; ++i)
		{
			// The loop leaves out 0 and π, where a whole ring would collapse into the pole.
			const float fPhi = c_fPi * float(i) / float(iStacks);
			for (int j = 0; j < iSlices; ++j)
			{
				const float fTheta = SliceAngle(j, iSlices);
				const float nx = std::cos(fTheta) * std::sin(fPhi), ny = std::sin(fTheta) * std::sin(fPhi), nz = std::cos(fPhi);
				pvecV->push_back(SPNVertex{nx * fRadius, ny * fRadius, nz * fRadius, nx, ny, nz});
			}
		}
		pvecV->push_back(SPNVertex{0.0f, 0.0f, -fRadius, 0.0f, 0.0f, -1.0f});
		const uint16_t c_wBottom = uint16_t(pvecV->size() - 1);
		for (int j = 0; j < iSlices; ++j)
			pvecI->insert(pvecI->end(), {uint16_t(0), uint16_t(1 + (j + 1) % iSlices), uint16_t(1 + j)});
		// Ring i starts at 1 + (i − 1) · n, the 1 being the pole. With 32 slices and 32 stacks
		// this joins 30 pairs of rings.
		for (int i = 1; i + 1 < iStacks; ++i)
			JoinRings(uint16_t(1 + (i - 1) * iSlices), uint16_t(1 + i * iSlices), iSlices, pvecI);
		// With 32 slices and 32 stacks the last ring starts at 1 + 30 · 32 = 961 and ends at 992,
		// and the closing pole is 993. At least two stacks are needed for this ring to exist.
		const uint16_t c_wLast = uint16_t(1 + (iStacks - 2) * iSlices);
		for (int j = 0; j < iSlices; ++j)
			pvecI->insert(pvecI->end(), {uint16_t(c_wLast + j), uint16_t(c_wLast + (j + 1) % iSlices), c_wBottom});
	}

	// The debug cylinder along z from −l/2 to +l/2, radius r1 at the bottom and r2 at the top:
	// the bottom centre and cap ring, m + 1 side rings, the top cap ring and centre
	// (2 + (m + 3) · n vertices, 2 · n · (m + 1) triangles).
	void Cylinder(float fRadius1, float fRadius2, float fLength, int iSlices, int iStacks, std::vector<SPNVertex>* pvecV,
	              std::vector<uint16_t>* pvecI)
	{
		const float c_fHalf = fLength / 2.0f;
		// Cap rings take a normal along z and side rings one pointing away from the axis. The rim
		// positions are therefore stored twice, which keeps the edge between cap and side sharp
		// under lighting.
		auto ring = [&](float fRadius, float z, bool bCap, float nz)
		{
			for (int j = 0; j < iSlices; ++j)
			{
				const float fTheta = SliceAngle(j, iSlices), c = std::cos(fTheta), s = std::sin(fTheta);
				pvecV->push_back(bCap ? SPNVertex{fRadius * c, fRadius * s, z, 0.0f, 0.0f, nz} : SPNVertex{fRadius * c, fRadius * s, z, c, s, 0.0f});
			}
		};
		pvecV->push_back(SPNVertex{0.0f, 0.0f, -c_fHalf, 0.0f, 0.0f, -1.0f});
		ring(fRadius1, -c_fHalf, true, -1.0f);
		// The loop includes iStacks, so m stacks give m + 1 rings. t runs from 0 to 1 and blends
		// both the radius and the height.
		for (int i = 0; i <= iStacks; ++i)
		{
			const float t = float(i) / float(iStacks);
			ring(fRadius1 + (fRadius2 - fRadius1) * t, t * fLength - c_fHalf, false, 0.0f);
		}
		ring(fRadius2, c_fHalf, true, 1.0f);
		pvecV->push_back(SPNVertex{0.0f, 0.0f, c_fHalf, 0.0f, 0.0f, 1.0f});
		const uint16_t c_wTopCentre = uint16_t(pvecV->size() - 1);
		for (int j = 0; j < iSlices; ++j)
			pvecI->insert(pvecI->end(), {uint16_t(0), uint16_t(1 + (j + 1) % iSlices), uint16_t(1 + j)});
		// Vertex 0 is the bottom centre and 1 to n its cap ring, so the side begins at 1 + n. With
		// 8 slices and 8 stacks the side starts at 9, the top cap ring at 9 + 9 · 8 = 81, and the
		// top centre is 89.
		const uint16_t c_wSide = uint16_t(1 + iSlices);
		for (int i = 0; i < iStacks; ++i)
			JoinRings(uint16_t(c_wSide + i * iSlices), uint16_t(c_wSide + (i + 1) * iSlices), iSlices, pvecI);
		const uint16_t c_wTop = uint16_t(c_wSide + (iStacks + 1) * iSlices);
		for (int j = 0; j < iSlices; ++j)
			pvecI->insert(pvecI->end(), {uint16_t(c_wTop + j), uint16_t(c_wTop + (j + 1) % iSlices), c_wTopCentre});
	}
}

// The buffers, meshes and matrix stack are static, so destroying any device object releases them,
// whichever object made them. Keep only one device alive at a time.
CGraphicDevice::~CGraphicDevice() { Destroy(); }

// Order matters here: the bridge starts first, and the state cache, declarations and buffers are
// made on top of it. On failure nothing is undone at once; what was already made stays until
// Destroy runs, from the caller, the destructor or the next Create.
int CGraphicDevice::Create(void* pvWindow, int iWidth, int iHeight)
{
	Destroy();
	ms_iWidth = iWidth;
	ms_iHeight = iHeight;
	ms_pvWindow = pvWindow;
	ms_pvDeviceContext = pvWindow;
	Bgfx::LogRenderers();
	// Passed on before Init, so the level must have been chosen with SetAntiAliasLevel before
	// Create.
	Bgfx::SetMSAAOption(m_iAntiAliasLevel, m_bAntiAliasChosen);
	if (!Bgfx::Init(pvWindow, iWidth, iHeight, true))
		return CREATE_BRIDGE_FAILED;
	// Set as soon as the bridge runs, so that Destroy also shuts it down after a later
	// CREATE_FAILED. If Init itself fails the flag stays false and Shutdown is not called.
	m_bCreated = true;
	SetCpuStepMeasurement(Bgfx::IsCpuStepsOn());	// K4_CPU_STEPS: the script calls' steps too
	ms_iBackBufferWidth = iWidth;
	ms_iBackBufferHeight = iHeight;
	// Fixed values, not asked of the device; they make IsVertexShaderCapable return true.
	ms_dwMaxVertexShaderConstants = 64;
	ms_dwVertexShaderVersion = 0xFFFE0300;
	ms_kViewport = SGraphicViewport{0, 0, iWidth, iHeight, 0.0f, 1.0f};
	m_pkStateManager = new CStateManager;
	ms_pvecMatrixStack = new std::vector<SMatrix>;
	// Room for 32 matrices avoids reallocation up to that depth, and the identity gives the stack
	// a valid top from the start.
	ms_pvecMatrixStack->reserve(32);
	ms_pvecMatrixStack->push_back(SMatrix::Identity());
	ms_pdwPNTDeclaration = Bgfx::GetDeclarationFVF(s_akPNT);
	// A missing declaration, or one with code 0, is only reported; creation carries on.
	if (!ms_pdwPNTDeclaration || *ms_pdwPNTDeclaration == 0)
		ShowMessageBox("Failed to create CreatePNTStreamVertexShader", "Vertex Shader Error", nullptr, 3);
	ms_pdwPNT2Declaration = Bgfx::GetDeclarationFVF(s_akPNT2);
	if (!ms_pdwPNT2Declaration || *ms_pdwPNT2Declaration == 0)
		ShowMessageBox("Failed to create CreatePNT2StreamVertexShader", "Vertex Shader Error", nullptr, 3);
	ms_kIdentity = ms_kView = ms_kProjection = ms_kInverseView = ms_kWorldSnapshot = ms_kWorldView = SMatrix::Identity();
	// The outcome is not checked: either debug mesh may be null after a successful Create, so test
	// the pointer before drawing.
	__CreateDebugMeshes();
	// The ring is not attempted when the index buffers fail.
	if (!__CreateSharedIndexBuffers() || !__CreatePDTRing())
		return CREATE_FAILED;
	// GetAvailableTextureMemory returns a constant 0x20000000 (512 MB), above the 64 MB limit, so
	// this comes out false.
	ms_bLowTextureMemory = GetAvailableTextureMemory() < 0x4000000;
	return CREATE_OK;
}

void CGraphicDevice::__CreateDebugMeshes()
{
	std::vector<SPNVertex> vecV;
	std::vector<uint16_t> vecI;
	// 32 slices and stacks give 2 + 31 · 32 = 994 vertices and 1984 triangles, well within 16-bit
	// indices.
	Sphere(1.0f, 32, 32, &vecV, &vecI);
	ms_pkSphereMesh = CreateVertexIndexBufferPair(vecV, vecI);
	// Cylinder also numbers its vertices from 0, so the sphere's data has to go first.
	vecV.clear();
	vecI.clear();
	Cylinder(1.0f, 1.0f, 1.0f, 8, 8, &vecV, &vecI);
	ms_pkCylinderMesh = CreateVertexIndexBufferPair(vecV, vecI);
}

bool CGraphicDevice::__CreateSharedIndexBuffers()
{
	for (uint32_t i = 0; i < SHARED_INDEX_BUFFER_COUNT; ++i)
	{
		const std::vector<uint16_t>& v = s_avecSharedIndices[i];
		SBgfxBuffer* p = SBgfxBuffer::CreateIndexBuffer(uint32_t(v.size() * 2), D3DFMT_INDEX16);
		if (!p)
			return false;
		// Stored before the lock, so that Destroy can release the buffer if the lock fails.
		ms_apkSharedIndexBuffers[i] = p;
		void* pv = nullptr;
		if (p->Lock(0, 0, &pv) < 0)
			return false;
		std::memcpy(pv, v.data(), v.size() * 2);
		p->Unlock();
	}
	return true;
}

bool CGraphicDevice::__CreatePDTRing()
{
	for (uint32_t i = 0; i < PDT_RING_SIZE; ++i)
	{
		SBgfxBuffer* p = SBgfxBuffer::CreateVertexBuffer(384, PDT_FVF);
		if (!p)
			return false;
		p->SetCopyOnRecord();	// refilled by later draws: the bridge draws it from copies
		ms_apkPDTRing[i] = p;
	}
	// The position restarts with the new buffers.
	ms_uPDTRingPosition = 0;
	return true;
}

// Can be called at any time and more than once: each pointer is tested or deleted as null, then
// cleared. Buffers, meshes and the state cache go while the bridge still runs, and the bridge
// stops last. The window pointer and the stored sizes keep their values.
void CGraphicDevice::Destroy()
{
	// Taken by reference so that the assignment clears the array's own entry, not a copy.
	for (SBgfxBuffer*& p : ms_apkPDTRing)
	{
		if (p)
			p->Release();
		p = nullptr;
	}
	for (SBgfxBuffer*& p : ms_apkSharedIndexBuffers)
	{
		if (p)
			p->Release();
		p = nullptr;
	}
	ms_pvDeviceContext = nullptr;
	delete ms_pdwPNTDeclaration;
	delete ms_pdwPNT2Declaration;
	ms_pdwPNTDeclaration = ms_pdwPNT2Declaration = nullptr;
	delete ms_pkSphereMesh;
	delete ms_pkCylinderMesh;
	ms_pkSphereMesh = ms_pkCylinderMesh = nullptr;
	// The cache's references go before the bridge stops.
	delete m_pkStateManager;
	m_pkStateManager = nullptr;
	delete ms_pvecMatrixStack;
	ms_pvecMatrixStack = nullptr;
	// Skipped when the bridge never started, as in the Destroy call that opens the first Create.
	if (m_bCreated)
	{
		SetCpuStepMeasurement(false);
		Bgfx::Shutdown();
	}
	m_bCreated = false;
	ms_uPDTRingPosition = 0;
}

// ---- the door to the renderer for the floors above: each forwards to the render bridge ----

void     CGraphicDevice::SetQuitHook(TQuitHook pfnHook) { Bgfx::SetQuitHook(pfnHook); }
void     CGraphicDevice::SetDiagnosticKeyReader(TIsKeyDown pfnKeyDown, TIsForeground pfnForeground)
{
	Bgfx::SetDiagnosticKeyReader(pfnKeyDown, pfnForeground);
}
void     CGraphicDevice::SetGameOptions(bool bVSync, bool bAniso, bool bGpuSkin, int iSharpenLevel, bool bIconSharpen)
{
	Bgfx::SetGameOptions(bVSync, bAniso, bGpuSkin, iSharpenLevel, bIconSharpen);
}
void     CGraphicDevice::SetDisplayScale(double dScale, int iClientWidth, int iClientHeight) { Bgfx::SetDisplayScale(dScale, iClientWidth, iClientHeight); }
void     CGraphicDevice::ResizeBackBuffer(int iWidth, int iHeight)
{
	Bgfx::ResizeBackBuffer(iWidth, iHeight);
	// The back buffer's new size is what the script viewports (grp.SetViewport) are fractions of.
	if (iWidth > 0 && iHeight > 0)
	{
		ms_iBackBufferWidth = iWidth;
		ms_iBackBufferHeight = iHeight;
	}
}
void     CGraphicDevice::SetVSync(bool bOn) { Bgfx::SetVSync(bOn); }
void     CGraphicDevice::SetSharpenLevel(int iLevel) { Bgfx::SetSharpenLevel(iLevel); }
// Both options are read back from the bridge's state; the device keeps no copy that could fall out
// of step.
bool     CGraphicDevice::IsVSyncOptionOn() { return Bgfx::State().bOptVSync; }
int      CGraphicDevice::GetSharpenLevel() { return Bgfx::State().iSharpenLevel; }

bool     CGraphicDevice::IsReady() { return Bgfx::IsInitialized(); }
void     CGraphicDevice::BeginFrame() { Bgfx::BeginFrame(); }
void     CGraphicDevice::PresentFrame(void* pvGraphic) { Bgfx::Frame(pvGraphic, 0); }
uint32_t CGraphicDevice::GetFrameCounter() { return Bgfx::GetFrameCounter(); }
std::string CGraphicDevice::GetAdapterName() { return Bgfx::GetAdapterName(); }

bool     CGraphicDevice::IsGpuSkinning() { return Bgfx::IsGpuSkinning(); }
bool     CGraphicDevice::CanGpuSkin() { return Bgfx::IsSkinInstancingAvailable(); }
uint32_t CGraphicDevice::GetGpuSkinBoneLimit() { return Bgfx::GetGpuSkinBoneLimit(); }
bool     CGraphicDevice::IsTerrainAlphaA8() { return Bgfx::IsTerrainAlphaA8(); }
int      CGraphicDevice::GetTerrainLayersPerDraw() { return Bgfx::GetTerrainLayersPerDraw(); }
bool     CGraphicDevice::IsTerrainBatchAvailable() { return Bgfx::IsTerrainBatchAvailable(); }
bool     CGraphicDevice::IsEffectInstancingEnabled() { return Bgfx::IsEffectInstancingEnabled(); }
bool     CGraphicDevice::IsEffectMergeSwitchedOff() { return Bgfx::IsDiagnosticSwitchOn(Bgfx::DIAG_EFFECT_MERGE_OFF); }
bool CGraphicDevice::IsFillAllOn()
{
	// A function-local static is initialised on the first call, so a setting changed after that
	// has no effect until the program restarts.
	static const bool s_bOn = Bgfx::ReadFlagSetting("K4_FILL_ALL");
	return s_bOn;
}

bool     CGraphicDevice::IsStatisticsSwitchOn(int iIndex) { return Bgfx::GetStat(iIndex); }
bool     CGraphicDevice::IsCharacterWorkSerialForced() { return Bgfx::IsDiagnosticSwitchOn(Bgfx::DIAG_PARALLEL_POSE_OFF); }
void     CGraphicDevice::SetCharacterCounts(int iLive, int iDead, int iPosed) { Bgfx::SetCharacterCounts(iLive, iDead, iPosed); }

bool     CGraphicDevice::IsSplitViewsOn() { return Bgfx::IsSplitViewsOn(); }
bool     CGraphicDevice::IsCpuStepsOn() { return Bgfx::IsCpuStepsOn(); }
void     CGraphicDevice::BeginPhase(const char* c_szName) { Bgfx::BeginPhase(c_szName); }
void     CGraphicDevice::EndPhase() { Bgfx::EndPhase(); }

CGraphicDevice::SDrawCounts CGraphicDevice::GetDrawCounts()
{
	const Bgfx::SDrawCounters& c_rk = Bgfx::GetDrawCounters();
	// The counts are copied out, so a later ResetDrawCounts does not alter a result already taken.
	// Of the skip counters, only the one for buffers is passed on.
	return SDrawCounts{c_rk.uStateManagerDraws, c_rk.auSkips[Bgfx::SKIP_BUFFER]};
}
void     CGraphicDevice::ResetDrawCounts() { Bgfx::ResetDrawCounters(); }
CGraphicDevice::SInstancedCounts CGraphicDevice::GetInstancedCountsOfLastFrame()
{
	const Bgfx::SInstancingCounters& c_rk = Bgfx::GetInstancingCounters();
	return SInstancedCounts{c_rk.uEffectInstances, c_rk.uTerrainDraws, c_rk.uTerrainKeyedDraws};
}
bool     CGraphicDevice::IsTranslationWorkerOn() { return Bgfx::IsTranslationThreadOn(); }

// These free functions are declared in GraphicBase.h, so drawing code can use them without
// including the device's header.
uint32_t* CreateVertexDeclaration(const SVertexElement* c_pkElements) { return Bgfx::GetDeclarationFVF(c_pkElements); }

SVertexProgram* CreateVertexProgram(const SVertexElement* c_pkElements, uint32_t uProgram)
{
	// Tested before the allocation, so a null list creates no object.
	if (!c_pkElements)
		return nullptr;
	// An object is returned even when the format code is 0, so a non-null result alone does not
	// prove that the list has a fixed-function equivalent.
	return new SVertexProgram{Bgfx::DeclarationToFVFCode(c_pkElements), uProgram};
}

bool IsVertexProgramReady(uint32_t uProgram) { return Bgfx::IsVertexProgramReady(uProgram); }
bool IsRenderWorkerOn() { return Bgfx::IsTranslationThreadOn(); }
