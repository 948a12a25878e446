// The sample locale's tables as the locale load reads them (the locale folder first, then
// "locale/"): what the sample promises (eight items with the sword, the bow, the armour's
// shape, hair, costume, the range potion and an item without its own icon; the wolf and the
// smith; the wolf's shine), and a second load over the same manager.
#include "GameTablesTestSupport.h"

#include "game/ItemManager.h"
#include "game/PythonNonPlayer.h"
#include "tools/k4proto/SampleLocale.h"

namespace
{
	void LoadLikeTheLocaleLoad(CItemManager& rkItems, CPythonNonPlayer& rkMobs)
	{
		rkMobs.Clear();
		rkItems.Destroy();
		for (const char* c_szFolder : {"locale/vesk", "locale"})
		{
			const std::string c_strFolder = c_szFolder;
			EXPECT_TRUE(rkItems.LoadItemList((c_strFolder + "/item_list.txt").c_str())) << c_szFolder;
			EXPECT_TRUE(rkItems.LoadItemTable((c_strFolder + "/item_proto").c_str())) << c_szFolder;
			EXPECT_TRUE(rkItems.LoadItemDesc((c_strFolder + "/itemdesc.txt").c_str())) << c_szFolder;
		}
		EXPECT_TRUE(rkItems.LoadShiningTable("locale/shiningtable.txt"));
		EXPECT_TRUE(rkMobs.LoadNonPlayerData("locale/vesk/mob_proto"));
		EXPECT_TRUE(rkMobs.LoadNonPlayerData("locale/mob_proto"));
		EXPECT_TRUE(LoadMobSpecular(rkMobs, "locale/mob_specular.txt"));
	}
}

using CSampleLocaleTest = CGameTablesTest;

TEST_F(CSampleLocaleTest, TheSampleTablesHoldWhatTheSamplePromises)
{
	std::string strError;
	ASSERT_TRUE(ProtoWriter::WriteSampleLocale(".", m_kKeys, &strError)) << strError;
	Write("icon/item/00010.tga", "icon");
	CItemManager     kItems;
	CPythonNonPlayer kMobs;
	for (int iLoad = 0; iLoad < 2; ++iLoad)
	{
		const std::string c_strErrors = ErrorsOf([&] { LoadLikeTheLocaleLoad(kItems, kMobs); });
		EXPECT_EQ(c_strErrors, "") << iLoad;
		EXPECT_EQ(kItems.GetItemMap().size(), size_t(ProtoWriter::SAMPLE_ITEM_COUNT)) << iLoad;
		EXPECT_EQ(kMobs.GetTableCount(), size_t(ProtoWriter::SAMPLE_MONSTER_COUNT)) << iLoad;

		CItemData* pkData = nullptr;
		ASSERT_TRUE(kItems.GetItemDataPointer(10, &pkData));
		EXPECT_EQ(pkData->GetModelFileName(), "d:/vesk work/item/weapon/sword.gr2");
		EXPECT_EQ(pkData->GetDescription(), "Keskin bir kilic.");
		ASSERT_TRUE(kItems.GetItemDataPointer(2000, &pkData));
		EXPECT_EQ(pkData->GetSubType(), 2);
		EXPECT_EQ(pkData->GetModelFileName(), "d:/vesk work/item/weapon/bow.gr2");
		ASSERT_TRUE(kItems.GetItemDataPointer(2010, &pkData));	// the arrows the bow shoots
		EXPECT_EQ(pkData->GetType(), ITEM_TYPE_WEAPON);
		EXPECT_EQ(pkData->GetSubType(), 6);
		EXPECT_EQ(pkData->GetIconFileName(), "icon/item/02010.tga");
		ASSERT_TRUE(kItems.GetItemDataPointer(11200, &pkData));
		EXPECT_EQ(pkData->GetValue(3), 1);
		EXPECT_FLOAT_EQ(pkData->GetSpecularPower(), 0.5f);
		EXPECT_EQ(pkData->GetSummary(), "Savascilar icin.");
		ASSERT_TRUE(kItems.GetItemDataPointer(73001, &pkData));
		EXPECT_EQ(pkData->GetType(), ITEM_TYPE_COSTUME);
		ASSERT_TRUE(kItems.GetItemDataPointer(19, &pkData));
		EXPECT_EQ(pkData->GetIconFileName(), "icon/item/00010.tga");	// no icon of its own
		EXPECT_STREQ(pkData->GetShiningFileName(0), "d:/vesk work/effect/ring.mse");
		ASSERT_TRUE(kItems.GetItemDataPointer(27010, &pkData));
		EXPECT_EQ(pkData->GetIndex(), 27001u);
		EXPECT_FALSE(kItems.GetItemDataPointer(27011, &pkData));

		EXPECT_STREQ(kMobs.GetMonsterName(101), "Kurt");
		EXPECT_NE(kMobs.GetMonsterColor(101), 0u);
		EXPECT_EQ(kMobs.GetEventType(9001), ON_CLICK_EVENT_TALK);
		float fSpecular = 0.0f;
		kMobs.GetSpecular(101, &fSpecular);
		EXPECT_FLOAT_EQ(fSpecular, 0.5f);
	}
}
