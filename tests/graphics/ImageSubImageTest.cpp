// Sub-images: the ".sub" reader's rules and a sub-image loading its parent from the packs'
// folders, sharing the parent's texture.
#include "tests/graphics/ImageTestSupport.h"

#include "graphics/GraphicSubImage.h"
#include "graphics/GraphicText.h"

#include <gtest/gtest.h>

using namespace imagetest;

// Each row gives the reader a whole file as text and states whether it is accepted. The rows pin
// the rules: the first entry is the title "subimage", each line that is not blank holds exactly
// one key and one value, and letter case does not matter, with "Atlas.TGA" coming back as
// "atlas.tga". Only the exact version 2.0 sets bVersion2; version 1.0 reads the same as no version
// line.
TEST(SubImageFile, EntriesTitleAndTokenCounts)
{
	struct SCase
	{
		const char* c_szName;
		const char* c_szText;
		bool        bRead;
		const char* c_szImage;
		bool        bVersion2;
		// The order is left, top, right, bottom, as in the file, so index 2 is the right edge and
		// not a width.
		int32_t     aiRect[4];
	};
	// A value that is not a number does not refuse the file: "left x" gives 0 and "top 7y" keeps
	// its leading digits and gives 7. A line with one token or three does refuse it. The second
	// row also ends without a newline, and the fourth has a carriage return before its last one.
	const SCase c_akCases[] = {
		{"version 2.0", "title subimage\nversion 2.0\nimage atlas.tga\nleft 0\ntop 0\nright 32\nbottom 16\n", true, "atlas.tga", true, {0, 0, 32, 16}},
		{"no version", "title subimage\nimage atlas.tga\nleft 1\ntop 2\nright 3\nbottom 4", true, "atlas.tga", false, {1, 2, 3, 4}},
		{"other version", "title subimage\nversion 1.0\nimage a.tga\n", true, "a.tga", false, {0, 0, 0, 0}},
		{"upper case keys and values", "TITLE SubImage\nVERSION 2.0\nIMAGE Atlas.TGA\nLEFT 5\r\n", true, "atlas.tga", true, {5, 0, 0, 0}},
		{"blank lines and tabs", "\n\ntitle\tsubimage\n   \nimage\ta.tga\n", true, "a.tga", false, {0, 0, 0, 0}},
		{"a later key replaces", "title subimage\nimage a.tga\nimage b.tga\nleft 1\nleft 9\n", true, "b.tga", false, {9, 0, 0, 0}},
		{"not a number reads 0", "title subimage\nimage a.tga\nleft x\ntop 7y\n", true, "a.tga", false, {0, 7, 0, 0}},
		{"key with two values", "title subimage\nimage a.tga\nleft 1 2\n", false, "", false, {0, 0, 0, 0}},
		{"key alone", "title subimage\nimage\n", false, "", false, {0, 0, 0, 0}},
		{"wrong title", "title image\nimage a.tga\n", false, "", false, {0, 0, 0, 0}},
		{"no title", "image a.tga\n", false, "", false, {0, 0, 0, 0}},
		{"empty", "", false, "", false, {0, 0, 0, 0}},
	};
	for (const SCase& c : c_akCases)
	{
		// A fresh struct for each row lets keys missing from the text show their defaults, such as
		// the four zeros of the "other version" row.
		SSubImageFile k;
		const std::string c_str = c.c_szText;
		ASSERT_EQ(ReadSubImageFile(uint32_t(c_str.size()), c_str.data(), &k), c.bRead) << c.c_szName;
		// For a refused text only the return value is a rule here; what the struct then holds is
		// not checked.
		if (!c.bRead)
			continue;
		EXPECT_EQ(k.strImage, c.c_szImage) << c.c_szName;
		EXPECT_EQ(k.bVersion2, c.bVersion2) << c.c_szName;
		EXPECT_EQ(k.iLeft, c.aiRect[0]) << c.c_szName;
		EXPECT_EQ(k.iTop, c.aiRect[1]) << c.c_szName;
		EXPECT_EQ(k.iRight, c.aiRect[2]) << c.c_szName;
		EXPECT_EQ(k.iBottom, c.aiRect[3]) << c.c_szName;
	}
	// The first value that is not one whole number in 32 bits is named.
	const std::pair<const char*, const char*> c_akNumbers[] = {
		{"title subimage\nleft 1\ntop 2\nright 3\nbottom 4\n", ""},
		{"title subimage\nleft -5\n", ""},
		{"title subimage\nleft nan\ntop nan\n", "left"},
		{"title subimage\ntop 7y\n", "top"},
		{"title subimage\nright 2147483648\n", "right"},
		{"title subimage\nbottom 1e3\n", "bottom"},
	};
	// These texts are all accepted, so a bad number is reported through strNotNumber and not
	// through the return value. With both left and top wrong, "left" is kept because it comes
	// first. 2147483648 is one more than an int32_t holds, and "1e3" fails because characters
	// follow the 1. An empty name means that every number was whole.
	for (const auto& c_rkCase : c_akNumbers)
	{
		SSubImageFile k;
		const std::string c_str = c_rkCase.first;
		ASSERT_TRUE(ReadSubImageFile(uint32_t(c_str.size()), c_str.data(), &k)) << c_str;
		EXPECT_EQ(k.strNotNumber, c_rkCase.second) << c_str;
	}
	// Null data and a null result must give false even with a size of 4, so the pointers are
	// tested before either is used.
	EXPECT_FALSE(ReadSubImageFile(4, nullptr, nullptr));
}

// The version decides where the parent is looked for. Version 2.0 puts the image name behind the
// sub-image's own folder, and any other file uses one fixed folder whatever the sub-image's path
// is.
TEST(SubImageFile, ParentPaths)
{
	SSubImageFile k;
	k.strImage  = "atlas.tga";
	k.bVersion2 = true;
	std::string str;
	ASSERT_TRUE(MakeSubImageParentPath("ui\\game\\button.sub", k, &str));
	EXPECT_EQ(str, "ui\\game\\atlas.tga");
	// With no folder in the sub-image's name there is nothing to put in front, so the parent is
	// the bare image name.
	ASSERT_TRUE(MakeSubImageParentPath("button.sub", k, &str));
	EXPECT_EQ(str, "atlas.tga");
	k.bVersion2 = false;
	ASSERT_TRUE(MakeSubImageParentPath("ui\\game\\button.sub", k, &str));
	EXPECT_EQ(str, "D:/Vesk Work/UI/atlas.tga");
	k.strImage = std::string(240, 'a');	// 16 + 240 = 256 characters
	// A marker value, to show that a refused path leaves the caller's string as it was.
	str = "kept";
	EXPECT_FALSE(MakeSubImageParentPath("x.sub", k, &str));
	EXPECT_EQ(str, "kept");
	// 16 + 239 = 255 characters, the longest path accepted; the 256 above is the first one
	// refused.
	k.strImage = std::string(239, 'a');
	EXPECT_TRUE(MakeSubImageParentPath("x.sub", k, &str));
}

namespace
{
	class SubImage : public CImageTest {};
}

// The fixtures cover one sub-image of each version, one whose parent is missing and one whose text
// is refused. All of them are on disk before the first lookup, since a sub-image also needs its
// parent's file when it loads.
TEST_F(SubImage, LoadsItsParentAndSharesItsTexture)
{
	WriteBytes("ui/game/atlas.tga", WriteImage(Quadrants(64, 32), IMAGE_WRITE_TGA));
	WriteText("ui/game/button.sub", WriteSubImage("atlas.tga", 0, 0, 32, 16, true));
	// This atlas has the same file name as the first but twice the size, so a texture width of 64
	// or 128 tells which folder the parent came from. The path is written in lower case because
	// that is the form resource names take.
	WriteBytes("d:/vesk work/ui/atlas.tga", WriteImage(Quadrants(128, 64), IMAGE_WRITE_TGA));
	WriteText("ui/game/old.sub", WriteSubImage("atlas.tga", 32, 16, 64, 32, false));
	WriteText("ui/game/orphan.sub", WriteSubImage("missing.tga", 0, 0, 8, 8, true));
	WriteText("ui/game/broken.sub", "title subimage\nleft 1 2\n");

	CResource* pkResource = m_pkResources->GetResourcePointer("UI/Game/Button.SUB");
	ASSERT_NE(pkResource, nullptr);
	// The sub-image answers to its own type id and to that of an image, which is what makes the
	// downcast below valid.
	ASSERT_TRUE(pkResource->IsType(CGraphicSubImage::Type()));
	ASSERT_TRUE(pkResource->IsType(CGraphicImage::Type()));
	CGraphicSubImage* pkSub = static_cast<CGraphicSubImage*>(pkResource);
	// Each resource examined here is held by one AddRef, paired with one Release in the loop at
	// the end of the test.
	pkSub->AddRef();
	EXPECT_EQ(pkSub->GetState(), CResource::STATE_EXIST);
	EXPECT_FALSE(pkSub->IsEmpty());
	EXPECT_EQ(pkSub->GetWidth(), 32);
	EXPECT_EQ(pkSub->GetHeight(), 16);
	ASSERT_NE(pkSub->GetParentImage(), nullptr);
	EXPECT_EQ(pkSub->GetParentImage()->GetFileNameString(), "ui\\game\\atlas.tga");
	// Both sides give the same bridge texture object, so the parent's pixels are shared and not
	// uploaded again.
	EXPECT_EQ(pkSub->GetTexturePointer()->GetBridgeTexture(), pkSub->GetParentImage()->GetTexturePointer()->GetBridgeTexture());
	// The texture reports the whole atlas, 64 wide, while the sub-image itself reports its
	// rectangle: 32 - 0 = 32.
	EXPECT_EQ(pkSub->GetTexturePointer()->GetImageDescWidth(), 64);

	CGraphicSubImage* pkOld = static_cast<CGraphicSubImage*>(m_pkResources->GetResourcePointer("ui/game/old.sub"));
	pkOld->AddRef();
	ASSERT_NE(pkOld->GetParentImage(), nullptr);
	EXPECT_EQ(pkOld->GetParentImage()->GetFileNameString(), "d:\\vesk work\\ui\\atlas.tga");
	EXPECT_EQ(pkOld->GetTexturePointer()->GetImageDescWidth(), 128);
	// The rectangle stays in the parent's pixels and is not moved to start at 0.
	EXPECT_EQ(pkOld->GetRect().iLeft, 32);

	// A missing parent still loads the sub-image, which reports empty.
	CGraphicSubImage* pkOrphan = static_cast<CGraphicSubImage*>(m_pkResources->GetResourcePointer("ui/game/orphan.sub"));
	pkOrphan->AddRef();
	EXPECT_EQ(pkOrphan->GetState(), CResource::STATE_EXIST);
	EXPECT_TRUE(pkOrphan->IsEmpty());
	CResource* pkBroken = m_pkResources->GetResourcePointer("ui/game/broken.sub");
	pkBroken->AddRef();
	// Unlike a missing parent, a text the reader refuses ("left 1 2" has two values) puts the
	// resource in the error state.
	EXPECT_EQ(pkBroken->GetState(), CResource::STATE_ERROR);

	// Clearing drops the parent reference.
	CGraphicImage* pkParent = pkSub->GetParentImage();
	// The parent pointer and its count are taken before Clear, because afterwards the sub-image
	// gives null for its parent.
	const int c_iRefs = pkParent->GetReferenceCount();
	pkSub->Clear();
	EXPECT_EQ(pkSub->GetParentImage(), nullptr);
	EXPECT_EQ(pkParent->GetReferenceCount(), c_iRefs - 1);
	EXPECT_EQ(pkSub->GetWidth(), 0);
	// The casts give the list one element type, which a braced list in a range for needs. The
	// cleared sub-image is still released: Clear drops its hold on the parent, not the test's hold
	// on it.
	for (CResource* pk : {static_cast<CResource*>(pkSub), static_cast<CResource*>(pkOld), static_cast<CResource*>(pkOrphan), pkBroken})
		pk->Release();
}

// The one typed lookup every image caller uses: an image or a sub-image of the name, null for
// any other kind of resource and for no name.
TEST_F(SubImage, FindGivesImagesAndNothingElse)
{
	WriteBytes("ui/game/atlas.tga", WriteImage(Quadrants(64, 32), IMAGE_WRITE_TGA));
	WriteText("ui/game/button.sub", WriteSubImage("atlas.tga", 0, 0, 32, 16, true));
	// The fixture registers only picture extensions, so a font type is added here to have a
	// resource that is no image.
	m_pkResources->RegisterResourceFactory("fnt", NewGraphicText);

	CGraphicImage* pkImage = CGraphicImage::Find("ui/game/atlas.tga");
	ASSERT_NE(pkImage, nullptr);
	// Find hands out the manager's own object for the name, not a second one.
	EXPECT_EQ(static_cast<CResource*>(pkImage), m_pkResources->GetResourcePointer("ui/game/atlas.tga"));
	CGraphicImage* pkSub = CGraphicImage::Find("ui/game/button.sub");
	ASSERT_NE(pkSub, nullptr);
	EXPECT_TRUE(pkSub->IsType(CGraphicSubImage::Type()));
	// The font resource does exist, so the null from Find on the next line comes from its type and
	// not from a failed lookup.
	ASSERT_NE(m_pkResources->GetResourcePointer("arial:12.fnt"), nullptr);
	EXPECT_EQ(CGraphicImage::Find("arial:12.fnt"), nullptr);
	EXPECT_EQ(CGraphicImage::Find(""), nullptr);
	EXPECT_EQ(CGraphicImage::Find(nullptr), nullptr);
}

// Sub-images that would loop, overflow or show nothing: each is refused or reported with a line
// naming the file, and the size never overflows.
TEST_F(SubImage, CyclesRectanglesAndMissingPartsAreRefusedWithALine)
{
	WriteBytes("ui/game/atlas.tga", WriteImage(Quadrants(64, 32), IMAGE_WRITE_TGA));
	struct SCase
	{
		const char* c_szName;
		std::string strText;
		bool        bLoads;		// the resource ends in the exist state
		const char* c_szLine;	// the error line it writes
	};
	// In the wide row right minus left is 4294967295, which would wrap to -1 in 32 bits, so the
	// edges must be compared with the parent before any subtraction is relied on. The outside row
	// is one pixel too wide (65 against 64), and the upside row has both edges inside but top 20
	// below bottom 10. The nan row still loads, since left reads as 0 and 0 0 8 8 fits the atlas.
	const SCase c_akCases[] = {
		{"ui/game/self.sub", WriteSubImage("self.sub", 0, 0, 8, 8, true), false,
		 "ui\\game\\self.sub: the parent image ui\\game\\self.sub is a sub-image already being loaded (a cycle): refused"},
		{"ui/game/a.sub", WriteSubImage("b.sub", 0, 0, 8, 8, true), true, "ui\\game\\a.sub: the parent image ui\\game\\b.sub does not load"},
		{"ui/game/wide.sub", WriteSubImage("atlas.tga", -2147483647 - 1, 0, 2147483647, 16, true), false,
		 "ui\\game\\wide.sub: the rectangle -2147483648 0 2147483647 16 is not inside the parent image (64 x 32): refused"},
		{"ui/game/outside.sub", WriteSubImage("atlas.tga", 0, 0, 65, 16, true), false, "is not inside the parent image (64 x 32)"},
		{"ui/game/upside.sub", WriteSubImage("atlas.tga", 0, 20, 8, 10, true), false, "is not inside the parent image"},
		{"ui/game/orphan.sub", WriteSubImage("missing.tga", 0, 0, 8, 8, true), true, "ui\\game\\orphan.sub: the parent image ui\\game\\missing.tga does not load"},
		{"ui/game/nan.sub", "title subimage\nversion 2.0\nimage atlas.tga\nleft nan\ntop 0\nright 8\nbottom 8\n", true,
		 "ui\\game\\nan.sub: left is not a whole number"},
		{"ui/game/empty.sub", "", false, "ui\\game\\empty.sub: the sub-image file is empty"},
		{"ui/game/junk.sub", "title subimage\nleft 1 2\n", false, "ui\\game\\junk.sub: not a sub-image file"},
	};
	// The other half of the a.sub cycle. It is kept out of the table because its state is checked
	// after the loop, but it must be on disk before a.sub loads.
	WriteText("ui/game/b.sub", WriteSubImage("a.sub", 0, 0, 8, 8, true));
	for (const SCase& c : c_akCases)
		WriteText(c.c_szName, c.strText);
	for (const SCase& c : c_akCases)
	{
		SCOPED_TRACE(c.c_szName);
		// The capture runs from before the lookup until the size has been asked for, so a line is
		// caught whichever of these calls writes it.
		testing::internal::CaptureStderr();
		CResource* pkResource = m_pkResources->GetResourcePointer(c.c_szName);
		ASSERT_NE(pkResource, nullptr);
		pkResource->AddRef();
		CGraphicSubImage* pkSub = static_cast<CGraphicSubImage*>(pkResource);
		const int32_t c_iWidth = pkSub->GetWidth(), c_iHeight = pkSub->GetHeight();
		const std::string c_strErrors = testing::internal::GetCapturedStderr();
		EXPECT_EQ(pkResource->GetState(), c.bLoads ? CResource::STATE_EXIST : CResource::STATE_ERROR);
		// The text is searched for as a part of the output, which lets some rows give only the end
		// of the line.
		EXPECT_NE(c_strErrors.find(c.c_szLine), std::string::npos) << c_strErrors;
		EXPECT_GE(c_iWidth, 0);
		EXPECT_GE(c_iHeight, 0);
		if (!c.bLoads)
		{
			// A refused sub-image must not keep a parent, or it could still draw from it.
			EXPECT_EQ(pkSub->GetParentImage(), nullptr);
			EXPECT_TRUE(pkSub->IsEmpty());
		}
		pkResource->Release();
	}
	// The cycle through b.sub: b refuses a, so a loads with an empty parent and shows nothing.
	CGraphicSubImage* pkA = static_cast<CGraphicSubImage*>(m_pkResources->GetResourcePointer("ui/game/a.sub"));
	EXPECT_TRUE(pkA->IsEmpty());
	EXPECT_EQ(m_pkResources->GetResourcePointer("ui/game/b.sub")->GetState(), CResource::STATE_ERROR);

	// A sound file says nothing: a sub-image of a sub-image, its rectangle in the atlas's pixels.
	WriteText("ui/game/whole.sub", WriteSubImage("atlas.tga", 0, 0, 64, 32, true));
	// whole.sub covers the full 64 x 32 atlas, so the corner from 32,16 to 64,32 fits in it and is
	// 64 - 32 = 32 wide.
	WriteText("ui/game/corner.sub", WriteSubImage("whole.sub", 32, 16, 64, 32, true));
	testing::internal::CaptureStderr();
	CGraphicSubImage* pkCorner = static_cast<CGraphicSubImage*>(m_pkResources->GetResourcePointer("ui/game/corner.sub"));
	pkCorner->AddRef();
	EXPECT_EQ(pkCorner->GetWidth(), 32);
	EXPECT_FALSE(pkCorner->IsEmpty());
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
	pkCorner->Release();
}
