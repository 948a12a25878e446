// Textures and image resources on llvmpipe: the KTX, DDS and picture paths of an image file, the
// header reader, the rule that drops a world texture's top level on a low-memory device,
// lockable and block textures.
#include "tests/graphics/ImageTestSupport.h"

#include "base/ByteReader.h"
#include "graphics/BlockTexture.h"
#include "graphics/DXTCImage.h"
#include "graphics/GraphicImage.h"
#include "graphics/GraphicImageTexture.h"
#include "render_bridge/BgfxTexture.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace imagetest;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace
{
	// Overwrites four bytes in place and never grows the vector, so uOffset + 4 must not pass its
	// end.
	void PatchU32(std::vector<uint8_t>& rvec, size_t uOffset, uint32_t dwValue)
	{
		CByteWriter w(rvec.data() + uOffset, 4);
		w.WriteU32(dwValue);
	}

	// Copies the bytes instead of casting the pointer, so uOffset needs no alignment.
	uint32_t ReadU32(const std::vector<uint8_t>& c_rvec, size_t uOffset)
	{
		uint32_t dw = 0;
		std::memcpy(&dw, c_rvec.data() + uOffset, 4);
		return dw;
	}

	// A 1 x 1 GIF87a of one opaque red pixel.
	const std::vector<uint8_t> c_vecGif = {0x47, 0x49, 0x46, 0x38, 0x37, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0xFF, 0x00, 0x00,
		0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};

	class ImageTexture : public CImageTest {};
}

// Two valid 16 x 8 files are the base, and each bad row changes one header field, one size or the
// length, so a refusal can be traced to that change. The loader's messages are compared as text:
// rewording one breaks its row.
TEST_F(ImageTexture, KTXFilesAreCheckedBeforeTheBridgeSeesThem)
{
	const std::vector<uint8_t> c_vecETC = WriteImage(Quadrants(16, 8), IMAGE_WRITE_KTX_ETC2, true);
	const std::vector<uint8_t> c_vecASTC = WriteImage(Quadrants(16, 8), IMAGE_WRITE_KTX_ASTC, false);
	struct SCase
	{
		const char*          c_szName;
		std::vector<uint8_t> vecFile;
		bool                 bLoads;
		const char*          c_szError;	// expected in the error output, or null
	};
	std::vector<SCase> vecCases;
	vecCases.push_back({"etc2 chain", c_vecETC, true, nullptr});
	vecCases.push_back({"astc one level", c_vecASTC, true, nullptr});
	{
		std::vector<uint8_t> v = c_vecASTC;
		PatchU32(v, 56, 0);	// no level count: one level
		vecCases.push_back({"level count 0 reads one level", v, true, nullptr});
	}
	{
		// Just the 64-byte header: it is long enough to be taken as KTX, so the failure comes at
		// level 0, whose size field is missing.
		std::vector<uint8_t> v(c_vecETC.begin(), c_vecETC.begin() + 64);
		vecCases.push_back({"64 bytes, no level data", v, false, "CreateKTXTexture: seviye 0 bozuk"});
	}
	{
		std::vector<uint8_t> v = c_vecETC;
		// The first level's size field sits right after the header, so these files carry no
		// key-value data. The next size field follows that level's bytes: for a first level of 128
		// bytes it would be at 64 + 4 + 128 = 196.
		const uint32_t c_uFirst = ReadU32(v, 64);
		PatchU32(v, 64 + 4 + c_uFirst, 7);	// the second level's imageSize
		vecCases.push_back({"second level size wrong", v, false, "CreateKTXTexture: seviye 1 bozuk"});
	}
	{
		std::vector<uint8_t> v = c_vecETC;
		// Offset 28 is the internal format field of a KTX header, and the message repeats the
		// value found there.
		PatchU32(v, 28, 0x8D64);
		vecCases.push_back({"ETC1 is not taken", v, false, "CreateKTXTexture: desteklenmeyen bicim 0x8d64"});
	}
	{
		std::vector<uint8_t> v = c_vecETC;
		// Offset 36 is the width; the value is one above the largest side allowed.
		PatchU32(v, 36, 16385);
		vecCases.push_back({"side above 16384", v, false, "CreateKTXTexture: gecersiz baslik"});
	}
	{
		std::vector<uint8_t> v = c_vecETC;
		// Offset 52 is the face count, and six faces make a cube map.
		PatchU32(v, 52, 6);
		vecCases.push_back({"cube map", v, false, "CreateKTXTexture: gecersiz baslik"});
	}
	{
		std::vector<uint8_t> v = c_vecETC;
		PatchU32(v, 60, uint32_t(v.size()));	// key-value bytes past the end
		vecCases.push_back({"key-value data past the end", v, false, "CreateKTXTexture: gecersiz baslik"});
	}
	{
		std::vector<uint8_t> v = c_vecETC;
		PatchU32(v, 56, 0xFFFFFFFF);	// more levels than the data holds
		// Only the word common to the level errors is expected, so the row does not fix at which
		// level the data runs out.
		vecCases.push_back({"level count past the data", v, false, "bozuk"});
	}
	{
		// One byte short of a header, so the data is not treated as KTX at all. It still fails to
		// load, but without a KTX message, which is what the null stands for.
		std::vector<uint8_t> v(c_vecETC.begin(), c_vecETC.begin() + 63);
		vecCases.push_back({"63 bytes are no KTX", v, false, nullptr});
	}
	for (const SCase& c : vecCases)
	{
		// A new texture for each row, so IsEmpty speaks of this load alone and not of an earlier
		// one.
		CGraphicImageTexture kTexture;
		kTexture.SetFileName(c.c_szName);
		CaptureStderr();
		const bool c_bLoaded = kTexture.CreateFromMemory(uint32_t(c.vecFile.size()), c.vecFile.data());
		const std::string c_strErr = GetCapturedStderr();
		EXPECT_EQ(c_bLoaded, c.bLoads) << c.c_szName << c_strErr;
		EXPECT_EQ(kTexture.IsEmpty(), !c.bLoads) << c.c_szName;
		if (c.bLoads)
		{
			EXPECT_EQ(kTexture.GetImageDescWidth(), 16) << c.c_szName;
			EXPECT_EQ(kTexture.GetImageDescHeight(), 8) << c.c_szName;
		}
		if (c.c_szError)
		{
			EXPECT_NE(c_strErr.find(c.c_szError), std::string::npos) << c.c_szName << ": " << c_strErr;
		}
		else
		{
			// Other decoders may write what they like here; only a line from the KTX path is ruled
			// out.
			EXPECT_EQ(c_strErr.find("CreateKTXTexture"), std::string::npos) << c.c_szName << ": " << c_strErr;
		}
	}
}

// The first part reads headers alone, with no texture made, and the later parts send whole files
// through CreateFromMemory. The level count is limited to between 1 and 12 and counts only when
// its flag is set. It is not compared with the picture: a 32 x 32 image has six levels, yet a
// count of 20 still reads as 12.
TEST_F(ImageTexture, DDSHeaderLevelsAndFormats)
{
	const std::vector<uint8_t> c_vecDXT5 = WriteImage(Quadrants(32, 32), IMAGE_WRITE_DDS_DXT5, true);
	struct SCase
	{
		const char* c_szName;
		uint32_t    dwMipCount;
		bool        bMipFlag;
		uint32_t    uExpectedLevels;
	};
	const SCase c_akCases[] = {
		{"mip count 20 reads 12", 20, true, 12},
		{"mip count 0 reads 1", 0, true, 1},
		{"no mip flag reads 1", 6, false, 1},
		{"six levels", 6, true, 6},
	};
	for (const SCase& c : c_akCases)
	{
		std::vector<uint8_t> v = c_vecDXT5;
		// Offsets include the 4-byte magic: the flags are at 8 and the mip count at 28. Flag
		// 0x20000 says that the mip count is valid, so the third row keeps the count 6 but clears
		// the flag and gets 1.
		PatchU32(v, 28, c.dwMipCount);
		const uint32_t c_dwFlags = ReadU32(v, 8);
		PatchU32(v, 8, c.bMipFlag ? (c_dwFlags | 0x20000) : (c_dwFlags & ~0x20000u));
		CDXTCImage kHeader;
		ASSERT_TRUE(kHeader.LoadHeaderFromMemory(v.data(), v.size())) << c.c_szName;
		EXPECT_EQ(kHeader.GetTextureLevelCount(), c.uExpectedLevels) << c.c_szName;
		EXPECT_EQ(kHeader.GetFourCC(), FOURCC_DXT5) << c.c_szName;
		// Level 0 starts after the magic and the 124-byte header.
		EXPECT_EQ(kHeader.GetLevelOffset(0), 128u);
		if (c.uExpectedLevels > 1)
		{
			EXPECT_EQ(kHeader.GetLevelOffset(1), 128u + 32u * 32u) << c.c_szName;	// DXT5: 16 bytes per 4 x 4 block
		}
	}
	// Formats the header path does not take go to the bridge's decoder.
	for (uint32_t dwFourCC : {0u, FOURCC_DXT1 + (1u << 24), FOURCC_DXT1 + (3u << 24), MakeFourCC('A', 'T', 'I', '2')})
	{
		std::vector<uint8_t> v = c_vecDXT5;
		// The last character of the code is the top byte, so adding 1 << 24 to DXT1 gives DXT2 and
		// adding 3 << 24 gives DXT4. Zero stands for a file with no code.
		PatchU32(v, 84, dwFourCC);
		CDXTCImage kHeader;
		EXPECT_FALSE(kHeader.LoadHeaderFromMemory(v.data(), v.size())) << std::hex << dwFourCC;
	}
	// The three block formats and the uncompressed one all load as images.
	for (EImageWriteFormat e : {IMAGE_WRITE_DDS_DXT1, IMAGE_WRITE_DDS_DXT3, IMAGE_WRITE_DDS_DXT5, IMAGE_WRITE_DDS_ARGB})
	{
		const std::vector<uint8_t> c_vec = WriteImage(Quadrants(32, 16), e, true);
		CGraphicImageTexture kTexture;
		EXPECT_TRUE(kTexture.CreateFromMemory(uint32_t(c_vec.size()), c_vec.data())) << int(e);
		EXPECT_EQ(kTexture.GetImageDescWidth(), 32);
		EXPECT_EQ(kTexture.GetImageDescHeight(), 16);
	}
	// A header with nothing after it: level 0 lies outside the data.
	std::vector<uint8_t> vecHeaderOnly(c_vecDXT5.begin(), c_vecDXT5.begin() + 128);
	CGraphicImageTexture kTexture;
	// The name is repeated in brackets at the end of the error line, which the check below relies
	// on.
	kTexture.SetFileName("header only");
	CaptureStderr();
	EXPECT_FALSE(kTexture.CreateFromMemory(uint32_t(vecHeaderOnly.size()), vecHeaderOnly.data()));
	EXPECT_NE(GetCapturedStderr().find("CreateDDSTexture: DDS verisi dosya disinda (header only)"), std::string::npos);
	EXPECT_TRUE(kTexture.IsEmpty());
	// Sides the bridge cannot measure never reach it (their block counts would wrap).
	std::vector<uint8_t> vecHuge = c_vecDXT5;
	// Offset 12 is the height and 16 the width. Rounding such a side up to blocks in 32 bits would
	// turn 4294967295 + 3 into 2, which makes no blocks at all, so the size has to be refused
	// first.
	PatchU32(vecHuge, 12, 0xFFFFFFFF);
	PatchU32(vecHuge, 16, 0xFFFFFFFF);
	CaptureStderr();
	EXPECT_FALSE(kTexture.CreateFromMemory(uint32_t(vecHuge.size()), vecHuge.data()));
	EXPECT_NE(GetCapturedStderr().find("CreateDDSTexture: gecersiz boyut 4294967295x4294967295"), std::string::npos);
}

// The extension in the name picks the factory, so each picture format goes through the resource
// manager as it would for any caller. The GIF is the fixed 1 x 1 file, which is why the table
// carries a size for each row.
TEST_F(ImageTexture, PicturesLoadAsImageResourcesByExtension)
{
	const SRGBAImage c_kPicture = Quadrants(8, 4);
	const struct { const char* c_szName; std::vector<uint8_t> vec; int w, h; } c_akFiles[] = {
		{"d:/vesk work/ui/p.png", WriteImage(c_kPicture, IMAGE_WRITE_PNG), 8, 4},
		{"d:/vesk work/ui/p.tga", WriteImage(c_kPicture, IMAGE_WRITE_TGA), 8, 4},
		{"d:/vesk work/ui/p.bmp", WriteImage(c_kPicture, IMAGE_WRITE_BMP), 8, 4},
		{"d:/vesk work/ui/p.jpg", WriteImage(c_kPicture, IMAGE_WRITE_JPEG), 8, 4},
		{"d:/vesk work/ui/p.gif", c_vecGif, 1, 1},
		{"d:/vesk work/ui/p.dds", WriteImage(c_kPicture, IMAGE_WRITE_DDS_DXT1), 8, 4},
	};
	for (const auto& c : c_akFiles)
	{
		WriteBytes(c.c_szName, c.vec);
		CGraphicImage* pkImage = Image(c.c_szName);
		ASSERT_NE(pkImage, nullptr) << c.c_szName;
		pkImage->AddRef();
		EXPECT_FALSE(pkImage->IsEmpty()) << c.c_szName;	// a ".dds" image finishes its background load here
		// This stays after the IsEmpty check: before that call the background load of a ".dds"
		// image may not be finished.
		EXPECT_EQ(pkImage->GetState(), CResource::STATE_EXIST) << c.c_szName;
		EXPECT_EQ(pkImage->GetWidth(), c.w) << c.c_szName;
		EXPECT_EQ(pkImage->GetHeight(), c.h) << c.c_szName;
		EXPECT_EQ(pkImage->GetTexturePointer()->GetFileNameString(), pkImage->GetFileNameString());
		pkImage->Release();
	}
	// A missing image ends failed and empty.
	CGraphicImage* pkMissing = Image("d:/vesk work/ui/missing.tga");
	// A missing file still gives an object. Callers see the failure in its state and in IsEmpty,
	// not as a null pointer.
	ASSERT_NE(pkMissing, nullptr);
	pkMissing->AddRef();
	EXPECT_EQ(pkMissing->GetState(), CResource::STATE_ERROR);
	EXPECT_TRUE(pkMissing->IsEmpty());
	EXPECT_EQ(pkMissing->GetWidth(), 0);
	pkMissing->Release();
	// The type ids: an image is an image and a resource, nothing else.
	CGraphicImage* pkPng = Image("d:/vesk work/ui/p.png");
	EXPECT_TRUE(pkPng->IsType(CGraphicImage::Type()));
	EXPECT_TRUE(pkPng->IsType(CResource::GetTypeId()));
	EXPECT_FALSE(pkPng->IsType(0x12345678));
}

TEST_F(ImageTexture, LowMemoryDevicesDropTheTopLevelOfWorldTextures)
{
	struct SCase
	{
		const char* c_szName;
		uint32_t    uLevels;
		uint32_t    uWithFlag;
	};
	// The second number is how many top levels to drop. Letter case and the kind of slash make no
	// difference, names in the ui folder keep full size, and so do names outside "d:/vesk work". A
	// texture with a single level keeps it, since dropping it would leave nothing.
	const SCase c_akCases[] = {
		{"d:/vesk work/monster/skin.dds", 9, 1},
		{"D:\\VESK WORK\\Monster\\Skin.dds", 9, 1},
		{"d:/vesk work/ui/button.dds", 9, 0},
		{"d:\\vesk work\\UI\\button.dds", 9, 0},
		{"d:/vesk work/monster/skin.dds", 1, 0},
		{"textures/skin.dds", 9, 0},
		{"", 9, 0},
	};
	for (const SCase& c : c_akCases)
	{
		// The flag is static and shared by every texture, so each row sets both values itself. The
		// last pass leaves it true, and the two textures created below depend on that.
		CGraphicBase::ms_bLowTextureMemory = false;
		EXPECT_EQ(IsSpecialTexturePath(c.c_szName, c.uLevels), 0u) << c.c_szName;
		CGraphicBase::ms_bLowTextureMemory = true;
		EXPECT_EQ(IsSpecialTexturePath(c.c_szName, c.uLevels), c.uWithFlag) << c.c_szName;
		EXPECT_TRUE(GetGraphicsOptionFlag());
	}
	EXPECT_EQ(IsSpecialTexturePath(nullptr, 9), 0u);
	// A nine-level world texture loses its first level: the bridge texture is half the size.
	const std::vector<uint8_t> c_vec = WriteImage(Quadrants(256, 256), IMAGE_WRITE_DDS_DXT1, true);
	CGraphicImageTexture kWorld, kInterface;
	kWorld.SetFileName("d:/vesk work/monster/skin.dds");
	kInterface.SetFileName("d:/vesk work/ui/skin.dds");
	ASSERT_TRUE(kWorld.CreateFromMemory(uint32_t(c_vec.size()), c_vec.data()));
	ASSERT_TRUE(kInterface.CreateFromMemory(uint32_t(c_vec.size()), c_vec.data()));
	// The flag goes back to false before the sizes are read. The halved texture shows that the
	// level was dropped at creation, and later tests do not inherit the setting.
	CGraphicBase::ms_bLowTextureMemory = false;
	EXPECT_EQ(kWorld.GetBridgeTexture()->GetWidth(), 128u);
	EXPECT_EQ(kInterface.GetBridgeTexture()->GetWidth(), 256u);
	EXPECT_EQ(kWorld.GetImageDescWidth(), 256);	// the image keeps its size
}

TEST_F(ImageTexture, LockableAndBlockTextures)
{
	CGraphicImageTexture kTexture;
	ASSERT_TRUE(kTexture.Create(8, 4, CGraphicImageTexture::D3DFMT_A8R8G8B8));
	EXPECT_FALSE(kTexture.IsEmpty());
	int32_t iPitch = 0;
	void* pvBits = nullptr;
	ASSERT_TRUE(kTexture.Lock(&iPitch, &pvBits));
	// 8 pixels of 4 bytes make 32; the pitch may be larger, so rows must be stepped by the pitch
	// and not by the width.
	EXPECT_GE(iPitch, 32);
	kTexture.Unlock();
	// A lock that fails is not followed by Unlock.
	EXPECT_FALSE(kTexture.Lock(&iPitch, &pvBits, 3));	// no such level
	kTexture.ReleaseCpuCopy();
	kTexture.Destroy();
	EXPECT_TRUE(kTexture.IsEmpty());
	kTexture.Destroy();	// any number of times

	// A 16 x 8 bitmap; the block is its right half. Non-zero pixels become opaque.
	std::vector<uint32_t> vecPixels(16 * 8, 0);
	// Every third pixel is 0. The largest value, 127 times 0x00010203, is 0x007FFF7D, so the alpha
	// byte is 0 in the whole source and any opaque pixel found later was made so by the copy.
	for (uint32_t i = 0; i < vecPixels.size(); ++i)
		vecPixels[i] = (i % 3) ? (0x00010203u * i) : 0;
	const SPixelView c_kView {vecPixels.data(), 16, 8};
	CBlockTexture kBlock;
	ASSERT_TRUE(kBlock.Create(&c_kView, {8, 0, 16, 8}, 8, 8));
	// The rectangle is in the bitmap's coordinates and covers both halves; only the part that
	// overlaps the block, columns 8 to 15, reaches the texture.
	kBlock.InvalidateRect({0, 0, 16, 8});
	kBlock.InvalidateRect({20, 0, 30, 8});	// outside the block: nothing copied
	// GetTexture gives a const reference, while Lock changes the texture, so the test casts the
	// const away to read the pixels back.
	CGraphicImageTexture& rkTexture = const_cast<CGraphicImageTexture&>(kBlock.GetTexture());
	ASSERT_TRUE(rkTexture.Lock(&iPitch, &pvBits));
	for (uint32_t y = 0; y < 8; ++y)
		for (uint32_t x = 0; x < 8; ++x)
		{
			// Column 0 of the block is column 8 of the bitmap. For x = 3, y = 2 the index is 2 *
			// 16 + 8 + 3 = 43, the source is 0x002B5681 and the texture must hold 0xFF2B5681.
			const uint32_t c_dwSource = vecPixels[y * 16 + 8 + x];
			// The pitch counts bytes, so the row is found on a byte pointer before the cast to
			// 32-bit pixels.
			const uint32_t c_dwGot = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(pvBits) + size_t(y) * size_t(iPitch))[x];
			EXPECT_EQ(c_dwGot, c_dwSource ? (c_dwSource | 0xFF000000u) : 0u) << x << "," << y;
		}
	rkTexture.Unlock();
}
