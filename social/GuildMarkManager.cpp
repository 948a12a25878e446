/*
 * Keeps guild marks on square pixel pages, cuts each page into blocks that are also held
 * compressed with a CRC, and stores the pages as TGA files in the mark folder. CGuildMarkManager
 * maps a guild to a mark id and creates an image the first time __GetImage is asked for it.
 * Loading fills the pixels and then builds the blocks. A received block changes the pixels and its
 * cached copy, and reaches the file when SaveMarkImage runs. The symbol functions work apart from
 * this, on a path prefix held here.
 */
#include "social/GuildMarkManager.h"

#include "base/CRC32.h"
#include "base/Debug.h"
#include "base/ImageFile.h"
#include "base/PathStrings.h"
#include "platform/File.h"

#include <lzo/lzo1x.h>

#include <cstdio>
#include <cstring>

namespace
{
	std::string s_strGuildSymbolPrefix = "mark/10/";

	// The compressor's work memory, made once.
	uint8_t* GetCompressWorkMemory()
	{
		// Every Compress call works in this one buffer, so two of them must not run at the same
		// time.
		static std::vector<uint8_t> s_kWork(LZO1X_999_MEM_COMPRESS);
		return s_kWork.data();
	}

	bool IsSafeScriptName(const char* c_szName)
	{
		return !*c_szName || platform::IsSafeRelativePath(c_szName);
	}
}

void SGuildMarkBlock::Compress(const uint8_t* c_pbPixels)
{
	static bool s_bInitialized = lzo_init() == LZO_E_OK;
	lzo_uint uSize = GUILD_MARK_BLOCK_CAPACITY;
	const int iResult = s_bInitialized ? lzo1x_999_compress_level(c_pbPixels, GUILD_MARK_BLOCK_BYTES, abCompBuf, &uSize,
	                                                              GetCompressWorkMemory(), nullptr, 0, nullptr, 8)
	                                   : LZO_E_ERROR;
	// On failure the block keeps its former size and CRC.
	if (iResult != LZO_E_OK || uSize > GUILD_MARK_BLOCK_CAPACITY)
	{
		TraceError("SGuildMarkBlock::Compress: Error! %u > %u", unsigned(GUILD_MARK_BLOCK_BYTES), unsigned(sizeCompBuf));
		return;
	}
	sizeCompBuf = uint32_t(uSize);
	// The CRC covers the raw pixels, not the compressed bytes, so equal pictures match even when
	// two compressors pack them differently.
	crc         = GetCRC32(c_pbPixels, GUILD_MARK_BLOCK_BYTES);
}

// The caller supplies the CRC of the unpacked pixels; an oversized block is ignored and the old
// one stays.
void SGuildMarkBlock::CopyFrom(const uint8_t* c_pbData, uint32_t dwSize, uint32_t dwCRC)
{
	if (dwSize > GUILD_MARK_BLOCK_CAPACITY)
		return;
	std::memcpy(abCompBuf, c_pbData, dwSize);
	sizeCompBuf = dwSize;
	crc         = dwCRC;
}

bool WriteTGAFile(const char* c_szFileName, const uint32_t* c_pdwPixels, uint32_t dwWidth, uint32_t dwHeight)
{
	if (dwWidth == 0 || dwHeight == 0 || dwWidth > 65535 || dwHeight > 65535 || !c_szFileName)
		return false;

	std::vector<uint8_t> kFile(18 + size_t(dwWidth) * dwHeight * 4);
	// Type 2 is uncompressed true colour and byte 16 gives 32 bits a pixel. Byte 17 stays 0, which
	// puts the first row at the bottom of the picture. Sizes are stored low byte first: 300
	// becomes 44 and 1.
	kFile[2]  = 2;
	kFile[12] = uint8_t(dwWidth & 0xFF);
	kFile[13] = uint8_t(dwWidth >> 8);
	kFile[14] = uint8_t(dwHeight & 0xFF);
	kFile[15] = uint8_t(dwHeight >> 8);
	kFile[16] = 32;

	// Rows from the bottom; pixel values as their little-endian bytes: B, G, R, A.
	uint8_t* pbOut = kFile.data() + 18;
	for (uint32_t y = dwHeight; y-- > 0;)
	{
		const uint32_t* c_pdwRow = c_pdwPixels + size_t(y) * dwWidth;
		for (uint32_t x = 0; x < dwWidth; ++x)
		{
			const uint32_t dw = c_pdwRow[x];
			*pbOut++ = uint8_t(dw);
			*pbOut++ = uint8_t(dw >> 8);
			*pbOut++ = uint8_t(dw >> 16);
			*pbOut++ = uint8_t(dw >> 24);
		}
	}
	// Saved as every other file: a temporary name with the process id, flushed, then renamed.
	return platform::WriteFileAtomic(c_szFileName, kFile.data(), kFile.size());
}

bool LoadImageRGBA(const char* c_szFileName, std::vector<uint32_t>& rkPixels, uint32_t& rdwWidth, uint32_t& rdwHeight)
{
	std::vector<uint8_t> kFile;
	if (!platform::ReadWholeFile(c_szFileName, kFile, GUILD_MARK_FILE_MAX_SIZE) || kFile.empty())
		return false;
	// No mark file is larger than the mark page: a few bytes that claim a huge picture are refused
	// from the header, before the decoder allocates for it.
	SImageFileInfo kInfo;
	if (GetPictureInfo(kFile.data(), kFile.size(), &kInfo) &&
	    (kInfo.uWidth > GUILD_MARK_IMAGE_SIDE || kInfo.uHeight > GUILD_MARK_IMAGE_SIDE))
	{
		TraceError("LoadImageRGBA: %s is %u x %u, larger than %u x %u", c_szFileName, unsigned(kInfo.uWidth), unsigned(kInfo.uHeight),
		           unsigned(GUILD_MARK_IMAGE_SIDE), unsigned(GUILD_MARK_IMAGE_SIDE));
		rdwWidth  = kInfo.uWidth;
		rdwHeight = kInfo.uHeight;
		return false;
	}
	SDecodedImage kImage;
	const char*   c_szReason = nullptr;
	if (!DecodeImage(kFile.data(), uint32_t(kFile.size()), 0, &kImage, &c_szReason) || kImage.vecLevels.empty())
		return false;
	const std::vector<uint8_t>& c_rkLevel = kImage.vecLevels[0];
	const size_t uPixels = size_t(kImage.uWidth) * kImage.uHeight;
	// The loop below reads four bytes a pixel, so a shorter level would be read past its end.
	if (c_rkLevel.size() < uPixels * 4)
		return false;
	// Decoded rows are B, G, R, A bytes already: the little-endian pixel value.
	rkPixels.resize(uPixels);
	// The bytes 0x10, 0x20, 0x30, 0xFF become 0xFF302010: blue lowest, alpha highest.
	for (size_t i = 0; i < uPixels; ++i)
		rkPixels[i] = uint32_t(c_rkLevel[i * 4]) | uint32_t(c_rkLevel[i * 4 + 1]) << 8 | uint32_t(c_rkLevel[i * 4 + 2]) << 16 |
		              uint32_t(c_rkLevel[i * 4 + 3]) << 24;
	rdwWidth  = kImage.uWidth;
	rdwHeight = kImage.uHeight;
	return true;
}

CGuildMarkImage::CGuildMarkImage() : m_adwPixels(size_t(GUILD_MARK_IMAGE_SIDE) * GUILD_MARK_IMAGE_SIDE, 0u)
{
}

CGuildMarkImage::~CGuildMarkImage() = default;

void CGuildMarkImage::Clear()
{
	std::fill(m_adwPixels.begin(), m_adwPixels.end(), 0u);
}

// Each way out builds the blocks first, so the CRCs are taken from the pixels now in memory, which
// are blank after a failure.
bool CGuildMarkImage::Load(const char* c_szFileName)
{
	Clear();
	std::vector<uint32_t> kPixels;
	uint32_t dwWidth = 0, dwHeight = 0;
	if (!LoadImageRGBA(c_szFileName, kPixels, dwWidth, dwHeight))
	{
		// A file that is missing, cannot be decoded or is found larger than the page is replaced
		// by a blank one and read again, which also shows whether it could be written.
		CreateEmptyFile(c_szFileName);
		if (!LoadImageRGBA(c_szFileName, kPixels, dwWidth, dwHeight))
		{
			TraceError("CGuildMarkImage: cannot open file for writing %s", c_szFileName);
			BuildAllBlocks();
			return false;
		}
	}
	// A picture that decodes to another size is refused here; its file is left as it is.
	if (dwWidth != GUILD_MARK_IMAGE_SIDE || dwHeight != GUILD_MARK_IMAGE_SIDE)
	{
		if (dwWidth != GUILD_MARK_IMAGE_SIDE)
			TraceError("CGuildMarkImage: %s width must be %u", c_szFileName, unsigned(GUILD_MARK_IMAGE_SIDE));
		else
			TraceError("CGuildMarkImage: %s height must be %u", c_szFileName, unsigned(GUILD_MARK_IMAGE_SIDE));
		BuildAllBlocks();
		return false;
	}
	m_adwPixels = std::move(kPixels);
	BuildAllBlocks();
	return true;
}

bool CGuildMarkImage::Save(const char* c_szFileName) const
{
	return WriteTGAFile(c_szFileName, m_adwPixels.data(), GUILD_MARK_IMAGE_SIDE, GUILD_MARK_IMAGE_SIDE);
}

bool CGuildMarkImage::CreateEmptyFile(const char* c_szFileName)
{
	Clear();
	return Save(c_szFileName);
}

void CGuildMarkImage::GetRect(uint32_t x, uint32_t y, uint32_t dwWidth, uint32_t dwHeight, uint32_t* pdwOut) const
{
	// The tests of x and y alone catch a start so large that the sum wraps to a small number. A
	// refused rectangle leaves pdwOut untouched.
	if (x + dwWidth > GUILD_MARK_IMAGE_SIDE || y + dwHeight > GUILD_MARK_IMAGE_SIDE || x >= GUILD_MARK_IMAGE_SIDE || y >= GUILD_MARK_IMAGE_SIDE)
		return;
	for (uint32_t r = 0; r < dwHeight; ++r)
		std::memcpy(pdwOut + size_t(r) * dwWidth, m_adwPixels.data() + size_t(y + r) * GUILD_MARK_IMAGE_SIDE + x, dwWidth * 4);
}

// Changes the pixels and not the blocks, so the caller must renew the compressed block and CRC of
// the area.
void CGuildMarkImage::PutRect(uint32_t x, uint32_t y, uint32_t dwWidth, uint32_t dwHeight, const uint32_t* c_pdwPixels)
{
	if (x + dwWidth > GUILD_MARK_IMAGE_SIDE || y + dwHeight > GUILD_MARK_IMAGE_SIDE || x >= GUILD_MARK_IMAGE_SIDE || y >= GUILD_MARK_IMAGE_SIDE)
		return;
	for (uint32_t r = 0; r < dwHeight; ++r)
		std::memcpy(m_adwPixels.data() + size_t(y + r) * GUILD_MARK_IMAGE_SIDE + x, c_pdwPixels + size_t(r) * dwWidth, dwWidth * 4);
}

void CGuildMarkImage::BuildAllBlocks()
{
	uint32_t adwBlock[GUILD_MARK_BLOCK_WIDTH * GUILD_MARK_BLOCK_HEIGHT];
	for (uint32_t b = 0; b < GUILD_MARK_BLOCK_COUNT; ++b)
	{
		const uint32_t x = (b % GUILD_MARK_BLOCKS_PER_ROW) * GUILD_MARK_BLOCK_WIDTH;
		const uint32_t y = (b / GUILD_MARK_BLOCKS_PER_ROW) * GUILD_MARK_BLOCK_HEIGHT;
		GetRect(x, y, GUILD_MARK_BLOCK_WIDTH, GUILD_MARK_BLOCK_HEIGHT, adwBlock);
		m_akBlock[b].Compress(reinterpret_cast<const uint8_t*>(adwBlock));
	}
}

void CGuildMarkImage::GetBlockCRCList(uint32_t* pdwOut) const
{
	for (uint32_t b = 0; b < GUILD_MARK_BLOCK_COUNT; ++b)
		pdwOut[b] = m_akBlock[b].crc;
}

bool CGuildMarkImage::CopyBlockFromCompressedData(uint32_t dwBlock, const uint8_t* c_pbData, uint32_t dwSize)
{
	if (dwBlock >= GUILD_MARK_BLOCK_COUNT)
		return false;
	uint32_t adwBlock[GUILD_MARK_BLOCK_WIDTH * GUILD_MARK_BLOCK_HEIGHT];
	// Going in, uOut is the room in adwBlock, which the decompressor does not exceed; coming out,
	// it is the number of bytes written.
	lzo_uint uOut = GUILD_MARK_BLOCK_BYTES;
	if (lzo1x_decompress_safe(c_pbData, dwSize, reinterpret_cast<uint8_t*>(adwBlock), &uOut, nullptr) != LZO_E_OK)
	{
		TraceError("CGuildMarkImage::CopyBlockFromCompressedData: cannot decompress, compressed size = %u", dwSize);
		return false;
	}
	// A short result would leave the end of adwBlock unset, so nothing is changed unless the whole
	// block arrived.
	if (uOut != GUILD_MARK_BLOCK_BYTES)
	{
		TraceError("CGuildMarkImage::CopyBlockFromCompressedData: image corrupted, decompressed size = %u", unsigned(uOut));
		return false;
	}
	PutRect((dwBlock % GUILD_MARK_BLOCKS_PER_ROW) * GUILD_MARK_BLOCK_WIDTH, (dwBlock / GUILD_MARK_BLOCKS_PER_ROW) * GUILD_MARK_BLOCK_HEIGHT,
	        GUILD_MARK_BLOCK_WIDTH, GUILD_MARK_BLOCK_HEIGHT, adwBlock);
	// Without this the CRC list would still describe the old pixels. CopyFrom ignores sizes above
	// the capacity, so a caller must not pass them; __RecvMarkBlock drops such blocks.
	m_akBlock[dwBlock].CopyFrom(c_pbData, dwSize, GetCRC32(adwBlock, GUILD_MARK_BLOCK_BYTES));
	return true;
}

CGuildMarkManager::CGuildMarkManager()
{
	CreateDirectoryIfMissing("mark");
}

CGuildMarkManager::~CGuildMarkManager() = default;

bool CGuildMarkManager::SetMarkImageName(const char* c_szName)
{
	const char* c_szText = c_szName ? c_szName : "";
	if (!IsSafeScriptName(c_szText))
	{
		TraceError("CGuildMarkManager::SetMarkImageName: refusing \"%s\" (outside the mark folder); keeping \"%s\"", c_szText,
		           m_strImageName.c_str());
		return false;
	}
	// Counts for file names built from now on; images already in m_kMapImage are not loaded again.
	m_strImageName = c_szText;
	if (m_strImageName.size() > GUILD_MARK_IMAGE_NAME_MAX)
		m_strImageName.resize(GUILD_MARK_IMAGE_NAME_MAX);
	return true;
}

bool CGuildMarkManager::AddMarkIDByGuildID(uint32_t dwGuildID, uint32_t dwMarkID)
{
	if (dwMarkID >= GUILD_MARK_ID_COUNT)
		return false;
	// emplace keeps the mark a guild already has, and the call still returns true.
	m_kMapMarkID.emplace(dwGuildID, dwMarkID);
	return true;
}

uint32_t CGuildMarkManager::GetMarkID(uint32_t dwGuildID) const
{
	auto it = m_kMapMarkID.find(dwGuildID);
	return it == m_kMapMarkID.end() ? GUILD_MARK_NONE : it->second;
}

bool CGuildMarkManager::GetImageFileName(uint32_t dwImage, std::string& rstrOut) const
{
	if (dwImage >= GUILD_MARK_IMAGE_COUNT)
		return false;
	// Name "a" and image 2 give "mark/a_2.tga".
	rstrOut = "mark/" + m_strImageName + "_" + std::to_string(dwImage) + ".tga";
	return true;
}

CGuildMarkImage* CGuildMarkManager::__NewImage()
{
	return new CGuildMarkImage;
}

CGuildMarkImage* CGuildMarkManager::__GetImage(uint32_t dwImage)
{
	if (dwImage >= GUILD_MARK_IMAGE_COUNT)
		return nullptr;
	auto it = m_kMapImage.find(dwImage);
	if (it != m_kMapImage.end())
		return it->second.get();
	CGuildMarkImage* pkImage = __NewImage();
	// The map owns the image from here on. It is stored before loading, so an image whose file
	// fails stays as a blank page and is not loaded again at the next call.
	m_kMapImage.emplace(dwImage, std::unique_ptr<CGuildMarkImage>(pkImage));
	std::string strName;
	GetImageFileName(dwImage, strName);
	pkImage->Load(strName.c_str());
	return pkImage;
}

void CGuildMarkManager::LoadAllImages()
{
	bool abUsed[GUILD_MARK_IMAGE_COUNT] = {};
	// Ids from 0 to GUILD_MARKS_PER_IMAGE - 1 lie on image 0, the next run on image 1; an image
	// without a mark is not loaded here.
	for (const auto& c_rkEntry : m_kMapMarkID)
		if (c_rkEntry.second < GUILD_MARK_ID_COUNT)
			abUsed[c_rkEntry.second / GUILD_MARKS_PER_IMAGE] = true;
	for (uint32_t i = 0; i < GUILD_MARK_IMAGE_COUNT; ++i)
		if (abUsed[i])
			__GetImage(i);
}

bool CGuildMarkManager::GetBlockCRCList(uint32_t dwImage, uint32_t* pdwOut) const
{
	// Looks up without loading, so __GetImage must have made the image before. pdwOut needs room
	// for GUILD_MARK_BLOCK_COUNT values.
	const CGuildMarkImage* c_pkImage = FindImage(dwImage);
	if (!c_pkImage)
	{
		TraceError("invalid idx %u", dwImage);
		return false;
	}
	c_pkImage->GetBlockCRCList(pdwOut);
	return true;
}

// Leaves the image's new pixels in memory, so a caller can pass many blocks and save once. A block
// that is refused is logged, not reported back.
void CGuildMarkManager::SaveBlockFromCompressedData(uint32_t dwImage, uint32_t dwBlock, const uint8_t* c_pbData, uint32_t dwSize)
{
	if (CGuildMarkImage* pkImage = __GetImage(dwImage))
		pkImage->CopyBlockFromCompressedData(dwBlock, c_pbData, dwSize);
}

void CGuildMarkManager::SaveMarkImage(uint32_t dwImage)
{
	std::string strName;
	if (!GetImageFileName(dwImage, strName))
		return;
	CGuildMarkImage* pkImage = __GetImage(dwImage);
	if (!pkImage || !pkImage->Save(strName.c_str()))
		TraceError("%s Save failed\n", strName.c_str());
}

const CGuildMarkImage* CGuildMarkManager::FindImage(uint32_t dwImage) const
{
	auto it = m_kMapImage.find(dwImage);
	return it == m_kMapImage.end() ? nullptr : it->second.get();
}

std::vector<uint32_t> CGuildMarkManager::GetLoadedImageIndices() const
{
	std::vector<uint32_t> kIndices;
	for (const auto& c_rkEntry : m_kMapImage)
		kIndices.push_back(c_rkEntry.first);
	return kIndices;
}

// Id GUILD_MARKS_PER_IMAGE is the first mark of image 1: its index there is 0, so x and y are 0
// too.
void CGuildMarkManager::GetMarkPosition(uint32_t dwMarkID, uint32_t* pdwImage, uint32_t* pdwX, uint32_t* pdwY)
{
	const uint32_t dwIndex = dwMarkID % GUILD_MARKS_PER_IMAGE;
	*pdwImage = dwMarkID / GUILD_MARKS_PER_IMAGE;
	*pdwX     = (dwIndex % GUILD_MARK_PER_ROW) * GUILD_MARK_WIDTH;
	*pdwY     = (dwIndex / GUILD_MARK_PER_ROW) * GUILD_MARK_HEIGHT;
}

std::string GetGuildSymbolFileName(uint32_t dwGuildID)
{
	char szName[16];
	// Guild 7 gives "007.jpg"; the longest name, ten digits with ".jpg" and the terminator, takes
	// 15 of the 16 bytes.
	std::snprintf(szName, sizeof(szName), "%03u.jpg", dwGuildID);
	return s_strGuildSymbolPrefix + szName;
}

bool SetGuildSymbolPath(const char* c_szName)
{
	const char* c_szText = c_szName ? c_szName : "";
	if (!IsSafeScriptName(c_szText))
	{
		TraceError("SetGuildSymbolPath: refusing \"%s\" (outside the mark folder); keeping \"%s\"", c_szText,
		           s_strGuildSymbolPrefix.c_str());
		return false;
	}
	// The closing slash is needed because GetGuildSymbolFileName appends the file name directly;
	// "20" gives "mark/20/".
	s_strGuildSymbolPrefix = std::string("mark/") + c_szText + "/";
	return true;
}

const std::string& GetGuildSymbolPath()
{
	return s_strGuildSymbolPrefix;
}
