// The text tails over real fonts on llvmpipe and a small fake world: characters standing at
// known points, a projection that puts world x on screen x and world height on screen y, a map
// name and a guild source of the test's own. Positions, boxes and colours are read back from the
// tails after each frame step.
#include "tests/graphics/TextTestSupport.h"

#include "actor/ActorInstance.h"
#include "base/TextCodePage.h"
#include "game/AbstractGuild.h"
#include "game/GameSwitches.h"
#include "game/InstanceBase.h"
#include "game/PythonCharacterManager.h"
#include "game/PythonTextTail.h"
#include "graphics/GraphicImageInstance.h"
#include "graphics/GraphicText.h"
#include "graphics/GraphicMarkInstance.h"
#include "graphics/GraphicTextInstance.h"
#include "ui/AbstractBackground.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
	class CTestMap : public IBackground
	{
	public:
		bool        IsMapReady() override       { return true; }
		bool        IsBlock(int, int) override  { return false; }
		const char* GetCurrentMapName() override { return strName.c_str(); }
		std::string strName = "sample_map";
	};

	// Guild 7 "Kurtlar" with mark 1281 (image 1, cell 1); guild 9 has no mark, and no name until
	// one comes (strLateName).
	class CTestGuild : public IAbstractGuild
	{
	public:
		std::string strLateName;
		bool GetGuildName(uint32_t dwGuildID, std::string* pstrName) override
		{
			if (dwGuildID == 9 && !strLateName.empty())
			{
				*pstrName = strLateName;
				return true;
			}
			if (dwGuildID != 7)
				return false;
			*pstrName = "Kurtlar";
			return true;
		}
		int32_t GetMarkID(uint32_t dwGuildID) override { return dwGuildID == 7 ? 1281 : -1; }
		bool    GetMarkImageFileName(uint32_t dwImageIndex, std::string* pstrFileName) override
		{
			*pstrFileName = "d:/vesk work/mark/" + std::to_string(dwImageIndex) + ".tga";
			return true;
		}
		std::string GetGuildSymbolFileName(uint32_t) override { return ""; }
		uint32_t    GetOwnGuildID() override                   { return 7; }
		bool        IsAtWar() override                         { return false; }
	};

	std::string ImageBytes(uint32_t w, uint32_t h, uint32_t dwARGB, EImageWriteFormat eFormat = IMAGE_WRITE_PNG)
	{
		const std::vector<uint8_t> c_vec = WriteImage(imagetest::Solid(w, h, dwARGB), eFormat);
		return std::string(c_vec.begin(), c_vec.end());
	}

	struct SCharacter
	{
		std::unique_ptr<CActorInstance> pkActor = std::make_unique<CActorInstance>();
		std::unique_ptr<CInstanceBase>  pkInstance;
	};
}

class TextTailTest : public texttest::CTextTest
{
protected:
	void SetUp() override
	{
		texttest::CTextTest::SetUp();
		MountSampleFonts();
		MountPack({{"d:/vesk work/mark/1.tga", ImageBytes(256, 48, 0xFF2060C0, IMAGE_WRITE_TGA)},
		           {"d:/vesk work/ui/game/windows/verified_badge.png", ImageBytes(24, 24, 0xFF40A0FF)},
		           {"d:/vesk work/ui/game/windows/guild_title_king.png", ImageBytes(10, 10, 0xFFFFD040)},
		           {"d:/vesk work/ui/flag/1.tga", ImageBytes(20, 14, 0xFFC08040, IMAGE_WRITE_TGA)}},
		          false);
		CPythonTextTail::ResetVerifiedBadgeFileName();
		m_kTails.Initialize();
		m_kTails.EnablePKTitle(true);
		m_kTails.SetGuildTitle(0, 0);
		CInstanceBase::ResetAppearanceTables();

		SetProjection(m_fScreenWidth, m_fScreenHeight);
	}

	// Screen x = world x, screen y = world height, depth = world y / 1000, on w x h pixels.
	static void SetProjection(float w, float h)
	{
		CGraphicBase::ms_iWidth  = int32_t(w);
		CGraphicBase::ms_iHeight = int32_t(h);
		CGraphicBase::ms_kViewport = SGraphicViewport{0, 0, int32_t(w), int32_t(h), 0.0f, 1.0f};
		CGraphicBase::ms_kView = CGraphicBase::ms_kIdentity;
		SMatrix& m = CGraphicBase::ms_kProjection;
		m = CGraphicBase::ms_kIdentity;
		m(0, 0) = 2.0f / w;
		m(1, 1) = 0.0f;
		m(1, 2) = 1.0f / 1000.0f;
		m(2, 1) = -2.0f / h;
		m(2, 2) = 0.0f;
		m(3, 0) = -1.0f;
		m(3, 1) = 1.0f;
	}

	void TearDown() override
	{
		m_kTails.Clear();
		m_kTails.EnablePKTitle(false);
		m_kTails.SetGuildTitle(0, 0);
		CInstanceBase::ResetAppearanceTables();
		ReleaseDefaultFontResources();	// the font belongs to this test's resource manager
		texttest::CTextTest::TearDown();
	}

	// A character at world (x, depth, height) with its name; a player of level 0.
	CInstanceBase& Add(uint32_t dwVID, const char* c_szName, float x, float fDepth, float fHeight, uint32_t dwRace = 1)
	{
		SCharacter& rk = m_vecCharacters.emplace_back();
		rk.pkActor->SetActorType(CActorInstance::TYPE_PC);
		rk.pkInstance = std::make_unique<CInstanceBase>(rk.pkActor.get());
		rk.pkActor->SetPosition(x, fDepth, fHeight);
		rk.pkInstance->SetVirtualID(dwVID);
		rk.pkInstance->SetNameString(c_szName, int(std::strlen(c_szName)));
		rk.pkInstance->SetRace(dwRace);	// no race data here: the race is only stored
		m_kCharacters.RegisterInstance(dwVID, rk.pkInstance.get());
		return *rk.pkInstance;
	}

	void Frame()
	{
		m_kTails.HideAllTextTail();
		m_kTails.UpdateAllTextTail();
		for (const auto& c_rkPair : m_kTails.GetCharacterTextTailMap())
			m_kTails.ShowCharacterTextTail(c_rkPair.first);
		for (const auto& c_rkPair : m_kTails.GetItemTextTailMap())
			m_kTails.ShowItemTextTail(c_rkPair.first);
		m_kTails.UpdateShowingTextTail();
		m_kTails.ArrangeTextTail();
	}

	const CPythonTextTail::STextTail& Tag(uint32_t dwVID)
	{
		const CPythonTextTail::STextTail* c_p = m_kTails.FindCharacterTextTail(dwVID);
		EXPECT_NE(c_p, nullptr) << dwVID;
		static CPythonTextTail::STextTail s_kNone;
		return c_p ? *c_p : s_kNone;
	}

	static int Width(const CGraphicTextInstance* c_pk)
	{
		int w = 0, h = 0;
		c_pk->GetTextSize(&w, &h);
		return w;
	}

	float                        m_fScreenWidth = 800.0f, m_fScreenHeight = 600.0f;
	CTestMap                     m_kMap;
	CTestGuild                   m_kGuild;
	CPythonCharacterManager      m_kCharacters;
	CPythonTextTail              m_kTails;
	std::vector<SCharacter>      m_vecCharacters;
	std::vector<std::unique_ptr<CActorInstance>> m_vecItems;	// the items' models
};

TEST_F(TextTailTest, ANameTagHangsAboveItsCharacterWithTheNameCentredInItsBox)
{
	CInstanceBase& rk = Add(10, "Ayse", 400.0f, 500.0f, 100.0f);
	rk.UpdateTextTailLevel(30);
	rk.AttachTextTail();
	Frame();
	const CPythonTextTail::STextTail& c_rk = Tag(10);
	EXPECT_EQ(c_rk.x, 400.0f);
	EXPECT_EQ(c_rk.y, 110.0f);	// the height offset of 10 on foot
	EXPECT_EQ(c_rk.fDepth, 0.5f);
	ASSERT_NE(c_rk.pTextInstance, nullptr);
	EXPECT_EQ(c_rk.pTextInstance->GetValueRef(), "Ayse");
	const int w = Width(c_rk.pTextInstance);
	ASSERT_GT(w, 0);
	EXPECT_EQ(c_rk.xStart, float(-(w / 2) - 2));
	EXPECT_EQ(c_rk.xEnd, float(w / 2 + 2));
	EXPECT_EQ(c_rk.pTextInstance->GetPositionX(), 400.0f);
	// The level sits left of the name, right-aligned, in its green.
	ASSERT_NE(c_rk.pLevelTextInstance, nullptr);
	EXPECT_EQ(c_rk.pLevelTextInstance->GetValueRef(), "Lv 30");
	EXPECT_EQ(c_rk.pLevelTextInstance->GetPositionX(), 400.0f - float(w) / 2.0f - 4.0f);
	EXPECT_EQ(c_rk.pLevelTextInstance->GetColor(), PackColorARGBClamped(152.0f / 255.0f, 1.0f, 0.2f, 1.0f));
}

TEST_F(TextTailTest, AGuildTagCarriesMarkAndNameAndTheKingBadgeLeftOfTheMark)
{
	CInstanceBase& rk = Add(10, "Ayse", 400.0f, 500.0f, 100.0f);
	rk.ChangeGuild(7, true);
	Frame();
	const CPythonTextTail::STextTail& c_rk = Tag(10);
	ASSERT_NE(c_rk.pMarkInstance, nullptr);
	ASSERT_NE(c_rk.pGuildNameTextInstance, nullptr);
	EXPECT_EQ(c_rk.pGuildNameTextInstance->GetValueRef(), "Kurtlar");
	EXPECT_EQ(c_rk.pGuildNameTextInstance->GetColor(), PackColorARGBClamped(0.937f, 0.827f, 1.0f, 1.0f));
	EXPECT_EQ(c_rk.pMarkInstance->GetWidth(), 16);
	EXPECT_EQ(c_rk.pMarkInstance->GetHeight(), 12);
	const float c_fGuildWidth = float(Width(c_rk.pGuildNameTextInstance));
	const float m = 9.0f;	// 16 / 2 + 1.5, truncated
	EXPECT_EQ(c_rk.pMarkInstance->GetPositionX(), 400.0f - c_fGuildWidth / 2.0f - m);
	EXPECT_EQ(c_rk.pMarkInstance->GetPositionY(), 110.0f - 26.0f);
	EXPECT_EQ(c_rk.pGuildNameTextInstance->GetPositionX(), 400.0f + m);
	EXPECT_EQ(c_rk.pGuildNameTextInstance->GetPositionY(), 110.0f - 15.0f);
	EXPECT_EQ(c_rk.pKingBadgeTextInstance, nullptr);

	// The king's guild: "KRAL" with its image, laid out leftwards from the mark's left edge.
	m_kTails.SetGuildTitle(7, 0);
	Frame();
	ASSERT_NE(c_rk.pKingBadgeTextInstance, nullptr);
	EXPECT_EQ(c_rk.pKingBadgeTextInstance->GetValueRef(), "KRAL");
	ASSERT_NE(c_rk.pKingBadgeImageInstance, nullptr);
	const float c_fMarkX = c_rk.pMarkInstance->GetPositionX();
	const float d = 10.0f + 3.0f, e = d + 3.0f + float(Width(c_rk.pKingBadgeTextInstance)) + 3.0f;
	EXPECT_EQ(c_rk.afKingBadgeBox[0], std::floor(c_fMarkX - e - 3.0f));
	EXPECT_EQ(c_rk.afKingBadgeBox[2], std::floor(c_fMarkX - 3.0f));
	EXPECT_EQ(c_rk.afKingBadgeBox[1], 84.0f - 1.0f);
	EXPECT_EQ(c_rk.afKingBadgeBox[3], 84.0f + 13.0f);
	EXPECT_EQ(c_rk.pKingBadgeTextInstance->GetPositionY(), 95.0f);
	EXPECT_EQ(c_rk.pLeaderBadgeTextInstance, nullptr);

	// An unknown guild is "Noname" without a mark image.
	rk.ChangeGuild(9);
	Frame();
	ASSERT_NE(Tag(10).pGuildNameTextInstance, nullptr);
	EXPECT_EQ(Tag(10).pGuildNameTextInstance->GetValueRef(), "Noname");
	EXPECT_EQ(Tag(10).pMarkInstance->GetWidth(), 0);
	EXPECT_EQ(Tag(10).pKingBadgeTextInstance, nullptr);
	// Its name comes after the tag was made (the server's guild name after the character): the tag
	// shows it from the next frame on.
	m_kGuild.strLateName = "Ayilar";
	Frame();
	EXPECT_EQ(Tag(10).pGuildNameTextInstance->GetValueRef(), "Ayilar");
	m_kGuild.strLateName.clear();
}

TEST_F(TextTailTest, TheTwoArenaMapsShowNoGuildLevelOrBadge)
{
	for (const char* c_szMap : {"ruvak2_pvp_arena", "qrv_new_imp"})
	{
		m_kMap.strName = c_szMap;
		CInstanceBase& rk = Add(20, "Rakip", 400.0f, 500.0f, 100.0f);
		rk.UpdateTextTailLevel(50);
		rk.SetVerified(1);
		rk.ChangeGuild(7, true);
		const CPythonTextTail::STextTail& c_rk = Tag(20);
		EXPECT_EQ(c_rk.pMarkInstance, nullptr) << c_szMap;
		EXPECT_EQ(c_rk.pGuildNameTextInstance, nullptr) << c_szMap;
		EXPECT_EQ(c_rk.pLevelTextInstance, nullptr) << c_szMap;
		EXPECT_EQ(c_rk.pVerifiedBadgeInstance, nullptr) << c_szMap;
		rk.DetachTextTail();
	}
	// A map whose name only starts like one of them is an ordinary map.
	m_kMap.strName = "qrv_new_imp2";
	CInstanceBase& rk = Add(21, "Dost", 400.0f, 500.0f, 100.0f);
	rk.SetVerified(1);
	rk.ChangeGuild(7, true);
	EXPECT_NE(Tag(21).pGuildNameTextInstance, nullptr);
	ASSERT_NE(Tag(21).pVerifiedBadgeInstance, nullptr);
	// The 24-pixel badge is scaled to 12.
	EXPECT_EQ(Tag(21).pVerifiedBadgeInstance->GetScaleX(), 0.5f);
}

TEST_F(TextTailTest, RankFlagsFollowTheBandsAtLevel250Only)
{
	struct SCase { uint32_t dwLevel, dwPoints; const char* c_szText; const char* c_szImage; float fAlpha; };
	const SCase c_akCases[] = {
		{250, 499, nullptr, nullptr, 0.0f},
		{250, 500, "Lv.1 Bronze", "d:/vesk work/ui/flag/1.tga", 0.75f},
		{250, 3499, "Lv.6 Bronze", "d:/vesk work/ui/flag/6.tga", 1.0f},
		{250, 3500, "Lv.1 Silver", "d:/vesk work/ui/flag/7.tga", 0.8f},
		{250, 6500, "Lv.1 Gold", "d:/vesk work/ui/flag/13.tga", 0.8f},
		{250, 9499, "Lv.6 Gold", "d:/vesk work/ui/flag/18.tga", 1.05f},
		{250, 9500, "", "", 0.0f},
		{249, 5000, nullptr, nullptr, 0.0f},
	};
	uint32_t dwVID = 100;
	for (const SCase& c : c_akCases)
	{
		CInstanceBase& rk = Add(++dwVID, "Usta", 400.0f, 500.0f, 100.0f);
		rk.UpdateTextTailLevel(c.dwLevel);
		rk.SetRankPoints(c.dwPoints);
		rk.AttachTextTail();
		const CPythonTextTail::STextTail& c_rk = Tag(dwVID);
		if (!c.c_szText)
		{
			EXPECT_EQ(c_rk.pRankTextInstance, nullptr) << c.dwPoints;
			continue;
		}
		ASSERT_NE(c_rk.pRankTextInstance, nullptr) << c.dwPoints;
		EXPECT_EQ(c_rk.pRankTextInstance->GetValueRef(), c.c_szText);
		std::string strImage, strText;
		float afColor[4];
		ASSERT_TRUE(CInstanceBase::GetRankFlag(c.dwPoints, &strImage, &strText, afColor));
		EXPECT_EQ(strImage, c.c_szImage);
		if (*c.c_szText)
		{
			EXPECT_FLOAT_EQ(afColor[3], c.fAlpha) << c.dwPoints;
		}
		// The rank text's lost font is never found: it is written in the default font.
		EXPECT_EQ(static_cast<CResource*>(c_rk.pRankTextInstance->GetFont()), GetDefaultFontResource());
	}
	// The band-1 flag image exists: it sits left of the rank text above the name.
	Frame();
	const CPythonTextTail::STextTail& c_rk = Tag(102);
	ASSERT_NE(c_rk.pRankFlagImageInstance, nullptr);
	EXPECT_EQ(c_rk.pRankFlagImageInstance->GetPositionY(), 110.0f - 27.0f);
	EXPECT_EQ(c_rk.pRankTextInstance->GetPositionX(), 400.0f + 10.0f + 1.0f);
	EXPECT_EQ(c_rk.pRankTextInstance->GetPositionY(), 110.0f - 14.0f);
}

TEST_F(TextTailTest, AFakeShopShowsItsSignAndNothingOfGuildTitleOrLevel)
{
	CInstanceBase::RegisterTitleName(0, "Kahraman");
	CInstanceBase& rk = Add(30, "Pazarci", 400.0f, 500.0f, 100.0f);
	rk.UpdateTextTailLevel(40);
	rk.SetAlignment(60000);
	rk.ChangeGuild(7, true);
	EXPECT_NE(Tag(30).pTitleTextInstance, nullptr);
	EXPECT_NE(Tag(30).pLevelTextInstance, nullptr);
	rk.SetPKMode(11);
	rk.RefreshTextTail();
	const CPythonTextTail::STextTail& c_rk = Tag(30);
	ASSERT_NE(c_rk.pShopTextInstance, nullptr);
	EXPECT_EQ(c_rk.pShopTextInstance->GetValueRef(), "Premium Pazar");
	EXPECT_EQ(c_rk.pGuildNameTextInstance, nullptr);
	EXPECT_EQ(c_rk.pTitleTextInstance, nullptr);
	EXPECT_EQ(c_rk.pLevelTextInstance, nullptr);
	EXPECT_EQ(c_rk.dwGuildID, 0u);
	Frame();
	EXPECT_EQ(c_rk.pShopTextInstance->GetPositionY(), 110.0f - 12.0f);
	// Back to an ordinary character: the sign goes and the guild returns.
	rk.SetPKMode(0);
	rk.RefreshTextTail();
	EXPECT_EQ(Tag(30).pShopTextInstance, nullptr);
	EXPECT_NE(Tag(30).pGuildNameTextInstance, nullptr);
}

TEST_F(TextTailTest, TitlesFollowTheAlignmentGradeButNotTheNeutralOne)
{
	CInstanceBase::RegisterTitleName(6, "Tarafsiz");
	CInstanceBase::RegisterTitleName(8, "Kotu");
	CInstanceBase::RegisterTitleColor(8, 255, 0, 0);
	CInstanceBase& rk = Add(40, "Kara", 400.0f, 500.0f, 100.0f);
	rk.AttachTextTail();
	rk.SetAlignment(0);	// grade 6
	EXPECT_EQ(Tag(40).pTitleTextInstance, nullptr);
	rk.SetAlignment(-4000);	// grade 8
	ASSERT_NE(Tag(40).pTitleTextInstance, nullptr);
	EXPECT_EQ(Tag(40).pTitleTextInstance->GetValueRef(), "Kotu");
	EXPECT_EQ(Tag(40).pTitleTextInstance->GetColor(), 0xFFFF0000u);
	Frame();
	const int w = Width(Tag(40).pTextInstance);
	EXPECT_EQ(Tag(40).pTitleTextInstance->GetPositionX(), 400.0f - float(w) / 2.0f - 4.0f);
	rk.SetAlignment(-3999);	// grade 7: no text registered
	EXPECT_EQ(Tag(40).pTitleTextInstance, nullptr);
}

TEST_F(TextTailTest, AChatBubblePushesTheTagAboveItAndShowsAHiddenTag)
{
	CInstanceBase& rkMain = Add(1, "Ben", 0.0f, 0.0f, 0.0f);
	m_kCharacters.SetMainInstance(1);
	(void)rkMain;
	CInstanceBase& rk = Add(50, "Konuskan", 400.0f, 500.0f, 100.0f);
	rk.AttachTextTail();
	m_kTails.RegisterChatTail(50, "merhaba");
	EXPECT_TRUE(m_kTails.IsChat(50));

	// No show call for the tag: the bubble shows it.
	m_kTails.HideAllTextTail();
	m_kTails.UpdateAllTextTail();
	m_kTails.UpdateShowingTextTail();
	m_kTails.ArrangeTextTail();
	ASSERT_EQ(m_kTails.GetShownCharacterList().size(), 1u);
	const CPythonTextTail::STextTail* c_pChat = m_kTails.GetChatTailMap().at(50);
	EXPECT_EQ(c_pChat->y, 110.0f);
	EXPECT_EQ(Tag(50).y, 110.0f - 17.0f);
	EXPECT_EQ(c_pChat->pTextInstance->GetValueRef(), "merhaba");

	// A second show in the same frame adds nothing; the next frame starts empty.
	m_kTails.ShowCharacterTextTail(50);
	EXPECT_EQ(m_kTails.GetShownCharacterList().size(), 1u);
	m_kTails.HideAllTextTail();
	EXPECT_TRUE(m_kTails.GetShownCharacterList().empty());

	// An info line sits one line above a plain tag, in its pink.
	m_kTails.DeleteCharacterTextTail(50);
	EXPECT_FALSE(m_kTails.IsChat(50));
	rk.DetachTextTail();
	rk.AttachTextTail();
	m_kTails.RegisterInfoTail(50, "bilgi");
	Frame();
	const CPythonTextTail::STextTail* c_pInfo = m_kTails.GetChatTailMap().at(50);
	EXPECT_EQ(c_pInfo->bIsChat, 0u);
	EXPECT_EQ(c_pInfo->y, Tag(50).y - 15.0f);
	EXPECT_EQ(c_pInfo->pTextInstance->GetColor(), PackColorARGBClamped(1.0f, 0.785f, 0.785f, 1.0f));
	// Re-attaching the tag (a forced guild change) takes the line with it; with a guild a new
	// line climbs one more.
	rk.ChangeGuild(7, true);
	EXPECT_FALSE(m_kTails.IsChat(50));
	m_kTails.RegisterInfoTail(50, "bilgi");
	Frame();
	EXPECT_EQ(m_kTails.GetChatTailMap().at(50)->y, Tag(50).y - 30.0f);
	// A chat tail needs its character.
	m_kTails.RegisterChatTail(999, "kimse");
	EXPECT_FALSE(m_kTails.IsChat(999));
}

TEST_F(TextTailTest, Race20375AndAnchoredObjectsGetNoShownTag)
{
	Add(60, "Anit", 400.0f, 500.0f, 100.0f, 20375).AttachTextTail();
	EXPECT_EQ(m_kTails.FindCharacterTextTail(60), nullptr);
	Add(61, "Kazik", 400.0f, 500.0f, 100.0f, 14202).AttachTextTail();
	ASSERT_NE(m_kTails.FindCharacterTextTail(61), nullptr);
	Add(62, "Kule", 400.0f, 500.0f, 100.0f, 14200).AttachTextTail();
	Frame();
	ASSERT_EQ(m_kTails.GetShownCharacterList().size(), 1u);
	EXPECT_EQ(m_kTails.GetShownCharacterList().front()->dwVirtualID, 62u);
	// A hidden actor's tag isn't shown either.
	m_vecCharacters.back().pkActor->Hide();
	Frame();
	EXPECT_TRUE(m_kTails.GetShownCharacterList().empty());
}

TEST_F(TextTailTest, ItemNamesOnOneSpotStackDownwardsAndSidewaysNearTheBottom)
{
	auto addItem = [this](uint32_t dwVID, float x, float z)
	{
		auto& rp = m_vecItems.emplace_back(std::make_unique<CActorInstance>());
		rp->SetPosition(x, 500.0f, z);
		m_kTails.RegisterItemTextTail(dwVID, "Kilic", rp.get());
	};
	addItem(1, 300.0f, 200.0f);
	addItem(2, 300.0f, 200.0f);
	addItem(3, 300.0f, 200.0f);
	Frame();
	const auto& c_rkItems = m_kTails.GetItemTextTailMap();
	const float h = c_rkItems.at(1)->yEnd;
	ASSERT_GT(h, 0.0f);
	EXPECT_EQ(c_rkItems.at(1)->y, 190.0f);	// the item tail's height is -10
	EXPECT_EQ(c_rkItems.at(2)->y, 190.0f + h + 5.0f);
	EXPECT_EQ(c_rkItems.at(3)->y, 190.0f + 2.0f * (h + 5.0f));
	EXPECT_EQ(c_rkItems.at(2)->x, 300.0f);

	// Near the bottom edge (within 70 pixels) the second moves right of the first instead.
	addItem(4, 100.0f, 600.0f - 70.0f - h + 10.0f);
	addItem(5, 100.0f, 600.0f - 70.0f - h + 10.0f);
	Frame();
	const auto* c_p4 = c_rkItems.at(4);
	const auto* c_p5 = c_rkItems.at(5);
	EXPECT_EQ(c_p5->y, c_p4->y);
	EXPECT_EQ(c_p5->x, std::floor(c_p4->x + c_p4->xEnd + 6.0f - c_p5->xStart));

	// Pick on the overlap of 4 and 5 when they share a spot: the smaller VID wins and turns green.
	EXPECT_EQ(m_kTails.Pick(int(c_rkItems.at(1)->x), int(c_rkItems.at(1)->y)), 1);
	EXPECT_EQ(c_rkItems.at(1)->pTextInstance->GetColor(), PackColorARGBClamped(0.1f, 0.9f, 0.1f, 1.0f));
	EXPECT_EQ(m_kTails.Pick(5, 5), -1);
}

TEST_F(TextTailTest, OverlappingItemNamesPickTheSmallerVID)
{
	auto& rp = m_vecItems.emplace_back(std::make_unique<CActorInstance>());
	rp->SetPosition(300.0f, 500.0f, 200.0f);
	m_kTails.RegisterItemTextTail(9, "Yay", rp.get());
	m_kTails.RegisterItemTextTail(4, "Ok", rp.get());
	// Projected without the arrangement: both sit on the same point.
	m_kTails.HideAllTextTail();
	m_kTails.ShowItemTextTail(9);
	m_kTails.ShowItemTextTail(4);
	m_kTails.UpdateShowingTextTail();
	EXPECT_EQ(m_kTails.Pick(300, 195), 4);
}

TEST_F(TextTailTest, AnItemOwnerLineIsYellowForTheOwnerOrGuildAndRedOtherwise)
{
	Add(1, "Ben", 0.0f, 0.0f, 0.0f);
	m_kCharacters.SetMainInstance(1);
	auto& rp = m_vecItems.emplace_back(std::make_unique<CActorInstance>());
	rp->SetPosition(300.0f, 500.0f, 200.0f);
	m_kTails.RegisterItemTextTail(5, "Zirh", rp.get());
	const CPythonTextTail::STextTail* c_p = m_kTails.GetItemTextTailMap().at(5);
	const float c_fNameBottom = c_p->yEnd;
	struct SCase { const char* c_szOwner; uint32_t dwColor; };
	for (const SCase& c : {SCase{"Ben", 0xFFFFFF00u}, SCase{"Kurtlar", 0xFFFFFF00u}, SCase{"Baska", 0xFFFF0000u}})
	{
		m_kTails.SetItemTextTailOwner(5, c.c_szOwner);
		ASSERT_NE(c_p->pOwnerTextInstance, nullptr);
		EXPECT_EQ(c_p->pOwnerTextInstance->GetValueRef(), std::string(c.c_szOwner) + "'s");
		EXPECT_EQ(c_p->pOwnerTextInstance->GetColor(), c.dwColor) << c.c_szOwner;
		int w = 0, h = 0;
		c_p->pOwnerTextInstance->GetTextSize(&w, &h);
		EXPECT_EQ(c_p->yEnd, c_fNameBottom + float(h + 4));
	}
	Frame();
	EXPECT_EQ(c_p->pTextInstance->GetPositionY(), c_p->y + 15.0f);
	EXPECT_EQ(c_p->pOwnerTextInstance->GetPositionY(), c_p->y);
	m_kTails.SetItemTextTailOwner(5, "");
	EXPECT_EQ(c_p->pOwnerTextInstance, nullptr);
	EXPECT_EQ(c_p->yEnd, c_fNameBottom);
}

TEST_F(TextTailTest, TheInstanceAttachesOnceAndChangeGuildReattachesOnlyWhenItMust)
{
	CInstanceBase& rk = Add(70, "Tek", 400.0f, 500.0f, 100.0f);
	rk.AttachTextTail();
	const CPythonTextTail::STextTail* c_pFirst = m_kTails.FindCharacterTextTail(70);
	rk.AttachTextTail();	// already attached: a line, nothing changes
	EXPECT_EQ(m_kTails.FindCharacterTextTail(70), c_pFirst);
	EXPECT_TRUE(rk.IsTextTailAttached());

	// The actor has no model height, so the stored state never allows the short refresh.
	EXPECT_EQ(rk.GetTextTailState().byHasHeight, 0);
	rk.ChangeGuild(7);
	ASSERT_NE(m_kTails.FindCharacterTextTail(70), nullptr);
	EXPECT_EQ(m_kTails.FindCharacterTextTail(70)->dwGuildID, 7u);
	EXPECT_EQ(rk.GetTextTailState().dwGuildID, 7u);

	rk.DetachTextTail();
	EXPECT_FALSE(rk.IsTextTailAttached());
	EXPECT_EQ(m_kTails.FindCharacterTextTail(70), nullptr);
	rk.RefreshTextTail();	// no tag: nothing happens
	EXPECT_EQ(m_kTails.FindCharacterTextTail(70), nullptr);
}

TEST_F(TextTailTest, TitlesOffKeepTitleLevelAndRankAway)
{
	m_kTails.EnablePKTitle(false);
	CInstanceBase::RegisterTitleName(0, "Kahraman");
	CInstanceBase& rk = Add(80, "Sade", 400.0f, 500.0f, 100.0f);
	rk.UpdateTextTailLevel(250);
	rk.SetRankPoints(1000);
	rk.SetAlignment(60000);
	rk.AttachTextTail();
	EXPECT_EQ(Tag(80).pLevelTextInstance, nullptr);
	EXPECT_EQ(Tag(80).pRankTextInstance, nullptr);
	EXPECT_EQ(Tag(80).pTitleTextInstance, nullptr);
}

TEST_F(TextTailTest, TournamentTagsTakeAWarBoxAndAHalfwayGuildColour)
{
	m_kMap.strName = "ruvak2_map_t01";
	CInstanceBase& rk = Add(90, "Savasci", 400.0f, 500.0f, 100.0f);
	rk.SetPKMode(18);
	CInstanceBase::RegisterNameColor(64, 255, 0, 0);	// a player of PK mode 18 on this map
	rk.ChangeGuild(7, true);
	Frame();
	const CPythonTextTail::STextTail& c_rk = Tag(90);
	ASSERT_NE(c_rk.pGuildNameTextInstance, nullptr);
	EXPECT_EQ(c_rk.pGuildNameTextInstance->GetColor(), PackColorARGBClamped((0.937f + 1.0f) / 2, 0.827f / 2, 0.5f, 1.0f));
	EXPECT_EQ(c_rk.bWarBox, 1u);
	EXPECT_EQ(c_rk.dwWarBoxColor, 0xBE461216u);
	EXPECT_EQ(c_rk.afWarBox[0], std::floor(c_rk.pMarkInstance->GetPositionX()) - 4.0f);
	EXPECT_EQ(c_rk.afWarBox[3], std::floor(std::max(110.0f - 26.0f + 12.0f, 110.0f - 15.0f)) + 3.0f);
	// PK mode 19 takes the other colour; an ordinary mode has no box.
	rk.SetPKMode(19);
	Frame();
	EXPECT_EQ(c_rk.dwWarBoxColor, 0xBE102040u);
	rk.SetPKMode(0);
	Frame();
	EXPECT_EQ(c_rk.bWarBox, 0u);
}

TEST_F(TextTailTest, ClearEmptiesEverythingAndThePoolIsReused)
{
	for (uint32_t i = 1; i <= 3; ++i)
		Add(i, "Ad", 100.0f * float(i), 500.0f, 100.0f).AttachTextTail();
	const uint32_t c_uMade = m_kTails.GetPoolCount();
	const uint32_t c_uStamp = m_kTails.GetFrameStamp();
	m_kTails.Clear();
	EXPECT_TRUE(m_kTails.GetCharacterTextTailMap().empty());
	EXPECT_EQ(m_kTails.GetFrameStamp(), c_uStamp + 1);
	for (auto& rkCharacter : m_vecCharacters)
	{
		rkCharacter.pkInstance->DetachTextTail();
		rkCharacter.pkInstance->AttachTextTail();
	}
	EXPECT_EQ(m_kTails.GetPoolCount(), c_uMade);
	std::string strInfo;
	m_kTails.GetInfo(&strInfo);
	EXPECT_EQ(strInfo, "TextTail: ChatTail 0, ChrTail (Map 3, List 0), ItemTail (Map 0, List 0), Pool 3");
	// Deleting what isn't there changes nothing.
	m_kTails.DeleteItemTextTail(77);
	m_kTails.DeleteCharacterTextTail(77);
	EXPECT_EQ(m_kTails.GetCharacterTextTailMap().size(), 3u);
}

// ---- the tags as the game frame draws them, against golden pictures ----

#include "graphics/PythonGraphic.h"
#include "graphics/StateManager.h"

namespace
{
	class TextTailGolden : public TextTailTest
	{
	protected:
		TextTailGolden()
		{
			m_uWidth        = 256;
			m_uHeight       = 128;
			m_fScreenWidth  = 256.0f;
			m_fScreenHeight = 128.0f;
		}

		// One frame of the tails on a dark ground through the interface's state.
		rendertest::SRGBImage Draw()
		{
			Frame();
			BeginFrame(0xFF203040);
			CPythonGraphic kGraphic;
			kGraphic.SetInterfaceRenderState();
			m_kTails.Render();
			return EndFrameAndCapture();
		}
	};
}

TEST_F(TextTailGolden, ANameTagWithGuildMarkAndNameLevelAndTitle)
{
	CInstanceBase::RegisterTitleName(0, "Kahraman");
	CInstanceBase::RegisterTitleColor(0, 102, 204, 255);
	CInstanceBase& rk = Add(10, "Ayse", 150.0f, 500.0f, 60.0f);
	rk.UpdateTextTailLevel(30);
	rk.SetAlignment(60000);
	rk.SetVerified(1);
	rk.ChangeGuild(7, true);
	m_kTails.SetGuildTitle(7, 0);
	EXPECT_TRUE(rendertest::MatchesGolden(Draw(), "texttail_name_tag"));
}

TEST_F(TextTailGolden, ATagUnderAChatBubble)
{
	Add(1, "Ben", 0.0f, 0.0f, 0.0f);
	m_kCharacters.SetMainInstance(1);
	CInstanceBase& rk = Add(20, "Konuskan", 128.0f, 500.0f, 70.0f);
	rk.UpdateTextTailLevel(12);
	rk.AttachTextTail();
	m_kTails.RegisterChatTail(20, "Merhaba, nasilsin?");
	EXPECT_TRUE(rendertest::MatchesGolden(Draw(), "texttail_chat_bubble"));
}

TEST_F(TextTailGolden, AnItemNameWithItsOwner)
{
	Add(1, "Ben", 0.0f, 0.0f, 0.0f);
	m_kCharacters.SetMainInstance(1);
	auto& rp = m_vecItems.emplace_back(std::make_unique<CActorInstance>());
	rp->SetPosition(128.0f, 500.0f, 80.0f);
	m_kTails.RegisterItemTextTail(5, "Uzun Kilic+9", rp.get());
	m_kTails.SetItemTextTailOwner(5, "Baska");
	auto& rpOwn = m_vecItems.emplace_back(std::make_unique<CActorInstance>());
	rpOwn->SetPosition(128.0f, 500.0f, 40.0f);
	m_kTails.RegisterItemTextTail(6, "Kalkan", rpOwn.get());
	m_kTails.SetItemTextTailOwner(6, "Ben");
	EXPECT_TRUE(rendertest::MatchesGolden(Draw(), "texttail_item_owner"));
}

// A tag or item tail deleted while it is on this frame's shown list leaves the list too, so the
// frame's arrangement and drawing never reach the freed tail.
TEST_F(TextTailTest, DeletingAShownTailTakesItOffTheShownList)
{
	Add(10, "Gecici", 400.0f, 500.0f, 100.0f).AttachTextTail();
	auto& rp = m_vecItems.emplace_back(std::make_unique<CActorInstance>());
	rp->SetPosition(300.0f, 500.0f, 200.0f);
	m_kTails.RegisterItemTextTail(5, "Yay", rp.get());
	Frame();
	ASSERT_EQ(m_kTails.GetShownCharacterList().size(), 1u);
	ASSERT_EQ(m_kTails.GetShownItemList().size(), 1u);
	m_kTails.DeleteCharacterTextTail(10);
	m_kTails.DeleteItemTextTail(5);
	EXPECT_TRUE(m_kTails.GetShownCharacterList().empty());
	EXPECT_TRUE(m_kTails.GetShownItemList().empty());
	m_kTails.UpdateShowingTextTail();
	m_kTails.ArrangeTextTail();
	EXPECT_EQ(m_kTails.Pick(300, 190), -1);
}

#include <cstdio>

namespace
{
	// The bridge's split-views switch is the interface's debug markers: each element of a tag
	// is drawn in a profiler region of its own.
	class TextTailSplitViews : public TextTailGolden
	{
	protected:
		void SetUp() override
		{
			std::FILE* fp = std::fopen("bgfx.ini", "w");
			ASSERT_NE(fp, nullptr);
			std::fputs("[bgfx]\nK4_BGFX_SPLITVIEWS=1\n", fp);
			std::fclose(fp);
			TextTailGolden::SetUp();
		}
	};
}

TEST_F(TextTailSplitViews, EachElementOfATagOpensItsRegion)
{
	ASSERT_TRUE(CGraphicDevice::IsSplitViewsOn());
	CInstanceBase& rk = Add(10, "Ayse", 150.0f, 500.0f, 60.0f);
	rk.UpdateTextTailLevel(30);
	rk.AttachTextTail();
	EXPECT_FALSE(rendertest::BridgeHasRegion("etiket: isim"));
	Draw();
	EXPECT_TRUE(rendertest::BridgeHasRegion("etiket karakter dongusu"));
	EXPECT_TRUE(rendertest::BridgeHasRegion("etiket: isim"));
	EXPECT_TRUE(rendertest::BridgeHasRegion("etiket: seviye"));
}
