// The sample player race of the build's "pc" archive drawn as the game frame draws a character,
// headless on llvmpipe, against golden images: the character's update, the actor's steps, its
// transform and deformation, the effect manager's update, the character's render, the effects'
// render and the text tails' frame. The player carries its body, hair and the locale's sword and
// wears its name tag; it rides the sample horse; it shows an affect; it walks with dust at its
// feet; it shows a damage number of seven digits with its separators; its tag sits under a chat
// bubble. Each picture is drawn three times from a new character and must come out the same.
#include "tests/graphics/ImageTestSupport.h"
#include "tests/graphics/TextTestSupport.h"

#include "actor/ActorInstance.h"
#include "actor/RaceData.h"
#include "actor/RaceManager.h"
#include "actor/RaceMotionTable.h"
#include "actor/WeaponTrace.h"
#include "base/PackKeyFile.h"
#include "base/PackKeys.h"
#include "base/Random.h"
#include "base/TextCodePage.h"
#include "base/TextFileLoader.h"
#include "base/Timer.h"
#include "effect/EffectManager.h"
#include "effect/EffectMesh.h"
#include "game/CharacterWorkerPool.h"
#include "game/GameSwitches.h"
#include "game/InstanceBase.h"
#include "game/ItemManager.h"
#include "game/PythonCharacterManager.h"
#include "game/PythonTextTail.h"
#include "graphics/GraphicMarkInstance.h"
#include "graphics/GraphicTextInstance.h"
#include "graphics/PythonGraphic.h"
#include "model/DynamicPNTBuffers.h"
#include "model/GraphicThing.h"
#include "platform/File.h"
#include "tools/packwriter/PackWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>

namespace
{
	const uint32_t c_dwPlayerRace = 0;		// the sample player, loaded by its folder
	const uint32_t c_dwHorseRace  = 20101;	// the sample horse
	const uint32_t c_dwSword      = 10;		// the locale's sword and bow
	const uint32_t c_dwBow        = 2000;
	const uint32_t c_dwAffect     = 10;		// an affect without rules of its own: its plain effect
	const char     c_szRace[]     = "d:/vesk work/pc/sample/";
	const char     c_szEffects[]  = "d:/vesk work/effect/pc/";

	size_t DifferentPixels(const rendertest::SRGBImage& a, const rendertest::SRGBImage& b);
	int    MaxChannelDifference(const rendertest::SRGBImage& a, const rendertest::SRGBImage& b);

	class CPlayerRenderTest : public texttest::CTextTest, public ::testing::WithParamInterface<int>
	{
	protected:
		void SetUp() override
		{
			rendertest::UseSkinPath(GetParam());
			m_uWidth = m_uHeight = 128;
			CTextTest::SetUp();
			SetModelDecisionsForTest(0, GetParam());
			RegisterGraphicThingFactory(*m_pkResources);
			CEffectMesh::RegisterResourceFactory();
			const std::string c_strPacks = std::string(K4_BINARY_DIR) + "/data/pack/";
			if (!std::filesystem::exists(c_strPacks + "pc.pck") || !std::filesystem::exists(c_strPacks + "locale.pck"))
				GTEST_SKIP() << "no sample data in this build";
			m_pkPacks->SetSearchMode(PACK_SEARCH_PACK_FIRST);
			std::vector<uint8_t> vecKeyText;
			std::string          strError;
			ASSERT_TRUE(platform::ReadWholeFile(K4_PACK_KEYS, vecKeyText));
			ASSERT_TRUE(ParsePackKeyFile(reinterpret_cast<const char*>(vecKeyText.data()), vecKeyText.size(), m_kBuildKeys, &strError)) << strError;
			SetPackKeySource(&m_kBuildKeys);
			ASSERT_TRUE(m_pkPacks->RegisterPack((c_strPacks + "pc").c_str(), "*"));
			ASSERT_TRUE(m_pkPacks->RegisterPack((c_strPacks + "locale").c_str(), "*"));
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

			// The locale's items: the weapons' models and kinds.
			ASSERT_TRUE(m_kItems.LoadItemList("locale/vesk/item_list.txt"));
			ASSERT_TRUE(m_kItems.LoadItemTable("locale/vesk/item_proto"));

			m_kTimer.SetFixedStep();
			m_pkRaces = std::make_unique<CRaceManager>();
			m_pkRaces->RegisterRaceName(c_dwPlayerRace, (std::string("#") + c_szRace).c_str());
			m_pkRaces->RegisterRaceName(c_dwHorseRace, "horse");
			RegisterSampleRace();
			if (HasFatalFailure())
				return;

			m_pkEffects = std::make_unique<CEffectManager>();
			const std::string c_strEffects = c_szEffects;
			struct SEffect
			{
				uint32_t    dwType;
				std::string strFile;
			};
			for (const SEffect& c_rk : {SEffect{CInstanceBase::EFFECT_DUST, "dust.mse"}, SEffect{CInstanceBase::EFFECT_HORSE_DUST, "dust.mse"},
			                            SEffect{CInstanceBase::EFFECT_HIT, "hit.mse"}, SEffect{CInstanceBase::EFFECT_DAMAGE_TARGET, "damage.mse"},
			                            SEffect{CInstanceBase::EFFECT_DAMAGE_SELFDAMAGE, "damage.mse"},
			                            SEffect{CInstanceBase::EFFECT_DAMAGE_SELFDAMAGE2, "damage.mse"},
			                            SEffect{CInstanceBase::EFFECT_DAMAGE_POISON, "damage.mse"},
			                            SEffect{CInstanceBase::EFFECT_DAMAGE_MISS, "miss.mse"},
			                            SEffect{CInstanceBase::EFFECT_DAMAGE_TARGETMISS, "miss.mse"},
			                            SEffect{CInstanceBase::EFFECT_AFFECT + c_dwAffect, "affect.mse"}})
				ASSERT_TRUE(CInstanceBase::RegisterEffect(c_rk.dwType, "", (c_strEffects + c_rk.strFile).c_str(), false)) << c_rk.strFile;

			SetHairColorEnable(1);
			SetShowDamage(1);
			m_kTails.Initialize();
			m_kTails.EnablePKTitle(true);
			STATEMANAGER.SetRenderState(D3DRS_LIGHTING, 0);
		}

		void TearDown() override
		{
			m_kCharacters.Destroy();
			m_pkInstance.reset();
			CWeaponTrace::DestroyPool();
			m_kTails.Clear();
			m_kTails.EnablePKTitle(false);
			SetHairColorEnable(0);
			CInstanceBase::SetDustGap(0.0f);
			CInstanceBase::ClearEffectRegistry();
			if (m_pkEffects)
				m_pkEffects->Destroy();
			m_pkEffects.reset();
			DestroyEffectPools();
			DestroyEffectDataPools();
			DestroyEffectMeshDataPool();
			m_kItems.Destroy();
			CGraphicTextInstance::DestroyPool();
			CGraphicMarkInstance::DestroyPool();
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

		// What the registration script does for a player race that the motion list can't: the
		// weapon bones and the one-hand sword and horse modes from the race's own motion files.
		void RegisterSampleRace()
		{
			CRaceData* pkRace = nullptr;
			ASSERT_TRUE(m_pkRaces->GetRaceDataPointer(c_dwPlayerRace, &pkRace));
			pkRace->RegisterAttachingBoneName(CActorInstance::PART_WEAPON, "hand");
			pkRace->RegisterAttachingBoneName(CActorInstance::PART_WEAPON_LEFT, "hand");
			const std::string c_strFolder = c_szRace;
			for (const auto& c_rkMode : {std::pair<uint16_t, const char*>{MOTION_MODE_ONEHAND_SWORD, "onehand_"},
			                             std::pair<uint16_t, const char*>{MOTION_MODE_HORSE, "horse_"}})
			{
				pkRace->RegisterMotionMode(c_rkMode.first);
				for (const auto& c_rkMotion : {std::pair<uint16_t, const char*>{MOTION_WAIT, "wait"}, std::pair<uint16_t, const char*>{MOTION_WALK, "walk"},
				                               std::pair<uint16_t, const char*>{MOTION_RUN, "run"}, std::pair<uint16_t, const char*>{MOTION_NORMAL_ATTACK, "attack"},
				                               std::pair<uint16_t, const char*>{MOTION_DAMAGE, "damage"}, std::pair<uint16_t, const char*>{MOTION_DEAD, "die"}})
					ASSERT_NE(pkRace->RegisterMotionData(c_rkMode.first, c_rkMotion.first, (c_strFolder + c_rkMode.second + c_rkMotion.second + ".msd").c_str()), nullptr)
					    << c_rkMode.second << c_rkMotion.second;
				pkRace->RegisterNormalAttack(c_rkMode.first, MOTION_NORMAL_ATTACK);
			}
		}

		// The sample player, the main character, at the origin with its hair and weapon,
		// faded in; mounted on the sample horse when asked.
		void Create(uint32_t dwWeapon, uint32_t dwMount = 0, uint32_t dwArmor = 0)
		{
			CInstanceBase::SCreateRecord kRecord;
			kRecord.m_bType       = CActorInstance::TYPE_PC;
			kRecord.m_dwVID       = 1;
			kRecord.m_dwRace      = c_dwPlayerRace;
			kRecord.m_dwArmor     = dwArmor;
			kRecord.m_dwHair      = 1;
			kRecord.m_dwWeapon    = dwWeapon;
			kRecord.m_dwMountVnum = dwMount;
			kRecord.m_stName      = "Yolcu";
			kRecord.m_dwLevel     = 12;
			kRecord.m_dwEmpireID  = 1;
			kRecord.m_isMain      = true;
			m_kCharacters.Destroy();
			m_pkInstance.reset();
			m_pkEffects->DeleteAllInstances();
			SetRandomSeed(1);		// the particles' scatter is the same in every picture,
			m_kTimer.SetFixedStep();	// and so are the frames' steps (17, 16, ...): the step after
			const uint32_t c_dwBefore = m_kTimer.GetMilliseconds();	// a 16 is a 17
			m_kTimer.Advance();
			if (m_kTimer.GetMilliseconds() - c_dwBefore == 17)
				m_kTimer.Advance();
			CCharacterWorkerPool::SetDeformFrameCounter(0);
			m_pkInstance = std::make_unique<CInstanceBase>();
			m_kCharacters.RegisterInstance(kRecord.m_dwVID, m_pkInstance.get());
			ASSERT_TRUE(m_pkInstance->Create(kRecord));
			// The character fades in over its first frames: they run before the picture.
			for (int i = 0; i < 60 && (m_pkInstance->GetActorInstanceRef().IsAlphaFading() ||
			                           (m_pkInstance->GetHorseActor() && m_pkInstance->GetHorseActor()->IsAlphaFading())); ++i)
				Frame();
		}

		// One game frame of the character: its update, the actor's steps (a walking actor moves
		// fStep units along its advancing rotation, as a root bone would), transform and deform,
		// the effects' update; then the scene from a camera in front of the character (looking
		// fLookX units beside it): the character, the effects, and the text tails under the
		// interface's state.
		rendertest::SRGBImage Frame(float fStep = 0.0f, float fLookX = 0.0f)
		{
			m_kTimer.Advance();
			CCharacterWorkerPool::SetDeformFrameCounter(CCharacterWorkerPool::GetDeformFrameCounter() + 1);
			CInstanceBase&  rkInstance = *m_pkInstance;
			CActorInstance& rkActor = rkInstance.GetActorInstanceRef();
			BeginFrame(0xFF203040);
			m_kScreen.SetPerspective(40.0f, 1.0f, 10.0f, 2000.0f);
			SVector3 kAt;
			rkInstance.GetPixelPosition(&kAt);
			EXPECT_TRUE(m_kScreen.SetEyeCamera(kAt.x + fLookX, -kAt.y - 480.0f, 170.0f, kAt.x + fLookX, -kAt.y, 110.0f, 0.0f, 0.0f, 1.0f));
			EXPECT_TRUE(CScreen::BuildViewFrustum());	// the particles are culled by it
			rkInstance.Update();
			rkActor.UpdatePhysics();
			rkActor.RotationProcess();
			rkActor.ProcessAttacking();
			rkActor.MovementProcess();
			if (fStep > 0.0f && rkActor.IsMoving())
			{
				const float c_fRadian = rkActor.GetAdvancingRotation() * 3.141592f / 180.0f;
				rkActor.AddPositionOffset(std::sin(c_fRadian) * fStep, -std::cos(c_fRadian) * fStep, 0.0f);
			}
			if (CActorInstance* pkHorse = rkInstance.GetHorseActor())
				pkHorse->MotionProcess(false);
			rkActor.MotionProcess(true);
			rkInstance.Transform();
			rkInstance.Deform();
			m_pkEffects->Update();
			rkInstance.Render();
			m_pkEffects->Render();
			m_kTails.HideAllTextTail();
			m_kTails.UpdateAllTextTail();
			m_kTails.ShowCharacterTextTail(rkInstance.GetVirtualID());
			m_kTails.UpdateShowingTextTail();
			m_kTails.ArrangeTextTail();
			CPythonGraphic kGraphic;
			kGraphic.SetInterfaceRenderState();
			m_kTails.Render();
			return EndFrameAndCapture();
		}

		// The scene built three times from a new character: the three pictures are the same, up
		// to a step of rounding (the first is returned). A first pass loads what the scene's effects draw with.
		rendertest::SRGBImage ThreeTimes(const std::function<rendertest::SRGBImage()>& c_rfnScene)
		{
			c_rfnScene();
			const rendertest::SRGBImage c_kFirst = c_rfnScene();
			for (int i = 1; i < 3; ++i)
			{
				const rendertest::SRGBImage c_kAgain = c_rfnScene();
				// The same up to the rounding of blended particles (the goldens' tolerance is 3).
				EXPECT_LE(MaxChannelDifference(c_kAgain, c_kFirst), 1) << "repeat " << i << ": " << DifferentPixels(c_kAgain, c_kFirst) << " pixels differ";
			}
			return c_kFirst;
		}

		SPackKeySet                    m_kBuildKeys;
		CTimer                         m_kTimer;
		CCameraManager                 m_kCameras;
		CScreen                        m_kScreen;
		CItemManager                   m_kItems;
		std::unique_ptr<CRaceManager>  m_pkRaces;
		std::unique_ptr<CEffectManager> m_pkEffects;
		CPythonCharacterManager        m_kCharacters;
		CPythonTextTail                m_kTails;
		std::unique_ptr<CInstanceBase> m_pkInstance;
	};

	int MaxChannelDifference(const rendertest::SRGBImage& a, const rendertest::SRGBImage& b)
	{
		int iMax = a.vecRGB.size() == b.vecRGB.size() ? 0 : 255;
		for (size_t i = 0; i < a.vecRGB.size() && i < b.vecRGB.size(); ++i)
			iMax = std::max(iMax, std::abs(int(a.vecRGB[i]) - int(b.vecRGB[i])));
		return iMax;
	}

	size_t DifferentPixels(const rendertest::SRGBImage& a, const rendertest::SRGBImage& b)
	{
		size_t n = 0;
		for (size_t i = 0; i + 2 < a.vecRGB.size() && i + 2 < b.vecRGB.size(); i += 3)
			n += (a.vecRGB[i] != b.vecRGB[i] || a.vecRGB[i + 1] != b.vecRGB[i + 1] || a.vecRGB[i + 2] != b.vecRGB[i + 2]) ? 1 : 0;
		return n;
	}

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

	// The rows that hold any pixel other than the clear colour.
	std::pair<int, int> CoveredRows(const rendertest::SRGBImage& c_rk)
	{
		int iTop = -1, iBottom = -1;
		for (uint32_t y = 0; y < c_rk.uHeight; ++y)
			for (uint32_t x = 0; x < c_rk.uWidth; ++x)
			{
				const uint8_t* p = c_rk.At(x, y);
				if (p[0] != 0x20 || p[1] != 0x30 || p[2] != 0x40)
				{
					if (iTop < 0)
						iTop = int(y);
					iBottom = int(y);
				}
			}
		return {iTop, iBottom};
	}
}

TEST_P(CPlayerRenderTest, BodyHairSwordAndNameTag)
{
	const rendertest::SRGBImage c_kImage = ThreeTimes([&] {
		Create(c_dwSword);
		return Frame();
	});
	ASSERT_FALSE(HasFailure());
	EXPECT_EQ(m_pkInstance->GetActorInstanceRef().GetMotionMode(), MOTION_MODE_ONEHAND_SWORD) << "the sword's mode";
	EXPECT_GT(CoveredPixels(c_kImage), 500u) << "the character";
	ASSERT_NE(m_kTails.FindCharacterTextTail(1), nullptr);
	EXPECT_EQ(m_kTails.GetShownCharacterList().size(), 1u) << "the tag is drawn";
	EXPECT_TRUE(rendertest::MatchesGolden(c_kImage, "player_sword_tag"));

	// The hair is drawn over the head: without hair colours the player has none.
	SetHairColorEnable(0);
	Create(c_dwSword);
	SetHairColorEnable(1);
	EXPECT_EQ(m_pkInstance->GetPart(CActorInstance::PART_HAIR), 0u);
	EXPECT_GT(DifferentPixels(Frame(), c_kImage), 40u) << "the hair";

	// The bow takes the same bone; the armour gives its grey shape (the item table's shape is
	// read while armour specular is on).
	SetArmorSpecularEnable(1);
	Create(c_dwBow, 0, 11200);
	SetArmorSpecularEnable(0);
	const rendertest::SRGBImage c_kBow = Frame();
	EXPECT_EQ(m_pkInstance->GetActorInstanceRef().GetMotionMode(), MOTION_MODE_BOW) << "the bow's mode";
	EXPECT_GT(DifferentPixels(c_kBow, c_kImage), 200u) << "the armour and the bow";
}

TEST_P(CPlayerRenderTest, Mounted)
{
	Create(c_dwSword);
	const size_t c_uOnFoot = CoveredPixels(Frame());
	const rendertest::SRGBImage c_kImage = ThreeTimes([&] {
		Create(c_dwSword, c_dwHorseRace);
		return Frame();
	});
	ASSERT_TRUE(m_pkInstance->IsMountingHorse());
	EXPECT_EQ(m_pkInstance->GetActorInstanceRef().GetMotionMode(), MOTION_MODE_HORSE_ONEHAND_SWORD);
	EXPECT_GT(CoveredPixels(c_kImage), c_uOnFoot + 200u) << "the horse under the rider";
	EXPECT_TRUE(rendertest::MatchesGolden(c_kImage, "player_mounted"));
}

TEST_P(CPlayerRenderTest, WithAnAffect)
{
	const auto Scene = [&](bool bAffect) {
		Create(c_dwSword);
		if (bAffect)
			m_pkInstance->SetAffect(c_dwAffect, true);
		rendertest::SRGBImage k;
		for (int i = 0; i < 20; ++i)
			k = Frame();
		return k;
	};
	const rendertest::SRGBImage c_kPlain = Scene(false);
	EXPECT_EQ(m_pkEffects->GetInstanceCount(), 0u);
	const rendertest::SRGBImage c_kImage = ThreeTimes([&] { return Scene(true); });
	EXPECT_EQ(m_pkEffects->GetInstanceCount(), 1u) << "the affect's effect";
	EXPECT_GT(DifferentPixels(c_kImage, c_kPlain), 20u) << "the ring shows";
	EXPECT_TRUE(rendertest::MatchesGolden(c_kImage, "player_affect"));
	m_pkInstance->SetAffect(c_dwAffect, false);
	EXPECT_EQ(m_pkEffects->GetInstanceCount(), 0u) << "the effect goes with the affect";
}

TEST_P(CPlayerRenderTest, MidWalkWithDust)
{
	CInstanceBase::SetDustGap(40.0f);
	const rendertest::SRGBImage c_kImage = ThreeTimes([&] {
		Create(c_dwSword);
		EXPECT_TRUE(m_pkInstance->MoveToDestPosition(SVector3(-2000.0f, 0.0f, 0.0f)));
		rendertest::SRGBImage k;
		for (int i = 0; i < 12; ++i)
			k = Frame(8.0f);
		return k;
	});
	EXPECT_TRUE(m_pkInstance->IsWalking());
	EXPECT_GT(m_pkEffects->GetInstanceCount(), 0u) << "the dust at the feet";
	EXPECT_TRUE(rendertest::MatchesGolden(c_kImage, "player_walk_dust"));
}

TEST_P(CPlayerRenderTest, ADamageNumberOfSevenDigits)
{
	// Seven digits and two separators run leftwards from the character: the camera looks there.
	const rendertest::SRGBImage c_kImage = ThreeTimes([&] {
		Create(c_dwSword);
		m_pkInstance->AddDamageEffect(1234567u, 0, false, true);
		rendertest::SRGBImage k;
		for (int i = 0; i < 6; ++i)
			k = Frame(0.0f, -120.0f);
		return k;
	});
	EXPECT_EQ(m_pkEffects->GetInstanceCount(), 9u) << "one effect per glyph";
	EXPECT_TRUE(rendertest::MatchesGolden(c_kImage, "player_damage"));
}

TEST_P(CPlayerRenderTest, TheTagUnderAChatBubble)
{
	Create(c_dwSword);
	const std::pair<int, int> c_kAlone = CoveredRows(Frame());
	const rendertest::SRGBImage c_kImage = ThreeTimes([&] {
		Create(c_dwSword);
		m_kTails.RegisterChatTail(1, "Merhaba!");
		return Frame();
	});
	ASSERT_NE(m_kTails.FindCharacterTextTail(1), nullptr);
	EXPECT_LT(CoveredRows(c_kImage).first, c_kAlone.first) << "the bubble stands above the tag";
	EXPECT_TRUE(rendertest::MatchesGolden(c_kImage, "player_chat"));
}

K4_ON_BOTH_SKIN_PATHS(CPlayerRenderTest);
