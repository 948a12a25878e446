// Trees of the forest over descriptions written by the tree writer: main trees and instances,
// their lifetimes and keys, the wind on a fake clock, the level of detail by distance, the
// buffers of each part, the draws of each render flag, collision objects and the decoration
// tree of the map.
#include "actor/ActorTreeForest.h"
#include "base/CRC32.h"
#include "base/PropertyManager.h"
#include "graphics/Camera.h"
#include "graphics/CollisionInstance.h"
#include "graphics/GraphicImageInstance.h"
#include "graphics/GraphicVertexBuffer.h"
#include "graphics/StateManager.h"
#include "tests/world/MapTestSupport.h"
#include "tests/world/TreeTestSupport.h"
#include "world/MapManager.h"
#include "world/MapOutdoor.h"
#include "world/SpeedTreeForestDirectX8.h"
#include "world/SpeedTreeWrapper.h"
#include "world/treekit/SpeedTreeRT.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace maptest;
using namespace treetest;

namespace
{
	float s_fClock = 0.0f;
	float FakeClock() { return s_fClock; }

	class CTreeTest : public testing::Test
	{
	protected:
		void SetUp() override
		{
			CSpeedTreeRT::ResetProcessSettings();
			CSpeedTreeForestDirectX8::SetClock(&FakeClock);
			s_fClock = 10.0f;
			m_kWorld.AddFile(c_szOak, TreeFile(Oak()));
			m_kWorld.AddFile(c_szFir, TreeFile(Fir()));
			m_kWorld.AddFile("d:/vesk work/tree/ten.spt", TreeFile(OfHeight(10.0f)));
			ASSERT_TRUE(m_kWorld.Seal());
		}
		void TearDown() override
		{
			DestroyCollisionInstancePools();	// the shapes the trees gave back
			CSpeedTreeForestDirectX8::SetClock(nullptr);
			CSpeedTreeRT::ResetProcessSettings();
		}

		static uint32_t CRC(const char* c_sz) { return GetCaseCRC32(c_sz, std::strlen(c_sz)); }

		// The triangles one pass of the flags draws.
		uint32_t Triangles(CSpeedTreeForestDirectX8& rkForest, uint32_t dwFlags)
		{
			CGraphicBase::ms_dwFaceCount = 0;
			rkForest.Render(dwFlags);
			return CGraphicBase::ms_dwFaceCount;
		}

		static void LookFrom(float fDistance)
		{
			const float c_afPosition[3]  = {fDistance, 0.0f, 0.0f};
			const float c_afDirection[3] = {-1.0f, 0.0f, 0.0f};
			CSpeedTreeRT::SetCamera(c_afPosition, c_afDirection);
		}

		CMapWorld     m_kWorld;
		CStateManager m_kStates;
	};
}

TEST_F(CTreeTest, InstancesShareOneMainTreePerKeyAndDieWithTheForest)
{
	CSpeedTreeForestDirectX8 kForest;
	// The same key with another file name: the first file wins, the second is never read.
	CSpeedTreeWrapper* pkA = kForest.CreateInstance(0, 0, 0, CRC(c_szOak), c_szOak);
	CSpeedTreeWrapper* pkB = kForest.CreateInstance(500, 0, 0, CRC(c_szOak), "d:/vesk work/tree/missing.spt");
	CSpeedTreeWrapper* pkC = kForest.CreateInstance(0, 500, 0, CRC(c_szFir), c_szFir);
	ASSERT_TRUE(pkA && pkB && pkC);
	ASSERT_EQ(kForest.GetMainTreeMap().size(), 2u);
	CSpeedTreeWrapper* pkOak = kForest.GetMainTreeMap().at(CRC(c_szOak));
	EXPECT_FALSE(pkOak->IsInstance());
	EXPECT_TRUE(pkA->IsInstance() && pkA->GetMainTree() == pkOak && pkB->GetMainTree() == pkOak);
	uint32_t uCount = 0;
	EXPECT_EQ(pkOak->GetInstances(&uCount)[1], pkB);
	EXPECT_EQ(uCount, 2u);
	// Instances share what the main tree built.
	EXPECT_EQ(pkA->GetLeafBuffer(0), pkOak->GetLeafBuffer(0));
	EXPECT_EQ(pkA->GetBranchIndexBuffer(), pkOak->GetBranchIndexBuffer());
	EXPECT_EQ(pkA->GetCompositeImage(), pkOak->GetCompositeImage());
	EXPECT_EQ(pkA->GetType(), uint32_t(CSpeedTreeWrapper::ID));

	// The key folds case: a name in other letters finds the same tree.
	EXPECT_EQ(CRC("D:/Vesk Work/Tree/OAK.spt"), CRC(c_szOak));
	CSpeedTreeWrapper* pkD = kForest.CreateInstance(0, 0, 0, CRC("D:/Vesk Work/Tree/OAK.spt"), "D:/Vesk Work/Tree/OAK.spt");
	ASSERT_TRUE(pkD);
	EXPECT_EQ(pkD->GetMainTree(), pkOak);
	EXPECT_EQ(kForest.GetInstanceCount(), 4u);

	kForest.DeleteInstance(pkB);
	EXPECT_EQ(pkOak->GetInstanceList().size(), 2u);
	kForest.DeleteInstance(pkOak);	// a main tree is not an instance: ignored
	EXPECT_EQ(kForest.GetMainTreeMap().size(), 2u);
	kForest.Clear();
	EXPECT_TRUE(kForest.GetMainTreeMap().empty());
	EXPECT_EQ(kForest.GetInstanceCount(), 0u);
}

TEST_F(CTreeTest, LoadingSetsBoundsMaterialsLodDistancesAndTextures)
{
	CSpeedTreeForestDirectX8 kForest;
	CSpeedTreeWrapper* pkTen = nullptr;
	ASSERT_TRUE(kForest.GetMainTree(1, &pkTen, "d:/vesk work/tree/ten.spt"));
	const float* c_pfBox = pkTen->GetBoundingBox();
	const float c_fHeight = c_pfBox[5] - c_pfBox[2];
	float fNear = 0.0f, fFar = 0.0f;
	pkTen->GetSpeedTree()->GetLodLimits(fNear, fFar);
	EXPECT_NEAR(c_fHeight, 10.0f, 2.0f);
	EXPECT_FLOAT_EQ(fNear, 2.0f * c_fHeight);
	EXPECT_FLOAT_EQ(fFar, 9.0f * c_fHeight);
	EXPECT_EQ(pkTen->GetBranchMaterial().afDiffuse[3], 1.0f);

	// The fir names a composite image the packs do not hold: its fronds and leaves draw
	// untextured, and stage 1 is cleared for leaves. (Loaded images are shown by the render test.)
	CSpeedTreeWrapper* pkFir = nullptr;
	ASSERT_TRUE(kForest.GetMainTree(3, &pkFir, c_szFir));
	EXPECT_TRUE(pkFir->GetCompositeImage()->IsEmpty());
	EXPECT_TRUE(pkFir->GetShadowImage()->IsEmpty());
	pkFir->SetLeafTexture();
	EXPECT_EQ(m_kStates.GetTexture(0), nullptr);
	EXPECT_EQ(m_kStates.GetTexture(1), nullptr);
}

// Each level's strip draws from the start of one index buffer that holds the longest strip;
// each leaf level's buffer holds six vertices for each of that level's leaves.
TEST_F(CTreeTest, StripAndLeafBuffersFitEveryLevel)
{
	CSpeedTreeForestDirectX8 kForest;
	CSpeedTreeWrapper* pkOak = nullptr;
	ASSERT_TRUE(kForest.GetMainTree(2, &pkOak, c_szOak));
	CSpeedTreeRT& rkKit = *pkOak->GetSpeedTree();
	struct SPart
	{
		const char*                  c_szName;
		const std::vector<uint16_t>& c_rvecLengths;
		CGraphicIndexBuffer*         pkIndices;
		int                          iLevels;
	};
	const SPart c_akParts[] = {
		{"branches", pkOak->GetBranchStripLengths(), pkOak->GetBranchIndexBuffer(), rkKit.GetNumBranchLodLevels()},
		{"fronds", pkOak->GetFrondStripLengths(), pkOak->GetFrondIndexBuffer(), rkKit.GetNumFrondLodLevels()},
	};
	for (const SPart& c_rk : c_akParts)
	{
		ASSERT_EQ(c_rk.c_rvecLengths.size(), size_t(c_rk.iLevels)) << c_rk.c_szName;
		ASSERT_TRUE(c_rk.pkIndices) << c_rk.c_szName;
		const uint16_t c_wLongest = *std::max_element(c_rk.c_rvecLengths.begin(), c_rk.c_rvecLengths.end());
		EXPECT_EQ(c_rk.pkIndices->GetIndexCount(), c_wLongest) << c_rk.c_szName;
		for (size_t l = 0; l + 1 < c_rk.c_rvecLengths.size(); ++l)
			EXPECT_GE(c_rk.c_rvecLengths[l], c_rk.c_rvecLengths[l + 1]) << c_rk.c_szName << " level " << l;
		EXPECT_GT(c_rk.c_rvecLengths.back(), 2u) << c_rk.c_szName;
	}
	ASSERT_EQ(pkOak->GetLeafLodCount(), uint32_t(rkKit.GetNumLeafLodLevels()));
	CSpeedTreeRT::SGeometry kGeometry;
	for (uint32_t l = 0; l < pkOak->GetLeafLodCount(); ++l)
	{
		rkKit.GetGeometry(kGeometry, CSpeedTreeRT::GEOMETRY_LEAVES, -1, -1, int(l));
		ASSERT_TRUE(pkOak->GetLeafBuffer(l)) << "level " << l;
		EXPECT_EQ(pkOak->GetLeafBuffer(l)->GetVertexCount(), 6u * kGeometry.m_sLeaves0.m_usLeafCount) << "level " << l;
	}
}

// Near the camera the tree is at its richest, beyond nine heights only its billboards remain,
// and each flag draws its own part alone.
TEST_F(CTreeTest, LevelOfDetailByDistanceAndPartsByFlag)
{
	CSpeedTreeForestDirectX8 kForest;
	CSpeedTreeWrapper* pkTree = kForest.CreateInstance(0, 0, 0, CRC(c_szOak), c_szOak);
	ASSERT_TRUE(pkTree);
	const float c_fHeight = pkTree->GetBoundingBox()[5] - pkTree->GetBoundingBox()[2];
	struct SCase
	{
		const char* c_szName;
		float       fHeights;	// camera distance in tree heights
		float       fMinLod, fMaxLod;
	};
	const SCase c_akCases[] = {
		{"at the tree", 0.5f, 1.0f, 1.0f},
		{"inside the near limit", 1.9f, 1.0f, 1.0f},
		{"half-way", 5.5f, 0.2f, 0.8f},
		{"beyond the far limit", 12.0f, 0.0f, 0.0f},
	};
	uint32_t uPrevious = UINT32_MAX;
	for (const SCase& c_rk : c_akCases)
	{
		LookFrom(c_rk.fHeights * c_fHeight);
		pkTree->UpdateLod();
		const float c_fLod = pkTree->GetSpeedTree()->GetLodLevel();
		EXPECT_GE(c_fLod, c_rk.fMinLod) << c_rk.c_szName;
		EXPECT_LE(c_fLod, c_rk.fMaxLod) << c_rk.c_szName;
		// The pass sets the camera itself only with a camera manager; here the layer keeps ours.
		const uint32_t c_uBranches = Triangles(kForest, CSpeedTreeForestDirectX8::RENDER_BRANCHES);
		EXPECT_LE(c_uBranches, uPrevious) << c_rk.c_szName;
		uPrevious = c_uBranches;
	}
	// Far away: branches, fronds and leaves draw nothing, the billboard two triangles.
	EXPECT_EQ(Triangles(kForest, CSpeedTreeForestDirectX8::RENDER_BRANCHES | CSpeedTreeForestDirectX8::RENDER_FRONDS |
	                              CSpeedTreeForestDirectX8::RENDER_LEAVES), 0u);
	EXPECT_EQ(Triangles(kForest, CSpeedTreeForestDirectX8::RENDER_BILLBOARDS) % 2, 0u);
	EXPECT_GE(Triangles(kForest, CSpeedTreeForestDirectX8::RENDER_BILLBOARDS), 2u);

	// Near: every part draws, and the whole pass is the sum of the parts.
	LookFrom(c_fHeight);
	const uint32_t c_uBranch = Triangles(kForest, CSpeedTreeForestDirectX8::RENDER_BRANCHES);
	const uint32_t c_uFrond  = Triangles(kForest, CSpeedTreeForestDirectX8::RENDER_FRONDS);
	const uint32_t c_uLeaf   = Triangles(kForest, CSpeedTreeForestDirectX8::RENDER_LEAVES);
	const uint32_t c_uBoard  = Triangles(kForest, CSpeedTreeForestDirectX8::RENDER_BILLBOARDS);
	EXPECT_GT(c_uBranch, 0u);
	EXPECT_GT(c_uFrond, 0u);
	EXPECT_GT(c_uLeaf, 0u);
	EXPECT_EQ(c_uBoard, 0u);
	EXPECT_EQ(Triangles(kForest, CSpeedTreeForestDirectX8::RENDER_ALL), c_uBranch + c_uFrond + c_uLeaf + c_uBoard);
	// A hidden instance draws nothing.
	pkTree->Hide();
	EXPECT_EQ(Triangles(kForest, CSpeedTreeForestDirectX8::RENDER_ALL), 0u);
	pkTree->Show();
	// The leaf levels written in a pass are cleared after it.
	for (uint32_t l = 0; l < pkTree->GetLeafLodCount(); ++l)
		EXPECT_FALSE(pkTree->IsLeafLevelFilled(l)) << "level " << l;
}

// The shadow-style passes (0x20, 0x40) draw the same trees as the plain pass but keep the
// kit's camera, leave the alpha test and function as they found them, and 0x20 touches
// only stage 0's alpha, leaving stage 1 on.
TEST_F(CTreeTest, ShadowStylePassesKeepTheCameraAndTheirStages)
{
	CSpeedTreeForestDirectX8 kForest;
	ASSERT_TRUE(kForest.CreateInstance(0, 0, 0, CRC(c_szOak), c_szOak));
	CCameraManager kCameras;
	kCameras.GetCurrentCamera()->SetViewParams(SVector3(900.0f, 0.0f, 300.0f), SVector3(0.0f, 0.0f, 300.0f), SVector3(0.0f, 0.0f, 1.0f));
	using F = CSpeedTreeForestDirectX8;
	struct SCase
	{
		const char* c_szName;
		uint32_t    dwFlags;
		bool        bKitCamera;		// the pass gives the kit the current camera
		uint32_t    dwColorOp0;		// stage 0 colour after the pass (sentinel: untouched)
		uint32_t    dwColorOp1;		// stage 1 colour after the pass
	};
	const SCase c_akCases[] = {
		{"plain", F::RENDER_ALL, true, D3DTOP_MODULATE, D3DTOP_DISABLE},
		{"0x20", F::RENDER_ALL | F::RENDER_SHADOW, false, D3DTOP_ADD, D3DTOP_MODULATE2X},
		{"0x40", F::RENDER_ALL | F::RENDER_SHADOW_MASK, false, D3DTOP_MODULATE, D3DTOP_DISABLE},
		{"both", F::RENDER_ALL | F::RENDER_SHADOW | F::RENDER_SHADOW_MASK, false, D3DTOP_ADD, D3DTOP_MODULATE2X},
	};
	auto Stage = [&](uint32_t dwStage, uint32_t dwType) {
		uint32_t dwValue = 0;
		m_kStates.GetTextureStageState(dwStage, dwType, &dwValue);
		return dwValue;
	};
	LookFrom(600.0f);
	const uint32_t c_uPlain = Triangles(kForest, F::RENDER_ALL);
	ASSERT_GT(c_uPlain, 0u);
	for (const SCase& c_rk : c_akCases)
	{
		LookFrom(600.0f);
		m_kStates.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_ADD);
		m_kStates.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
		m_kStates.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE2X);
		m_kStates.SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_LESS);
		m_kStates.SetRenderState(D3DRS_ALPHATESTENABLE, 0);
		EXPECT_EQ(Triangles(kForest, c_rk.dwFlags), c_uPlain) << c_rk.c_szName << ": the same trees are drawn";
		float afPosition[3], afDirection[3];
		CSpeedTreeRT::GetCamera(afPosition, afDirection);
		EXPECT_FLOAT_EQ(afPosition[0], c_rk.bKitCamera ? 900.0f : 600.0f) << c_rk.c_szName;
		EXPECT_EQ(Stage(0, D3DTSS_COLOROP), c_rk.dwColorOp0) << c_rk.c_szName;
		EXPECT_NE(Stage(0, D3DTSS_ALPHAOP), uint32_t(D3DTOP_DISABLE)) << c_rk.c_szName << ": stage 0 alpha set up";
		EXPECT_EQ(Stage(1, D3DTSS_COLOROP), c_rk.dwColorOp1) << c_rk.c_szName;
		EXPECT_EQ(m_kStates.GetRenderState(D3DRS_ALPHAFUNC), uint32_t(D3DCMP_LESS)) << c_rk.c_szName;
		EXPECT_EQ(m_kStates.GetRenderState(D3DRS_ALPHATESTENABLE), 0u) << c_rk.c_szName;
	}
}

// A leaf level past the frame's scratch stops that tree's leaves for the frame: its buffer is
// made for no more leaves than the scratch holds, and nothing is written past it.
TEST_F(CTreeTest, ALeafLevelPastTheLimitDrawsNoLeaves)
{
	STreeDescription kDense = Oak();
	kDense.kFronds.bEnabled = false;
	kDense.vecLevels[1].kCount = {32.0f, 0.0f};
	kDense.vecLevels[2].kCount = {2.0f, 0.0f};
	kDense.kLeaves.kCount      = {64.0f, 0.0f};
	CMapWorld kWorld;
	kWorld.AddFile("d:/vesk work/tree/dense.spt", TreeFile(kDense));
	ASSERT_TRUE(kWorld.Seal());
	CSpeedTreeForestDirectX8 kForest;
	CSpeedTreeWrapper* pkTree = kForest.CreateInstance(0, 0, 0, 77, "d:/vesk work/tree/dense.spt");
	ASSERT_TRUE(pkTree);
	CSpeedTreeRT::SGeometry kGeometry;
	pkTree->GetMainTree()->GetSpeedTree()->GetGeometry(kGeometry, CSpeedTreeRT::GEOMETRY_LEAVES, -1, -1, 0);
	ASSERT_GT(kGeometry.m_sLeaves0.m_usLeafCount, uint32_t(CSpeedTreeWrapper::LEAF_LIMIT));
	ASSERT_TRUE(pkTree->GetLeafBuffer(0));
	EXPECT_EQ(pkTree->GetLeafBuffer(0)->GetVertexCount(), 6u * CSpeedTreeWrapper::LEAF_LIMIT);
	LookFrom(10.0f);
	EXPECT_EQ(Triangles(kForest, CSpeedTreeForestDirectX8::RENDER_LEAVES), 0u);
	EXPECT_GT(Triangles(kForest, CSpeedTreeForestDirectX8::RENDER_BRANCHES), 0u);
}

TEST_F(CTreeTest, WindOnAFakeClockAndStrengthChangesOnly)
{
	CSpeedTreeForestDirectX8 kForest;
	CSpeedTreeWrapper* pkA = kForest.CreateInstance(0, 0, 0, CRC(c_szOak), c_szOak);
	CSpeedTreeWrapper* pkB = kForest.CreateInstance(900, 0, 0, CRC(c_szOak), c_szOak);
	ASSERT_TRUE(pkA && pkB);
	// The pass, the map update and single-tree drawing each advance the time; in one frame
	// the wind moves once.
	s_fClock = 20.0f;
	kForest.Render(CSpeedTreeForestDirectX8::RENDER_ALL);
	const float c_fBase = kForest.GetAccumulatedTime();
	s_fClock = 20.5f;
	kForest.Render(CSpeedTreeForestDirectX8::RENDER_ALL);
	kForest.AdvanceTime(CSpeedTreeForestDirectX8::GetClockSeconds());
	pkA->OnRender();
	EXPECT_FLOAT_EQ(kForest.GetAccumulatedTime() - c_fBase, 0.5f);
	// The layer's clock runs from the first call.
	EXPECT_FLOAT_EQ(CSpeedTreeRT::GetTime(), 20.5f - 20.0f);

	// A strength equal to the forest's leaves every tree's own alone; another reaches all.
	kForest.SetWindStrength(0.4f);
	EXPECT_FLOAT_EQ(pkA->GetSpeedTree()->GetWindStrength(), 0.4f);
	pkB->GetSpeedTree()->SetWindStrength(0.9f);
	kForest.SetWindStrength(0.4f);
	EXPECT_FLOAT_EQ(pkB->GetSpeedTree()->GetWindStrength(), 0.9f);
	kForest.SetWindStrength(0.1f);
	EXPECT_FLOAT_EQ(pkA->GetSpeedTree()->GetWindStrength(), 0.1f);
	EXPECT_FLOAT_EQ(pkB->GetSpeedTree()->GetWindStrength(), 0.1f);
	// A tree placed now takes the forest's wind.
	CSpeedTreeWrapper* pkC = kForest.CreateInstance(0, 900, 0, CRC(c_szFir), c_szFir);
	ASSERT_TRUE(pkC);
	EXPECT_FLOAT_EQ(pkC->GetSpeedTree()->GetWindStrength(), 0.1f);
}

// The actors' forest makes trees whose collision shapes stand where the tree stands and move
// with it; the layer's box objects make no shape.
TEST_F(CTreeTest, CollisionObjectsThroughTheActorsForest)
{
	CSpeedTreeForestDirectX8 kForest;
	IActorTreeForest* pkActors = IActorTreeForest::InstancePtr();
	ASSERT_EQ(pkActors != nullptr, true);
	CSpeedTreeWrapper* pkTree = pkActors->CreateInstance(1000, 2000, 0, CRC(c_szOak), c_szOak);
	ASSERT_TRUE(pkTree);
	uint32_t uShapes = 0;
	for (uint32_t i = 0; i < pkTree->GetCollisionObjectCount(); ++i)
	{
		uint32_t uType = 0;
		float    afPosition[3], afDimensions[3];
		ASSERT_TRUE(pkTree->GetCollisionObject(i, &uType, afPosition, afDimensions));
		uShapes += uType != CSpeedTreeRT::CO_BOX;
	}
	EXPECT_EQ(pkTree->GetCollisionObjectCount(), 3u);	// a trunk cylinder, a crown sphere, a box
	EXPECT_EQ(pkTree->GetCollisionInstanceCount(), uShapes);
	ASSERT_EQ(uShapes, 2u);

	SMovingSphere kAtTrunk;
	kAtTrunk.v3Position    = SVector3(1000, 2000, 50);
	kAtTrunk.v3LastPosition = SVector3(1000, 2000, 50);
	kAtTrunk.fRadius       = 20.0f;
	SMovingSphere kAway = kAtTrunk;
	kAway.v3Position = kAway.v3LastPosition = SVector3(5000, 2000, 50);
	EXPECT_TRUE(pkTree->CollisionDynamicSphere(kAtTrunk));
	EXPECT_FALSE(pkTree->CollisionDynamicSphere(kAway));
	pkActors->SetPosition(pkTree, 5000, 2000, 0);
	EXPECT_FALSE(pkTree->CollisionDynamicSphere(kAtTrunk));
	EXPECT_TRUE(pkTree->CollisionDynamicSphere(kAway));
	EXPECT_EQ(pkTree->GetCollisionInstanceCount(), uShapes);

	// The bounding sphere rides half-way up the box.
	SVector3 kCentre;
	float    fRadius = 0.0f;
	pkTree->GetBoundingSphere(&kCentre, &fRadius);
	const float* b = pkTree->GetBoundingBox();
	EXPECT_FLOAT_EQ(kCentre.z, (b[5] - b[2]) * 0.5f);
	EXPECT_FLOAT_EQ(kCentre.x, 5000.0f);
	EXPECT_GT(fRadius, 0.0f);
	pkActors->DeleteInstance(pkTree);
	EXPECT_EQ(kForest.GetInstanceCount(), 0u);
}

TEST_F(CTreeTest, TheDecorationTreeReplacesTheOldOne)
{
	CSpeedTreeForestDirectX8 kForest;
	CMapOutdoor kMap;
	kMap.PlaceXMasTree(100, 100, 0, c_szOak, nullptr);
	CSpeedTreeWrapper* pkFirst = kMap.GetSpecialTree();
	ASSERT_TRUE(pkFirst);
	kMap.PlaceXMasTree(300, 100, 0, c_szFir, nullptr);
	ASSERT_TRUE(kMap.GetSpecialTree());
	EXPECT_EQ(kForest.GetInstanceCount(), 1u);
	EXPECT_EQ(kMap.GetSpecialTree()->GetTreePosition()[0], 300.0f);
	kMap.RemoveXMasTree();
	EXPECT_EQ(kMap.GetSpecialTree(), nullptr);
	EXPECT_EQ(kMap.GetSpecialTreeEffect(), -1);
	EXPECT_EQ(kForest.GetInstanceCount(), 0u);
}

// The sample map's block (0, 1) holds five trees of its two kinds: the forest loads each kind
// once, and the map's tree pass draws them while the tree part shows.
TEST(TreeSample, TheSampleMapsTreesStandInTheForest)
{
	std::string strError;
	CMapWorld kWorld;
	ASSERT_TRUE(AddSampleMap(kWorld, "src", "", &strError)) << strError;
	ASSERT_TRUE(kWorld.Seal());
	CStateManager kStates;
	{
		// The manager owns the tree renderer and the property manager.
		CMapManager kManager;
		for (const char* c_szProperty : {"property/sample_a1/broadleaf.prt", "property/sample_a1/pine.prt"})
			ASSERT_TRUE(kManager.GetPropertyManager().Register(c_szProperty)) << c_szProperty;
		const std::string c_strErrors = ErrorsOf([&] { EXPECT_TRUE(kManager.LoadMap("sample_a1", 6000.0f, 31600.0f, 0.0f)); });
		ASSERT_TRUE(kManager.IsMapReady()) << c_strErrors;
		CSpeedTreeForestDirectX8& rkForest = kManager.GetTreeForest();
		EXPECT_EQ(rkForest.GetMainTreeMap().size(), 2u) << c_strErrors;
		EXPECT_EQ(rkForest.GetInstanceCount(), 5u) << c_strErrors;
		CMapOutdoor& rkMap = kManager.GetMapOutdoorRef();
		CGraphicBase::ms_dwFaceCount = 0;
		rkMap.RenderTree();
		EXPECT_GT(CGraphicBase::ms_dwFaceCount, 0u);
		rkMap.SetVisiblePart(CMapOutdoor::PART_TREE, false);
		CGraphicBase::ms_dwFaceCount = 0;
		rkMap.RenderTree();
		EXPECT_EQ(CGraphicBase::ms_dwFaceCount, 0u);
		// The map's destruction takes its trees with it.
		kManager.DestroyEnvironmentAndMap();
		EXPECT_EQ(rkForest.GetInstanceCount(), 0u);
	}
	DestroyCollisionInstancePools();
}
