// Race definitions and race data: the global keys and smoke pairs, the shape and hair walks
// (special paths, local models, counts beyond the groups), the attaching list, motion variants and
// keys with their fallbacks, combos, hairs and the error lines of the table's operations.
#include "actor/RaceData.h"
#include "actor/RaceMotionData.h"
#include "actor/RaceMotionTable.h"
#include "tests/actor/RaceTestSupport.h"

#include <gtest/gtest.h>

using racetest::CRaceWorld;
using racetest::ErrorsOf;

namespace
{
	// Already in normalised form, lower case with forward slashes, so expected names can be built
	// from it directly.
	const std::string c_strRoot = "d:/vesk work/monster/wolf/";

	class RaceDataTest : public testing::Test
	{
	protected:
		void SetUp() override
		{
			// Only these two effects exist, so a smoke pair naming another file has to fail.
			// Nothing is sealed here, because each test still adds its own definition first.
			m_kWorld.AddEffect("d:/vesk work/effect/smoke0.mse");
			m_kWorld.AddEffect("d:/vesk work/effect/smoke3.mse");
			m_kWorld.AddMotion(c_strRoot + "wait.msd", c_strRoot + "wait.msa");
			m_kWorld.AddMotion(c_strRoot + "run.msd", c_strRoot + "run.msa");
		}

		// Writes the definition, seals the pack and loads it into a new race.
		bool Load(const ActorWriter::SRaceDefinition& c_rkRace, const std::string& c_strName = "race.msm")
		{
			// The definition goes in before the seal. A test that needs further files, such as a
			// model, adds them before it calls Load.
			m_kWorld.AddFile(c_strRoot + c_strName, ActorWriter::WriteRaceDefinition(c_rkRace));
			EXPECT_TRUE(m_kWorld.Seal());
			// The pointer is overwritten without deleting an earlier race, and TearDown deletes
			// only the last one, so a test calls Load once.
			m_pkRace = CRaceData::New();
			return m_pkRace->LoadRaceData((c_strRoot + c_strName).c_str());
		}

		void TearDown() override { CRaceData::Delete(m_pkRace); }

		CRaceWorld m_kWorld;
		CRaceData* m_pkRace = nullptr;
	};

	// The group number and the shape index are separate arguments, so that a test can write a
	// group that has no index of its own by passing -1.
	ActorWriter::SShapeEntry Shape(uint32_t dwGroup, int iIndex, const std::string& c_strModel)
	{
		ActorWriter::SShapeEntry k;
		k.dwGroupIndex = dwGroup;
		k.iIndex = iIndex;
		k.strModel = c_strModel;
		return k;
	}
}

TEST_F(RaceDataTest, DefinitionWithoutGroupsKeepsFileNamesAndSmoke)
{
	ActorWriter::SRaceDefinition kRace;
	kRace.strBaseModel = c_strRoot + "wolf.gr2";
	// Written with capitals and backslashes on purpose; it has to come back in lower case with
	// forward slashes.
	kRace.strTree = "D:\\Vesk Work\\Tree\\Pine.SPT";
	kRace.strSmokeBone = "Bip01";
	// A flat list of pairs, smoke number first and effect file second. Numbers 1 and 2 are left
	// out and must read as effect 0.
	kRace.vecSmoke = {"0", "d:/vesk work/effect/smoke0.mse", "3", "d:/vesk work/effect/smoke3.mse"};
	ASSERT_TRUE(Load(kRace));
	EXPECT_EQ(m_pkRace->GetBaseModelFileName(), c_strRoot + "wolf.gr2");
	EXPECT_EQ(m_pkRace->GetTreeFileName(), "d:/vesk work/tree/pine.spt");
	EXPECT_TRUE(m_pkRace->IsTree());
	EXPECT_EQ(m_pkRace->GetMotionListFileName(), "motlist.txt");	// the default stays
	EXPECT_EQ(m_pkRace->GetSmokeBoneName(), "Bip01");
	EXPECT_NE(m_pkRace->GetSmokeEffectID(0), 0u);
	EXPECT_EQ(m_pkRace->GetSmokeEffectID(1), 0u);
	EXPECT_EQ(m_pkRace->GetSmokeEffectID(2), 0u);
	EXPECT_NE(m_pkRace->GetSmokeEffectID(3), 0u);
	EXPECT_NE(m_pkRace->GetSmokeEffectID(0), m_pkRace->GetSmokeEffectID(3));
	// The smoke numbers run from 0 to 3. Asking for 4 returns 0, as an empty slot does, but also
	// logs an error line.
	EXPECT_NE(ErrorsOf([&] { EXPECT_EQ(m_pkRace->GetSmokeEffectID(4), 0u); }).find("CRaceData::GetSmokeEffectID(eSmoke=4)"), std::string::npos);
	EXPECT_EQ(m_pkRace->GetShapeDataMap().size(), 0u);
	EXPECT_EQ(m_pkRace->GetAttachingDataCount(), 0u);
}

TEST_F(RaceDataTest, SmokePairsThatFailTheLoad)
{
	struct SCase { std::vector<std::string> vecSmoke; const char* c_szError; };
	// The failures are an odd number of entries, a number one past the last slot, a negative
	// number, and a valid number whose effect file does not exist.
	const SCase c_akCases[] = {
		{{"0", "d:/vesk work/effect/smoke0.mse", "1"}, "SmokeFileName ArgCount[3]%2==0"},
		{{"4", "d:/vesk work/effect/smoke0.mse"}, "SmokeFileName SmokeNum[4] OUT OF RANGE"},
		{{"-1", "d:/vesk work/effect/smoke0.mse"}, "SmokeFileName SmokeNum[-1] OUT OF RANGE"},
		{{"1", "d:/vesk work/effect/missing.mse"}, "CRaceData::RegisterEffect2(d:/vesk work/effect/missing.mse) ERROR"},
	};
	// All files are added before the one seal, so the loading needs a second loop. Both loops
	// count i from 0 and build the same names, smoke0.msm onwards.
	int i = 0;
	for (const SCase& c : c_akCases)
	{
		ActorWriter::SRaceDefinition kRace;
		kRace.vecSmoke = c.vecSmoke;
		m_kWorld.AddFile(c_strRoot + "smoke" + std::to_string(i) + ".msm", ActorWriter::WriteRaceDefinition(kRace));
		++i;
	}
	ASSERT_TRUE(m_kWorld.Seal());
	i = 0;
	for (const SCase& c : c_akCases)
	{
		// A new race for each case, so nothing that one failed load set can be seen by the next.
		CRaceData* pkRace = CRaceData::New();
		const std::string c_strErrors = ErrorsOf([&] { EXPECT_FALSE(pkRace->LoadRaceData((c_strRoot + "smoke" + std::to_string(i) + ".msm").c_str())); });
		EXPECT_NE(c_strErrors.find(c.c_szError), std::string::npos) << c_strErrors;
		// Slot 1 stays empty throughout: in the first case its number has no file beside it, and
		// in the last case the file is missing.
		EXPECT_EQ(pkRace->GetSmokeEffectID(1), 0u);
		CRaceData::Delete(pkRace);
		++i;
	}
}

TEST_F(RaceDataTest, ShapeWalkSpecialPathLocalModelAndSkins)
{
	ActorWriter::SRaceDefinition kRace;
	kRace.bShapeGroup = true;
	kRace.strShapePath = "d:/vesk work/monster/wolf/";
	// The count limits the shape index, so 0 to 4 are in reach and 5 is not.
	kRace.iShapeCount = 5;
	kRace.vecShapes.push_back(Shape(0, 0, "a.gr2"));
	// This entry has no plain model name, only a local one, which is used as a full path without
	// the shape path in front.
	ActorWriter::SShapeEntry kLocal = Shape(1, 1, "");
	kLocal.strLocalModel = "d:/vesk work/npc/local.gr2";
	kLocal.kSkin = {"tex/src.dds", "dst.dds"};
	kLocal.kLocalSkin = {"d:/vesk work/x/ls.dds", "lt.dds"};
	kRace.vecShapes.push_back(kLocal);
	ActorWriter::SShapeEntry kSpecial = Shape(2, 2, "c.gr2");
	// The special path replaces the shape path for this entry and for the ones after it, which is
	// why the plain d.gr2 of group 3 is expected under the special folder.
	kSpecial.strSpecialPath = "d:/vesk work/special/";
	kSpecial.kSkin2 = {"s2.dds", "t2.dds"};
	kRace.vecShapes.push_back(kSpecial);
	kRace.vecShapes.push_back(Shape(3, 3, "d.gr2"));
	kRace.vecShapes.push_back(Shape(4, -1, "no_index.gr2"));	// no shapeindex: skipped
	ActorWriter::SShapeEntry kNoModel = Shape(5, 5, "");		// index 5 is past the count anyway
	kRace.vecShapes.push_back(kNoModel);
	ASSERT_TRUE(Load(kRace));

	// Four of the six groups remain, 0 to 3: group 4 has no index and group 5 lies beyond the
	// count.
	ASSERT_EQ(m_pkRace->GetShapeDataMap().size(), 4u);
	EXPECT_EQ(m_pkRace->GetShapeDataPointer(0)->m_stModelFileName, "d:/vesk work/monster/wolf/a.gr2");
	const CRaceData::SShapeData* pkLocal = m_pkRace->GetShapeDataPointer(1);
	EXPECT_EQ(pkLocal->m_stModelFileName, "d:/vesk work/npc/local.gr2");
	// Both skins of the entry are kept, the local one first although it was set second above.
	ASSERT_EQ(pkLocal->m_kVct_kSkin.size(), 2u);
	EXPECT_EQ(pkLocal->m_kVct_kSkin[0].m_stSrcFileName, "d:\\vesk work\\x\\ls.dds");	// no prefix, slashes stored as backslashes
	EXPECT_EQ(pkLocal->m_kVct_kSkin[0].m_stDstFileName, "lt.dds");
	// The ordinary skin gets the shape path in front of both names, but only the source is turned
	// into backslashes. The destination on the next line keeps its forward slashes.
	EXPECT_EQ(pkLocal->m_kVct_kSkin[1].m_stSrcFileName, "d:\\vesk work\\monster\\wolf\\tex\\src.dds");
	EXPECT_EQ(pkLocal->m_kVct_kSkin[1].m_stDstFileName, "d:/vesk work/monster/wolf/dst.dds");
	EXPECT_EQ(pkLocal->m_kVct_kSkin[1].m_ePart, 0u);
	EXPECT_EQ(m_pkRace->GetShapeDataPointer(2)->m_stModelFileName, "d:/vesk work/special/c.gr2");
	// Only the second skin was given here, so it becomes the single element at position 0.
	ASSERT_EQ(m_pkRace->GetShapeDataPointer(2)->m_kVct_kSkin.size(), 1u);
	EXPECT_EQ(m_pkRace->GetShapeDataPointer(2)->m_kVct_kSkin[0].m_stDstFileName, "d:/vesk work/special/t2.dds");
	EXPECT_EQ(m_pkRace->GetShapeDataPointer(3)->m_stModelFileName, "d:/vesk work/special/d.gr2");	// the special path stays
	EXPECT_EQ(m_pkRace->GetShapeDataPointer(5), nullptr);
}

TEST_F(RaceDataTest, ShapeAndHairCountsVisitOnlyTheGroupsPresent)
{
	ActorWriter::SRaceDefinition kRace;
	kRace.bShapeGroup = true;
	kRace.strShapePath = "p/";
	// The load has to go through the groups that exist and use the count merely as an upper limit.
	kRace.iShapeCount = 2000000000;	// as written, a loop of two thousand million entries
	// The groups are written out of order and with gaps, so neither their position in the file nor
	// an unbroken run of numbers can be relied on.
	kRace.vecShapes.push_back(Shape(7, 7, "seven.gr2"));
	kRace.vecShapes.push_back(Shape(2, 2, "two.gr2"));
	kRace.bHairGroup = true;
	kRace.strHairPath = "h/";
	// A count of 2 admits hairs 0 and 1. Hair 1 is then dropped for having no skin, which leaves
	// hair 0 alone.
	kRace.iHairCount = 2;
	ActorWriter::SShapeEntry kHair = Shape(0, 0, "hair0.gr2");
	kHair.kSkin = {"hs.dds", "ht.dds"};
	kRace.vecHairs.push_back(kHair);
	ActorWriter::SShapeEntry kNoSkin = Shape(1, 1, "hair1.gr2");	// no skins: skipped
	kRace.vecHairs.push_back(kNoSkin);
	ActorWriter::SShapeEntry kBeyond = Shape(2, 2, "hair2.gr2");	// at the count: not visited
	// It is given a skin so that the count is the only reason left for leaving it out.
	kBeyond.kSkin = {"a", "b"};
	kRace.vecHairs.push_back(kBeyond);
	ASSERT_TRUE(Load(kRace));

	EXPECT_EQ(m_pkRace->GetShapeDataMap().size(), 2u);
	EXPECT_EQ(m_pkRace->GetShapeDataPointer(7)->m_stModelFileName, "p/seven.gr2");
	ASSERT_EQ(m_pkRace->GetHairDataMap().size(), 1u);
	const CRaceData::SShapeData* pkHair = m_pkRace->GetHairDataPointer(0);
	ASSERT_NE(pkHair, nullptr);
	EXPECT_EQ(pkHair->m_stModelFileName, "h/hair0.gr2");
	ASSERT_EQ(pkHair->m_kVct_kSkin.size(), 1u);
	// Hair skins follow the same rule as shape skins: the hair path is put in front and the source
	// is stored with backslashes.
	EXPECT_EQ(pkHair->m_kVct_kSkin[0].m_stSrcFileName, "h\\hs.dds");
	// A missing hair other than 0 returns null and logs its number.
	EXPECT_NE(ErrorsOf([&] { EXPECT_EQ(m_pkRace->GetHairDataPointer(2), nullptr); }).find("Hair number 2 is not exist."), std::string::npos);
}

TEST_F(RaceDataTest, MissingHairZeroIsQuiet)
{
	ASSERT_TRUE(Load({}));
	// Hair 0 also returns null when the race has none, but without an error line, so asking for it
	// does not fill the log.
	EXPECT_EQ(ErrorsOf([&] { EXPECT_EQ(m_pkRace->GetHairDataPointer(0), nullptr); }), "");
}

TEST_F(RaceDataTest, AttachingDataOfEveryType)
{
	ActorWriter::SRaceDefinition kRace;
	kRace.bAttachingGroup = true;
	ActorWriter::SAttaching kBody;
	// The type decides which of the three data pointers gets filled: 1 collision, 2 effect, 3
	// object.
	kBody.dwType = 1;
	kBody.isAttaching = 1;
	kBody.dwModelIndex = 2;
	kBody.strBoneName = "Bip01 Spine";
	kBody.kCollision.iType = 3;
	kBody.kCollision.vecSpheres = {{10.0f, {1, 2, 3}}, {20.0f, {4, 5, 6}}};
	ActorWriter::SAttaching kEffect;
	kEffect.dwType = 2;
	kEffect.strScriptName = "d:/vesk work/effect/smoke0.mse";
	kEffect.bEffectPlacement = true;
	kEffect.afPosition[2] = 7.0f;
	kEffect.afRotation[0] = 90.0f;
	ActorWriter::SAttaching kObject;
	kObject.dwType = 3;
	kObject.strScriptName = "obj.txt";
	ActorWriter::SAttaching kOther;
	// Type 9 is none of these. The entry is still kept, with all three pointers null, so code that
	// walks the list has to test the pointer before using it.
	kOther.dwType = 9;
	kRace.vecAttaching = {kBody, kEffect, kObject, kOther};
	ASSERT_TRUE(Load(kRace));

	// The entries keep the order in which they were written, so entry 0 is the body and entry 3
	// the unknown type.
	ASSERT_EQ(m_pkRace->GetAttachingDataCount(), 4u);
	const NRaceData::SAttachingData* pk = m_pkRace->GetAttachingDataEntry(0);
	ASSERT_NE(pk, nullptr);
	EXPECT_EQ(pk->isAttaching, 1);
	EXPECT_EQ(pk->dwAttachingModelIndex, 2u);
	EXPECT_EQ(pk->strAttachingBoneName, "Bip01 Spine");
	ASSERT_NE(pk->pCollisionData, nullptr);
	EXPECT_EQ(pk->pCollisionData->iCollisionType, 3);
	ASSERT_EQ(pk->pCollisionData->SphereDataVector.size(), 2u);
	// The second sphere is checked, with radius 20 and centre z of 6, because reading the first
	// one twice would give 10 and 3.
	EXPECT_FLOAT_EQ(pk->pCollisionData->SphereDataVector[1].m_fRadius, 20.0f);
	EXPECT_FLOAT_EQ(pk->pCollisionData->SphereDataVector[1].m_v3Center.z, 6.0f);
	pk = m_pkRace->GetAttachingDataEntry(1);
	ASSERT_NE(pk->pEffectData, nullptr);
	EXPECT_EQ(pk->pEffectData->strFileName, "d:/vesk work/effect/smoke0.mse");
	EXPECT_FLOAT_EQ(pk->pEffectData->v3Position.z, 7.0f);
	EXPECT_FLOAT_EQ(pk->pEffectData->v3Rotation.x, 90.0f);
	EXPECT_EQ(m_pkRace->GetAttachingDataEntry(2)->pObjectData->strFileName, "obj.txt");
	pk = m_pkRace->GetAttachingDataEntry(3);
	EXPECT_EQ(pk->pCollisionData, nullptr);
	EXPECT_EQ(pk->pEffectData, nullptr);
	EXPECT_EQ(pk->pObjectData, nullptr);
	// Valid entries are 0 to 3. One past the end gives null here and false from
	// GetAttachingDataPointer, while entry 3 is found although it holds no data.
	EXPECT_EQ(m_pkRace->GetAttachingDataEntry(4), nullptr);
	const NRaceData::SAttachingData* pkOut = nullptr;
	EXPECT_FALSE(m_pkRace->GetAttachingDataPointer(4, &pkOut));
	EXPECT_TRUE(m_pkRace->GetAttachingDataPointer(3, &pkOut));
}

TEST_F(RaceDataTest, AttachingCountsBeyondTheirGroupsFail)
{
	// The load fails; the entries and spheres the file does hold are kept.
	struct SCase { const char* c_szName; int iAttachingCount; int iSphereCount; const char* c_szBone; uint32_t dwKept; size_t uSpheres; };
	// In both count columns -1 means no override, so the writer puts in the true count. The value
	// -2 is used by this test alone, to ask for a literal -1 in the file, which the override
	// cannot express.
	const SCase c_akCases[] = {
		{"attaching count beyond children", 4000000, -1, "bone", 1, 1},
		{"attaching count of -1", -2, -1, "bone", 1, 1},	// -2 leaves the override; see below
		{"sphere count beyond children", -1, 100000, "bone", 1, 1},
		{"missing bone name", -1, -1, "", 1, 0},	// fails before its collision data
	};
	for (const SCase& c : c_akCases)
	{
		ActorWriter::SRaceDefinition kRace;
		kRace.bAttachingGroup = true;
		ActorWriter::SAttaching kBody;
		kBody.dwType = 1;
		kBody.strBoneName = c.c_szBone;
		kBody.kCollision.iCountOverride = c.iSphereCount;
		kBody.kCollision.vecSpheres = {{10.0f, {0, 0, 0}}};
		kRace.vecAttaching = {kBody};
		// The -2 is turned back into "no override", so that the text first comes out with the true
		// count of 1.
		kRace.iAttachingCountOverride = c.iAttachingCount == -2 ? -1 : c.iAttachingCount;
		std::string strText = ActorWriter::WriteRaceDefinition(kRace);
		// The searched text "AttachingDataCount 1" is exactly 20 characters long, so the whole of
		// it is replaced.
		if (c.iAttachingCount == -2)
			strText.replace(strText.find("AttachingDataCount 1"), 20, "AttachingDataCount -1");
		// The distance from the start of the array gives the row number, so the files are bad0.msm
		// to bad3.msm. This works only because c is a reference into the array; a copy would have
		// an unrelated address.
		const std::string c_strName = std::string("bad") + std::to_string(&c - c_akCases) + ".msm";
		m_kWorld.AddFile(c_strRoot + c_strName, strText);
	}
	ASSERT_TRUE(m_kWorld.Seal());
	for (const SCase& c : c_akCases)
	{
		CRaceData* pkRace = CRaceData::New();
		const std::string c_strName = std::string("bad") + std::to_string(&c - c_akCases) + ".msm";
		EXPECT_FALSE(pkRace->LoadRaceData((c_strRoot + c_strName).c_str())) << c.c_szName;
		// The entry is in the list even though the load returned false, so a caller cannot take a
		// failed load to mean an empty race.
		ASSERT_EQ(pkRace->GetAttachingDataCount(), c.dwKept) << c.c_szName;
		const NRaceData::SAttachingData* c_pkKept = pkRace->GetAttachingDataEntry(0);
		ASSERT_NE(c_pkKept, nullptr) << c.c_szName;
		// A null collision pointer counts as 0 spheres. That is the row with the missing bone
		// name, which stops before its collision data is read; the other rows keep their one
		// sphere.
		EXPECT_EQ(c_pkKept->pCollisionData ? c_pkKept->pCollisionData->SphereDataVector.size() : 0u, c.uSpheres) << c.c_szName;
		CRaceData::Delete(pkRace);
	}
}

TEST_F(RaceDataTest, MotionVariantsKeysAndFallbacks)
{
	ASSERT_TRUE(Load({}));
	const std::string c_strWait = c_strRoot + "wait.msd", c_strRun = c_strRoot + "run.msd";
	// A motion needs its mode registered first. Without it the call returns null and logs, and it
	// does not create the mode by itself.
	EXPECT_NE(ErrorsOf([&] { EXPECT_EQ(m_pkRace->RegisterMotionData(MOTION_MODE_GENERAL, MOTION_WAIT, c_strWait.c_str()), nullptr); })
	              .find("Failed getting motion mode data!"),
	          std::string::npos);
	// The fan mode is left out on purpose; later checks use it as the unregistered one.
	m_pkRace->RegisterMotionMode(MOTION_MODE_GENERAL);
	m_pkRace->RegisterMotionMode(MOTION_MODE_HORSE);
	m_pkRace->RegisterMotionMode(MOTION_MODE_HORSE_DUALHAND_SWORD);
	m_pkRace->RegisterMotionMode(MOTION_MODE_BOW);
	// Registering the same mode and motion again adds a variant instead of replacing the first.
	// The three get the weights 10, 11 and 12.
	for (int i = 0; i < 3; ++i)
		EXPECT_NE(m_pkRace->RegisterMotionData(MOTION_MODE_GENERAL, MOTION_WAIT, c_strWait.c_str(), uint8_t(10 + i)), nullptr);
	// Run exists only for the horse and wait only for the general mode, so the fallback table
	// below can tell which mode answered.
	EXPECT_NE(m_pkRace->RegisterMotionData(MOTION_MODE_HORSE, MOTION_RUN, c_strRun.c_str()), nullptr);
	EXPECT_NE(ErrorsOf([&] { EXPECT_EQ(m_pkRace->RegisterMotionData(MOTION_MODE_GENERAL, MOTION_WALK, (c_strRoot + "none.msd").c_str()), nullptr); })
	              .find("CRaceData::RegisterMotionData - LoadMotionData(c_szFileName=d:/vesk work/monster/wolf/none.msd) ERROR"),
	          std::string::npos);

	const CRaceData::TMotionVector* pkVariants = nullptr;
	ASSERT_TRUE(m_pkRace->GetMotionVectorPointer(MOTION_MODE_GENERAL, MOTION_WAIT, &pkVariants));
	ASSERT_EQ(pkVariants->size(), 3u);
	EXPECT_EQ((*pkVariants)[2].byPercentage, 12);
	CRaceMotionData* pkData = nullptr;
	// The variant number travels inside the key, so this overload finds the third variant without
	// a separate argument.
	ASSERT_TRUE(m_pkRace->GetMotionDataPointer(MakeMotionKey(MOTION_MODE_GENERAL, MOTION_WAIT, 2), &pkData));
	EXPECT_EQ(pkData->GetMotionIndex(), uint32_t(MOTION_WAIT));
	EXPECT_EQ(pkData->GetType(), uint32_t(CRaceMotionData::MOTION_TYPE_WAIT));
	// With three variants the valid numbers are 0 to 2. The walk motion is not found either, since
	// its file failed to load and left no entry.
	EXPECT_FALSE(m_pkRace->GetMotionDataPointer(MOTION_MODE_GENERAL, MOTION_WAIT, 3, &pkData));
	EXPECT_FALSE(m_pkRace->GetMotionDataPointer(MOTION_MODE_GENERAL, MOTION_WALK, 0, &pkData));

	EXPECT_TRUE(m_pkRace->SetMotionRandomWeight(MOTION_MODE_GENERAL, MOTION_WAIT, 1, 77));
	// pkVariants points into the race itself, so the new weight is visible without fetching the
	// list again.
	EXPECT_EQ((*pkVariants)[1].byPercentage, 77);
	EXPECT_FALSE(m_pkRace->SetMotionRandomWeight(MOTION_MODE_GENERAL, MOTION_WAIT, 3, 1));
	// An unregistered mode is refused silently, whereas a motion missing from a registered mode is
	// refused with an error line.
	EXPECT_EQ(ErrorsOf([&] { EXPECT_FALSE(m_pkRace->SetMotionRandomWeight(MOTION_MODE_FAN, MOTION_WAIT, 0, 1)); }), "");
	EXPECT_NE(ErrorsOf([&] { EXPECT_FALSE(m_pkRace->SetMotionRandomWeight(MOTION_MODE_GENERAL, MOTION_DEAD, 0, 5)); })
	              .find("CRaceData::SetMotionRandomWeight(wMotionModeIndex=1, wMotionIndex=11, wMotionSubIndex=0, byPercentage=5) - Find Motion(wMotionIndex=11) FAILED"),
	          std::string::npos);

	struct SKey { uint16_t wMode, wIndex; bool bFound; uint16_t wKeyMode; };
	// For example, run in the dual-hand riding mode is not found there, and the horse mode
	// supplies it, so the key must carry the horse mode. Wait in that riding mode fails although
	// the general mode has it, because the fallback is one step and does not go on from the horse.
	const SKey c_akKeys[] = {
		{MOTION_MODE_GENERAL, MOTION_WAIT, true, MOTION_MODE_GENERAL},
		{MOTION_MODE_HORSE_DUALHAND_SWORD, MOTION_RUN, true, MOTION_MODE_HORSE},	// riding modes fall back to the horse
		{MOTION_MODE_HORSE_DUALHAND_SWORD, MOTION_WAIT, false, 0},				// ...and only to it
		{MOTION_MODE_BOW, MOTION_WAIT, true, MOTION_MODE_GENERAL},				// others to the general mode
		{MOTION_MODE_BOW, MOTION_RUN, false, 0},
		{MOTION_MODE_FAN, MOTION_WAIT, false, 0},								// an unregistered mode: no fallback
	};
	for (const SKey& c : c_akKeys)
	{
		// The start value is a marker only. The key is compared just for the rows that are found.
		uint32_t dwKey = 0xDEAD;
		EXPECT_EQ(m_pkRace->GetMotionKey(c.wMode, c.wIndex, &dwKey), c.bFound) << c.wMode << " " << c.wIndex;
		if (c.bFound)
		{
			EXPECT_EQ(dwKey, MakeMotionKey(c.wKeyMode, c.wIndex));
		}
	}

	CRaceData::TMotionModeDataIterator it;
	ASSERT_TRUE(m_pkRace->CreateMotionModeIterator(it));
	// The iterator already stands on the first mode after it is created, so that mode is stored
	// before the first call to Next. A loop that began with Next would lose it.
	std::vector<uint16_t> vecModes{it->first};
	while (m_pkRace->NextMotionModeIterator(it))
		vecModes.push_back(it->first);
	// The modes come in ascending number, and the fan mode, asked for several times above, must
	// not have been added by those lookups.
	EXPECT_EQ(vecModes, (std::vector<uint16_t>{1, 5, 9, 12}));
}

TEST_F(RaceDataTest, TheTwoHundredFiftySeventhVariantIsRefused)
{
	ASSERT_TRUE(Load({}));
	m_pkRace->RegisterMotionMode(MOTION_MODE_GENERAL);
	const std::string c_strWait = c_strRoot + "wait.msd";
	// Variants 0 to 255 are filled from one and the same file, which is allowed. The next number
	// would be 256, one more than a byte can hold.
	for (int i = 0; i < 256; ++i)
		ASSERT_NE(m_pkRace->RegisterMotionData(MOTION_MODE_GENERAL, MOTION_WAIT, c_strWait.c_str()), nullptr);
	const std::string c_strErrors = ErrorsOf([&] { EXPECT_EQ(m_pkRace->RegisterMotionData(MOTION_MODE_GENERAL, MOTION_WAIT, c_strWait.c_str()), nullptr); });
	EXPECT_NE(c_strErrors.find("SYSERR"), std::string::npos);
	const CRaceData::TMotionVector* pkVariants = nullptr;
	ASSERT_TRUE(m_pkRace->GetMotionVectorPointer(MOTION_MODE_GENERAL, MOTION_WAIT, &pkVariants));
	// The refused variant is not appended, so the list stays at 256.
	EXPECT_EQ(pkVariants->size(), 256u);
}

TEST_F(RaceDataTest, CombosNormalAttacksAndBoneNames)
{
	ASSERT_TRUE(Load({}));
	CRaceData::TComboData* pkCombo = nullptr;
	m_pkRace->RegisterCombo(MOTION_MODE_GENERAL, 0, 0, MOTION_COMBO_ATTACK_1);	// never reserved: nothing
	EXPECT_FALSE(m_pkRace->GetComboDataPointer(MOTION_MODE_GENERAL, 0, &pkCombo));
	// Three places are reserved, numbered 0 to 2. The later call with 9 changes nothing, which is
	// why place 3 is still refused below.
	m_pkRace->ReserveComboAttack(MOTION_MODE_GENERAL, 0, 3);
	m_pkRace->ReserveComboAttack(MOTION_MODE_GENERAL, 0, 9);	// the first reservation stays
	m_pkRace->RegisterCombo(MOTION_MODE_GENERAL, 0, 1, MOTION_COMBO_ATTACK_2);
	EXPECT_NE(ErrorsOf([&] { m_pkRace->RegisterCombo(MOTION_MODE_GENERAL, 0, 3, MOTION_COMBO_ATTACK_3); })
	              .find("CRaceData::RegisterCombo - Strange combo index!"),
	          std::string::npos);
	ASSERT_TRUE(m_pkRace->GetComboDataPointer(MOTION_MODE_GENERAL, 0, &pkCombo));
	// Places that were reserved but never registered read as 0, here the first and the third.
	EXPECT_EQ(*pkCombo, (CRaceData::TComboData{0, MOTION_COMBO_ATTACK_2, 0}));
	EXPECT_FALSE(m_pkRace->GetComboDataPointer(MOTION_MODE_GENERAL, 1, &pkCombo));

	// A length of 65535 is still accepted. The far larger one after it is refused with an error
	// and leaves no combo behind.
	m_pkRace->ReserveComboAttack(MOTION_MODE_BOW, 2, 65535);
	EXPECT_TRUE(m_pkRace->GetComboDataPointer(MOTION_MODE_BOW, 2, &pkCombo));
	EXPECT_NE(ErrorsOf([&] { m_pkRace->ReserveComboAttack(MOTION_MODE_BOW, 3, 0xFFFFFFFFu); }).find("SYSERR"), std::string::npos);
	EXPECT_FALSE(m_pkRace->GetComboDataPointer(MOTION_MODE_BOW, 3, &pkCombo));

	uint16_t wIndex = 0;
	// Not found until one is registered for the mode; the general mode itself was never registered
	// in this test, and that does not matter to normal attacks or combos.
	EXPECT_FALSE(m_pkRace->GetNormalAttackIndex(MOTION_MODE_GENERAL, &wIndex));
	m_pkRace->RegisterNormalAttack(MOTION_MODE_GENERAL, MOTION_NORMAL_ATTACK);
	// The second registration is ignored and the first index stays. Attaching bone names behave
	// the same way below.
	m_pkRace->RegisterNormalAttack(MOTION_MODE_GENERAL, MOTION_WAIT);
	ASSERT_TRUE(m_pkRace->GetNormalAttackIndex(MOTION_MODE_GENERAL, &wIndex));
	EXPECT_EQ(wIndex, uint16_t(MOTION_NORMAL_ATTACK));

	m_pkRace->RegisterAttachingBoneName(1, "equip_right");
	m_pkRace->RegisterAttachingBoneName(1, "other");
	const char* c_szBone = nullptr;
	ASSERT_TRUE(m_pkRace->GetAttachingBoneName(1, &c_szBone));
	EXPECT_STREQ(c_szBone, "equip_right");
	EXPECT_FALSE(m_pkRace->GetAttachingBoneName(2, &c_szBone));
}

TEST_F(RaceDataTest, LazyModelsAndDestroy)
{
	// Only the base model is put into the pack. The load succeeds even with the attribute model
	// missing, since a model is looked up when its getter is called.
	m_kWorld.AddModel(c_strRoot + "wolf.gr2");
	ActorWriter::SRaceDefinition kRace;
	kRace.strBaseModel = c_strRoot + "wolf.gr2";
	kRace.strAttribute = c_strRoot + "missing_attr.gr2";
	kRace.strMotionList = "list.txt";
	ASSERT_TRUE(Load(kRace));
	CGraphicThing* pkBase = m_pkRace->GetBaseModelThing();
	ASSERT_NE(pkBase, nullptr);
	// The second call must return the same object, not load another.
	EXPECT_EQ(m_pkRace->GetBaseModelThing(), pkBase);
	EXPECT_EQ(m_pkRace->GetLODModelThing(), nullptr);	// no "wolf_lod_01.gr2"
	EXPECT_EQ(m_pkRace->GetAttributeThing(), nullptr);
	EXPECT_EQ(m_pkRace->GetMotionListFileName(), "list.txt");
	// The race number and a motion mode are set so that Destroy has something to clear besides the
	// file names.
	m_pkRace->SetRace(101);
	m_pkRace->RegisterMotionMode(MOTION_MODE_GENERAL);
	// Destroy empties the race but does not free it. It can still be read afterwards, with the
	// default motion list name back in place, and TearDown deletes it as usual.
	m_pkRace->Destroy();
	EXPECT_EQ(m_pkRace->GetRace(), 0u);
	EXPECT_EQ(m_pkRace->GetMotionListFileName(), "motlist.txt");
	EXPECT_EQ(m_pkRace->GetBaseModelFileName(), "");
	EXPECT_TRUE(m_pkRace->GetMotionModeDataMap().empty());
}
