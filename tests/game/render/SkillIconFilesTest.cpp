// The icon files a "SkillDesc.txt" line names: three grade ".sub" icons in the job's folder for
// an active skill, one ".sub" for the support types, index 130's own folder, and the handles the
// scripts get for them, which go stale when the records are destroyed.
#include "tests/graphics/ImageTestSupport.h"

#include "game/PythonSkill.h"
#include "graphics/GraphicImage.h"
#include "script/PythonHandles.h"
#include "tools/k4proto/SkillFiles.h"

#include <gtest/gtest.h>

using namespace imagetest;

namespace
{
	// An atlas in the folder with one ".sub" per name, each 16 x 16.
	void WriteIcons(const std::string& c_strFolder, const std::vector<std::string>& c_rvecNames)
	{
		std::vector<SRGBAImage> vecPictures(c_rvecNames.size(), Solid(16, 16, 0xFF4080C0));
		std::vector<SAtlasRect> vecRects;
		WriteBytes(c_strFolder + "icons.png", WriteImage(PackAtlas(vecPictures, 64, &vecRects), IMAGE_WRITE_PNG));
		for (size_t i = 0; i < c_rvecNames.size(); ++i)
			WriteText(c_strFolder + c_rvecNames[i] + ".sub",
				WriteSubImage("icons.png", vecRects[i].iLeft, vecRects[i].iTop, vecRects[i].iRight, vecRects[i].iBottom, true));
	}

	class SkillIconFiles : public CImageTest {};
}

TEST_F(SkillIconFiles, GradedSingleAndIndex130Icons)
{
	const std::string c_strRoot = "d:/vesk work/ui/skill/";
	WriteIcons(c_strRoot + "warrior/", {"cut_01", "cut_02", "cut_03"});
	WriteIcons(c_strRoot + "common/support/", {"shield", "aura_01", "aura_02", "aura_03"});
	SSkillDescRecord kCut;
	kCut.dwIndex = 1;
	kCut.strJob = "WARRIOR";
	kCut.strName = "Cut";
	kCut.strIcon = "cut";
	SSkillDescRecord kShield = kCut;
	kShield.dwIndex = 94;
	kShield.strJob = "SUPPORT";
	kShield.strIcon = "shield";
	SSkillDescRecord kAura = kCut;
	kAura.dwIndex = 130;
	kAura.strJob = "GUILD";		// its folder is the support folder all the same, graded
	kAura.strIcon = "aura";
	SSkillDescRecord kLower = kCut;
	kLower.dwIndex = 2;
	kLower.strJob = "warrior";	// the folder table's names are exact: no icons
	const std::string c_strText = WriteSkillDesc({kCut, kShield, kAura, kLower});
	CPythonSkill kSkill;
	ASSERT_TRUE(kSkill.RegisterSkillDescFromMemory("SkillDesc.txt", c_strText.data(), uint32_t(c_strText.size())));

	const CPythonSkill::SSkillData* c_p = nullptr;
	ASSERT_TRUE(kSkill.GetSkillData(1, &c_p));
	EXPECT_EQ(c_p->pImage, nullptr);	// graded skills have no grade-less icon
	for (int i = 0; i < 3; ++i)
	{
		ASSERT_NE(c_p->GradeData[i].pImage, nullptr) << i;
		EXPECT_EQ(c_p->GradeData[i].pImage->GetWidth(), 16) << i;
	}
	EXPECT_NE(c_p->GradeData[0].pImage, c_p->GradeData[1].pImage);
	EXPECT_EQ(c_p->GradeData[3].pImage, nullptr);
	const uint64_t c_qwGrade1 = kSkill.GetIconImageHandle(c_p->GradeData[1].pImage);
	EXPECT_NE(c_qwGrade1, 0u);
	EXPECT_EQ(ResolveScriptHandle(c_qwGrade1, SCRIPT_HANDLE_IMAGE_RESOURCE), c_p->GradeData[1].pImage);
	EXPECT_EQ(kSkill.GetIconImageHandle(c_p->GradeData[1].pImage), c_qwGrade1);	// one handle per image
	EXPECT_EQ(kSkill.GetIconImageHandle(nullptr), 0u);

	ASSERT_TRUE(kSkill.GetSkillData(94, &c_p));
	ASSERT_NE(c_p->pImage, nullptr);
	for (int i = 0; i < 3; ++i)
		EXPECT_EQ(c_p->GradeData[i].pImage, c_p->pImage) << i;

	ASSERT_TRUE(kSkill.GetSkillData(130, &c_p));
	EXPECT_EQ(c_p->pImage, nullptr);
	ASSERT_NE(c_p->GradeData[2].pImage, nullptr);
	EXPECT_EQ(c_p->GradeData[2].pImage->GetWidth(), 16);

	ASSERT_TRUE(kSkill.GetSkillData(2, &c_p));
	EXPECT_EQ(c_p->GradeData[0].pImage, nullptr);

	// Destroyed records take their handles with them.
	kSkill.Destroy();
	EXPECT_EQ(ResolveScriptHandle(c_qwGrade1, SCRIPT_HANDLE_IMAGE_RESOURCE), nullptr);
}

// A per-skill file naming an icon without an extension gets no image and raises no box.
TEST_F(SkillIconFiles, AnIconNameWithoutExtensionIsNotAsked)
{
	SSkillGroupFile kFile;
	kFile.strType = "support";
	kFile.strName = "Bare";
	kFile.strIconFileName = "skill/common/support.dir/bare";
	ASSERT_TRUE(WriteSkillFile("bare.txt", WriteSkillGroupFile(kFile)));
	CPythonSkill kSkill;
	testing::internal::CaptureStderr();
	ASSERT_TRUE(kSkill.RegisterSkill(7, "bare.txt"));
	const std::string c_strErrors = testing::internal::GetCapturedStderr();
	const CPythonSkill::SSkillData* c_p = nullptr;
	ASSERT_TRUE(kSkill.GetSkillData(7, &c_p));
	EXPECT_EQ(c_p->pImage, nullptr);
	EXPECT_EQ(c_strErrors.find("bulunam"), std::string::npos) << c_strErrors;
}
