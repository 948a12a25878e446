// Models drawn through the real path on llvmpipe, headless: files written by the model and image
// writers, loaded through the packs and the resource manager, posed, deformed on the CPU and
// drawn by the thing instance's render slot; compared with golden images.
#include "tests/graphics/ImageTestSupport.h"
#include "model/GrannyLODController.h"
#include "model/GrannyModelInstance.h"

#include "graphics/GraphicDevice.h"
#include "graphics/GraphicImage.h"
#include "graphics/GraphicVertexBuffer.h"
#include "model/DynamicPNTBuffers.h"
#include "model/GrannyModel.h"
#include "model/GraphicThing.h"
#include "model/GraphicThingInstance.h"
#include "tools/k4model/ModelWriter.h"

#include <gtest/gtest.h>

using namespace imagetest;

namespace
{
	class CModelRenderTest : public CImageTest, public ::testing::WithParamInterface<int>
	{
	protected:
		void SetUp() override
		{
			rendertest::UseSkinPath(GetParam());
			CImageTest::SetUp();
			SetModelDecisionsForTest(0, GetParam());
			RegisterGraphicThingFactory(*m_pkResources);
			STATEMANAGER.SetRenderState(D3DRS_LIGHTING, 0);
			STATEMANAGER.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
		}
		void TearDown() override
		{
			for (CGraphicThingInstance* pk : m_vecInstances)
				CGraphicThingInstance::Delete(pk);
			DestroyModelInstancePools();
			DestroyDynamicPNTBuffers();	// the pooled deform buffers belong to this test's device
			for (CGraphicThing* pk : m_vecThings)
				pk->Release();
			GetSphereMapInstances()[0].Destroy();
			SetModelDecisionsForTest(-1, -1);
			rendertest::UseSkinPath(0);
			CImageTest::TearDown();
		}

		CGraphicThing* Thing(const char* c_szName, const K4Model::SContainer& c_rk)
		{
			WriteBytes(c_szName, K4Model::WriteContainer(c_rk));
			CGraphicThing* pk = GetGraphicThingOrEmpty(c_szName);
			EXPECT_NE(pk, nullptr);
			pk->AddRef();
			m_vecThings.push_back(pk);
			return pk;
		}
		CGraphicThingInstance* Place(CGraphicThing* pkThing, float x)
		{
			CGraphicThingInstance* pk = CGraphicThingInstance::New();
			pk->ReserveModelThing(1);
			pk->ReserveModelInstance(1);
			pk->RegisterModelThing(0, pkThing);
			EXPECT_TRUE(pk->SetModelInstance(0, 0, 0));
			pk->SetPosition(x, 0, 0);
			pk->UpdateTransform();
			m_vecInstances.push_back(pk);
			return pk;
		}
		bool BeginScene()
		{
			BeginFrame(0xFF101010);
			m_kScreen.SetPerspective(60.0f, 1.0f, 1.0f, 200.0f);
			return m_kScreen.SetEyeCamera(0, 10, 30, 0, 10, 0, 0, 1, 0);
		}

		// A device reset: none, before the first draw, or between the two times.
		enum ERebuild { REBUILD_NONE, REBUILD_BEFORE_DRAWING, REBUILD_AFTER_THE_FIRST_DRAW };
		void DrawSkinnedStripAtTwoTimes(ERebuild eRebuild = REBUILD_NONE);

		CCameraManager                      m_kCameras;
		CScreen                             m_kScreen;
		std::vector<CGraphicThing*>         m_vecThings;
		std::vector<CGraphicThingInstance*> m_vecInstances;
	};

	// A quad in the xy plane on bone b0, facing +z when bFront, with one material.
	K4Model::SMesh Quad(float x0, float y0, float x1, float y1, uint32_t dwMaterial, bool bFront)
	{
		K4Model::SMesh m;
		m.strName = "quad";
		const float c_af[4][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
		for (int i = 0; i < 4; ++i)
		{
			K4Model::SVertex v;
			v.afPosition[0] = c_af[i][0];
			v.afPosition[1] = c_af[i][1];
			v.afUV[0] = float(i & 1);
			v.afUV[1] = float(i >> 1);
			m.vecVertices.push_back(v);
		}
		m.vecIndices = bFront ? std::vector<uint16_t>{0, 2, 1, 1, 2, 3} : std::vector<uint16_t>{0, 1, 2, 1, 3, 2};
		m.vecMaterials = {dwMaterial};
		m.vecBindings = {{"b0", {x0, y0, -1}, {x1, y1, 1}}};
		return m;
	}
}

// The scene of both skinning paths: the two-bone strip, its motion at two times.
void CModelRenderTest::DrawSkinnedStripAtTwoTimes(ERebuild eRebuild)
{
	WriteBytes("strip.tga", WriteImage(Quadrants(8, 8), IMAGE_WRITE_TGA));
	CGraphicThing* pkThing = Thing("strip.gr2", K4Model::MakeTwoBoneStrip("strip.tga"));
	ASSERT_EQ(pkThing->GetModelCount(), 1);
	if (eRebuild == REBUILD_BEFORE_DRAWING)
	{
		// As on a device reset: the buffers lose their device objects and are made again.
		CGrannyModel* pkModel = pkThing->GetModelPointer(0);
		pkThing->DestroyDeviceObjects();
		EXPECT_EQ(pkModel->GetIndexBuffer(), nullptr);
		EXPECT_EQ(pkModel->GetSkinVertexBuffer(), nullptr);
		ASSERT_TRUE(pkThing->CreateDeviceObjects());
		ASSERT_NE(pkModel->GetIndexBuffer(), nullptr);
		ASSERT_NE(pkModel->GetSkinVertexBuffer(), nullptr);
	}
	CGraphicThingInstance* pk = Place(pkThing, 0.0f);
	pk->RegisterMotionThing(1, pkThing);
	ASSERT_TRUE(pk->SetMotion(1, 0.0f, 1, 1.0f));
	for (float t : {0.0f, 0.5f})
	{
		SCOPED_TRACE(t);
		CGrannyModelInstance* pkInstance = pk->GetPart(0)->GetModelInstance();
		pkInstance->AddElapsed(t);
		pkInstance->AdvanceTime(120);
		ASSERT_TRUE(BeginScene());
		pk->Deform();
		pk->Render();
		EXPECT_TRUE(rendertest::MatchesGolden(EndFrameAndCapture(), t == 0.0f ? "model_skinned_t0" : "model_skinned_t05"));
		if (t == 0.0f && eRebuild == REBUILD_AFTER_THE_FIRST_DRAW)
		{
			// Drawn once, a vertex-program model's skinned vertices live in the device buffer
			// alone: a reset keeps that buffer, the others are copied and made again.
			CGrannyModel* pkModel = pkThing->GetModelPointer(0);
			ASSERT_NE(pkModel->GetSkinVertexBuffer(), nullptr);
			const SBgfxBuffer* c_pkSkin = pkModel->GetSkinVertexBuffer()->GetDeviceBuffer();
			EXPECT_EQ(GetDeviceBufferMirror(c_pkSkin), nullptr);
			pkThing->DestroyDeviceObjects();
			EXPECT_EQ(pkModel->GetIndexBuffer(), nullptr);
			ASSERT_NE(pkModel->GetSkinVertexBuffer(), nullptr);
			EXPECT_EQ(pkModel->GetSkinVertexBuffer()->GetDeviceBuffer(), c_pkSkin);
			ASSERT_TRUE(pkThing->CreateDeviceObjects());
			ASSERT_NE(pkModel->GetIndexBuffer(), nullptr);
		}
	}
}

TEST_P(CModelRenderTest, SkinnedTwoBoneModelAtTwoTimes)
{
	DrawSkinnedStripAtTwoTimes();
}

// The bone palette in the vertex shader draws what the CPU deform draws.
TEST_P(CModelRenderTest, GpuSkinnedDrawMatchesTheCpuSkinnedGoldens)
{
	ASSERT_TRUE(CGraphicDevice::CanGpuSkin());	// llvmpipe skins on the CPU by choice, not for want of the path
	SetModelDecisionsForTest(0, 1);
	DrawSkinnedStripAtTwoTimes();
	ASSERT_EQ(m_vecInstances.size(), 1u);
	EXPECT_TRUE(m_vecInstances[0]->GetPart(0)->GetModelInstance()->IsGpuSkinned());
}

// The GPU path reads the skin source buffer, which then holds the only copy of the vertices.
TEST_P(CModelRenderTest, RebuiltDeviceObjectsDrawTheSameModel)
{
	SetModelDecisionsForTest(0, 1);
	DrawSkinnedStripAtTwoTimes(REBUILD_BEFORE_DRAWING);
	ASSERT_EQ(m_vecInstances.size(), 1u);
	EXPECT_TRUE(m_vecInstances[0]->GetPart(0)->GetModelInstance()->IsGpuSkinned());
}

TEST_P(CModelRenderTest, AResetAfterTheFirstDrawKeepsTheSkinnedVerticesOfTheVertexPrograms)
{
	SetModelDecisionsForTest(0, 1);
	DrawSkinnedStripAtTwoTimes(REBUILD_AFTER_THE_FIRST_DRAW);
}

TEST_P(CModelRenderTest, TexturedRigidModelWithTwoSidedAndSpecularMaterials)
{
	WriteBytes("red.png", WriteImage(Solid(4, 4, 0xFFC03030), IMAGE_WRITE_PNG));
	WriteBytes("blue.png", WriteImage(Solid(4, 4, 0xFF3030C0), IMAGE_WRITE_PNG));
	WriteBytes("sphere.png", WriteImage(Quadrants(8, 8), IMAGE_WRITE_PNG));
	GetSphereMapInstances()[0].SetImage(Image("sphere.png"));	// as the application fills the table
	K4Model::SContainer k;
	k.vecSkeletons.push_back({{K4Model::SBone{}}});
	k.vecSkeletons[0].vecBones[0].strName = "b0";
	K4Model::SMaterial kPlain, kTwoSided;
	kPlain.strTexture1 = kPlain.strMatch1 = "red.png";
	kTwoSided.strTexture1 = kTwoSided.strMatch1 = "blue.png";
	kTwoSided.dwFlags = 1;
	k.vecMaterials = {kPlain, kTwoSided};
	// Left: plain, facing the camera; middle: two-sided, facing away; right: plain facing away
	// (culled); top: plain, facing the camera.
	k.vecMeshes = {Quad(-12, 0, -5, 8, 0, true), Quad(-3, 0, 3, 8, 1, false), Quad(5, 0, 12, 8, 0, false), Quad(-3, 11, 3, 19, 0, true)};
	k.vecModels.push_back({"rigid", 0, 0, 7, {0, 1, 2, 3}});
	k.bWriteAnimChunk = false;
	CGraphicThing* pkThing = Thing("rigid.gr2", k);
	CGraphicThingInstance* pk = Place(pkThing, 0.0f);
	CGraphicThingInstance* pkShiny = Place(pkThing, 0.0f);
	pkShiny->SetPosition(0, 0, 0.5f);
	pkShiny->UpdateTransform();
	SMaterialData kShiny;
	kShiny.pImage = Image("red.png");
	kShiny.iSpecularMode = 1;
	kShiny.fSpecularPower = 0.3f;	// 30 % sphere map over the red image
	pkShiny->SetMaterialData(0, "red.png", kShiny);
	ASSERT_TRUE(BeginScene());
	STATEMANAGER.SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
	const uint32_t c_uFacesBefore = STATEMANAGER.GetFaceCount();
	pk->Deform();
	pk->Render();
	// The specular copy sits half a unit in front and covers the plain quads.
	pkShiny->Deform();
	pkShiny->Render();
	EXPECT_EQ(STATEMANAGER.GetFaceCount() - c_uFacesBefore, 16u) << "the scene's face count (app.GetFaceCount) has every triangle drawn";
	EXPECT_TRUE(rendertest::MatchesGolden(EndFrameAndCapture(), "model_rigid_materials"));
}

TEST_P(CModelRenderTest, TwoInstancesWithOneImageReplaced)
{
	WriteBytes("strip.tga", WriteImage(Solid(4, 4, 0xFFE0E0E0), IMAGE_WRITE_TGA));
	WriteBytes("green.tga", WriteImage(Solid(4, 4, 0xFF20C020), IMAGE_WRITE_TGA));
	CGraphicThing* pkThing = Thing("strip.gr2", K4Model::MakeTwoBoneStrip("strip.tga"));
	CGraphicThingInstance* pkLeft = Place(pkThing, -6.0f);
	CGraphicThingInstance* pkRight = Place(pkThing, 6.0f);
	pkRight->SetMaterialImagePointer(0, "STRIP.TGA", Image("green.tga"));
	ASSERT_TRUE(BeginScene());
	for (CGraphicThingInstance* pk : {pkLeft, pkRight})
	{
		pk->Deform();
		pk->Render();
	}
	EXPECT_TRUE(rendertest::MatchesGolden(EndFrameAndCapture(), "model_two_instances"));
	// The model's own material kept its image.
	EXPECT_EQ(pkThing->GetModelPointer(0)->GetMaterialPalette().GetMaterialPointer(0)->GetImagePointer(0), Image("strip.tga"));
}

K4_ON_BOTH_SKIN_PATHS(CModelRenderTest);
