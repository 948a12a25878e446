#pragma once
// The guild marks: up to five 512 x 512 mark images on disk ("mark/<name>_<index>.tga"), each
// holding 1280 marks of 16 x 12 pixels, cut into 80 blocks of 64 x 48 pixels that are kept LZO1X
// compressed with the CRC-32 of their pixels (the mark server sends only blocks whose CRC
// differs); the table guild id -> mark id; and the names of the guild symbol files. Pixels are
// 0xAARRGGBB values, stored B, G, R, A.
#include "base/Singleton.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

enum : uint32_t
{
	GUILD_MARK_WIDTH             = 16,
	GUILD_MARK_HEIGHT            = 12,
	GUILD_MARK_PIXEL_BYTES       = GUILD_MARK_WIDTH * GUILD_MARK_HEIGHT * 4,	// 768
	GUILD_MARK_IMAGE_SIDE        = 512,
	GUILD_MARK_PER_ROW           = 32,
	GUILD_MARKS_PER_IMAGE        = 1280,
	GUILD_MARK_BLOCK_WIDTH       = 64,
	GUILD_MARK_BLOCK_HEIGHT      = 48,
	GUILD_MARK_BLOCKS_PER_ROW    = 8,
	GUILD_MARK_BLOCK_COUNT       = 80,
	GUILD_MARK_BLOCK_BYTES       = GUILD_MARK_BLOCK_WIDTH * GUILD_MARK_BLOCK_HEIGHT * 4,	// 12288
	GUILD_MARK_BLOCK_CAPACITY    = GUILD_MARK_BLOCK_BYTES + GUILD_MARK_BLOCK_BYTES / 16 + 64 + 3,	// 13123, LZO1X's worst case
	GUILD_MARK_IMAGE_COUNT       = 5,
	GUILD_MARK_ID_COUNT          = GUILD_MARK_IMAGE_COUNT * GUILD_MARKS_PER_IMAGE,	// ids 0..6399
	GUILD_MARK_NONE              = 0xFFFFFFFFu,	// GetMarkID of a guild without a mark (-1 to scripts)
	GUILD_MARK_IMAGE_NAME_MAX    = 255,
	// Mark images, marks and symbols are read whole from disk; a real one never comes near this.
	GUILD_MARK_FILE_MAX_SIZE     = 4u << 20,
};

struct SGuildMarkBlock
{
	uint8_t  abCompBuf[GUILD_MARK_BLOCK_CAPACITY] = {};
	uint32_t sizeCompBuf                          = 0;
	uint32_t crc                                  = 0;

	// LZO1X-999 level 8 of 12288 pixel bytes into the buffer and their CRC; on a compressor
	// error a line, and the CRC stays as it was.
	void Compress(const uint8_t* c_pbPixels);
	// Nothing for a size above the capacity.
	void CopyFrom(const uint8_t* c_pbData, uint32_t dwSize, uint32_t dwCRC);
};

// The TGA file of w x h pixels (row 0 of memory is the picture's top row; rows stored bottom-up),
// written as every saved file is (a temporary name with the process id, flushed, renamed over the
// old file). False for a side of 0 or above 65535 and a file that cannot be written or renamed
// (the old file stays, the temporary one goes).
bool WriteTGAFile(const char* c_szFileName, const uint32_t* c_pdwPixels, uint32_t dwWidth, uint32_t dwHeight);
// A TGA, PNG, JPEG or BMP file from disk (never the packs), at most GUILD_MARK_FILE_MAX_SIZE
// bytes, as pixel values, top row first. False when it cannot be read or decoded, or when its
// header gives a side above GUILD_MARK_IMAGE_SIDE (then, and only then, the header's size is
// given back in rdwWidth and rdwHeight, so that a caller can still tell a size error).
bool LoadImageRGBA(const char* c_szFileName, std::vector<uint32_t>& rkPixels, uint32_t& rdwWidth, uint32_t& rdwHeight);

class CGuildMarkImage
{
public:
	CGuildMarkImage();
	virtual ~CGuildMarkImage();

	void Clear();								// pixels to 0; blocks kept until rebuilt
	// The file's pixels, or a blank file created in its place; a line and false when neither
	// reads or the size is not 512 x 512 (the image then stays blank). Blocks rebuilt always.
	bool Load(const char* c_szFileName);
	bool Save(const char* c_szFileName) const;
	bool CreateEmptyFile(const char* c_szFileName);
	// Rectangles copied row by row between the image and packed pixels; nothing outside it.
	void GetRect(uint32_t x, uint32_t y, uint32_t dwWidth, uint32_t dwHeight, uint32_t* pdwOut) const;
	void PutRect(uint32_t x, uint32_t y, uint32_t dwWidth, uint32_t dwHeight, const uint32_t* c_pdwPixels);
	void BuildAllBlocks();
	void GetBlockCRCList(uint32_t* pdwOut) const;	// 80 values
	// Safe decompression of a received block into the image (memory only) and the block store;
	// false, with a line, for a bad index, a stream that does not decompress or a wrong size.
	bool CopyBlockFromCompressedData(uint32_t dwBlock, const uint8_t* c_pbData, uint32_t dwSize);

	const uint32_t*        GetPixels() const { return m_adwPixels.data(); }
	const SGuildMarkBlock& GetBlock(uint32_t dwBlock) const { return m_akBlock[dwBlock % GUILD_MARK_BLOCK_COUNT]; }

private:
	SGuildMarkBlock       m_akBlock[GUILD_MARK_BLOCK_COUNT];
	std::vector<uint32_t> m_adwPixels;
};

class CGuildMarkManager : public CSingleton<CGuildMarkManager>
{
public:
	CGuildMarkManager();	// makes the folder "mark"
	~CGuildMarkManager() override;

	// The base name of the image files (app.SetGuildMarkPath, already cut before ".tga"): an
	// absolute name or one with ".." is refused with a line, the old name kept.
	bool               SetMarkImageName(const char* c_szName);
	const std::string& GetMarkImageName() const { return m_strImageName; }

	bool     AddMarkIDByGuildID(uint32_t dwGuildID, uint32_t dwMarkID);	// false above 6399; the first id stays
	uint32_t GetMarkID(uint32_t dwGuildID) const;						// GUILD_MARK_NONE when it has none
	bool     GetImageFileName(uint32_t dwImage, std::string& rstrOut) const;	// false above 4
	void     LoadAllImages();											// every image holding a known mark
	bool     GetBlockCRCList(uint32_t dwImage, uint32_t* pdwOut) const;	// "invalid idx" when not loaded
	void     SaveBlockFromCompressedData(uint32_t dwImage, uint32_t dwBlock, const uint8_t* c_pbData, uint32_t dwSize);
	void     SaveMarkImage(uint32_t dwImage);
	// The loaded image of that index (null when it is not loaded), and the loaded indices in order.
	const CGuildMarkImage* FindImage(uint32_t dwImage) const;
	std::vector<uint32_t>  GetLoadedImageIndices() const;
	size_t                 GetImageCount() const { return m_kMapImage.size(); }
	size_t                 GetMarkCount() const { return m_kMapMarkID.size(); }

	// The mark id's place: the image index and the pixel position of its top left corner.
	static void GetMarkPosition(uint32_t dwMarkID, uint32_t* pdwImage, uint32_t* pdwX, uint32_t* pdwY);

private:
	CGuildMarkImage* __GetImage(uint32_t dwImage);	// loaded (or created blank) on first use; null above 4
	CGuildMarkImage* __NewImage();

	std::map<uint32_t, std::unique_ptr<CGuildMarkImage>> m_kMapImage;
	std::map<uint32_t, uint32_t>                         m_kMapMarkID;
	std::string                                          m_strImageName;
};

// The guild symbol files: prefix + "%03d.jpg"; the prefix is "mark/10/" until a name is given,
// then "mark/" + name + "/". A name that is absolute or holds ".." is refused with a line.
std::string        GetGuildSymbolFileName(uint32_t dwGuildID);
bool               SetGuildSymbolPath(const char* c_szName);
const std::string& GetGuildSymbolPath();	// the prefix
