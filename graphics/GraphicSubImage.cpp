/*
 * Turns a small key/value text file into a resource that shows a rectangle of a parent image.
 * OnLoad drives the work: it parses the text, builds the parent's path, refuses a parent already
 * being loaded, takes the parent, then checks the rectangle against it and stores it. Texture and
 * emptiness both come from the parent. One counted reference is held on it, taken in
 * SetImagePointer and given back there, in OnClear or in the destructor. Nested loads on one
 * thread share a chain of the sub-images in progress.
 */
#include "graphics/GraphicSubImage.h"

#include "base/CRC32.h"
#include "base/MemoryTextFileLoader.h"
#include "base/ResourceManager.h"

#include "base/Debug.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <vector>

namespace
{
	std::string Lower(std::string str)
	{
		// The cast matters: tolower is undefined for negative values, which bytes from 0x80 up
		// give where char is signed.
		for (char& c : str)
			c = char(std::tolower(uint8_t(c)));
		return str;
	}

	// The leading decimal digits of the key's value (0 without any), kept inside 32 bits; a value
	// that is not one whole number in range names its key in *pstrNotNumber (the first only).
	int32_t ReadInt(const std::map<std::string, std::string>& c_rkEntries, const char* c_szKey, std::string* pstrNotNumber)
	{
		// An absent key reads as 0 and is not reported as a bad number.
		auto it = c_rkEntries.find(c_szKey);
		if (it == c_rkEntries.end())
			return 0;
		const char* c_szValue = it->second.c_str();
		char*       pszEnd    = nullptr;
		// strtoll sets errno on overflow but does not clear it, so a leftover ERANGE would mark a
		// good number as bad.
		errno                 = 0;
		const long long c_llValue = std::strtoll(c_szValue, &pszEnd, 10);
		// "12px" stops at the 'p', so it gives 12 and names its key; "99999999999" fits a long
		// long but not 32 bits, so it is named too and clamped to 2147483647.
		const bool c_bWhole = pszEnd != c_szValue && *pszEnd == '\0' && errno != ERANGE && c_llValue >= INT32_MIN && c_llValue <= INT32_MAX;
		if (!c_bWhole && pstrNotNumber->empty())
			*pstrNotNumber = c_szKey;
		return int32_t(std::clamp<long long>(c_llValue, INT32_MIN, INT32_MAX));
	}

	// The sub-images the calling thread is loading, innermost last: a parent among them is a cycle.
	thread_local std::vector<const CGraphicSubImage*> s_kLoadChain;

	// Popping in the destructor keeps the chain right on each of OnLoad's return paths.
	struct SChainScope
	{
		explicit SChainScope(const CGraphicSubImage* c_pkImage) { s_kLoadChain.push_back(c_pkImage); }
		~SChainScope() { s_kLoadChain.pop_back(); }
	};
}

bool ReadSubImageFile(uint32_t dwSize, const void* c_pvData, SSubImageFile* pkOut)
{
	if (!c_pvData || !pkOut)
		return false;
	CMemoryTextFileLoader kLoader;
	kLoader.Bind(dwSize, c_pvData);
	std::map<std::string, std::string> kEntries;
	TTokenVector kTokens;
	for (uint32_t i = 0; i < kLoader.GetLineCount(); ++i)
	{
		kTokens.clear();
		kLoader.SplitLine(i, kTokens);
		if (kTokens.empty())
			continue;
		if (kTokens.size() != 2)
			return false;
		kEntries[Lower(kTokens[0])] = Lower(kTokens[1]);
	}
	// Looked up after the last line has been read, so the title may stand anywhere in the file.
	// Until it passes, *pkOut is untouched.
	auto itTitle = kEntries.find("title");
	if (itTitle == kEntries.end() || itTitle->second != "subimage")
		return false;
	auto itVersion = kEntries.find("version");
	auto itImage   = kEntries.find("image");
	pkOut->bVersion2 = itVersion != kEntries.end() && itVersion->second == "2.0";
	pkOut->strImage  = itImage == kEntries.end() ? std::string() : itImage->second;
	// ReadInt writes the name only while it is empty, so a name left from an earlier use would
	// hide the new one.
	pkOut->strNotNumber.clear();
	pkOut->iLeft     = ReadInt(kEntries, "left", &pkOut->strNotNumber);
	pkOut->iTop      = ReadInt(kEntries, "top", &pkOut->strNotNumber);
	pkOut->iRight    = ReadInt(kEntries, "right", &pkOut->strNotNumber);
	pkOut->iBottom   = ReadInt(kEntries, "bottom", &pkOut->strNotNumber);
	return true;
}

bool IsSubImageRectInside(const SSubImageFile& c_rkFile, int32_t iWidth, int32_t iHeight)
{
	// Equal edges pass, so an empty rectangle is accepted. With a width of 64, left 10 and right
	// 64 pass, right 65 fails.
	return c_rkFile.iLeft >= 0 && c_rkFile.iLeft <= c_rkFile.iRight && c_rkFile.iRight <= iWidth && c_rkFile.iTop >= 0 &&
	       c_rkFile.iTop <= c_rkFile.iBottom && c_rkFile.iBottom <= iHeight;
}

bool MakeSubImageParentPath(const char* c_szSubImageName, const SSubImageFile& c_rkFile, std::string* pstrOut)
{
	std::string strPath;
	if (c_rkFile.bVersion2)
	{
		// The folder keeps its last backslash: "ui\icons\a.sub" with the image "atlas.tga" gives
		// "ui\icons\atlas.tga". A name without a backslash leaves the image value alone.
		const std::string c_strName = c_szSubImageName ? c_szSubImageName : "";
		const size_t      c_uSlash  = c_strName.rfind('\\');
		strPath = (c_uSlash == std::string::npos ? std::string() : c_strName.substr(0, c_uSlash + 1)) + c_rkFile.strImage;
	}
	else
		strPath = "D:/Vesk Work/UI/" + c_rkFile.strImage;
	if (strPath.size() >= 256)
		return false;
	*pstrOut = std::move(strPath);
	return true;
}

CGraphicSubImage::CGraphicSubImage(const char* c_szFileName) : CGraphicImage(c_szFileName) {}

CGraphicSubImage::~CGraphicSubImage()
{
	// A virtual call from a base destructor no longer reaches this class's OnClear, so the
	// reference is given back here.
	if (m_pkParentImage)
		m_pkParentImage->Release();
	m_pkParentImage = nullptr;
}

uint32_t CGraphicSubImage::Type()
{
	static const uint32_t s_dwType = GetStringCRC32("CGraphicSubImage");
	return s_dwType;
}

CResource* NewGraphicSubImage(const char* c_szFileName) { return new CGraphicSubImage(c_szFileName); }

bool CGraphicSubImage::CreateDeviceObjects()
{
	// Runs again at each change of parent through SetImagePointer; without a parent the texture is
	// bound to null.
	m_kTexture.CreateFromTexturePointer(m_pkParentImage ? m_pkParentImage->GetTexturePointer() : nullptr);
	return true;
}

bool CGraphicSubImage::SetImageFileName(const char* c_szFileName)
{
	// A failed lookup returns before anything changes, so the former parent stays.
	CGraphicImage* pkImage = CGraphicImage::Find(c_szFileName);
	if (!pkImage)
		return false;
	SetImagePointer(pkImage);
	return true;
}

void CGraphicSubImage::SetImagePointer(CGraphicImage* pkImage)
{
	// The new reference is taken before the old one is dropped: when both are the same image,
	// releasing first could destroy it.
	if (pkImage)
		pkImage->AddRef();
	if (m_pkParentImage)
		m_pkParentImage->Release();
	m_pkParentImage = pkImage;
	CreateDeviceObjects();
}

void CGraphicSubImage::SetRectPosition(int32_t iLeft, int32_t iTop, int32_t iRight, int32_t iBottom)
{
	// Stores the values unchecked; OnLoad runs IsSubImageRectInside before calling this.
	m_kRect = {iLeft, iTop, iRight, iBottom};
}

bool CGraphicSubImage::OnLoad(uint32_t dwSize, const void* c_pvData)
{
	SSubImageFile kFile;
	std::string   strParent;
	if (!c_pvData || dwSize == 0)
	{
		TraceError("%s: the sub-image file is empty", GetFileName());
		return false;
	}
	if (!ReadSubImageFile(dwSize, c_pvData, &kFile))
	{
		TraceError("%s: not a sub-image file (each line a key and a value, with \"title subimage\")", GetFileName());
		return false;
	}
	if (!MakeSubImageParentPath(GetFileName(), kFile, &strParent))
	{
		TraceError("%s: the parent image's path is 256 characters or more", GetFileName());
		return false;
	}
	// Reported only: loading goes on with the value ReadInt could make out.
	if (!kFile.strNotNumber.empty())
		TraceError("%s: %s is not a whole number", GetFileName(), kFile.strNotNumber.c_str());

	// A parent that is a sub-image this thread is loading already (itself, or a cycle through
	// others) would load without end.
	SChainScope kChain(this);
	if (CResourceManager::IsInstance())
	{
		// This image is already on the chain, so a file naming itself is caught. If a names b and
		// b names a, the chain is a, b when b's parent is looked up, and a is found there.
		CResource* pkParent = CResourceManager::Instance().GetResourcePointer(strParent.c_str());
		if (pkParent && pkParent->IsType(Type()) &&
		    std::find(s_kLoadChain.begin(), s_kLoadChain.end(), static_cast<const CGraphicSubImage*>(pkParent)) != s_kLoadChain.end())
		{
			TraceError("%s: the parent image %s is a sub-image already being loaded (a cycle): refused", GetFileName(), strParent.c_str());
			return false;
		}
	}

	// A missing parent still loads: the sub-image reports empty.
	// A parent that is not loaded yet (its texture comes with the first draw, possibly before the
	// device exists) stays as it is: only a parent that cannot be had at all is reported, and the
	// rectangle is bounded by a loaded parent's size, else by the largest side.
	SetImageFileName(strParent.c_str());
	const bool c_bParentMissing = !m_pkParentImage || m_pkParentImage->GetState() == CResource::STATE_ERROR ||
	                              (CResourceManager::IsInstance() && !CResourceManager::Instance().IsFileExist(m_pkParentImage->GetFileName()));
	if (c_bParentMissing)
		TraceError("%s: the parent image %s does not load", GetFileName(), strParent.c_str());
	// Differs from the missing test above: a parent can exist and still be empty because it has
	// not loaded yet.
	const bool c_bParent = m_pkParentImage && !m_pkParentImage->IsEmpty();

	// The rectangle lies inside the parent's texture (or, with no parent, inside the largest side).
	const CGraphicImageTexture* c_pkTexture = c_bParent ? m_pkParentImage->GetTexturePointer() : nullptr;
	// An unloaded parent lets a right edge of 1024 pass against 32768; a loaded parent 512 wide
	// refuses it.
	const int32_t c_iWidth  = c_pkTexture ? c_pkTexture->GetImageDescWidth() : SUB_IMAGE_MAX_SIDE;
	const int32_t c_iHeight = c_pkTexture ? c_pkTexture->GetImageDescHeight() : SUB_IMAGE_MAX_SIDE;
	if (!IsSubImageRectInside(kFile, c_iWidth, c_iHeight))
	{
		TraceError("%s: the rectangle %d %d %d %d is not inside the parent image (%d x %d): refused", GetFileName(), kFile.iLeft, kFile.iTop,
		           kFile.iRight, kFile.iBottom, c_iWidth, c_iHeight);
		// The parent was taken before this check, so a refused load has to give it back and unbind
		// its texture.
		SetImagePointer(nullptr);
		return false;
	}
	SetRectPosition(kFile.iLeft, kFile.iTop, kFile.iRight, kFile.iBottom);
	return true;
}

void CGraphicSubImage::OnClear()
{
	// The pointer is nulled after the release so that the destructor does not release the same
	// reference again.
	if (m_pkParentImage)
		m_pkParentImage->Release();
	m_pkParentImage = nullptr;
	m_kRect = {};
}

// Asked afresh on each call, so the answer changes once the parent has loaded.
bool CGraphicSubImage::OnIsEmpty() const { return !m_pkParentImage || m_pkParentImage->IsEmpty(); }

bool CGraphicSubImage::OnIsType(uint32_t dwType) const { return dwType == Type() || CGraphicImage::OnIsType(dwType); }
