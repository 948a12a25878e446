// The touch HUD's weapon and quick-slot icons over the game's own icon source: a player with two
// skills and a weapon in its slots, the skill icons taken from the skill records by grade and the
// weapon's icon and kind from the item table. The frame equals one drawn over a stand-in source
// handing the same images, and differs from the frame of a source without them; a weapon the item
// table does not know falls back to the plain attack button.
#include "tests/ui/EmptyPlayer.h"
#include "ScriptTestEnvironment.h"
#include "tests/graphics/TextTestSupport.h"

#include "base/PackKeys.h"
#include "game/ItemManager.h"
#include "game/PythonSkill.h"
#include "game/PythonSkillModule.h"
#include "game/TableIconSource.h"
#include "graphics/PythonGraphicModules.h"
#include "script/PythonModules.h"
#include "graphics/GraphicImage.h"
#include "graphics/PythonGraphic.h"
#include "tools/k4proto/ProtoWriter.h"
#include "tools/k4proto/SkillFiles.h"
#include "ui/EmptyWorld.h"
#include "ui/TouchControls.h"
#include "ui/WindowManager.h"

#include <gtest/gtest.h>

#include <memory>

using namespace imagetest;

void k4test::RegisterTestModules()
{
	RegisterScriptHostModules();
	initgrpText();
	InitSkillModule();
}

namespace
{
	uint32_t FakeClock() { return 12345; }

	// Quick slot 0 a skill at grade 0, slot 1 the same skill at grade 2, a sword in the weapon cell.
	class CSkillPlayer : public uitest::CEmptyPlayer
	{
	public:
		bool     HasMainCharacter() override { return true; }
		bool     GetLocalQuickSlotData(int iSlot, int* piType, int* piPosition) override
		{
			if (iSlot > 1)
				return uitest::CEmptyPlayer::GetLocalQuickSlotData(iSlot, piType, piPosition);
			*piType = QUICK_SLOT_SKILL;
			*piPosition = 10 + iSlot;
			return true;
		}
		uint32_t GetItemIndex(int iWindow, int iCell) override { return iWindow == INVENTORY_WINDOW && iCell == WEAPON_CELL ? 19 : 0; }
		uint32_t GetSkillIndex(int iSlot) override { return iSlot == 10 || iSlot == 11 ? 50 : 0; }
		int      GetSkillGrade(int iSlot) override { return iSlot == 11 ? 2 : 0; }
	};

	// The stand-in: the given images by grade, and a sword's icon for item 19 when given one.
	class CFixedIcons : public IAbstractIconSource
	{
	public:
		CGraphicImage* apkGrade[3] = {};
		CGraphicImage* pkSword     = nullptr;
		CGraphicImage* GetItemIcon(uint32_t dwVnum) override { return dwVnum == 19 ? pkSword : nullptr; }
		bool           GetItemType(uint32_t dwVnum, int* piType, int* piSubType) override
		{
			if (dwVnum != 19 || !pkSword)
				return false;
			*piType    = IAbstractIconSource::ITEM_TYPE_WEAPON;
			*piSubType = 0;
			return true;
		}
		CGraphicImage* GetSkillIcon(uint32_t dwSkill, int iGrade) override
		{
			return dwSkill == 50 && iGrade >= 0 && iGrade < 3 ? apkGrade[iGrade] : nullptr;
		}
	};

	class CReadyMap : public CEmptyWorldBackground
	{
	public:
		bool IsMapReady() override { return true; }
	};

	class SkillIconHud : public texttest::CTextTest
	{
	protected:
		SkillIconHud() { m_uWidth = 320; m_uHeight = 240; }

		void SetUp() override
		{
			texttest::CTextTest::SetUp();
			MountSampleFonts();
			UI::CWindowManager::SetClock(FakeClock);
			m_pkManager = std::make_unique<UI::CWindowManager>();
			m_pkManager->SetClientSize(320, 240);
			m_pkManager->SetScreenSize(320, 240);
			const std::string c_strIcons = "d:/vesk work/ui/skill/common/support/";
			WriteBytes(c_strIcons + "a.png", WriteImage(Solid(32, 32, 0xFF20C040), IMAGE_WRITE_PNG));
			WriteBytes(c_strIcons + "b.png", WriteImage(Quadrants(32, 32), IMAGE_WRITE_PNG));
			WriteBytes(c_strIcons + "c.png", WriteImage(Solid(32, 32, 0xFFC02080), IMAGE_WRITE_PNG));
			SSkillGroupFile kFile;
			kFile.strType = "support";
			kFile.strName = "Kalkan";
			kFile.strIconFileName = "skill/common/support/a.png";
			kFile.dwCodePage = 949;
			kFile.vecGrades = {{"P", "skill/common/support/a.png"}, {"M", "skill/common/support/b.png"}, {"G", "skill/common/support/c.png"}};
			ASSERT_TRUE(WriteSkillFile("shield.txt", WriteSkillGroupFile(kFile)));

			// The item table: item 19 a sword whose icon the list names, item 20 a sword without an
			// icon file.
			WriteBytes("icon/item/sword.png", WriteImage(Quadrants(16, 40), IMAGE_WRITE_PNG));
			uint32_t adwKey[4];
			BuildItemTableKey(adwKey);
			std::string strProto;
			ASSERT_TRUE(ProtoWriter::ItemProtoBytes({ProtoWriter::MakeItem(19, "sword", "Kilic", ITEM_TYPE_WEAPON, 0),
			                                         ProtoWriter::MakeItem(20, "sword2", "Kilic", ITEM_TYPE_WEAPON, 0)},
			                                        ProtoWriter::ITEM_PROTO_EXTENDED, adwKey, &strProto));
			std::string strError;
			ASSERT_TRUE(ProtoWriter::WriteFile("locale/item_proto", strProto, &strError)) << strError;
			ASSERT_TRUE(ProtoWriter::WriteFile("locale/item_list.txt",
			                                   ProtoWriter::ItemListText({{19, "WEAPON", "icon/item/sword.png", ""},
			                                                              {20, "WEAPON", "icon/item/missing.png", ""}}),
			                                   &strError)) << strError;
		}
		void TearDown() override
		{
			m_pkManager.reset();
			UI::CWindowManager::SetClock(nullptr);
			texttest::CTextTest::TearDown();
		}
		// One frame of a new HUD over whatever icon source is published.
		rendertest::SRGBImage DrawFrame()
		{
			CTouchControls kTouch;
			kTouch.Create();
			kTouch.SetEnabled(true);
			BeginFrame(0xFF202830);
			m_kGraphic.SetInterfaceRenderState();
			m_pkManager->Update();
			m_pkManager->Render();
			CTouchControls::RenderCallback(&kTouch);
			return EndFrameAndCapture();
		}

		CPythonGraphic                      m_kGraphic;
		std::unique_ptr<UI::CWindowManager> m_pkManager;
		CSkillPlayer                        m_kPlayer;
		CReadyMap                           m_kMap;
	};
}

TEST_F(SkillIconHud, QuickSlotIconsComeFromTheSkillRecords)
{
	CPythonSkill kSkill;
	ASSERT_TRUE(kSkill.RegisterSkill(50, "shield.txt"));
	rendertest::SRGBImage kReal;
	{
		CTableIconSource kIcons;
		kReal = DrawFrame();
		const CPythonSkill::SSkillData* c_p = nullptr;
		ASSERT_TRUE(kSkill.GetSkillData(50, &c_p));
		EXPECT_EQ(kIcons.GetSkillIcon(50, 2), c_p->GradeData[2].pImage);
		EXPECT_EQ(kIcons.GetSkillIcon(50, 7), c_p->pImage);
		EXPECT_EQ(kIcons.GetSkillIcon(51, 0), nullptr);
		EXPECT_EQ(kIcons.GetItemIcon(19), nullptr);
	}
	rendertest::SRGBImage kFixed, kNone;
	{
		CFixedIcons kIcons;
		kIcons.apkGrade[0] = Image("d:/vesk work/ui/skill/common/support/a.png");
		kIcons.apkGrade[2] = Image("d:/vesk work/ui/skill/common/support/c.png");
		ASSERT_TRUE(kIcons.apkGrade[0] && kIcons.apkGrade[2]);
		kFixed = DrawFrame();
	}
	{
		CFixedIcons kIcons;
		kNone = DrawFrame();
	}
	EXPECT_TRUE(kReal.vecRGB == kFixed.vecRGB);
	EXPECT_FALSE(kReal.vecRGB == kNone.vecRGB);
	// After the records are gone the real source has no icons: the frame of a source without them.
	kSkill.Destroy();
	CTableIconSource kIcons;
	EXPECT_TRUE(DrawFrame().vecRGB == kNone.vecRGB);
}

TEST_F(SkillIconHud, TheWeaponIconAndItsKindComeFromTheItemTable)
{
	CItemManager kItems;
	ASSERT_TRUE(kItems.LoadItemList("locale/item_list.txt"));
	ASSERT_TRUE(kItems.LoadItemTable("locale/item_proto"));
	rendertest::SRGBImage kReal;
	{
		CTableIconSource kIcons;
		kReal = DrawFrame();
		CGraphicImage* pkIcon = kIcons.GetItemIcon(19);
		ASSERT_NE(pkIcon, nullptr);
		EXPECT_EQ(pkIcon->GetWidth(), 16);
		EXPECT_EQ(pkIcon, kIcons.GetItemIcon(19)) << "loaded once";
		int iType = -1, iSubType = -1;
		EXPECT_TRUE(kIcons.GetItemType(19, &iType, &iSubType));
		EXPECT_EQ(iType, int(ITEM_TYPE_WEAPON));
		EXPECT_EQ(iSubType, 0);
		// Unknown items and a missing icon file have no icon (the file is looked for again).
		EXPECT_EQ(kIcons.GetItemIcon(0), nullptr);
		EXPECT_EQ(kIcons.GetItemIcon(21), nullptr);
		EXPECT_FALSE(kIcons.GetItemType(21, &iType, &iSubType));
		EXPECT_EQ(kIcons.GetItemIcon(20), nullptr);
		EXPECT_EQ(kIcons.GetItemIcon(20), nullptr);
	}
	rendertest::SRGBImage kFixed, kBare;
	{
		CFixedIcons kIcons;
		kIcons.pkSword = Image("icon/item/sword.png");
		ASSERT_NE(kIcons.pkSword, nullptr);
		kFixed = DrawFrame();
	}
	{
		CFixedIcons kIcons;
		kBare = DrawFrame();
	}
	EXPECT_TRUE(kReal.vecRGB == kFixed.vecRGB) << "the sword on the attack button";
	EXPECT_FALSE(kReal.vecRGB == kBare.vecRGB) << "not the plain attack button";
	// Without the table the weapon is unknown again: the plain button.
	kItems.Destroy();
	CTableIconSource kIcons;
	EXPECT_TRUE(DrawFrame().vecRGB == kBare.vecRGB);
}
