#pragma once
// A rectangle of another image (an atlas) named by a small ".sub" text file: it shares the
// parent's bridge texture and holds one reference on the parent.
#include "graphics/GraphicImage.h"

class CGraphicSubImage : public CGraphicImage
{
public:
	explicit CGraphicSubImage(const char* c_szFileName);
	~CGraphicSubImage() override;

	static uint32_t Type();		// CRC-32 of "CGraphicSubImage"

	bool CreateDeviceObjects() override;	// shares the parent's texture; true

	bool SetImageFileName(const char* c_szFileName);	// false when the name is no image
	void SetImagePointer(CGraphicImage* pkImage);
	void SetRectPosition(int32_t iLeft, int32_t iTop, int32_t iRight, int32_t iBottom);
	CGraphicImage* GetParentImage() const { return m_pkParentImage; }

protected:
	bool OnLoad(uint32_t dwSize, const void* c_pvData) override;
	void OnClear() override;
	bool OnIsEmpty() const override;
	bool OnIsType(uint32_t dwType) const override;

private:
	CGraphicImage* m_pkParentImage = nullptr;
};

CResource* NewGraphicSubImage(const char* c_szFileName);

// The ".sub" file's entries: false for a line of one token or of three or more, or a title
// other than "subimage". Keys and values are lower-cased; a later key replaces an earlier one.
// A rectangle value that is not a whole decimal number reads as its leading digits (0 without
// any), one past the 32-bit range as the range's end; strNotNumber names the first such key.
struct SSubImageFile
{
	std::string strImage;
	bool        bVersion2 = false;	// paths relative to the sub-image's folder
	int32_t     iLeft = 0, iTop = 0, iRight = 0, iBottom = 0;
	std::string strNotNumber;
};
bool ReadSubImageFile(uint32_t dwSize, const void* c_pvData, SSubImageFile* pkOut);
// The parent's path: the sub-image's folder (version 2.0) or "D:/Vesk Work/UI/", then the image
// value; false at 256 characters or more.
bool MakeSubImageParentPath(const char* c_szSubImageName, const SSubImageFile& c_rkFile, std::string* pstrOut);
// The largest side a sub-image's rectangle may name when its parent has no size to check it by.
constexpr int32_t SUB_IMAGE_MAX_SIDE = 32768;
// True when 0 <= left <= right <= width and 0 <= top <= bottom <= height.
bool IsSubImageRectInside(const SSubImageFile& c_rkFile, int32_t iWidth, int32_t iHeight);
