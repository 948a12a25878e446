// The touch HUD's weapon and quick-slot icons over the game's own icon source: a player with two
// skills and a weapon in its slots, the skill icons taken from the skill records by grade. The
// frame equals one drawn over a stand-in source handing the same images, and differs from the
// frame of a source without them; the weapon, which the skill source does not know, falls back
// to the plain attack button.
#include "tests/ui/EmptyPlayer.h"
#include "ScriptTestEnvironment.h"
#include "tests/graphics/TextTestSupport.h"

#include "game/PythonSkill.h"
#include "game/PythonSkillModule.h"
#include "game/SkillIconSource.h"
#include "graphics/PythonGraphicModules.h"
#include "script/PythonModules.h"
#include "graphics/GraphicImage.h"
#include "graphics/PythonGraphic.h"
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

	// The stand-in: the given images by grade, nothing for items.
	class CFixedIcons : public IAbstractIconSource
	{
	public:
		CGraphicImage* apkGrade[3] = {};
		CGraphicImage* GetItemIcon(uint32_t) override { return nullptr; }
		bool           GetItemType(uint32_t, int*, int*) override { return false; }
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
		CSkillIconSource kIcons;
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
	CSkillIconSource kIcons;
	EXPECT_TRUE(DrawFrame().vecRGB == kNone.vecRGB);
}
