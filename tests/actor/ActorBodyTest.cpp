// The actor's body over a race the actor writer makes and a recording item table: the shape's
// level-of-detail files, weapons by sub-type with and without traces, item effects attached once
// with an identity matrix, the three lives of attached effects on the wrapping clock, trees, and
// the attribute instance that a building actor stands on.
#include "actor/ActorInstance.h"
#include "model/GrannyLODController.h"
#include "actor/ActorItemTable.h"
#include "actor/ActorMonsterTable.h"
#include "actor/ActorTreeForest.h"
#include "actor/RaceData.h"
#include "actor/RaceManager.h"
#include "actor/RaceMotionTable.h"
#include "actor/WeaponTrace.h"
#include "base/CRC32.h"
#include "base/ResourceManager.h"
#include "base/TextFileLoader.h"
#include "base/Timer.h"
#include "base/UldaPackManager.h"
#include "effect/EffectInstance.h"
#include "effect/EffectManager.h"
#include "graphics/AttributeData.h"
#include "graphics/AttributeInstance.h"
#include "graphics/Camera.h"
#include "graphics/GraphicImage.h"
#include "model/DynamicPNTBuffers.h"
#include "model/GraphicThing.h"
#include "tests/effect/EffectTestEnvironment.h"
#include "tools/attrwriter/AttributeWriter.h"
#include "tools/k4actor/ActorWriter.h"
#include "tools/k4image/ImageWriter.h"
#include "tools/k4model/ModelWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <optional>

namespace
{
	// Each of the three races is loaded in SetUp from a race file of its own: 60 is the full
	// character with shape, spheres, effect and motions, 61 names nothing but a tree, and 62 is a
	// model with attribute data.
	constexpr uint32_t c_dwRace = 60;
	constexpr uint32_t c_dwTreeRace = 61;
	constexpr uint32_t c_dwHouseRace = 62;
	const std::string  c_strFolder = "d:/vesk work/pc/probe/";
	const std::string  c_strLoop = "d:/vesk work/effect/loop.mse";
	const std::string  c_strOnce = "d:/vesk work/effect/once.mse";

	// VNUM_UNKNOWN gets no record in SetUp, so the item table answers false for it; the other four
	// are keys of that table.
	enum { VNUM_SWORD = 10, VNUM_BOW = 20, VNUM_FAN = 30, VNUM_GLOWING = 40, VNUM_UNKNOWN = 99 };

	// Stands in for the game's item data: SetUp fills the map directly and the actor asks through
	// GetItemData. For a vnum that is not in the map the answer is false and *pkOut stays as the
	// caller left it.
	class CItemTable : public IActorItemTable
	{
	public:
		bool GetItemData(uint32_t dwVnum, SActorItemData* pkOut) override
		{
			auto it = m_kItems.find(dwVnum);
			if (it == m_kItems.end())
				return false;
			*pkOut = it->second;
			return true;
		}
		// A std::map keeps references to its elements valid when others are added, so the record
		// __AddItem returns can still be filled in afterwards.
		std::map<uint32_t, SActorItemData> m_kItems;
	};

	class CMonsterTable : public IActorMonsterTable
	{
	public:
		// The value 30 for race 60 is what AMonstersShineLightsItsBody expects back as the
		// specular power of the body's material; the tree and the house get 0, as any other race
		// does.
		float GetSpecular(uint32_t dwRace) override { return dwRace == c_dwRace ? 30.0f : 0.0f; }
	};

	// Records each call as a line of text in the order it came, so a test can check that an old
	// tree is deleted before a new one is created. CreateInstance also notes the file name and its
	// CRC as the actor passed them.
	class CForest : public IActorTreeForest
	{
	public:
		CSpeedTreeWrapper* CreateInstance(float, float, float, uint32_t dwCRC, const char* c_szFileName) override
		{
			m_vecCalls.push_back("create " + std::string(c_szFileName) + " " + std::to_string(dwCRC));
			// The result is a mere token, the address of a byte and not of a tree: it must never
			// be dereferenced. It is not null, so the actor counts as having a tree, and it is the
			// same for each call, so two trees cannot be told apart by pointer.
			return reinterpret_cast<CSpeedTreeWrapper*>(&m_byTree);
		}
		void DeleteInstance(CSpeedTreeWrapper*) override { m_vecCalls.push_back("delete"); }
		void SetPosition(CSpeedTreeWrapper*, float, float, float) override { m_vecCalls.push_back("position"); }
		std::vector<std::string> m_vecCalls;
		uint8_t                  m_byTree = 0;
	};

	class CActorBody : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			// The tests move this clock themselves by calling Advance, so the ends of effect lives
			// and the fading of traces do not depend on how fast the machine runs.
			m_kTimer.SetFixedStep();
			m_kTimer.Advance();
			RegisterGraphicThingFactory(CResourceManager::Instance());
			CAttributeData::RegisterResourceFactory();
			CUldaPackManager::Instance().SetSearchMode(PACK_SEARCH_PACK_FIRST);

			// The model's texture is body.tga, the very name the shape's skin pair below replaces
			// with skin.png; if the two names differed, the skin test would find no texture to
			// replace.
			m_kEnvironment.AddFile(c_strFolder + "body.gr2", K4Model::WriteContainer(K4Model::MakeTwoBoneStrip(c_strFolder + "body.tga")));
			for (const char* c_szImage : {"skin.png", "guild.png"})
				m_kEnvironment.AddFile(c_strFolder + c_szImage, WriteImage(SRGBAImage(4, 4), IMAGE_WRITE_PNG));
			// Level-of-detail files exist for _01 and _02 but not for _03, so the search ends
			// there and the body has three levels: the model itself and these two.
			for (const char* c_szName : {"body_lod_01.gr2", "body_lod_02.gr2", "sword.gr2", "bow.gr2", "fan.gr2", "house.gr2"})
				__AddModel(c_strFolder + c_szName);
			effecttest::AddRingFiles(m_kEnvironment, "d:/vesk work/effect/");
			// The last argument makes the ring loop; the script for c_strOnce passes false.
			// AttachedEffectsLiveByTheirType needs both, one effect that outlives its record's end
			// time and one that ends by itself.
			m_kEnvironment.AddFile(c_strLoop, effecttest::RingScript(0.05f, true));
			for (const char* c_szMotion : {"wait", "attack"})
			{
				ActorWriter::SMotionData kMotion;
				kMotion.strMotionFile = c_strFolder + c_szMotion + ".msa";
				__AddModel(kMotion.strMotionFile);
				m_kEnvironment.AddFile(c_strFolder + c_szMotion + ".msd", ActorWriter::WriteMotionData(kMotion));
			}
			m_kEnvironment.AddFile(c_strOnce, effecttest::RingScript(0.05f, false));

			ActorWriter::SRaceDefinition kRace;
			kRace.strBaseModel = c_strFolder + "body.gr2";
			kRace.strSmokeBone = "root";
			kRace.bShapeGroup  = true;
			kRace.iShapeCount  = 1;
			kRace.strShapePath = c_strFolder;
			ActorWriter::SShapeEntry kShape;
			kShape.iIndex   = 0;
			kShape.strModel = "body.gr2";
			kShape.kSkin    = {"body.tga", "skin.png"};
			kRace.vecShapes.push_back(kShape);
			kRace.bAttachingGroup = true;
			// Kind 1 is a collision record: its two spheres, of radius 30 and 20, are the ones the
			// first test finds in the actor's body sphere list.
			ActorWriter::SAttaching kBody;
			kBody.dwType = 1;
			kBody.isAttaching = 1;
			kBody.strBoneName = "root";
			kBody.kCollision.iType = 1;
			kBody.kCollision.vecSpheres = {{30.0f, {0, 0, 50}}, {20.0f, {0, 0, 100}}};
			kRace.vecAttaching.push_back(kBody);
			// Kind 2 is an effect record. Its bone "tip" has index 1 in the two-bone strip, after
			// "root" at 0, and the tests check these indexes.
			ActorWriter::SAttaching kGlow;
			kGlow.dwType = 2;
			kGlow.isAttaching = 1;
			kGlow.strBoneName = "tip";
			kGlow.strScriptName = c_strLoop;
			kRace.vecAttaching.push_back(kGlow);
			m_kEnvironment.AddFile(c_strFolder + "probe.msm", ActorWriter::WriteRaceDefinition(kRace));

			ActorWriter::SRaceDefinition kTree;
			// Written with back slashes and capitals on purpose:
			// ATreeRaceGrowsATreeThatGoesWithItsData expects the forest to receive the lower case
			// name with forward slashes, and the CRC of that form.
			kTree.strTree = "D:\\Vesk Work\\Tree\\Oak.spt";
			m_kEnvironment.AddFile(c_strFolder + "tree.msm", ActorWriter::WriteRaceDefinition(kTree));

			ActorWriter::SRaceDefinition kHouse;
			kHouse.strBaseModel = c_strFolder + "house.gr2";
			// The race names the model file, while the data is stored below as house.gr2.mdatr;
			// the building gets its attribute instance although the added extension is not written
			// here.
			kHouse.strAttribute = c_strFolder + "house.gr2";
			m_kEnvironment.AddFile(c_strFolder + "house.msm", ActorWriter::WriteRaceDefinition(kHouse));
			SHeightTriangleSet kFloor;
			std::strcpy(kFloor.szName, "floor");
			// A level triangle at height 40 around the model's origin. With the building at height
			// 0, a query at the building's own position falls inside it and must give 40.
			kFloor.kVec_v3Point = {SVector3(-500, -500, 40), SVector3(500, -500, 40), SVector3(0, 500, 40)};
			const std::vector<uint8_t> c_vecAttribute = WriteAttributeData({}, {kFloor});
			m_kEnvironment.AddFile(c_strFolder + "house.gr2.mdatr", c_vecAttribute);
			// The files added above are what the races, models and effects below are loaded from,
			// so a new file belongs before this call.
			ASSERT_TRUE(m_kEnvironment.Seal());

			m_pkRaces = std::make_unique<CRaceManager>();
			for (const auto& [c_dwIndex, c_strFile] : {std::pair{c_dwRace, "probe.msm"}, std::pair{c_dwTreeRace, "tree.msm"}, std::pair{c_dwHouseRace, "house.msm"}})
			{
				// LoadRaceData works on the race that is selected, so each race has to be created
				// and then selected before its file is read.
				m_pkRaces->CreateRace(c_dwIndex);
				m_pkRaces->SelectRace(c_dwIndex);
				ASSERT_TRUE(m_pkRaces->GetSelectedRaceDataPointer()->LoadRaceData((c_strFolder + c_strFile).c_str())) << c_strFile;
			}
			// The loop leaves the house selected. Without this the bones and motions below would
			// be registered on race 62, and the character of the weapon and trace tests would have
			// none.
			m_pkRaces->SelectRace(c_dwRace);
			CRaceData* pkRace = m_pkRaces->GetSelectedRaceDataPointer();
			// The right hand hangs on "tip" and the left on "root", so the two weapon parts sit on
			// different bones.
			pkRace->RegisterAttachingBoneName(CActorInstance::PART_WEAPON, "tip");
			pkRace->RegisterAttachingBoneName(CActorInstance::PART_WEAPON_LEFT, "root");
			pkRace->RegisterMotionMode(MOTION_MODE_GENERAL);
			ASSERT_NE(pkRace->RegisterMotionData(MOTION_MODE_GENERAL, MOTION_WAIT, (c_strFolder + "wait.msd").c_str()), nullptr);
			ASSERT_NE(pkRace->RegisterMotionData(MOTION_MODE_GENERAL, MOTION_NORMAL_ATTACK, (c_strFolder + "attack.msd").c_str()), nullptr);

			// The second argument is the sub-type that decides the hand: 0 goes to the right with
			// a trace, 2 to the left, and 5 to the right, or to both hands when mounted.
			__AddItem(VNUM_SWORD, 0, "sword.gr2");
			__AddItem(VNUM_BOW, 2, "bow.gr2");
			__AddItem(VNUM_FAN, 5, "fan.gr2");
			SActorItemData& rkGlowing = __AddItem(VNUM_GLOWING, 0, "sword.gr2");
			// The item record below keeps the address of this sphere data, not a copy, which is
			// why it is a member of the fixture: a local of SetUp would be gone when a test equips
			// the item.
			m_kItemSphere.iCollisionType = NRaceData::COLLISION_TYPE_DEFENDING;
			m_kItemSphere.SphereDataVector.resize(1);
			m_kItemSphere.SphereDataVector[0].m_fRadius = 15.0f;
			// Three records follow: one sphere set and two effects, so equipping the item adds
			// exactly two effects. The first effect has a name with back slashes and capitals, the
			// second a bone that does not exist.
			rkGlowing.vecAttaching.push_back({1, 0, "", "", &m_kItemSphere});
			rkGlowing.vecAttaching.push_back({2, 1, "tip", "D:\\Vesk Work\\Effect\\LOOP.mse", nullptr});
			rkGlowing.vecAttaching.push_back({2, 1, "no such bone", "d:/vesk work/effect/loop.mse", nullptr});
			ASSERT_TRUE(m_kEffects.RegisterEffect(c_strLoop.c_str()));
			ASSERT_TRUE(m_kEffects.RegisterEffect(c_strOnce.c_str()));
		}

		void TearDown() override
		{
			// The actor goes first, because it uses traces and an attribute instance from the
			// pools destroyed next and the race data released after them. Destroying a pool
			// earlier would leave the actor with pointers into it.
			m_pkActor.reset();
			CWeaponTrace::DestroyPool();
			CActorInstance::DestroyAttributeInstancePool();
			m_pkRaces.reset();
			DestroyModelInstancePools();
			DestroyDynamicPNTBuffers();
			ClearTextFileLoaderCache();
		}

		// A fresh actor of the race with shape 0; its spheres built unless bRefresh is false.
		CActorInstance& Actor(uint32_t dwRace = c_dwRace, uint32_t eType = CActorInstance::TYPE_PC, bool bRefresh = true)
		{
			// The new actor replaces the one from an earlier call, which is destroyed here: a
			// reference returned before must not be used after a second call.
			m_pkActor = std::make_unique<CActorInstance>();
			// The type must be set before the race: ABuildingStandsOnItsAttributeInstance finds
			// the attribute instance right after SetRace, and an actor of another type answers no
			// height for the same race.
			m_pkActor->SetActorType(eType);
			m_pkActor->SetEventHandler(IActorEventHandler::GetEmptyPtr());
			EXPECT_TRUE(m_pkActor->SetRace(dwRace));
			m_pkActor->SetShape(0);
			if (bRefresh)
				m_pkActor->RefreshActorInstance();
			return *m_pkActor;
		}

		// A part with no controller and a part whose controller holds no model both count as
		// empty, so a test can ask about a hand without first checking the pointer.
		static bool HasModel(const CActorInstance& c_rk, int iPart)
		{
			const CGrannyLODController* c_pk = c_rk.GetPart(iPart);
			return c_pk && c_pk->HasModelInstance();
		}

		// Members are destroyed from the last to the first, so the actor goes before the tables,
		// races, effects and files it works with, and the timer goes last.
		CTimer                          m_kTimer;
		effecttest::CEnvironment        m_kEnvironment;
		CEffectManager                  m_kEffects;
		std::unique_ptr<CRaceManager>   m_pkRaces;
		CItemTable                      m_kItems;	// published with the forest while the fixture lives
		CForest                         m_kForest;
		NRaceData::SCollisionData       m_kItemSphere;
		std::unique_ptr<CActorInstance> m_pkActor;

	private:
		void __AddModel(const std::string& c_strName)
		{
			// Weapons, motions and the house share this strip, so a weapon's model has the bones
			// "root" and "tip" too, which the item effects rely on.
			m_kEnvironment.AddFile(c_strName, K4Model::WriteContainer(K4Model::MakeTwoBoneStrip("strip.tga")));
		}
		SActorItemData& __AddItem(uint32_t dwVnum, uint8_t bySubType, const char* c_szModel)
		{
			// The index operator creates the record on first use; a second call with the same vnum
			// would change the fields set here but keep its attached records.
			SActorItemData& rk = m_kItems.m_kItems[dwVnum];
			rk.dwVnum        = dwVnum;
			rk.bySubType     = bySubType;
			rk.pkModelThing  = GetGraphicThingOrEmpty((c_strFolder + c_szModel).c_str());
			return rk;
		}
	};
}

TEST_F(CActorBody, TheShapeTakesTheLevelOfDetailFilesUntilTheFirstMissingOne)
{
	CActorInstance& rk = Actor();
	ASSERT_TRUE(HasModel(rk, CActorInstance::PART_MAIN));
	EXPECT_EQ(rk.GetPart(CActorInstance::PART_MAIN)->GetLODCount(), 3u);	// the model, _lod_01 and _lod_02
	EXPECT_EQ(rk.GetShape(), 0u);
	// The race's effect of kind 2 hangs on its bone, and the race's sphere set on the body list.
	ASSERT_EQ(rk.GetAttachingEffectList().size(), 1u);
	EXPECT_EQ(rk.GetAttachingEffectList().front().iBoneIndex, 1);	// "tip"
	EXPECT_TRUE(m_kEffects.IsAliveEffectInstance(rk.GetAttachingEffectList().front().dwEffectIndex));
	ASSERT_EQ(rk.GetBodySphereList().size(), 1u);
	EXPECT_EQ(rk.GetBodySphereList()[0].vecSpheres.size(), 2u);
	EXPECT_TRUE(rk.GetBodySphereList()[0].bAttached);
	EXPECT_FLOAT_EQ(rk.GetBodySphereList()[0].vecSpheres[1].fRadius, 20.0f);
}

TEST_F(CActorBody, WeaponsGoToTheirHandsBySubType)
{
	struct SCase
	{
		const char* c_szName;
		uint32_t    dwVnum;
		bool        isMounted;
		bool        hasRight, hasLeft;
		size_t      uTraces;
	};
	const SCase c_akCases[] = {
		{"a sword: right hand with a trace", VNUM_SWORD, false, true, false, 1},
		{"a bow: left hand only, no trace", VNUM_BOW, false, false, true, 0},
		{"a fan on foot: right hand only", VNUM_FAN, false, true, false, 0},
		{"a fan mounted: both hands", VNUM_FAN, true, true, true, 0},
	};
	// This actor has no race and no model; its address alone makes the rider count as mounted.
	CActorInstance kHorse;
	for (const SCase& c : c_akCases)
	{
		// Each case starts from a new actor, so no weapon or trace of the case before can be
		// counted here.
		CActorInstance& rk = Actor();
		rk.SetMount(c.isMounted ? &kHorse : nullptr);
		rk.SetWeapon(c.dwVnum, CActorInstance::PART_MAIN, CActorInstance::PART_WEAPON);
		// The vnum is kept under PART_WEAPON whichever hand gets the model: for the bow this part
		// has the index 20 but no model.
		EXPECT_EQ(rk.GetPartIndex(CActorInstance::PART_WEAPON), c.dwVnum) << c.c_szName;
		EXPECT_EQ(HasModel(rk, CActorInstance::PART_WEAPON), c.hasRight) << c.c_szName;
		EXPECT_EQ(HasModel(rk, CActorInstance::PART_WEAPON_LEFT), c.hasLeft) << c.c_szName;
		ASSERT_EQ(rk.GetWeaponTraces().size(), c.uTraces) << c.c_szName;
		if (c.uTraces)
		{
			EXPECT_TRUE(rk.GetWeaponTraces()[0]->IsBound());
			EXPECT_EQ(rk.GetWeaponTraces()[0]->GetPart(), uint32_t(CActorInstance::PART_WEAPON));
		}
		// The horse is a local and ends with the test, before TearDown destroys the rider, so the
		// rider must not keep a pointer to it.
		rk.SetMount(nullptr);
	}
}

TEST_F(CActorBody, AnUnknownWeaponEmptiesThePartAndTheLeftHand)
{
	CActorInstance kHorse;
	CActorInstance& rk = Actor();
	rk.SetMount(&kHorse);
	rk.SetWeapon(VNUM_FAN, CActorInstance::PART_MAIN, CActorInstance::PART_WEAPON);
	ASSERT_TRUE(HasModel(rk, CActorInstance::PART_WEAPON) && HasModel(rk, CActorInstance::PART_WEAPON_LEFT));
	// Mounted with a fan, both hands are full. The unknown item must empty both, not just the part
	// named in the call, and the part still remembers the vnum it was given.
	rk.SetWeapon(VNUM_UNKNOWN, CActorInstance::PART_MAIN, CActorInstance::PART_WEAPON);
	EXPECT_EQ(rk.GetPartIndex(CActorInstance::PART_WEAPON), uint32_t(VNUM_UNKNOWN));
	EXPECT_FALSE(HasModel(rk, CActorInstance::PART_WEAPON));
	EXPECT_FALSE(HasModel(rk, CActorInstance::PART_WEAPON_LEFT));
	EXPECT_TRUE(HasModel(rk, CActorInstance::PART_MAIN));
	EXPECT_EQ(rk.GetBodySphereList().size(), 1u);	// the race's spheres rebuilt
	// Clearing makes the item effects due again, so the refresh tries to attach them; the flag
	// stays false because this item has no data to finish the pass with.
	rk.ClearAttachingEffect();
	rk.RefreshActorInstance();
	EXPECT_FALSE(rk.IsItemEffectsAttached()) << "the item pass stops at the unknown item";

	// A slot above 4 does nothing; the traces of a sword go back to the pool with the next weapon.
	rk.SetWeapon(VNUM_SWORD, CActorInstance::PART_MAIN, 5);
	rk.SetWeapon(VNUM_SWORD, CActorInstance::PART_MAIN, CActorInstance::PART_WEAPON);
	ASSERT_EQ(rk.GetWeaponTraces().size(), 1u);
	// The bow has no trace, so the sword's one trace must leave the actor and show up as the
	// single free object of the pool.
	rk.SetWeapon(VNUM_BOW, CActorInstance::PART_MAIN, CActorInstance::PART_WEAPON);
	EXPECT_TRUE(rk.GetWeaponTraces().empty());
	EXPECT_EQ(CWeaponTrace::GetPool().GetFreeCount(), 1u);
	rk.SetMount(nullptr);
}

TEST_F(CActorBody, ItemEffectsAttachOnceWithAnIdentityMatrix)
{
	// The refresh is left out so that the race's effects can be counted before SetWeapon brings
	// those of the item.
	CActorInstance& rk = Actor(c_dwRace, CActorInstance::TYPE_PC, false);
	const size_t c_uRaceEffects = rk.GetAttachingEffectList().size();
	rk.SetWeapon(VNUM_GLOWING, CActorInstance::PART_MAIN, CActorInstance::PART_WEAPON);
	ASSERT_EQ(rk.GetAttachingEffectList().size(), c_uRaceEffects + 2);
	EXPECT_TRUE(rk.IsItemEffectsAttached());
	// New effects are appended, so the item's two begin just after the race's own.
	auto it = std::next(rk.GetAttachingEffectList().begin(), std::ptrdiff_t(c_uRaceEffects));
	for (int iExpectedBone : {1, 0})	// "tip" of the weapon's model, then a missing bone, still attached at 0
	{
		EXPECT_EQ(it->dwModelIndex, uint32_t(CActorInstance::PART_WEAPON));
		EXPECT_EQ(it->iBoneIndex, iExpectedBone);
		EXPECT_EQ(it->iLifeType, 1u);
		EXPECT_TRUE(m_kEffects.IsAliveEffectInstance(it->dwEffectIndex));
		for (int r = 0; r < 4; ++r)
			for (int c = 0; c < 4; ++c)
				EXPECT_FLOAT_EQ(it->matLocal.m[r][c], r == c ? 1.0f : 0.0f);
		// Placed on its bone, not collapsed: the instance's world matrix keeps a unit scale.
		const SMatrix& c_rkWorld = m_kEffects.GetInstance(it->dwEffectIndex)->GetTransform();
		// The squared length of the matrix's first row: rotation and position do not change it, so
		// 1 means a scale of 1, while a zero local matrix would give 0.
		EXPECT_NEAR(c_rkWorld.m[0][0] * c_rkWorld.m[0][0] + c_rkWorld.m[0][1] * c_rkWorld.m[0][1] + c_rkWorld.m[0][2] * c_rkWorld.m[0][2], 1.0f, 1e-3f);
		++it;
	}
	ASSERT_EQ(rk.GetDefendingSphereList().size(), 1u);
	EXPECT_EQ(rk.GetDefendingSphereList()[0].iPart, int(CActorInstance::PART_WEAPON));

	rk.RefreshActorInstance();
	EXPECT_EQ(rk.GetAttachingEffectList().size(), c_uRaceEffects + 2) << "no second copy";
	EXPECT_EQ(rk.GetDefendingSphereList().size(), 1u) << "the spheres are rebuilt, not added to";

	rk.ClearAttachingEffect();
	EXPECT_TRUE(rk.GetAttachingEffectList().empty());
	EXPECT_EQ(m_kEffects.GetInstanceCount(), 0u);
	// Just the item's two effects return here. The race's own effect is not attached again by a
	// refresh, hence 2 and not the earlier total.
	rk.RefreshActorInstance();
	EXPECT_EQ(rk.GetAttachingEffectList().size(), 2u) << "after clearing, the item effects come again";
}

TEST_F(CActorBody, AttachedEffectsLiveByTheirType)
{
	CActorInstance& rk = Actor();
	// The race's looping effect is removed, so the list holds nothing but the five records made
	// below and can be compared as a whole.
	rk.ClearAttachingEffect();
	// Attaching by bone takes the effect's id, which is the CRC of its lower case path with
	// forward slashes, so this names the same effect as c_strLoop does.
	const uint32_t c_dwLoopID = GetCaseCRC32(c_strLoop.data(), c_strLoop.size());
	const uint32_t c_dwTimed   = rk.AttachEffectByName(CActorInstance::PART_MAIN, "root", c_strLoop.c_str());
	const uint32_t c_dwWrapped = rk.AttachEffectByBone(CActorInstance::PART_MAIN, nullptr, c_dwLoopID);
	const uint32_t c_dwOnce    = rk.AttachEffectByName(CActorInstance::PART_MAIN, nullptr, c_strOnce.c_str());
	const uint32_t c_dwKept    = rk.AttachEffectByName(CActorInstance::PART_MAIN, nullptr, c_strOnce.c_str());
	const SVector3 c_kOffset(0.0f, 0.0f, 25.0f);
	const uint32_t c_dwOffset  = rk.AttachEffectByBone(CActorInstance::PART_MAIN, "root", c_dwLoopID, &c_kOffset);
	ASSERT_EQ(rk.GetAttachingEffectList().size(), 5u);
	// The offset lands in the fourth row of the local matrix, where the translation is. The next
	// checks show that "root" becomes bone 0 and that a null bone name becomes -1.
	EXPECT_FLOAT_EQ(rk.GetAttachingEffectList().back().matLocal.m[3][2], 25.0f);
	EXPECT_EQ(rk.GetAttachingEffectList().front().iBoneIndex, 0);
	EXPECT_EQ(std::next(rk.GetAttachingEffectList().begin())->iBoneIndex, -1);

	const uint32_t c_dwNow = m_kTimer.GetMilliseconds();
	rk.SetAttachingEffectLife(c_dwTimed, 0, c_dwNow + 50);
	// 16 ms before the clock last wrapped: long past by the signed difference, although the
	// unsigned end time is larger than the clock.
	rk.SetAttachingEffectLife(c_dwWrapped, 0, 0xFFFFFFF0u);
	// Life type 2 is permanent. This record plays the same script as c_dwOnce, so the two differ
	// in life type alone when the effect ends.
	rk.SetAttachingEffectLife(c_dwKept, 2, 0);
	// With the clock at 16, for example, 0xFFFFFFF0 minus 16 is 0xFFFFFFE0, which is -32 as a
	// signed number: the end has passed. An unsigned comparison would put it far in the future and
	// keep the record.
	rk.UpdateAttachingEffectsLife();
	std::vector<uint32_t> vecLeft;
	for (const auto& c_rk : rk.GetAttachingEffectList())
		vecLeft.push_back(c_rk.dwEffectIndex);
	EXPECT_EQ(vecLeft, (std::vector<uint32_t>{c_dwTimed, c_dwOnce, c_dwKept, c_dwOffset}));
	EXPECT_FALSE(m_kEffects.IsAliveEffectInstance(c_dwWrapped)) << "a removed record's instance is destroyed";

	// Five frames: the timed record's end passes while its looping effect still plays; the
	// effect that plays once ends; the permanent record stays with its ended effect.
	for (int i = 0; i < 5; ++i)
	{
		m_kTimer.Advance();
		m_kEnvironment.Step(0.1f);
		m_kEffects.Update();
	}
	EXPECT_TRUE(m_kEffects.IsAliveEffectInstance(c_dwTimed));
	EXPECT_FALSE(m_kEffects.IsAliveEffectInstance(c_dwOnce));
	rk.UpdateAttachingEffectsLife();
	vecLeft.clear();
	for (const auto& c_rk : rk.GetAttachingEffectList())
		vecLeft.push_back(c_rk.dwEffectIndex);
	// The timed record went by its end time and c_dwOnce because its effect had ended; c_dwKept
	// stays although its effect ended too, and c_dwOffset stays because its effect still loops.
	EXPECT_EQ(vecLeft, (std::vector<uint32_t>{c_dwKept, c_dwOffset}));
	EXPECT_EQ(m_kEffects.GetInstance(c_dwTimed), nullptr);

	// Hidden and shown again by the frame update.
	rk.SetAttachedEffectsHidden(CActorInstance::EFFECT_HIDE_DISPLAY_LIMIT, true);
	m_kEffects.GetInstance(c_dwOffset)->Hide();
	// Moving the effects leaves their visibility alone; UpdateAttachingEffects below is the call
	// that shows them again.
	rk.UpdateAttachingEffectPositions();
	EXPECT_FALSE(m_kEffects.GetInstance(c_dwOffset)->IsShow());
	rk.UpdateAttachingEffects();
	EXPECT_TRUE(m_kEffects.GetInstance(c_dwOffset)->IsShow());
}

TEST_F(CActorBody, SmokeAndMissingRaceData)
{
	CActorInstance kBare;
	EXPECT_EQ(kBare.AttachSmokeEffect(0), 0u);
	// Standard error is captured around this one call, so the message found must come from the
	// refresh of an actor without race data.
	testing::internal::CaptureStderr();
	kBare.RefreshActorInstance();
	EXPECT_NE(testing::internal::GetCapturedStderr().find("void CActorInstance::RefreshActorInstance() - m_pkCurRaceData=NULL"), std::string::npos);
	// The shape number is kept even though there is no race data to build it from.
	kBare.SetShape(3);
	EXPECT_EQ(kBare.GetShape(), 3u);
	kBare.SetGuildSymbolImage("d:/vesk work/guild/mark.tga");	// nothing without race data
	EXPECT_TRUE(kBare.GetAttachingEffectList().empty());
}

TEST_F(CActorBody, ATreeRaceGrowsATreeThatGoesWithItsData)
{
	CActorInstance& rk = Actor(c_dwTreeRace, CActorInstance::TYPE_OBJECT);
	const std::string c_strTree = "d:/vesk work/tree/oak.spt";
	ASSERT_NE(rk.GetTreeInstance(), nullptr);
	ASSERT_GE(m_kForest.m_vecCalls.size(), 2u);
	EXPECT_EQ(m_kForest.m_vecCalls[0], "create " + c_strTree + " " + std::to_string(GetCaseCRC32(c_strTree.data(), c_strTree.size())));
	EXPECT_EQ(m_kForest.m_vecCalls[1], "position");
	EXPECT_FALSE(HasModel(rk, CActorInstance::PART_MAIN));
	// The log is emptied so that index 0 is the first call SetShape causes: "delete" there proves
	// that the old tree went before the new one came.
	m_kForest.m_vecCalls.clear();
	rk.SetShape(0);	// the old tree goes before the new one
	ASSERT_GE(m_kForest.m_vecCalls.size(), 2u);
	EXPECT_EQ(m_kForest.m_vecCalls[0], "delete");
	m_kForest.m_vecCalls.clear();
	rk.ClearAttachingData();
	EXPECT_EQ(m_kForest.m_vecCalls, (std::vector<std::string>{"delete"}));
	EXPECT_EQ(rk.GetTreeInstance(), nullptr);
}

TEST_F(CActorBody, ABuildingStandsOnItsAttributeInstance)
{
	CActorInstance& rk = Actor(c_dwHouseRace, CActorInstance::TYPE_BUILDING);
	ASSERT_NE(rk.GetAttributeInstance(), nullptr);
	rk.SetPosition(1000.0f, -2000.0f, 0.0f);
	rk.Transform();	// places the attribute instance
	float fHeight = 0.0f;
	// The actor was placed at y -2000 and is asked at y 2000: SetPosition and GetObjectHeight take
	// y with opposite signs. The point is then the building's own place, inside the floor, and the
	// height is 0 + 40. At x 5000 it lies 4000 units away, outside the floor's 500.
	EXPECT_TRUE(rk.GetObjectHeight(1000.0f, 2000.0f, &fHeight));
	EXPECT_NEAR(fHeight, 40.0f, 1e-3f);
	EXPECT_FALSE(rk.GetObjectHeight(5000.0f, 2000.0f, &fHeight));

	// The same race on an actor that is no building answers no height.
	CActorInstance kNpc;
	kNpc.SetEventHandler(IActorEventHandler::GetEmptyPtr());
	kNpc.SetActorType(CActorInstance::TYPE_NPC);
	ASSERT_TRUE(kNpc.SetRace(c_dwHouseRace));
	kNpc.SetShape(0);
	// Position and Transform are the same as for the building, so the type is what makes the
	// answer differ.
	kNpc.SetPosition(1000.0f, -2000.0f, 0.0f);
	kNpc.Transform();
	EXPECT_FALSE(kNpc.GetObjectHeight(1000.0f, 2000.0f, &fHeight));

	// The instance goes back to its pool with the actor's data.
	rk.ClearAttachingData();
	EXPECT_EQ(rk.GetAttributeInstance(), nullptr);
	kNpc.ClearAttachingData();
	// No shape is set on this actor: type and race are enough to get an attribute instance, here
	// after the first building has given its own back.
	CActorInstance kAgain;
	kAgain.SetActorType(CActorInstance::TYPE_BUILDING);
	ASSERT_TRUE(kAgain.SetRace(c_dwHouseRace));
	EXPECT_NE(kAgain.GetAttributeInstance(), nullptr);
	kAgain.ClearAttachingData();
}

TEST_F(CActorBody, TheTraceSwitchesReachEveryTraceOfTheActor)
{
	CActorInstance& rk = Actor();
	rk.SetWeapon(VNUM_SWORD, CActorInstance::PART_MAIN, CActorInstance::PART_WEAPON);
	ASSERT_EQ(rk.GetWeaponTraces().size(), 1u);
	// The trace belongs to the pool and is only lent to the actor: this reference is good until
	// the weapon changes or the actor's data is cleared.
	const CWeaponTrace& c_rkTrace = *rk.GetWeaponTraces()[0];
	EXPECT_GT(c_rkTrace.GetLength(), 0.0f);
	EXPECT_FALSE(c_rkTrace.IsActive()) << "off until an attacking motion starts";
	rk.SetWeaponTraceUseTexture(true);
	EXPECT_TRUE(c_rkTrace.IsUsingTexture());
	rk.SetWeaponTraceUseTexture(false);
	EXPECT_FALSE(c_rkTrace.IsUsingTexture());
	rk.SetWeaponTraceTexture("d:/vesk work/effect/no such trace.dds");
	EXPECT_TRUE(c_rkTrace.GetImage().IsEmpty()) << "an image that cannot be had leaves it empty";
	rk.RenderTrace();	// no state cache here: nothing is drawn, nothing breaks

	// The actor's data cleared: the traces go back to their pool.
	rk.ClearAttachingData();
	EXPECT_TRUE(rk.GetWeaponTraces().empty());
	EXPECT_EQ(CWeaponTrace::GetPool().GetFreeCount(), 1u);
}

TEST_F(CActorBody, AnAttackLeavesASwordTraceThatFadesAfterIt)
{
	CCameraManager kCameras;
	CActorInstance& rk = Actor();
	rk.SetWeapon(VNUM_SWORD, CActorInstance::PART_MAIN, CActorInstance::PART_WEAPON);
	ASSERT_EQ(rk.GetWeaponTraces().size(), 1u);
	const CWeaponTrace& c_rkTrace = *rk.GetWeaponTraces()[0];
	// The mode comes first, because the wait and attack motions were registered under
	// MOTION_MODE_GENERAL.
	rk.SetMotionMode(MOTION_MODE_GENERAL);
	rk.SetWaitMotion(0.0f);
	EXPECT_FALSE(c_rkTrace.IsActive());
	ASSERT_TRUE(rk.InterceptOnceMotion(MOTION_NORMAL_ATTACK, 0.0f));
	EXPECT_TRUE(c_rkTrace.IsActive()) << "an attacking motion switches the traces on";
	// One frame in the order the actor needs: the clock, the position, the motion, the placing and
	// then the deforming of the model. The 10 units of movement per frame keep the sword moving,
	// so the trace has points to join.
	auto Frame = [&](int i) {
		m_kTimer.Advance();
		rk.SetPosition(10.0f * float(i), 0.0f, 5.0f);
		rk.MotionProcess(false);
		rk.Transform();
		rk.Deform();
	};
	for (int i = 0; i < 20; ++i)
		Frame(i);
	CWeaponTrace& rkTrace = *rk.GetWeaponTraces()[0];
	ASSERT_TRUE(rkTrace.BuildVertex());
	EXPECT_EQ(rkTrace.GetVertices().size(), 120u);
	EXPECT_EQ(rkTrace.GetVertices()[0].dwColor >> 24, 77u);

	rk.SetWaitMotion(0.0f);
	EXPECT_FALSE(c_rkTrace.IsActive()) << "every other motion switches them off";
	int iFrames = 0;
	// BuildVertex returns false once too little of the trace is left to draw. Each pass runs one
	// more frame, and the limit of 30 ends the test should the trace never fade.
	for (; rkTrace.BuildVertex(); ++iFrames)
	{
		ASSERT_LT(iFrames, 30);
		// Counting on from 20 continues the path of the first loop, whose last frame was 19, so
		// the sword makes no jump.
		Frame(20 + iFrames);
	}
	EXPECT_GE(iFrames, 9);
	EXPECT_EQ(rkTrace.GetPoints().kTip.size(), 1u);

	// A bow draws no trace at all.
	rk.SetWeapon(VNUM_BOW, CActorInstance::PART_MAIN, CActorInstance::PART_WEAPON);
	ASSERT_TRUE(rk.InterceptOnceMotion(MOTION_NORMAL_ATTACK, 0.0f));
	EXPECT_TRUE(rk.GetWeaponTraces().empty());
}

TEST_F(CActorBody, SkinsAndTheGuildSymbolReplaceTheBodyTexture)
{
	CGraphicImage* pkSkin  = CGraphicImage::Find((c_strFolder + "skin.png").c_str());
	CGraphicImage* pkGuild = CGraphicImage::Find((c_strFolder + "guild.png").c_str());
	ASSERT_TRUE(pkSkin && pkGuild);
	CActorInstance& rk = Actor();
	// The material is looked up anew at each use, so no pointer from before a SetShape is read
	// after it.
	auto Material = [&] { return rk.GetPart(CActorInstance::PART_MAIN)->GetModelInstance()->GetMaterialPalette().GetMaterialPointer(0); };
	ASSERT_NE(Material(), nullptr);
	EXPECT_EQ(Material()->GetImagePointer(0), pkSkin);
	EXPECT_EQ(Material()->GetSpecularMode(), 0);

	rk.SetGuildSymbolImage((c_strFolder + "guild.png").c_str());
	EXPECT_EQ(Material()->GetImagePointer(0), pkGuild);
	rk.SetGuildSymbolImage((c_strFolder + "no such mark.png").c_str());
	EXPECT_EQ(Material()->GetImagePointer(0), pkGuild) << "no image, no change";

	// An alpha-power above 0 makes the skin a shiny material of that power.
	rk.SetShape(0, 40.0f);
	// Setting the shape again puts the skin back in place of the guild symbol.
	EXPECT_EQ(Material()->GetImagePointer(0), pkSkin);
	EXPECT_EQ(Material()->GetSpecularMode(), 1);
	EXPECT_FLOAT_EQ(Material()->GetSpecularPower(), 40.0f);
}

TEST_F(CActorBody, AMonstersShineLightsItsBody)
{
	// The optional lets the test end the table's life early: it is there while the actor is built
	// and gone before the checks, so the material must have kept the power of 30 itself.
	std::optional<CMonsterTable> kMonsters(std::in_place);	// published while the actor is made
	testing::internal::CaptureStderr();
	CActorInstance& rk = Actor(c_dwRace, CActorInstance::TYPE_ENEMY);	// one part only
	const std::string c_strErrors = testing::internal::GetCapturedStderr();
	kMonsters.reset();
	// An actor of this type has a single part, so building it must not reach for weapon parts it
	// lacks and report them.
	EXPECT_EQ(c_strErrors.find("OUT OF RANGE"), std::string::npos);
	const CGrannyMaterial* c_pkMaterial = rk.GetPart(CActorInstance::PART_MAIN)->GetModelInstance()->GetMaterialPalette().GetMaterialPointer(0);
	ASSERT_NE(c_pkMaterial, nullptr);
	EXPECT_EQ(c_pkMaterial->GetSpecularMode(), 1);
	EXPECT_FLOAT_EQ(c_pkMaterial->GetSpecularPower(), 30.0f);
}

// The race's attached effects are named as their files were written: with back slashes and
// capitals the name still finds the data the registration loaded under the normalised name.
TEST_F(CActorBody, AnEffectNamedWithBackSlashesAndCapitalsFindsItsData)
{
	CActorInstance& rk = Actor();
	rk.ClearAttachingEffect();
	std::string strWritten = c_strLoop;
	std::replace(strWritten.begin(), strWritten.end(), '/', '\\');
	// The cast matters because toupper is undefined for negative values, which a plain char can
	// hold. The path now begins with a capital drive letter and has back slashes throughout,
	// unlike the registered name.
	strWritten[0] = char(std::toupper(static_cast<unsigned char>(strWritten[0])));
	const uint32_t c_dwIndex = rk.AttachEffectByName(CActorInstance::PART_MAIN, nullptr, strWritten.c_str());
	EXPECT_NE(m_kEffects.GetInstance(c_dwIndex), nullptr) << strWritten;
}
