// A character drawn through its own render step on llvmpipe, headless, against golden images:
// on foot, mounted (the horse drawn first, then the rider) and with the direction line to its
// destination; the collision display (the shapes of the character's collision data, then its
// spheres over them); and the character with its name tag drawn by the text tails over it.
#include "tests/graphics/ImageTestSupport.h"
#include "tests/graphics/TextTestSupport.h"

#include "actor/ActorInstance.h"
#include "actor/RaceManager.h"
#include "base/PackKeyFile.h"
#include "base/PackKeys.h"
#include "base/TextCodePage.h"
#include "base/TextFileLoader.h"
#include "base/Timer.h"
#include "game/CharacterWorkerPool.h"
#include "game/InstanceBase.h"
#include "game/PythonCharacterManager.h"
#include "game/PythonTextTail.h"
#include "graphics/CollisionInstance.h"
#include "graphics/PythonGraphic.h"
#include "model/DynamicPNTBuffers.h"
#include "model/GraphicThing.h"
#include "platform/File.h"
#include "platform/Time.h"
#include "tools/packwriter/PackWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace
{
	class CCharacterRenderTest : public texttest::CTextTest, public ::testing::WithParamInterface<int>
	{
	protected:
		void SetUp() override
		{
			rendertest::UseSkinPath(GetParam());
			m_uWidth = m_uHeight = 96;
			CTextTest::SetUp();
			SetModelDecisionsForTest(0, GetParam());
			RegisterGraphicThingFactory(*m_pkResources);
			const std::string c_strKey = std::string(K4_BINARY_DIR) + "/data/pack/monster";
			if (!std::filesystem::exists(c_strKey + ".pck"))
				GTEST_SKIP() << "no sample data in this build";
			m_pkPacks->SetSearchMode(PACK_SEARCH_PACK_FIRST);
			// The sample packs are sealed with the build's keys: the fonts' pack is too.
			std::vector<uint8_t> vecKeyText;
			std::string          strError;
			ASSERT_TRUE(platform::ReadWholeFile(K4_PACK_KEYS, vecKeyText));
			ASSERT_TRUE(ParsePackKeyFile(reinterpret_cast<const char*>(vecKeyText.data()), vecKeyText.size(), m_kBuildKeys, &strError)) << strError;
			SetPackKeySource(&m_kBuildKeys);
			ASSERT_TRUE(m_pkPacks->RegisterPack(c_strKey.c_str(), "*"));
			CPackWriter kWriter(m_kBuildKeys, 3);
			for (const auto& c_rkFont : {std::pair<const char*, const char*>{"arial.ttf", texttest::c_szLiberationSans},
			                             std::pair<const char*, const char*>{"tahoma.ttf", texttest::c_szDejaVuSans}})
			{
				const std::string c_strBytes = texttest::ReadFile(c_rkFont.second);
				ASSERT_TRUE(kWriter.AddEntry(c_rkFont.first, c_strBytes.data(), c_strBytes.size(), PACK_FLAG_COMPRESSED | PACK_FLAG_ENCIPHERED, &strError)) << strError;
			}
			std::filesystem::create_directories("pack");
			ASSERT_TRUE(kWriter.Write("pack/fonts.pck", &strError)) << strError;
			ASSERT_TRUE(m_pkPacks->RegisterRootPack("pack/fonts"));
			m_kTimer.SetFixedStep();
			m_pkRaces = std::make_unique<CRaceManager>();
			m_pkRaces->RegisterRaceName(101, "wolf");
			STATEMANAGER.SetRenderState(D3DRS_LIGHTING, 0);
		}
		void TearDown() override
		{
			CInstanceBase::SetDirectionLine(false);
			m_kCharacters.Destroy();
			m_pkInstance.reset();
			m_kTails.Clear();
			m_kTails.EnablePKTitle(false);
			ReleaseDefaultFontResources();	// the font belongs to this test's resource manager
			if (m_pkRaces)
				m_pkRaces->ClearRaces();
			m_pkRaces.reset();
			DestroyModelInstancePools();
			DestroyDynamicPNTBuffers();
			m_pkResources->BeginShutdown();
			m_pkResources->__DestroyResourceMap();
			ClearTextFileLoaderCache();
			SetModelDecisionsForTest(-1, -1);
			rendertest::UseSkinPath(0);
			CTextTest::TearDown();
			WipePackKeySet(m_kBuildKeys);
		}

		// A wolf character at the origin, faded in.
		void Create(uint32_t dwMount, const char* c_szName = "", uint32_t dwLevel = 0)
		{
			CInstanceBase::SCreateRecord kRecord;
			kRecord.m_bType       = CActorInstance::TYPE_ENEMY;
			kRecord.m_dwVID       = 1;
			kRecord.m_dwRace      = 101;
			kRecord.m_dwMountVnum = dwMount;
			kRecord.m_stName      = c_szName;
			kRecord.m_dwLevel     = dwLevel;
			m_kCharacters.Destroy();
			m_pkInstance = std::make_unique<CInstanceBase>();
			m_kCharacters.RegisterInstance(kRecord.m_dwVID, m_pkInstance.get());	// as the game does, before the tag is made
			ASSERT_TRUE(m_pkInstance->Create(kRecord));
			m_pkInstance->GetActorInstanceRef().SetAlpha(1.0f);
			if (m_pkInstance->GetHorseActor())
			{
				m_pkInstance->GetHorseActor()->SetAlpha(1.0f);
				m_pkInstance->GetHorseActor()->SetRotation(90.0f);
			}
			for (int i = 0; i < 60 && (m_pkInstance->GetActorInstanceRef().IsAlphaFading() ||
			                           (m_pkInstance->GetHorseActor() && m_pkInstance->GetHorseActor()->IsAlphaFading())); ++i)
				Draw();
		}

		// One frame of the character's steps, then it is drawn under a camera looking down on it; with
		// the tags, from a camera over the character's place, followed by the text tails' frame
		// under that camera and their drawing through the interface's state.
		rendertest::SRGBImage Draw(bool bTags = false)
		{
			m_kTimer.Advance();
			CActorInstance& rkActor = m_pkInstance->GetActorInstanceRef();
			if (CActorInstance* pkHorse = m_pkInstance->GetHorseActor())
				pkHorse->MotionProcess(false);
			rkActor.MotionProcess(false);
			m_pkInstance->Transform();
			m_pkInstance->Deform();
			BeginFrame(0xFF203040);
			m_kScreen.SetPerspective(40.0f, 1.0f, 1.0f, 1000.0f);
			// The whole wolf (about 156 units from its snout to its tail) in view from above; the
			// tags hang above the character's place: the tagged view looks down on that place.
			if (bTags)
				EXPECT_TRUE(m_kScreen.SetEyeCamera(0.0f, 0.0f, 300.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f));
			else
				EXPECT_TRUE(m_kScreen.SetEyeCamera(0.0f, -8.0f, 300.0f, 0.0f, -8.0f, 0.0f, 1.0f, 0.0f, 0.0f));
			m_pkInstance->Render();
			if (bTags)
			{
				m_kTails.HideAllTextTail();
				m_kTails.UpdateAllTextTail();
				m_kTails.ShowCharacterTextTail(m_pkInstance->GetVirtualID());
				m_kTails.UpdateShowingTextTail();
				m_kTails.ArrangeTextTail();
				CPythonGraphic kGraphic;
				kGraphic.SetInterfaceRenderState();
				m_kTails.Render();
			}
			return EndFrameAndCapture();
		}

		SPackKeySet                    m_kBuildKeys;
		CTimer                         m_kTimer;
		CCameraManager                 m_kCameras;
		CScreen                        m_kScreen;
		std::unique_ptr<CRaceManager>  m_pkRaces;
		CPythonCharacterManager        m_kCharacters;
		CPythonTextTail                m_kTails;
		std::unique_ptr<CInstanceBase> m_pkInstance;
	};

	size_t CoveredPixels(const rendertest::SRGBImage& c_rk)
	{
		size_t n = 0;
		for (uint32_t y = 0; y < c_rk.uHeight; ++y)
			for (uint32_t x = 0; x < c_rk.uWidth; ++x)
			{
				const uint8_t* p = c_rk.At(x, y);
				n += (p[0] != 0x20 || p[1] != 0x30 || p[2] != 0x40) ? 1 : 0;
			}
		return n;
	}
}

TEST_P(CCharacterRenderTest, OnFootMountedAndWithTheDirectionLine)
{
	Create(0);
	const rendertest::SRGBImage c_kOnFoot = Draw();
	const size_t c_uOnFoot = CoveredPixels(c_kOnFoot);
	EXPECT_GT(c_uOnFoot, 100u) << "the character is in view";
	EXPECT_TRUE(rendertest::MatchesGolden(c_kOnFoot, "character_on_foot"));

	// A hidden character (the display limit) draws nothing.
	m_pkInstance->SetHiddenByLimit(true);
	EXPECT_EQ(CoveredPixels(Draw()), 0u);
	m_pkInstance->SetHiddenByLimit(false);

	// The direction line: blue, from the character to its destination at its height.
	CInstanceBase::SetDirectionLine(true);
	m_pkInstance->GetActorInstanceRef().SetMovingTarget(SVector3(8.0f, 0.0f, 0.0f));
	const rendertest::SRGBImage c_kLine = Draw();
	EXPECT_TRUE(rendertest::MatchesGolden(c_kLine, "character_direction_line"));
	size_t uBlue = 0;
	for (uint32_t y = 0; y < c_kLine.uHeight; ++y)
		for (uint32_t x = 0; x < c_kLine.uWidth; ++x)
			uBlue += (c_kLine.At(x, y)[2] > 0xC0 && c_kLine.At(x, y)[0] < 0x40) ? 1 : 0;
	EXPECT_GT(uBlue, 3u) << "the line is drawn";
	EXPECT_EQ(STATEMANAGER.GetRenderState(D3DRS_LIGHTING), 0u) << "the states are back";
	CInstanceBase::SetDirectionLine(false);

	Create(101);
	ASSERT_TRUE(m_pkInstance->IsMountingHorse());
	const rendertest::SRGBImage c_kMounted = Draw();
	EXPECT_GT(CoveredPixels(c_kMounted), 100u);
	EXPECT_TRUE(rendertest::MatchesGolden(c_kMounted, "character_mounted"));
	// The horse is drawn on its own: with the rider faded out it still shows.
	m_pkInstance->GetActorInstanceRef().SetBlendRenderMode();
	m_pkInstance->GetActorInstanceRef().SetAlpha(0.0f);
	EXPECT_GT(CoveredPixels(Draw()), 100u) << "the horse without its rider";
	m_pkInstance->DismountHorse();
	EXPECT_EQ(CoveredPixels(Draw()), 0u) << "nor the rider nor a horse";
}

// The collision display: a box of the character's collision data that fills the view, in the
// colour set before, and the spheres drawn over it (the green defending spheres last, over the
// yellow bounding sphere where they meet).
TEST_P(CCharacterRenderTest, TheCollisionDisplayDrawsTheShapesBeforeTheSpheres)
{
	Create(0);
	Draw();
	SCollisionShapeRecord kBox;
	kBox.dwType          = COLLISION_TYPE_AABB;
	kBox.afDimensions[0] = 400.0f;
	kBox.afDimensions[1] = 400.0f;
	kBox.afDimensions[2] = 10.0f;
	const CStaticCollisionDataVector c_kShapes = {kBox};
	CActorInstance& rkActor = m_pkInstance->GetActorInstanceRef();
	rkActor.UpdateCollisionData(&c_kShapes);
	ASSERT_EQ(rkActor.GetCollisionInstanceCount(), 1u);

	BeginFrame(0xFF203040);
	m_kScreen.SetPerspective(40.0f, 1.0f, 1.0f, 1000.0f);
	ASSERT_TRUE(m_kScreen.SetEyeCamera(0.0f, -8.0f, 300.0f, 0.0f, -8.0f, 0.0f, 1.0f, 0.0f, 0.0f));
	m_kScreen.SetDiffuseColor(0.9f, 0.6f, 0.2f);	// the box's colour
	m_pkInstance->RenderCollision();
	const rendertest::SRGBImage c_kShot = EndFrameAndCapture();
	size_t uBox = 0, uSpheres = 0;
	for (uint32_t y = 0; y < c_kShot.uHeight; ++y)
		for (uint32_t x = 0; x < c_kShot.uWidth; ++x)
		{
			const uint8_t* p = c_kShot.At(x, y);
			uBox += (std::abs(int(p[0]) - 229) < 24 && std::abs(int(p[1]) - 153) < 24 && std::abs(int(p[2]) - 51) < 24) ? 1 : 0;
			const bool c_bYellow = p[0] > 0xC0 && p[1] > 0xC0 && p[2] < 0x40;
			const bool c_bGreen = p[1] > 0xC0 && p[0] < 0x40 && p[2] < 0x40;
			const bool c_bBlue = p[2] > 0xC0 && p[0] < 0x40 && p[1] < 0x40;
			uSpheres += c_bYellow || c_bGreen || c_bBlue ? 1 : 0;
		}
	EXPECT_GT(uBox, size_t(c_kShot.uWidth) * c_kShot.uHeight / 2) << "the box fills the view";
	EXPECT_GT(uSpheres, 10u) << "the spheres are drawn over the box";
	EXPECT_EQ(STATEMANAGER.GetRenderState(D3DRS_LIGHTING), 0u) << "the states are back";
	rkActor.ClearCollisionData();
}

TEST_P(CCharacterRenderTest, TheWolfWithItsNameTag)
{
	m_kTails.Initialize();
	m_kTails.EnablePKTitle(true);	// levels are shown
	Create(0, "Kurt", 5);
	ASSERT_TRUE(m_pkInstance->IsTextTailAttached());
	const rendertest::SRGBImage c_kTagged = Draw(true);
	ASSERT_EQ(m_kTails.GetShownCharacterList().size(), 1u);
	const CPythonTextTail::STextTail* c_pkTag = m_kTails.FindCharacterTextTail(1);
	ASSERT_NE(c_pkTag, nullptr);
	EXPECT_EQ(c_pkTag->x, 48.0f) << "above the character's place, in the middle of the view";
	ASSERT_NE(c_pkTag->pLevelTextInstance, nullptr);
	EXPECT_TRUE(rendertest::MatchesGolden(c_kTagged, "character_name_tag"));
}

// A crowd skinned on the processor: from PARALLEL_MINIMUM entries the posing workers skin the
// vertices as well and the main thread only hands them to the device buffers (on the vertex
// programs' path they build the bone palettes). The crowd drawn
// after the pool's pass is the crowd the main thread skins itself for the same moment, and it
// moves from frame to frame (the hand-over is not a stale copy).
TEST_P(CCharacterRenderTest, ACrowdSkinnedOnThePosingWorkersDrawsWhatTheMainThreadSkins)
{
	std::ofstream("bgfx.ini") << "[bgfx]\nK4_DEFORM_THREADS=2\n";
	platform::SetProcessorCountOverride(8);
	CCharacterWorkerPool kPool;
	ASSERT_EQ(kPool.Start(), 2);
	std::vector<std::unique_ptr<CInstanceBase>> vecCrowd;
	std::vector<CInstanceBase*>                 vecLive;
	for (uint32_t i = 0; i < uint32_t(CCharacterWorkerPool::PARALLEL_MINIMUM) + 1; ++i)
	{
		CInstanceBase::SCreateRecord kRecord;
		kRecord.m_bType  = CActorInstance::TYPE_ENEMY;
		kRecord.m_dwVID  = i + 1;
		kRecord.m_dwRace = 101;
		kRecord.m_isMain = i == 0;
		auto pk = std::make_unique<CInstanceBase>();
		m_kCharacters.RegisterInstance(kRecord.m_dwVID, pk.get());
		ASSERT_TRUE(pk->Create(kRecord));
		pk->GetActorInstanceRef().SetAlpha(1.0f);
		pk->GetActorInstanceRef().SetPosition(float(i % 9) * 150.0f - 600.0f, float(i / 9) * -150.0f + 500.0f, 0.0f);
		vecLive.push_back(pk.get());
		vecCrowd.push_back(std::move(pk));
	}
	auto Step = [&] {
		m_kTimer.Advance();
		CCharacterWorkerPool::SetDeformFrameCounter(CCharacterWorkerPool::GetDeformFrameCounter() + 1);
		for (CInstanceBase* pk : vecLive)
			pk->GetActorInstanceRef().MotionProcess(false);
		kPool.TransformPass(vecLive, vecLive[0]);
		kPool.DeformPass(vecLive, {}, vecLive[0]);
	};
	auto Picture = [&] {
		BeginFrame(0xFF203040);
		m_kScreen.SetPerspective(40.0f, 1.0f, 1.0f, 4000.0f);
		EXPECT_TRUE(m_kScreen.SetEyeCamera(0.0f, 0.0f, 2000.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f));
		for (CInstanceBase* pk : vecLive)
			pk->Render();
		return EndFrameAndCapture();
	};
	auto Same = [](const rendertest::SRGBImage& a, const rendertest::SRGBImage& b) { return a.uWidth == b.uWidth && a.uHeight == b.uHeight && a.vecRGB == b.vecRGB; };

	Step();
	ASSERT_EQ(kPool.GetLastReport().iPosed, CCharacterWorkerPool::PARALLEL_MINIMUM + 1);
	// On the vertex programs' path the job builds the bone palettes instead.
	const int c_iEntries = CCharacterWorkerPool::PARALLEL_MINIMUM + 1;
	EXPECT_EQ(kPool.GetLastReport().iSkinAheadEntries, GetParam() ? 0 : c_iEntries) << "skinned by the job";
	EXPECT_EQ(kPool.GetLastReport().iPaletteEntries, GetParam() ? c_iEntries : 0);
	const rendertest::SRGBImage c_kFirst = Picture();
	EXPECT_GT(CoveredPixels(c_kFirst), 300u) << "the crowd is in view";
	for (int i = 0; i < 30; ++i)
		Step();
	const rendertest::SRGBImage c_kPool = Picture();
	EXPECT_FALSE(Same(c_kFirst, c_kPool)) << "the crowd moved";
	for (CInstanceBase* pk : vecLive)
		pk->Deform();	// the same moment skinned on this thread
	EXPECT_TRUE(Same(Picture(), c_kPool));

	m_kCharacters.Destroy();
	vecLive.clear();
	vecCrowd.clear();
	kPool.Stop();
	platform::SetProcessorCountOverride(0);
	std::remove("bgfx.ini");
}

K4_ON_BOTH_SKIN_PATHS(CCharacterRenderTest);
