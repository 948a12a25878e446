// The render-state cache without a running bridge: versions, save/restore, references, lights,
// defaults; and the device's creation and teardown with the immediate ring.
#include "tests/graphics/RenderFixture.h"

#include "graphics/StateSaveGuard.h"
#include "render_bridge/BgfxBuffer.h"

#include <functional>
#include <vector>

namespace
{
	TEST(StateManagerCache, VersionsChangeOnlyWithValuesOfVersionedBlocks)
	{
		CStateManager k;
		const uint32_t uCounter = k.GetVersionCounter();
		const uint32_t uRS = k.GetVersion(0);
		k.SetRenderState(D3DRS_ZENABLE, k.GetRenderState(D3DRS_ZENABLE));	// same value
		EXPECT_EQ(k.GetVersionCounter(), uCounter);
		EXPECT_EQ(k.GetVersion(0), uRS);
		k.SetRenderState(D3DRS_ZENABLE, 0);
		EXPECT_EQ(k.GetVersion(0), k.GetVersionCounter());
		EXPECT_EQ(k.GetVersionCounter(), uCounter + 1);

		const uint32_t v1 = k.GetVersion(1), v2 = k.GetVersion(2), v3 = k.GetVersion(3);
		k.SetTextureStageState(3, D3DTSS_COLOROP, 7);	// stage 3 is not versioned
		EXPECT_EQ(k.GetVersionCounter(), uCounter + 1);
		uint32_t dw = 0;
		k.GetTextureStageState(3, D3DTSS_COLOROP, &dw);
		EXPECT_EQ(dw, 7u);
		k.SetTextureStageState(2, D3DTSS_COLOROP, 7);
		EXPECT_EQ(k.GetVersion(3), k.GetVersionCounter());
		EXPECT_EQ(k.GetVersion(1), v1);
		EXPECT_EQ(k.GetVersion(2), v2);
		EXPECT_NE(k.GetVersion(3), v3);
		const uint32_t s0 = k.GetVersion(4);
		k.SetSamplerState(2, D3DSAMP_ADDRESSU, 3);	// sampler stage 2: no version
		EXPECT_EQ(k.GetVersion(4), s0);
		k.SetSamplerState(1, D3DSAMP_ADDRESSU, 3);
		EXPECT_EQ(k.GetVersion(5), k.GetVersionCounter());
	}

	// Each versioned block's setters: a real change moves that block's version (to the counter's
	// next number) and no other; setting the value it already has moves nothing.
	TEST(StateManagerCache, EachBlockVersionMovesOnlyWithARealChangeOfItsBlock)
	{
		CStateManager k;
		SMatrix kMoved = SMatrix::Identity();
		kMoved.m[3][0] = 2.0f;
		const SD3DMaterial kMaterial = {{0.5f, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0};
		SD3DLight kLight{};
		kLight.Type = 3;
		kLight.Diffuse = {1, 0, 0, 1};
		k.SetLight(0, &kLight);
		k.LightEnable(0, false);
		SD3DLight kOther = kLight;
		kOther.Diffuse.g = 1;
		struct SCase { const char* c_szName; int iBlock; std::function<void()> fnSet; };
		const SCase akCases[] = {
			{"render state", XLAT_VERSION_RENDER_STATES, [&] { k.SetRenderState(D3DRS_ALPHAREF, 9); }},
			{"stage 0", XLAT_VERSION_STAGE0, [&] { k.SetTextureStageState(0, D3DTSS_COLOROP, 2); }},
			{"stage 2", XLAT_VERSION_STAGE0 + 2, [&] { k.SetTextureStageState(2, D3DTSS_COLOROP, 2); }},
			{"sampler 1", XLAT_VERSION_SAMPLER0 + 1, [&] { k.SetSamplerState(1, D3DSAMP_ADDRESSU, 3); }},
			{"world", XLAT_VERSION_WORLD, [&] { k.SetTransform(D3DTS_WORLD, &kMoved); }},
			{"view", XLAT_VERSION_VIEW, [&] { k.SetTransform(D3DTS_VIEW, &kMoved); }},
			{"projection", XLAT_VERSION_PROJECTION, [&] { k.SetTransform(D3DTS_PROJECTION, &kMoved); }},
			{"texture matrix 0", XLAT_VERSION_TEXTURE_MATRIX0, [&] { k.SetTransform(D3DTS_TEXTURE0, &kMoved); }},
			{"texture matrix 1", XLAT_VERSION_TEXTURE_MATRIX0 + 1, [&] { k.SetTransform(D3DTS_TEXTURE1, &kMoved); }},
			{"other transform slots", -1, [&] { k.SetTransform(D3DTS_TEXTURE0 + 4, &kMoved); }},
			{"material", XLAT_VERSION_MATERIAL, [&] { k.SetMaterial(&kMaterial); }},
			{"light", XLAT_VERSION_LIGHTS, [&] { k.SetLight(0, &kOther); }},
			{"light enable", XLAT_VERSION_LIGHT_ENABLES, [&] { k.LightEnable(0, true); }},
		};
		for (const SCase& c : akCases)
		{
			SCOPED_TRACE(c.c_szName);
			uint32_t auBefore[XLAT_VERSION_COUNT];
			for (int i = 0; i < XLAT_VERSION_COUNT; ++i) auBefore[i] = k.GetVersion(i);
			const uint32_t uCounter = k.GetVersionCounter();
			const uint32_t uMoved = c.iBlock >= 0 ? 1 : 0;	// slots no draw reads have no version
			c.fnSet();
			EXPECT_EQ(k.GetVersionCounter(), uCounter + uMoved);
			for (int i = 0; i < XLAT_VERSION_COUNT; ++i)
				EXPECT_EQ(k.GetVersion(i), i == c.iBlock ? uCounter + 1 : auBefore[i]) << "block " << i;
			c.fnSet();	// the same value again
			EXPECT_EQ(k.GetVersionCounter(), uCounter + uMoved);
		}
		// A light table that grows moves both light blocks.
		const uint32_t uLights = k.GetVersion(XLAT_VERSION_LIGHTS), uEnables = k.GetVersion(XLAT_VERSION_LIGHT_ENABLES);
		k.LightEnable(3, false);
		EXPECT_NE(k.GetVersion(XLAT_VERSION_LIGHTS), uLights);
		EXPECT_NE(k.GetVersion(XLAT_VERSION_LIGHT_ENABLES), uEnables);
	}

	TEST(StateManagerCache, DefaultsAndUnsetValues)
	{
		CStateManager k;
		EXPECT_EQ(k.GetRenderState(D3DRS_ALPHAFUNC), 7u);
		EXPECT_EQ(k.GetRenderState(D3DRS_COLORWRITEENABLE), 0xFFFFFFFFu);
		EXPECT_EQ(k.GetRenderState(D3DRS_TEXTUREFACTOR), XLAT_STATE_UNSET);	// left unset by the reset
		EXPECT_EQ(k.GetRenderState(D3DRS_LIGHTING), 0u);
		uint32_t dw = 0;
		k.GetTextureStageState(0, D3DTSS_COLOROP, &dw);
		EXPECT_EQ(dw, 4u);
		k.GetTextureStageState(5, D3DTSS_TEXCOORDINDEX, &dw);
		EXPECT_EQ(dw, 5u);
		EXPECT_EQ(k.GetSamplerState(7, D3DSAMP_MINFILTER), 2u);
		k.GetFVF(&dw);
		EXPECT_EQ(dw, 2u);
		SMatrix m;
		k.GetTransform(D3DTS_WORLD, &m);
		EXPECT_TRUE(m == SMatrix::Identity());
		k.GetTransform(D3DTS_TEXTURE0, &m);
		EXPECT_EQ(m.m[0][0], 0.0f);	// other slots all zero
		EXPECT_EQ(k.GetBestMinFilter() == 2 || k.GetBestMinFilter() == 3, true);
	}

	// Every block after the reset: the engine column of the defaults table where it has one,
	// unset everywhere else, on all eight stages.
	TEST(StateManagerCache, ResetWritesTheEngineDefaultsAndLeavesTheRestUnset)
	{
		using namespace FixedFunction;
		CStateManager k;
		for (uint32_t s = 0; s < RENDER_STATE_COUNT; ++s)
		{
			uint32_t dwWant = XLAT_STATE_UNSET;
			for (const SStateDefault& r : kRenderStateDefaults)
				if (r.dwState == s)
					dwWant = r.dwEngine;
			EXPECT_EQ(k.GetRenderState(s), dwWant) << "render state " << s;
		}
		for (uint32_t uStage = 0; uStage < STATEMANAGER_MAX_STAGES; ++uStage)
			for (uint32_t t = 0; t < STAGE_STATE_COUNT; ++t)
			{
				uint32_t dwWant = XLAT_STATE_UNSET;
				for (const SStageStateDefault& r : kStageStateDefaults)
					if (r.dwType == t)
						dwWant = StageValue(uStage == 0 ? r.dwEngineStage0 : r.dwEngineOther, uStage);
				uint32_t dw = 0;
				k.GetTextureStageState(uStage, t, &dw);
				EXPECT_EQ(dw, dwWant) << "stage " << uStage << " state " << t;
				dwWant = XLAT_STATE_UNSET;
				for (const SStateDefault& r : kSamplerStateDefaults)
					if (r.dwState == t)
						dwWant = r.dwEngine;
				EXPECT_EQ(k.GetSamplerState(uStage, t), dwWant) << "sampler " << uStage << " state " << t;
			}
	}

	TEST(StateManagerCache, SaveRestoreIsOneLevelPerSlot)
	{
		CStateManager k;
		k.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
		k.SaveRenderState(D3DRS_ALPHABLENDENABLE, 1);
		k.SaveRenderState(D3DRS_ALPHABLENDENABLE, 2);	// overwrites the saved 0 with 1
		k.RestoreRenderState(D3DRS_ALPHABLENDENABLE);
		EXPECT_EQ(k.GetRenderState(D3DRS_ALPHABLENDENABLE), 1u);
		k.RestoreRenderState(D3DRS_TEXTUREFACTOR);	// never saved: the reset value
		EXPECT_EQ(k.GetRenderState(D3DRS_TEXTUREFACTOR), XLAT_STATE_UNSET);

		k.SaveTextureStageState(0, D3DTSS_COLOROP, 2);
		k.RestoreTextureStageState(0, D3DTSS_COLOROP);
		uint32_t dw = 0;
		k.GetTextureStageState(0, D3DTSS_COLOROP, &dw);
		EXPECT_EQ(dw, 4u);
		k.SaveSamplerState(0, D3DSAMP_MAGFILTER, 1);
		EXPECT_EQ(k.GetSamplerState(0, D3DSAMP_MAGFILTER), 1u);
		k.RestoreSamplerState(0, D3DSAMP_MAGFILTER);
		EXPECT_EQ(k.GetSamplerState(0, D3DSAMP_MAGFILTER), 2u);

		SMatrix kT;
		MatrixTranslation(&kT, 1, 2, 3);
		k.SaveTransform(D3DTS_WORLD, &kT);
		k.RestoreTransform(D3DTS_WORLD);
		SMatrix m;
		k.GetTransform(D3DTS_WORLD, &m);
		EXPECT_TRUE(m == SMatrix::Identity());

		k.SetFVF(0x142);
		k.RestoreFVF();
		k.GetFVF(&dw);
		EXPECT_EQ(dw, 2u);
		const uint32_t dwDecl = 0x112;
		k.SetVertexDeclaration(&dwDecl);
		EXPECT_TRUE(k.IsDeclarationMode());
		k.SetFVF(0x42);
		EXPECT_FALSE(k.IsDeclarationMode());
	}

	// The guard puts every slot it saved back to the value from before its own save, the last
	// saved first, whatever a nested save of the same slot did to the cache's one saved value.
	TEST(StateSaveGuard, RestoresExactlyWhatItSaved)
	{
		CStateManager k;
		k.SetRenderState(D3DRS_LIGHTING, 0);
		k.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
		k.SetSamplerState(1, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
		SMatrix kBefore, kInner, kOuter;
		MatrixTranslation(&kBefore, 1, 2, 3);
		MatrixTranslation(&kOuter, 4, 5, 6);
		MatrixTranslation(&kInner, 7, 8, 9);
		k.SetTransform(D3DTS_TEXTURE1, &kBefore);
		// One save of each kind: a render state, a stage state, a sampler state, a transform.
		auto SaveEachKind = [](CStateSaveGuard& rkGuard, uint32_t dwLighting, uint32_t dwOp, uint32_t dwAddress, const SMatrix& c_rkMatrix) {
			rkGuard.SaveRenderState(D3DRS_LIGHTING, dwLighting);
			rkGuard.SaveTextureStageState(1, D3DTSS_COLOROP, dwOp);
			rkGuard.SaveSamplerState(1, D3DSAMP_ADDRESSU, dwAddress);
			rkGuard.SaveTransform(D3DTS_TEXTURE1, &c_rkMatrix);
		};
		auto ExpectEachKind = [&k](uint32_t dwLighting, uint32_t dwOp, uint32_t dwAddress, const SMatrix& c_rkMatrix) {
			uint32_t dwStage = 0;
			SMatrix  kMatrix;
			k.GetTextureStageState(1, D3DTSS_COLOROP, &dwStage);
			k.GetTransform(D3DTS_TEXTURE1, &kMatrix);
			EXPECT_EQ(k.GetRenderState(D3DRS_LIGHTING), dwLighting);
			EXPECT_EQ(dwStage, dwOp);
			EXPECT_EQ(k.GetSamplerState(1, D3DSAMP_ADDRESSU), dwAddress);
			EXPECT_TRUE(kMatrix == c_rkMatrix);
		};
		{
			CStateSaveGuard kOuterStates;
			SaveEachKind(kOuterStates, 1, D3DTOP_MODULATE, D3DTADDRESS_CLAMP, kOuter);
			EXPECT_EQ(kOuterStates.GetSavedCount(), 4u);
			{
				// A pass inside that saves the same slots, as the terrain pass does inside the
				// environment's lighting and fog.
				CStateSaveGuard kInnerStates;
				SaveEachKind(kInnerStates, 2, D3DTOP_ADD, D3DTADDRESS_MIRROR, kInner);
				EXPECT_EQ(k.GetRenderState(D3DRS_LIGHTING), 2u);
			}
			ExpectEachKind(1, D3DTOP_MODULATE, D3DTADDRESS_CLAMP, kOuter);
		}
		// The hand-kept restore would set the inner pass's saved values (1, modulate, clamp, the
		// outer matrix) here: the cache keeps one saved value per slot.
		ExpectEachKind(0, D3DTOP_DISABLE, D3DTADDRESS_WRAP, kBefore);

		// A slot saved twice by one guard goes back to its first value; Restore empties the guard.
		const uint32_t c_dwZ = k.GetRenderState(D3DRS_ZENABLE);
		CStateSaveGuard kTwice;
		kTwice.SaveRenderState(D3DRS_ZENABLE, c_dwZ + 1);
		kTwice.SaveRenderState(D3DRS_ZENABLE, c_dwZ + 2);
		kTwice.Restore();
		EXPECT_EQ(k.GetRenderState(D3DRS_ZENABLE), c_dwZ);
		EXPECT_EQ(kTwice.GetSavedCount(), 0u);
	}

	TEST(StateSaveGuard, MoreSavesThanItsInlineRoom)
	{
		CStateManager k;
		for (uint32_t s = 0; s < 100; ++s)
			k.SetRenderState(s, s);
		std::vector<SMatrix> vecBefore(10);
		for (uint32_t t = 0; t < 10; ++t)
		{
			MatrixTranslation(&vecBefore[t], float(t), 0, 0);
			k.SetTransform(D3DTS_TEXTURE0 + t, &vecBefore[t]);
		}
		{
			CStateSaveGuard kMany;
			for (uint32_t s = 0; s < 100; ++s)
				kMany.SaveRenderState(s, 1000 + s);
			const SMatrix c_kZero{};
			for (uint32_t t = 0; t < 10; ++t)
				kMany.SaveTransform(D3DTS_TEXTURE0 + t, &c_kZero);
			EXPECT_EQ(kMany.GetSavedCount(), 110u);
			EXPECT_EQ(k.GetRenderState(99), 1099u);
		}
		for (uint32_t s = 0; s < 100; ++s)
			EXPECT_EQ(k.GetRenderState(s), s) << "state " << s;
		for (uint32_t t = 0; t < 10; ++t)
		{
			SMatrix m;
			k.GetTransform(D3DTS_TEXTURE0 + t, &m);
			EXPECT_TRUE(m == vecBefore[t]) << "texture transform " << t;
		}
	}

	// A vertex constant range reaching past the 96 registers is cut at the last one, and one
	// starting past them writes nothing: what the state keeps after the table (the FVF code, a
	// dozen registers on) holds its value. The registers past the table are zeros, as a stray
	// write over the texture slots that follow must not leave them pointing anywhere.
	TEST(StateManagerCache, AVertexConstantRangePastTheTableIsCutAtItsEnd)
	{
		CStateManager k;
		std::vector<float> vecData(4 * 24, 0.0f);
		for (int i = 0; i < 6; ++i)
			vecData[size_t(i) * 4] = float(i + 1);	// registers 90..95
		k.SetVertexShaderConstant(90, vecData.data(), 24);
		EXPECT_EQ(k.GetVertexShaderConstant(90)[0], 1.0f);
		EXPECT_EQ(k.GetVertexShaderConstant(95)[0], 6.0f);
		uint32_t dwFVF = 0;
		k.GetFVF(&dwFVF);
		EXPECT_EQ(dwFVF, 2u);
		k.SetVertexShaderConstant(100, vecData.data() + 24, 16);
		k.GetFVF(&dwFVF);
		EXPECT_EQ(dwFVF, 2u);
	}

	TEST(StateManagerCache, LightTablesGrowZeroedAndDisabled)
	{
		CStateManager k;
		SD3DLight kLight{};
		kLight.Type = 3;
		k.SetLight(5, &kLight);
		ASSERT_EQ(k.GetLights().size(), 6u);
		ASSERT_EQ(k.GetLightEnables().size(), 6u);
		for (int i = 0; i < 5; ++i)
		{
			EXPECT_EQ(k.GetLights()[i].Type, 0);
			EXPECT_EQ(k.GetLightEnables()[i], 0u);
		}
		EXPECT_EQ(k.GetLights()[5].Type, 3);
		k.LightEnable(7, true);
		EXPECT_EQ(k.GetLights().size(), 8u);
		EXPECT_EQ(k.GetLightEnables()[7], 1u);
	}

	TEST(StateManagerCache, BoundBuffersAreCountedReferences)
	{
		SBgfxBuffer* p = SBgfxBuffer::CreateVertexBuffer(96, 0x142);
		{
			CStateManager k;
			k.SetStreamSource(0, p, 24);
			EXPECT_EQ(p->GetRefCount(), 2u);
			k.SetStreamSource(0, p, 24);	// unchanged: no second reference
			EXPECT_EQ(p->GetRefCount(), 2u);
			k.SetIndices(nullptr, 0);
			// A user-pointer draw unbinds stream 0 even while nothing is recorded.
			const SPDTVertex av[3] = {};
			k.DrawPrimitiveUP(4, 1, av, 24);
			EXPECT_EQ(k.GetStream(0).pkBuffer, nullptr);
			EXPECT_EQ(p->GetRefCount(), 1u);
			k.SetStreamSource(0, p, 24);
		}
		EXPECT_EQ(p->GetRefCount(), 1u);	// the cache gave its reference back
		p->Release();
	}

	class GraphicDevice : public rendertest::CRenderTest
	{
	};

	TEST_F(GraphicDevice, CreateTwiceLeavesOneOfEverything)
	{
		ASSERT_EQ(m_kDevice.Create(nullptr, 64, 64), CGraphicDevice::CREATE_OK);
		EXPECT_TRUE(CStateManager::IsInstance());
		EXPECT_EQ(CStateManager::InstancePtr(), m_kDevice.GetStateManager());
		ASSERT_NE(CGraphicBase::ms_pvecMatrixStack, nullptr);
		EXPECT_EQ(CGraphicBase::ms_pvecMatrixStack->size(), 1u);
		for (SBgfxBuffer* p : CGraphicBase::ms_apkPDTRing)
		{
			ASSERT_NE(p, nullptr);
			EXPECT_EQ(p->GetSize(), 384u);
			EXPECT_TRUE(p->IsCopyOnRecord());
		}
		for (SBgfxBuffer* p : CGraphicBase::ms_apkSharedIndexBuffers)
			ASSERT_NE(p, nullptr);
		EXPECT_EQ(CGraphicBase::ms_apkSharedIndexBuffers[6]->GetSize(), 72u);
		EXPECT_EQ(CGraphicBase::ms_kViewport.iWidth, 64);
		EXPECT_EQ(CGraphicBase::ms_kViewport.fMaxZ, 1.0f);
		EXPECT_TRUE(CGraphicBase::IsVertexShaderCapable());
		EXPECT_EQ(CGraphicBase::GetAvailableTextureMemory(), 536870912u);
		EXPECT_FALSE(CGraphicBase::ms_bLowTextureMemory);
		ASSERT_NE(CGraphicBase::ms_pdwPNTDeclaration, nullptr);
		EXPECT_EQ(*CGraphicBase::ms_pdwPNTDeclaration, 0x112u);
		EXPECT_EQ(*CGraphicBase::ms_pdwPNT2Declaration, 0x212u);
		// The debug meshes: the sphere's poles closed by fans, the cylinder's caps by rings and
		// centres.
		ASSERT_NE(CGraphicBase::ms_pkSphereMesh, nullptr);
		EXPECT_EQ(CGraphicBase::ms_pkSphereMesh->uVertexCount, 994u);
		EXPECT_EQ(CGraphicBase::ms_pkSphereMesh->uTriangleCount, 1984u);
		ASSERT_NE(CGraphicBase::ms_pkCylinderMesh, nullptr);
		EXPECT_EQ(CGraphicBase::ms_pkCylinderMesh->uVertexCount, 90u);
		EXPECT_EQ(CGraphicBase::ms_pkCylinderMesh->uTriangleCount, 144u);
	}

	TEST_F(GraphicDevice, ImmediateRingAndSharedIndexBuffers)
	{
		SPDTVertex av[16] = {};
		CGraphicBase::ms_uPDTRingPosition = 0;
		EXPECT_FALSE(SetPDTStream(av, 0));	// nothing: the ring stays
		EXPECT_EQ(CGraphicBase::ms_uPDTRingPosition, 0u);
		EXPECT_FALSE(SetPDTStream(av, 16));	// too many: the ring moves on anyway
		EXPECT_EQ(CGraphicBase::ms_uPDTRingPosition, 1u);
		CGraphicBase::ms_uPDTRingPosition = 0;
		ASSERT_TRUE(SetPDTStream(av, 3));
		SBgfxBuffer* pkFirst = STATEMANAGER.GetStream(0).pkBuffer;
		EXPECT_EQ(STATEMANAGER.GetStream(0).uStride, 24u);
		for (int i = 0; i < 99; ++i)
			ASSERT_TRUE(SetPDTStream(av, 3));
		ASSERT_TRUE(SetPDTStream(av, 3));	// the 101st call
		EXPECT_EQ(STATEMANAGER.GetStream(0).pkBuffer, pkFirst);

		SetSharedIndexBuffer(5);
		EXPECT_EQ(STATEMANAGER.GetIndices().pkBuffer, CGraphicBase::ms_apkSharedIndexBuffers[5]);
		SetSharedIndexBuffer(7);	// ignored
		EXPECT_EQ(STATEMANAGER.GetIndices().pkBuffer, CGraphicBase::ms_apkSharedIndexBuffers[5]);
		const uint16_t* c_pw = reinterpret_cast<const uint16_t*>(CGraphicBase::ms_apkSharedIndexBuffers[5]->GetMirror());
		EXPECT_EQ(c_pw[0], 0);
		EXPECT_EQ(c_pw[1], 2);
		EXPECT_EQ(c_pw[5], 1);
	}
}
