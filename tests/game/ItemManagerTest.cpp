// The item table over files written by the table writer: both headers, the checks that refuse
// a file before anything is inserted, the icon choice, the range items, the three text tables,
// a second locale load, and the record getters' bounds.
#include "GameTablesTestSupport.h"

#include "game/ItemManager.h"

#include <cstring>

using namespace ProtoWriter;

namespace
{
	// Builds a whole table file in memory. The header override replaces single header fields,
	// which lets the tests make files that are wrong in one place. The check is an EXPECT because
	// a function that returns a value cannot use ASSERT.
	std::string ItemProto(const std::vector<SItemTable>& c_rkItems, const uint32_t* c_pdwKey, EItemProtoForm eForm = ITEM_PROTO_EXTENDED,
	                      const SHeaderOverride& c_rkHeader = SHeaderOverride())
	{
		std::string strOut;
		EXPECT_TRUE(ItemProtoBytes(c_rkItems, eForm, c_pdwKey, &strOut, c_rkHeader));
		return strOut;
	}

	// A usable item with the same text as internal and locale name. A range of 0 means it answers
	// to its own vnum alone.
	SItemTable Item(uint32_t dwVnum, const char* c_szName = "item", uint32_t dwRange = 0)
	{
		SItemTable kItem = MakeItem(dwVnum, c_szName, c_szName, ITEM_TYPE_USE, 0);
		kItem.dwVnumRange = dwRange;
		return kItem;
	}
}

using CItemManagerTest = CGameTablesTest;

TEST_F(CItemManagerTest, BothHeaderFormsLoadTheSameRecordsFieldByField)
{
	SItemTable kSword = MakeItem(10, "sword", "Kilic", ITEM_TYPE_WEAPON, 0);
	// The limit, apply, value and socket written here sit in the last slot their getters accept,
	// so a field read at a shifted offset would show.
	kSword.aLimits[1]   = {1, -7};
	kSword.aApplies[2]  = {9, 123456};
	kSword.alValues[5]  = -5;
	kSword.alSockets[2] = 4;	// cleared when the file names are set
	kSword.dwRefinedVnum      = 11;
	kSword.bSpecular          = 166;
	kSword.bRefineEffectBonus = 2;
	// Four different bytes with the top bit set reveal a wrong byte order or a signed reading.
	kSword.dwISellItemPrice   = 0xA1B2C3D4u;
	for (EItemProtoForm eForm : {ITEM_PROTO_EXTENDED, ITEM_PROTO_LEGACY})
	{
		Write("item_proto", ItemProto({kSword}, m_adwItemKey, eForm));
		// A new manager for each form keeps the second round from passing on records left by the
		// first.
		CItemManager kItems;
		ASSERT_TRUE(kItems.LoadItemTable("item_proto")) << eForm;
		CItemData* pkData = nullptr;
		ASSERT_TRUE(kItems.GetItemDataPointer(10, &pkData));
		SItemLimit kLimit;
		SItemApply kApply;
		EXPECT_STREQ(pkData->GetName(), "Kilic");
		EXPECT_TRUE(pkData->GetLimit(1, &kLimit));
		EXPECT_EQ(kLimit.bType, 1);
		EXPECT_EQ(kLimit.lValue, -7);
		EXPECT_TRUE(pkData->GetApply(2, &kApply));
		EXPECT_EQ(kApply.lValue, 123456);
		EXPECT_EQ(pkData->GetValue(5), -5);
		EXPECT_EQ(pkData->GetSocket(2), 4);	// the record is set after the file names
		// Having a refined vnum makes the item refinable, while the refine level comes from the
		// last digit of its own vnum: 10 gives 0, and 25 would give 5.
		EXPECT_TRUE(pkData->CanRefine());
		EXPECT_EQ(pkData->GetRefine(), 0u);
		// The byte holds hundredths, so 166 becomes 1.66.
		EXPECT_FLOAT_EQ(pkData->GetSpecularPower(), 1.66f);
		EXPECT_EQ(pkData->GetRefineEffectBonus(), 2);
		EXPECT_EQ(pkData->GetISellItemPrice(), 0xA1B2C3D4u);
		// No item list has named a model for this item, so the drop model falls back to the common
		// bag.
		EXPECT_EQ(pkData->GetDropModelFileName(), "d:/vesk work/item/etc/item_bag.gr2");
	}
}

TEST_F(CItemManagerTest, BadFilesAreRefusedBeforeAnythingIsInserted)
{
	const std::string c_strGood = ItemProto({Item(1), Item(2)}, m_adwItemKey);
	SHeaderOverride kVersion2, kStride156, kTooMany;
	kVersion2.dwVersion = 2;
	kStride156.dwStride = 156;
	kTooMany.iCount     = 3;
	// One flipped bit in the first word is enough to make the block unreadable with the proper
	// key.
	uint32_t adwWrongKey[4] = {m_adwItemKey[0] ^ 1u, m_adwItemKey[1], m_adwItemKey[2], m_adwItemKey[3]};
	std::string strBlockBeyond = c_strGood;
	strBlockBeyond[16] = char(uint8_t(strBlockBeyond[16]) + 1);	// the block size, one past the file's end
	std::string strBadMagic = c_strGood;
	strBadMagic[3] = 'Y';
	struct SCase
	{
		// The message is searched for as a part of the error output, so a case can give the full
		// line or just the words that identify the check.
		const char* c_szName;
		std::string strFile;
		const char* c_szMessage;
	};
	// The cut lengths fall inside successive four-byte header fields: 3 in the magic, 6 in the
	// version, 14 in the count and 19 in the block size. The count case claims 3 records over a
	// block that holds 2.
	const SCase c_akCases[] = {
		{"version 2", ItemProto({Item(1)}, m_adwItemKey, ITEM_PROTO_EXTENDED, kVersion2),
		 "CPythonItem::LoadItemTable: invalid item_proto[item_proto] VERSION[2]"},
		{"stride 156", ItemProto({Item(1)}, m_adwItemKey, ITEM_PROTO_EXTENDED, kStride156),
		 "CPythonItem::LoadItemTable: invalid item_proto[item_proto] STRIDE[156] != sizeof(SItemTable)"},
		{"other magic", strBadMagic, "CPythonItem::LoadItemTable: invalid item proto type item_proto"},
		{"count beyond the block", ItemProto({Item(1), Item(2)}, m_adwItemKey, ITEM_PROTO_EXTENDED, kTooMany), "COUNT[3]"},
		{"block beyond the file", strBlockBeyond, "block of"},
		{"wrong key", ItemProto({Item(1)}, adwWrongKey), "compressed block"},
		{"truncated magic", c_strGood.substr(0, 3), "header"},
		{"truncated version", c_strGood.substr(0, 6), "header"},
		{"truncated count", c_strGood.substr(0, 14), "header"},
		{"truncated block size", c_strGood.substr(0, 19), "header"},
		{"legacy truncated", ItemProto({Item(1)}, m_adwItemKey, ITEM_PROTO_LEGACY).substr(0, 10), "header"},
		{"block cut short", c_strGood.substr(0, c_strGood.size() - 1), "block of"},
	};
	for (const SCase& c : c_akCases)
	{
		Write("item_proto", c.strFile);
		CItemManager kItems;
		// Starts as true, so the expected false can only come from the load.
		bool bLoaded = true;
		const std::string c_strErrors = ErrorsOf([&] { bLoaded = kItems.LoadItemTable("item_proto"); });
		EXPECT_FALSE(bLoaded) << c.c_szName;
		EXPECT_NE(c_strErrors.find(c.c_szMessage), std::string::npos) << c.c_szName << ": " << c_strErrors;
		// A refused file must leave no partial set of items behind, which is why the checks come
		// before the first insertion.
		EXPECT_TRUE(kItems.GetItemMap().empty()) << c.c_szName;
	}
	CItemManager kItems;
	EXPECT_FALSE(kItems.LoadItemTable("no_such_item_proto"));
}

TEST_F(CItemManagerTest, RangeItemsAnswerTheVnumsStrictlyAboveTheirOwn)
{
	// Item 27005 lies inside the range of 27001, so the cases can show that an exact vnum wins
	// over a range.
	Write("item_proto", ItemProto({Item(27001, "potion", 10), Item(0xFFFFFFF0u, "top", 0x20), Item(27005, "exact")}, m_adwItemKey));
	CItemManager kItems;
	ASSERT_TRUE(kItems.LoadItemTable("item_proto"));
	struct SCase
	{
		uint32_t dwAsked;
		bool     bFound;
		uint32_t dwFound;
	} const c_akCases[] = {
		{27001, true, 27001}, {27002, true, 27001}, {27005, true, 27005}, {27010, true, 27001},
		{27000, false, 0},    {27011, false, 0},
		// 0xFFFFFFF0 + 0x20 wraps in 32 bits: small vnums must not fall into that range.
		{0xFFFFFFFFu, true, 0xFFFFFFF0u}, {5, false, 0},
	};
	for (const SCase& c : c_akCases)
	{
		CItemData* pkData = nullptr;
		EXPECT_EQ(kItems.GetItemDataPointer(c.dwAsked, &pkData), c.bFound) << c.dwAsked;
		if (c.bFound && pkData)
		{
			EXPECT_EQ(pkData->GetIndex(), c.dwFound) << c.dwAsked;
		}
	}
	CItemData* pkData = nullptr;
	// Vnum 0 is a silent miss: it returns false and writes no error line.
	EXPECT_EQ(ErrorsOf([&] { EXPECT_FALSE(kItems.GetItemDataPointer(0, &pkData)); }), "");

	// A miss keeps the selection.
	ASSERT_TRUE(kItems.SelectItemData(27003));
	EXPECT_EQ(kItems.GetSelectedItemDataPointer()->GetIndex(), 27001u);
	EXPECT_FALSE(kItems.SelectItemData(27011));
	EXPECT_EQ(kItems.GetSelectedItemDataPointer()->GetIndex(), 27001u);
}

TEST_F(CItemManagerTest, DestroyEmptiesTheRangesAndTheSelectionBeforeASecondLoad)
{
	Write("item_proto", ItemProto({Item(27001, "potion", 10)}, m_adwItemKey));
	Write("other_proto", ItemProto({Item(500, "other")}, m_adwItemKey));
	CItemManager kItems;
	ASSERT_TRUE(kItems.LoadItemTable("item_proto"));
	ASSERT_TRUE(kItems.SelectItemData(27002));
	// Taken before Destroy, to tell later whether the second load reused the pooled definition or
	// made a new one.
	const uint32_t c_dwCreated = CItemData::GetCreatedCount();
	kItems.Destroy();
	// The selection points into the definitions that were just given back, so it has to be cleared
	// with them.
	EXPECT_EQ(kItems.GetSelectedItemDataPointer(), nullptr);
	// The pooled definition comes back as item 500: the old range must not answer with it.
	ASSERT_TRUE(kItems.LoadItemTable("other_proto"));
	EXPECT_EQ(CItemData::GetCreatedCount(), c_dwCreated);
	CItemData* pkData = nullptr;
	EXPECT_FALSE(kItems.GetItemDataPointer(27002, &pkData));
	EXPECT_TRUE(kItems.GetItemDataPointer(500, &pkData));
}

TEST_F(CItemManagerTest, IconFallsBackToTheSameNameThenTheTenThenTheUnknownIcon)
{
	// These three are the only icons on disk; the other vnums have to find a substitute.
	for (const char* c_szIcon : {"icon/item/00030.tga", "icon/item/00040.tga", "icon/item/00010.tga"})
		Write(c_szIcon, "icon");
	Write("item_proto", ItemProto({Item(10, "kept"), Item(30, "same"), Item(35, "same"), Item(41, "ten"), Item(51, "none"),
	                               Item(77, "same")}, m_adwItemKey));
	CItemManager kItems;
	ASSERT_TRUE(kItems.LoadItemTable("item_proto"));
	// 35 has no icon and takes that of 30, which shares its name. 41 has no namesake with an icon
	// and goes down to its ten, 40. 51 finds neither, since 00050 is missing, and gets the unknown
	// icon. 77 shows that the name is tried before the ten. The result is a file name, so 27995
	// need not exist here.
	const struct
	{
		uint32_t    dwVnum;
		const char* c_szIcon;
	} c_akCases[] = {
		{10, "icon/item/00010.tga"}, {30, "icon/item/00030.tga"}, {35, "icon/item/00030.tga"},
		{41, "icon/item/00040.tga"}, {51, "icon/item/27995.tga"}, {77, "icon/item/00030.tga"},
	};
	for (const auto& c : c_akCases)
	{
		CItemData* pkData = nullptr;
		ASSERT_TRUE(kItems.GetItemDataPointer(c.dwVnum, &pkData));
		EXPECT_EQ(pkData->GetIconFileName(), c.c_szIcon) << c.dwVnum;
	}
}

TEST_F(CItemManagerTest, HashOfTheInternalNameTakesSignedBytes)
{
	// The hash starts at 5381 and multiplies by 33 before adding each byte, so an empty name
	// leaves the start value.
	EXPECT_EQ(CItemManager::HashItemName(""), 5381u);
	EXPECT_EQ(CItemManager::HashItemName("a"), 5381u * 33u + 97u);
	// 0xE7 counts as -25, giving 177573 - 25 = 177548. Read as unsigned 231 it would give 177804,
	// and the name would be looked up under another hash.
	EXPECT_EQ(CItemManager::HashItemName("\xE7"), 5381u * 33u - 25u);
}

TEST_F(CItemManagerTest, NamesWithoutTheirZeroAreCutAtTheField)
{
	std::vector<uint8_t> kBody;
	CByteWriter kWriter(kBody);
	// The record is changed while it is still plain bytes, because wrapping compresses the block
	// and encrypts it with the key.
	WriteItemTable(Item(7), kWriter);
	// The two names take 25 bytes each, at offsets 8 to 32 and 33 to 57. Filling them completely
	// also overwrites the final zero, so the reader has to end the text itself and keeps 24
	// characters.
	std::memset(kBody.data() + 8, 'N', 25);	// internal name, no zero
	std::memset(kBody.data() + 33, 'L', 25);	// locale name, no zero
	std::string strFile;
	ASSERT_TRUE(WrapItemBlock(kBody, 1, ITEM_PROTO_LEGACY, m_adwItemKey, &strFile));
	Write("item_proto", strFile);
	CItemManager kItems;
	ASSERT_TRUE(kItems.LoadItemTable("item_proto"));
	CItemData* pkData = nullptr;
	ASSERT_TRUE(kItems.GetItemDataPointer(7, &pkData));
	EXPECT_EQ(std::string(pkData->GetName()), std::string(24, 'L'));
	EXPECT_EQ(std::string(pkData->GetRecord().szName), std::string(24, 'N'));
	EXPECT_EQ(pkData->GetRecord().bType, ITEM_TYPE_USE);	// the fields after the names stay in place
}

TEST_F(CItemManagerTest, TheItemListKeepsItsFilesWhenTheTableLoadsAfterIt)
{
	// A usable line has three or four fields; the model may be missing. The line of 50 looks
	// longer, but with its empty fields skipped only the vnum and the quoted text remain, so it is
	// ignored as well.
	Write("item_list.txt", ItemListText({{10, "WEAPON", "icon/sword.tga", "d:/vesk work/item/sword.gr2"}, {20, "ETC", "icon/etc.tga", ""}}) +
	                       "30\tWEAPON\n"              // two fields: ignored
	                       "40\ta\tb\tc\td\n"          // five fields: ignored
	                       "\n"
	                       "50\t\t\"q u\"\t\n");       // empty fields are skipped, quotes group
	Write("item_proto", ItemProto({MakeItem(10, "sword", "Kilic", ITEM_TYPE_WEAPON, 3), Item(20), Item(30)}, m_adwItemKey));
	CItemManager kItems;
	ASSERT_TRUE(kItems.LoadItemList("item_list.txt"));
	// Only 10 and 20 come from the list; the lines of 30, 40 and 50 add no item.
	EXPECT_EQ(kItems.GetItemMap().size(), 2u);
	ASSERT_TRUE(kItems.LoadItemTable("item_proto"));
	CItemData* pkData = nullptr;
	ASSERT_TRUE(kItems.GetItemDataPointer(10, &pkData));
	// The table sets the record of an item the list already made and leaves its icon and model
	// names alone.
	EXPECT_EQ(pkData->GetIconFileName(), "icon/sword.tga");
	EXPECT_EQ(pkData->GetModelFileName(), "d:/vesk work/item/sword.gr2");
	EXPECT_EQ(pkData->GetDropModelFileName(), "d:/vesk work/item/sword.gr2");
	EXPECT_EQ(pkData->GetSubType(), 3);
	ASSERT_TRUE(kItems.GetItemDataPointer(20, &pkData));
	EXPECT_EQ(pkData->GetDropModelFileName(), "d:/vesk work/item/etc/item_bag.gr2");
	ASSERT_TRUE(kItems.GetItemDataPointer(30, &pkData));
	// Item 30 is known from the table alone and no icon file was written, so it ends at the
	// unknown icon.
	EXPECT_EQ(pkData->GetIconFileName(), "icon/item/27995.tga");
	EXPECT_FALSE(kItems.LoadItemList("missing.txt"));
}

// A read builds the look-up once, when it is complete, however many items it adds (a build per
// added item makes a long list quadratic); a read that adds nothing builds nothing, and the items
// are found through the new look-up.
TEST_F(CItemManagerTest, EachReadBuildsTheLookUpOnce)
{
	std::string strList, strDesc;
	for (uint32_t i = 0; i < 2000; ++i)
	{
		// 7919 shares no factor with 2000, so the remainders run through 0 to 1999 without
		// repeating and give the vnums 100000 to 101999.
		const uint32_t c_dwVnum = 100000 + (i * 7919u) % 2000;	// every line a new vnum, in no order
		strList += std::to_string(c_dwVnum) + "\tETC\ticon/item/" + std::to_string(c_dwVnum) + ".tga\n";
		strDesc += std::to_string(c_dwVnum) + "\tname\tdesc\tsum\n";
	}
	Write("item_list.txt", strList);
	Write("itemdesc.txt", strDesc);
	Write("item_proto", ItemProto({MakeItem(10, "sword", "Kilic", ITEM_TYPE_WEAPON, 3), Item(20), Item(100005)}, m_adwItemKey));
	CItemManager kItems;
	// The later checks count from this value, so they hold whatever the constructor has already
	// built.
	const uint32_t c_dwBefore = kItems.GetLookupIndexBuildCount();
	ASSERT_TRUE(kItems.LoadItemList("item_list.txt"));
	EXPECT_EQ(kItems.GetLookupIndexBuildCount(), c_dwBefore + 1);
	ASSERT_TRUE(kItems.LoadItemDesc("itemdesc.txt"));
	EXPECT_EQ(kItems.GetLookupIndexBuildCount(), c_dwBefore + 1) << "the descriptions add no item";
	ASSERT_TRUE(kItems.LoadItemTable("item_proto"));
	// The table adds 10 and 20 while 100005 is already known. Two additions still cost a single
	// build.
	EXPECT_EQ(kItems.GetLookupIndexBuildCount(), c_dwBefore + 2);
	// 2000 items from the list plus the two new ones from the table.
	EXPECT_EQ(kItems.GetItemMap().size(), 2002u);
	CItemData* pkData = nullptr;
	ASSERT_TRUE(kItems.GetItemDataPointer(101999, &pkData));
	EXPECT_EQ(pkData->GetIconFileName(), "icon/item/101999.tga");
	ASSERT_TRUE(kItems.GetItemDataPointer(10, &pkData));
	EXPECT_EQ(pkData->GetSubType(), 3);
}

TEST_F(CItemManagerTest, DescriptionsLoseOnePairOfQuotesAndOnlyExactItemsTakeThem)
{
	// Item 100 answers for 105 through its range, which makes the 105 line below a test of the
	// exact match.
	Write("item_proto", ItemProto({Item(1), Item(2), Item(3), Item(4), Item(100, "range", 10)}, m_adwItemKey));
	Write("itemdesc.txt", "1\tname\n"
	                      "2\tname\t\"quoted\"\t\"open\n"
	                      "3\tname\t\"\tplain\n"
	                      "4\tname\t\"\"\t\"a\"b\"\n"
	                      "105\tname\tin range\tno\n");
	CItemManager kItems;
	ASSERT_TRUE(kItems.LoadItemTable("item_proto"));
	ASSERT_TRUE(kItems.LoadItemDesc("itemdesc.txt"));
	// Item 1 has no text fields and stays empty. For item 2 the unmatched opening quote is dropped
	// too. In item 3 a lone quote is the whole field and is kept. In item 4 only the outer pair
	// goes, so the inner quote remains. Item 100 takes nothing from the line of 105.
	const struct
	{
		uint32_t    dwVnum;
		const char* c_szDescription;
		const char* c_szSummary;
	} c_akCases[] = {
		{1, "", ""}, {2, "quoted", "open"}, {3, "\"", "plain"}, {4, "", "a\"b"}, {100, "", ""},
	};
	for (const auto& c : c_akCases)
	{
		CItemData* pkData = nullptr;
		ASSERT_TRUE(kItems.GetItemDataPointer(c.dwVnum, &pkData));
		EXPECT_EQ(pkData->GetDescription(), c.c_szDescription) << c.dwVnum;
		EXPECT_EQ(pkData->GetSummary(), c.c_szSummary) << c.dwVnum;
	}
	// The line of 105 must not create an item either, so the five from the table remain.
	EXPECT_EQ(kItems.GetItemMap().size(), 5u);
	const std::string c_strLog = ErrorsOf([&] { EXPECT_FALSE(kItems.LoadItemDesc("missing.txt")); });
	EXPECT_EQ(c_strLog, "");	// reported in the trace log only
}

TEST_F(CItemManagerTest, ShiningLinesOfFiveFieldsAreReportedAndStillUsed)
{
	const std::string c_strLong(300, 'e');
	// Item 7 has four files, which with the vnum makes five fields and triggers the report. Item 8
	// leaves later slots empty, and the name of item 9 is longer than a slot.
	Write("shiningtable.txt", ShiningTableText({{7, {"a.mse", "b.mse", "c.mse", "d.mse"}}, {8, {"x.mse"}}, {9, {c_strLong}}}));
	CItemManager kItems;
	std::string strErrors = ErrorsOf([&] { EXPECT_TRUE(kItems.LoadShiningTable("shiningtable.txt")); });
	// The row number in the message counts from 0, and the sizes include the vnum field.
	EXPECT_NE(strErrors.find("CItemManager::LoadShiningTable(shiningtable.txt) - LoadShiningTable in 0\n - RowSize: 5 MaxRowSize: 3"),
	          std::string::npos) << strErrors;
	CItemData* pkData = nullptr;
	ASSERT_TRUE(kItems.GetItemDataPointer(7, &pkData));
	EXPECT_STREQ(pkData->GetShiningFileName(2), "c.mse");
	EXPECT_EQ(pkData->GetRecord().dwVnum, 0u);	// known only to the shining table: an all-zero record
	ASSERT_TRUE(kItems.GetItemDataPointer(8, &pkData));
	EXPECT_STREQ(pkData->GetShiningFileName(0), "x.mse");
	EXPECT_STREQ(pkData->GetShiningFileName(1), "");
	ASSERT_TRUE(kItems.GetItemDataPointer(9, &pkData));
	// Of the 300 characters 255 are kept.
	EXPECT_EQ(std::string(pkData->GetShiningFileName(0)), std::string(255, 'e'));
}

TEST_F(CItemManagerTest, LaterTablesReplaceRecordsButKeepTheFirstFiles)
{
	SItemTable kFirst = Item(10, "first"), kSecond = Item(10, "second");
	kSecond.bSize = 3;
	Write("first_proto", ItemProto({kFirst}, m_adwItemKey));
	// Vnum 11 appears twice in one file, and the later record replaces the earlier one.
	Write("second_proto", ItemProto({kSecond, Item(11, "dup"), Item(11, "dup2")}, m_adwItemKey));
	CItemManager kItems;
	ASSERT_TRUE(kItems.LoadItemTable("first_proto"));
	CItemData* pkFirst = nullptr;
	ASSERT_TRUE(kItems.GetItemDataPointer(10, &pkFirst));
	// The description does not come from the table, so it shows whether a reload keeps what other
	// sources have set.
	pkFirst->SetDescription("kept");
	ASSERT_TRUE(kItems.LoadItemTable("second_proto"));
	CItemData* pkData = nullptr;
	ASSERT_TRUE(kItems.GetItemDataPointer(10, &pkData));
	// The record is replaced in place, so pointers taken before the second load still lead to the
	// current item.
	EXPECT_EQ(pkData, pkFirst);
	EXPECT_EQ(pkData->GetSize(), 3);
	EXPECT_EQ(pkData->GetDescription(), "kept");
	ASSERT_TRUE(kItems.GetItemDataPointer(11, &pkData));
	EXPECT_STREQ(pkData->GetName(), "dup2");

	// The entry for 99 must be gone afterwards: the call replaces the map's contents instead of
	// adding to them.
	CItemManager::TItemNameMap kNames = {{99, "old"}};
	kItems.GetItemNameMap(&kNames);
	EXPECT_EQ(kNames, (CItemManager::TItemNameMap{{10, "second"}, {11, "dup2"}}));
}

TEST(CItemData, RecordGettersRefuseIndicesPastTheirFields)
{
	CItemData kData;
	SItemTable kTable = MakeItem(25, "x", "x", ITEM_TYPE_USE, 18);
	// The record itself has room for a fourth socket, but the getter serves the first three, so
	// this 9 must not come back.
	kTable.alSockets[3] = 9;
	kData.SetRecord(kTable);
	SItemLimit kLimit;
	SItemApply kApply;
	// Past the end each getter has its own answer: -1 for a socket, 0 for a value, and false for a
	// limit or an apply.
	EXPECT_EQ(kData.GetSocket(3), -1);
	EXPECT_EQ(kData.GetValue(6), 0);
	EXPECT_FALSE(kData.GetLimit(2, &kLimit));
	EXPECT_FALSE(kData.GetApply(3, &kApply));
	EXPECT_EQ(kData.GetRefine(), 5u);
	EXPECT_STREQ(kData.GetUseTypeString(), "USE_CHANGE_ATTRIBUTE");
	// An unknown subtype still yields a text, and the type is looked at first: as a weapon the
	// same subtype gives the text for items that are not for use.
	kTable.bSubType = 99;
	kData.SetRecord(kTable);
	EXPECT_STREQ(kData.GetUseTypeString(), "USE_UNKNOWN_TYPE");
	kTable.bType = ITEM_TYPE_WEAPON;
	kData.SetRecord(kTable);
	EXPECT_STREQ(kData.GetUseTypeString(), "NOT_USE_TYPE");

	// The same look kind needs equal type and subtype but a different vnum. kData is by now weapon
	// 25 with subtype 99, so 26 matches, while another 25 and the item itself do not.
	CItemData kSame, kOther;
	kSame.SetRecord(MakeItem(26, "y", "y", ITEM_TYPE_WEAPON, 99));
	kOther.SetRecord(MakeItem(25, "z", "z", ITEM_TYPE_WEAPON, 99));
	EXPECT_TRUE(kData.IsSameLookKind(&kSame));
	EXPECT_FALSE(kData.IsSameLookKind(&kOther));	// same vnum
	EXPECT_FALSE(kData.IsSameLookKind(&kData));
}

TEST(CItemData, IconIsLoadedLazilyAndRetriedWhileItsFileIsMissing)
{
	CUldaPackManager kPacks;
	CItemData kData;
	kData.SetFileNames("icon/item/00001.tga", nullptr);
	// The second round must report the missing file again, which shows that a failed load is not
	// remembered and a file that turns up later can still be loaded.
	for (int i = 0; i < 2; ++i)
	{
		::testing::internal::CaptureStderr();
		EXPECT_EQ(kData.GetIconImage(), nullptr);
		const std::string c_strErrors = ::testing::internal::GetCapturedStderr();
		EXPECT_NE(c_strErrors.find("icon/item/00001.tga 파일이 없습니다.CItemData::__SetIconImage"), std::string::npos) << c_strErrors;
	}
	// An empty name means there is no icon to load, so the result is null without an error line.
	kData.SetFileNames("", nullptr);
	::testing::internal::CaptureStderr();
	EXPECT_EQ(kData.GetIconImage(), nullptr);
	EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}
