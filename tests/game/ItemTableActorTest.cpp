// The actors over the real item table: with the table published, a weapon's hand comes from the
// sub-type of its item record and its model from the item list, and an armour's shine from the
// record's specular byte lights the body. Files come from the table, model and actor writers.
#include "actor/ActorInstance.h"
#include "model/GrannyLODController.h"
#include "model/GrannyModelInstance.h"
#include "actor/ActorItemTable.h"
#include "actor/RaceData.h"
#include "actor/RaceManager.h"
#include "actor/WeaponTrace.h"
#include "base/PackKeys.h"
#include "base/ResourceManager.h"
#include "base/TextFileLoader.h"
#include "base/Timer.h"
#include "base/UldaPackManager.h"
#include "game/ItemManager.h"
#include "model/DynamicPNTBuffers.h"
#include "model/GraphicThing.h"
#include "tests/effect/EffectTestEnvironment.h"
#include "tools/k4actor/ActorWriter.h"
#include "tools/k4image/ImageWriter.h"
#include "tools/k4model/ModelWriter.h"
#include "tools/k4proto/ProtoWriter.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
	// SetUp creates the race under this number and Actor selects it by the same one, so both must
	// go through this constant.
	constexpr uint32_t c_dwRace = 60;
	// Ends in a slash because file names are appended to it directly.
	const std::string  c_strFolder = "d:/vesk work/pc/probe/";

	// The armour has a record but no line in the item list, so only the two weapons get a model
	// there.
	enum { VNUM_SWORD = 10, VNUM_BOW = 20, VNUM_ARMOUR = 30 };

	// SetUp writes the files, loads both item tables and then builds the race. A test calls Actor
	// only after that, as SetRace and SetWeapon depend on all of it.
	class CItemTableActor : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			m_kTimer.SetFixedStep();
			m_kTimer.Advance();
			RegisterGraphicThingFactory(CResourceManager::Instance());
			CUldaPackManager::Instance().SetSearchMode(PACK_SEARCH_PACK_FIRST);

			// The strip names body.tga as its texture, yet no such file is added. The shape's skin
			// pair below maps that name to skin.png, which is.
			m_kEnvironment.AddFile(c_strFolder + "body.gr2", K4Model::WriteContainer(K4Model::MakeTwoBoneStrip(c_strFolder + "body.tga")));
			m_kEnvironment.AddFile(c_strFolder + "skin.png", WriteImage(SRGBAImage(4, 4), IMAGE_WRITE_PNG));
			for (const char* c_szName : {"sword.gr2", "bow.gr2"})
				m_kEnvironment.AddFile(c_strFolder + c_szName, K4Model::WriteContainer(K4Model::MakeTwoBoneStrip("strip.tga")));

			// One shape is enough: index 0 reuses the base model's own file and differs only by
			// its skin.
			ActorWriter::SRaceDefinition kRace;
			kRace.strBaseModel = c_strFolder + "body.gr2";
			kRace.bShapeGroup  = true;
			kRace.iShapeCount  = 1;
			kRace.strShapePath = c_strFolder;
			ActorWriter::SShapeEntry kShape;
			kShape.iIndex   = 0;
			kShape.strModel = "body.gr2";
			kShape.kSkin    = {"body.tga", "skin.png"};
			kRace.vecShapes.push_back(kShape);
			m_kEnvironment.AddFile(c_strFolder + "probe.msm", ActorWriter::WriteRaceDefinition(kRace));

			// The records give the sub-types and the armour's shine; the list gives the models.
			uint32_t adwKey[4];
			// The same key has to encrypt the table here and decrypt it in LoadItemTable, so it is
			// built by the function and not typed in.
			ASSERT_TRUE(BuildItemTableKey(adwKey));
			SItemTable kArmour = ProtoWriter::MakeItem(VNUM_ARMOUR, "armour", "Zirh", ITEM_TYPE_ARMOR, 0);
			// Stored as a whole number of hundredths: 50 comes back as a specular power of 0.5.
			kArmour.bSpecular = 50;
			std::string strProto;
			// Both weapons share one item type. Sub-type 0 for the sword and 2 for the bow is what
			// the hand is chosen by.
			ASSERT_TRUE(ProtoWriter::ItemProtoBytes({ProtoWriter::MakeItem(VNUM_SWORD, "sword", "Kilic", ITEM_TYPE_WEAPON, 0),
			                                         ProtoWriter::MakeItem(VNUM_BOW, "bow", "Yay", ITEM_TYPE_WEAPON, 2), kArmour},
			                                        ProtoWriter::ITEM_PROTO_EXTENDED, adwKey, &strProto));
			m_kEnvironment.AddFile("locale/item_proto", strProto);
			m_kEnvironment.AddFile("locale/item_list.txt",
			                       ProtoWriter::ItemListText({{VNUM_SWORD, "WEAPON", "icon/item/00010.tga", c_strFolder + "sword.gr2"},
			                                                  {VNUM_BOW, "WEAPON", "icon/item/00020.tga", c_strFolder + "bow.gr2"}}));
			// Each file has to be added before this call, and each load follows it.
			ASSERT_TRUE(m_kEnvironment.Seal());

			ASSERT_TRUE(m_kItems.LoadItemList("locale/item_list.txt"));
			ASSERT_TRUE(m_kItems.LoadItemTable("locale/item_proto"));

			// Races come last because LoadRaceData reads probe.msm from the sealed files.
			m_pkRaces = std::make_unique<CRaceManager>();
			m_pkRaces->CreateRace(c_dwRace);
			m_pkRaces->SelectRace(c_dwRace);
			CRaceData* pkRace = m_pkRaces->GetSelectedRaceDataPointer();
			ASSERT_TRUE(pkRace->LoadRaceData((c_strFolder + "probe.msm").c_str()));
			// Each hand gets its own bone of the two-bone strip, so a weapon can be attached on
			// either side.
			pkRace->RegisterAttachingBoneName(CActorInstance::PART_WEAPON, "tip");
			pkRace->RegisterAttachingBoneName(CActorInstance::PART_WEAPON_LEFT, "root");
		}

		// Users go before what they use: the actor first, then the races it was built from, and
		// the shared pools and buffers after both. The item manager is a member and is destroyed
		// later still.
		void TearDown() override
		{
			m_pkActor.reset();
			CWeaponTrace::DestroyPool();
			m_pkRaces.reset();
			DestroyModelInstancePools();
			DestroyDynamicPNTBuffers();
			ClearTextFileLoaderCache();
		}

		// Builds a fresh player actor with race and shape set. The reference holds until the next
		// call or TearDown, since m_pkActor owns the object. SetRace is checked with EXPECT
		// because a fatal ASSERT cannot be used in a function that returns a value.
		CActorInstance& Actor()
		{
			m_pkActor = std::make_unique<CActorInstance>();
			m_pkActor->SetActorType(CActorInstance::TYPE_PC);
			m_pkActor->SetEventHandler(IActorEventHandler::GetEmptyPtr());
			EXPECT_TRUE(m_pkActor->SetRace(c_dwRace));
			m_pkActor->SetShape(0);
			m_pkActor->RefreshActorInstance();
			return *m_pkActor;
		}

		// Gives null both when the part has no controller and when its controller holds no model,
		// so a test can treat either as an empty hand.
		static const CGrannyModelInstance* ModelOf(const CActorInstance& c_rk, int iPart)
		{
			const CGrannyLODController* c_pk = c_rk.GetPart(iPart);
			return c_pk && c_pk->HasModelInstance() ? c_pk->GetModelInstance() : nullptr;
		}

		CTimer                          m_kTimer;
		// Declared before the item manager, so it is destroyed after it.
		effecttest::CEnvironment        m_kEnvironment;
		CItemManager                    m_kItems;	// published as the actors' item table
		std::unique_ptr<CRaceManager>   m_pkRaces;
		std::unique_ptr<CActorInstance> m_pkActor;
	};
}

TEST_F(CItemTableActor, AWeaponTakesItsHandFromTheRecordsSubTypeAndItsModelFromTheList)
{
	// Guards the rest of the test: the global accessor must return this fixture's manager, or the
	// lookups below would question another table.
	ASSERT_EQ(&ActorItemTable(), static_cast<IActorItemTable*>(&m_kItems));
	// Fetched by path, to be compared by pointer. The item data must refer to the very same
	// resource, not to an equal copy.
	CGraphicThing* pkSword = GetGraphicThingOrEmpty((c_strFolder + "sword.gr2").c_str());
	CGraphicThing* pkBow   = GetGraphicThingOrEmpty((c_strFolder + "bow.gr2").c_str());
	SActorItemData kSword, kBow;
	ASSERT_TRUE(ActorItemTable().GetItemData(VNUM_SWORD, &kSword));
	ASSERT_TRUE(ActorItemTable().GetItemData(VNUM_BOW, &kBow));
	EXPECT_EQ(kSword.pkModelThing, pkSword);
	EXPECT_EQ(kSword.pkSubModelThing, pkSword);	// no sub-model: the model
	EXPECT_EQ(kBow.pkModelThing, pkBow);
	EXPECT_TRUE(kSword.vecLODThings.empty());
	EXPECT_TRUE(kSword.vecAttaching.empty());

	CActorInstance& rk = Actor();
	// Both calls ask for PART_WEAPON. The sword stays there, while the bow ends up in
	// PART_WEAPON_LEFT because of its sub-type.
	rk.SetWeapon(VNUM_SWORD, CActorInstance::PART_MAIN, CActorInstance::PART_WEAPON);
	EXPECT_NE(ModelOf(rk, CActorInstance::PART_WEAPON), nullptr);
	EXPECT_EQ(ModelOf(rk, CActorInstance::PART_WEAPON_LEFT), nullptr);
	// The same actor changes weapon, so this also checks that the sword leaves the right hand when
	// the bow enters the left.
	rk.SetWeapon(VNUM_BOW, CActorInstance::PART_MAIN, CActorInstance::PART_WEAPON);
	EXPECT_EQ(ModelOf(rk, CActorInstance::PART_WEAPON), nullptr);
	EXPECT_NE(ModelOf(rk, CActorInstance::PART_WEAPON_LEFT), nullptr);
	// A vnum the table does not hold empties both hands.
	rk.SetWeapon(99, CActorInstance::PART_MAIN, CActorInstance::PART_WEAPON);
	EXPECT_EQ(ModelOf(rk, CActorInstance::PART_WEAPON), nullptr);
	EXPECT_EQ(ModelOf(rk, CActorInstance::PART_WEAPON_LEFT), nullptr);
}

TEST_F(CItemTableActor, AnArmoursSpecularByteLightsTheBody)
{
	SActorItemData kArmour;
	ASSERT_TRUE(ActorItemTable().GetItemData(VNUM_ARMOUR, &kArmour));
	// The record's byte 50 divided by 100.
	EXPECT_FLOAT_EQ(kArmour.fSpecularPower, 0.5f);
	CActorInstance& rk = Actor();
	// Actor has already set shape 0 without a specular value. Setting the same shape again with
	// one must still reach the material.
	rk.SetShape(0, kArmour.fSpecularPower);
	const CGrannyMaterial* c_pkMaterial = rk.GetPart(CActorInstance::PART_MAIN)->GetModelInstance()->GetMaterialPalette().GetMaterialPointer(0);
	ASSERT_NE(c_pkMaterial, nullptr);
	// The power alone is not enough: the material must also have been switched into its specular
	// mode.
	EXPECT_EQ(c_pkMaterial->GetSpecularMode(), 1);
	EXPECT_FLOAT_EQ(c_pkMaterial->GetSpecularPower(), 0.5f);
}
