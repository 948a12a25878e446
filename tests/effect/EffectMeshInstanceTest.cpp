// The mesh instance: its animation's end, texture start frames, billboard type 3 without a path,
// alpha from time events times the frame's visibility, and the texture factor's clamping.
#include "effect/EffectMeshInstance.h"

#include "base/ResourceManager.h"
#include "base/TextFileLoader.h"
#include "base/UldaPackManager.h"
#include "effect/EffectMeshScript.h"
#include "graphics/GraphicImage.h"
#include "graphics/GraphicImageInstance.h"
#include "tools/k4effect/EffectWriter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

namespace
{
	// Drives a mesh instance directly, without an effect manager. Bind writes real files, loads
	// them through the resource manager and attaches the instance; the tests then step time and
	// look at the computed draw values.
	class CMeshInstanceTest : public testing::Test
	{
	protected:
		void SetUp() override
		{
			m_pkPacks     = std::make_unique<CUldaPackManager>();
			m_pkResources = std::make_unique<CResourceManager>();
			m_pkResources->RegisterResourceFactory("png", NewGraphicImage);
			CEffectMesh::RegisterResourceFactory();
		}
		void TearDown() override
		{
			// The instance goes first because it still holds the mesh and its images. The image
			// instances follow, then the resources they refer to, and last the pool that the mesh
			// data came from.
			m_kInstance.Destroy();
			CGraphicImageInstance::DestroyPool();
			m_pkResources->BeginShutdown();
			m_pkResources->__DestroyResourceMap();
			DestroyEffectMeshDataPool();
		}

		// A ten-frame ring mesh (visibility 0.5 on every frame) with two textures, and a script
		// element for it; the instance bound to it.
		void Bind(EffectWriter::SMeshGroup kGroup, size_t uMeshes = 1)
		{
			EffectWriter::SMesh kRing = EffectWriter::MakeRingMesh("tex.ifl", 4, 1.0f, 2.0f, 10, 0.0f);
			for (EffectWriter::SMeshFrame& rkFrame : kRing.vecFrames)
				rkFrame.fVisibility = 0.5f;
			// Writes uMeshes copies of the same ring, so a script element can be matched to each
			// mesh.
			const std::vector<uint8_t> c_vecBytes = EffectWriter::WriteMesh(std::vector<EffectWriter::SMesh>(uMeshes, kRing), EffectWriter::MESH_LAYOUT_MDEDATA002);
			// The stream is a temporary, closed at the end of the statement, so the file is
			// complete before anything loads it.
			std::ofstream("ring.mde", std::ios::binary).write(reinterpret_cast<const char*>(c_vecBytes.data()), std::streamsize(c_vecBytes.size()));
			const std::string c_strList = EffectWriter::WriteImageFileList({"a.png", "b.png"});
			std::ofstream("tex.ifl", std::ios::binary).write(c_strList.data(), std::streamsize(c_strList.size()));

			kGroup.strMeshFileName = "ring.mde";
			EffectWriter::SScript kScript;
			kScript.vecMeshes.push_back(kGroup);
			const std::string c_strText = EffectWriter::WriteScript(kScript);
			CTextFileLoader kLoader;
			ASSERT_TRUE(kLoader.LoadFromMemory("fx.mse", c_strText.data(), uint32_t(c_strText.size())));
			// The loader has to stand at the top node before it can step into the "mesh" group,
			// where LoadScript expects it.
			kLoader.SetTopNode();
			ASSERT_TRUE(kLoader.SetChildNode("mesh"));
			ASSERT_TRUE(m_kScript.LoadScript(kLoader));
			m_kInstance.Initialize();
			// The instance keeps the address, so the matrix is a fixture member and not a local of
			// Bind.
			m_kInstance.SetGlobalMatrixPointer(&m_kGlobal);
			m_kInstance.SetDataPointer(&m_kScript);
			// A failed ASSERT here returns from Bind only; the calling test would carry on.
			ASSERT_NE(m_kInstance.GetMesh(), nullptr);
		}

		static EffectWriter::SMeshGroup Group(float fFrameDelay, bool bLoop)
		{
			EffectWriter::SMeshGroup kGroup;
			kGroup.fFrameDelay = fFrameDelay;
			kGroup.iLoopEnable = bLoop ? 1 : 0;
			kGroup.vecElements.resize(1);
			// A short texture delay by default. Tests that need the texture to stand still raise
			// it.
			kGroup.vecElements[0].fTextureFrameDelay = 0.01f;
			return kGroup;
		}

		std::unique_ptr<CUldaPackManager> m_pkPacks;
		std::unique_ptr<CResourceManager> m_pkResources;
		CEffectMeshScript                 m_kScript;
		CEffectMeshInstance               m_kInstance;
		SMatrix                           m_kGlobal;
	};
}

TEST_F(CMeshInstanceTest, TenFramesOfFiftyMillisecondsEndAfterHalfASecond)
{
	Bind(Group(0.05f, false));
	int iSteps = 0;
	// The limit of 1000 keeps the test from hanging should the animation never end. The update
	// that returns false is not counted, which is why 49 is also accepted.
	while (m_kInstance.Update(0.01f) && iSteps < 1000)
		++iSteps;
	// 50 steps of 10 ms make 0.5 s; float sums may need one more.
	EXPECT_GE(iSteps, 49);
	EXPECT_LE(iSteps, 51);
	EXPECT_FALSE(m_kInstance.isActive());
}

TEST_F(CMeshInstanceTest, TextureStartFrameThreeDrawsNothingBeforeMeshFrameThree)
{
	EffectWriter::SMeshGroup kGroup = Group(0.1f, true);
	kGroup.vecElements.resize(2);
	kGroup.vecElements[1].iTextureStartFrame = 3;
	// At 100 s per texture frame the textures stand still, so only the mesh frame decides what is
	// drawn.
	kGroup.vecElements[0].fTextureFrameDelay = kGroup.vecElements[1].fTextureFrameDelay = 100.0f;
	Bind(kGroup, 2);
	CEffectMeshInstance::SMeshDraw kDraw;
	for (int iFrame = 0; iFrame < 4; ++iFrame)
	{
		ASSERT_EQ(m_kInstance.GetMeshFrameController().GetCurrentFrame(), iFrame);
		EXPECT_TRUE(m_kInstance.ComputeMeshDraw(0, SMatrix(), 0.0f, &kDraw)) << iFrame;
		// The second element stays undrawn for mesh frames 0, 1 and 2 and appears at 3, while the
		// first is drawn throughout.
		EXPECT_EQ(m_kInstance.ComputeMeshDraw(1, SMatrix(), 0.0f, &kDraw), iFrame >= 3) << iFrame;
		// Just over one 0.1 s frame, so each pass moves on exactly one mesh frame despite
		// rounding. Looping keeps Update returning true.
		ASSERT_TRUE(m_kInstance.Update(0.1001f));
	}
	EXPECT_FALSE(m_kInstance.ComputeMeshDraw(2, SMatrix(), 0.0f, &kDraw));	// no such mesh
}

TEST_F(CMeshInstanceTest, BillboardMoveWithoutPathStaysUnrotated)
{
	EffectWriter::SMeshGroup kGroup = Group(0.1f, true);
	kGroup.vecElements[0].iBillboardType = 3;
	Bind(kGroup);
	// Type 3 takes its rotation from movement along a path. With no path there is no direction,
	// and the result must be the plain identity matrix.
	const SMatrix c_kMatrix = m_kInstance.ComputeBillboardMatrix(3, SMatrix(), 0.016f);
	EXPECT_EQ(c_kMatrix, SMatrix());
}

TEST_F(CMeshInstanceTest, AlphaFromTimeEventsTimesVisibilityAndClampedColour)
{
	EffectWriter::SMeshGroup kGroup = Group(1.0f, true);
	// Pairs of time and value: alpha 0 at 0 s and 1 at 1 s, so at 0.25 s it interpolates to 0.25.
	kGroup.vecElements[0].vecAlphaEvents = {0.0f, 0.0f, 1.0f, 1.0f};
	// Red and blue lie outside 0 to 1 on purpose; without clamping they would spill into
	// neighbouring bytes of the packed colour.
	kGroup.vecElements[0].vecColorFactor = {2.0f, 0.5f, -1.0f, 1.0f};
	kGroup.vecElements[0].fTextureFrameDelay = 10.0f;
	Bind(kGroup);
	m_kInstance.Update(0.25f);
	ASSERT_FLOAT_EQ(m_kInstance.GetLocalTime(), 0.25f);
	CEffectMeshInstance::SMeshDraw kDraw;
	// The factor is packed with alpha in the top byte, then red, green and blue: 0x20, 0xFF, 0x80,
	// 0x00. Scaling rounds to nearest, so 0.125 x 255 = 31.875 becomes 32.
	ASSERT_TRUE(m_kInstance.ComputeMeshDraw(0, SMatrix(), 0.0f, &kDraw));
	// alpha 0.25 x visibility 0.5 = 0.125 -> 32; red 2 -> 255, green 0.5 -> 128, blue -1 -> 0.
	EXPECT_EQ(kDraw.dwTextureFactor, 0x20FF8000u);
	// The texture delay is 10 s, so after 0.25 s the first of the two listed images is still
	// showing.
	EXPECT_EQ(kDraw.pkImage, m_kInstance.GetTextureFrameController(0)->m_pImageInstanceVector[0]);
	EXPECT_EQ(m_kInstance.GetTextureFrameController(0)->m_pImageInstanceVector.size(), 2u);
	// The upper limit: 1.0 must give exactly 255 in each byte and not run over into the next.
	EXPECT_EQ(CEffectMeshInstance::ComposeTextureFactor(1.0f, 1.0f, 1.0f, 1.0f), 0xFFFFFFFFu);
}
