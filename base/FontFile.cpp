#include "base/FontFile.h"

#include "base/Debug.h"
#include "base/MappedFile.h"
#include "base/TextCodePage.h"
#include "base/UldaPackManager.h"
#include "platform/File.h"
#include "platform/FontRegistry.h"

#include <map>

namespace
{
	const char        c_szPackPrefix[] = "pack:";
	const uint64_t    FONT_FILE_MAX_SIZE = uint64_t(256) << 20;	// the largest font file read

	std::string LowerAscii(const char* c_szText)
	{
		std::string strOut = c_szText;
		for (char& ch : strOut)
			if (ch >= 'A' && ch <= 'Z')
				ch = static_cast<char>(ch - 'A' + 'a');
		return strOut;
	}

	bool FindFaceInPacks(const char* c_szFaceName, std::string& rstrPath)
	{
		if (!CUldaPackManager::IsInstance() || !*c_szFaceName)
			return false;
		std::string strName = LowerAscii(c_szFaceName);
		for (const char* c_szExtension : { ".ttf", ".ttc", ".otf" })
		{
			std::string strFile = strName + c_szExtension;
			if (CUldaPackManager::Instance().IsExistInPack(strFile.c_str()))
			{
				rstrPath = c_szPackPrefix + strFile;
				return true;
			}
		}
		return false;
	}

	// A character every font for the code page must hold.
	uint32_t GetCodePageProbe(uint32_t dwCodePage)
	{
		switch (dwCodePage)
		{
			case 874:  return 0x0E01;	// Thai ko kai
			case 932:  return 0x3042;	// hiragana a
			case 936:  return 0x4E2D;
			case 949:  return 0xAC00;	// Hangul ga
			case 950:  return 0x4E2D;
			case 1250: return 0x0141;	// L with stroke
			case 1251: return 0x0416;	// Cyrillic zhe
			case 1253: return 0x03A9;	// omega
			case 1254: return 0x011F;	// g with breve
			case 1255: return 0x05D0;	// alef
			case 1256: return 0x0627;	// Arabic alef
			case 1257: return 0x0160;	// S with caron
			case 1258: return 0x01A1;	// o with horn
			default:   return 'A';
		}
	}
}

namespace
{
	const char c_szMemoryPrefix[] = "memory:";

	struct SMemoryFace
	{
		std::string          strName;	// lower case; empty: none
		std::vector<uint8_t> kBytes;
	};

	SMemoryFace& MemoryFace()
	{
		static SMemoryFace s_kFace;
		return s_kFace;
	}
}

void SetMemoryFontFace(const char* c_szFaceName, const uint8_t* c_pbyData, size_t uSize)
{
	SMemoryFace& rkFace = MemoryFace();
	rkFace.strName = c_szFaceName ? LowerAscii(c_szFaceName) : std::string();
	rkFace.kBytes.assign(c_pbyData, c_pbyData ? c_pbyData + uSize : c_pbyData);
}

bool ResolveFontFacePath(const char* c_szFaceName, std::string& rstrPath, int* piFaceIndex)
{
	if (!c_szFaceName)
		return false;
	if (piFaceIndex)
		*piFaceIndex = 0;
	if (!MemoryFace().strName.empty() && LowerAscii(c_szFaceName) == MemoryFace().strName)
	{
		rstrPath = c_szMemoryPrefix + MemoryFace().strName;
		return true;
	}
	if (FindFaceInPacks(c_szFaceName, rstrPath))
		return true;
	return FindInstalledFontFile(c_szFaceName, false, rstrPath, piFaceIndex);
}

bool FindInstalledFontFile(const char* c_szFaceName, bool bBold, std::string& rstrPath, int* piFaceIndex)
{
	platform::SInstalledFont kFont;
	if (!c_szFaceName || !platform::FindInstalledFont(c_szFaceName, bBold, 0, kFont))
		return false;
	rstrPath = kFont.strPath;
	if (piFaceIndex)
		*piFaceIndex = kFont.iFaceIndex;
	return true;
}

const std::vector<uint8_t>* LoadFontFileBytes(const char* c_szPath)
{
	static std::map<std::string, std::vector<uint8_t>> s_kCache;
	if (!c_szPath || !*c_szPath)
		return nullptr;
	if (!MemoryFace().strName.empty() && c_szPath == c_szMemoryPrefix + MemoryFace().strName)
		return &MemoryFace().kBytes;	// never cached: the next face replaces it
	// A relative file name names a file of the current folder: the bytes are kept under that
	// folder, so a later folder's file of the same name is read anew.
	const size_t uPrefix = sizeof(c_szPackPrefix) - 1;
	const bool   c_bPack = std::string_view(c_szPath).substr(0, uPrefix) == c_szPackPrefix;
	std::string  strKey  = c_szPath;
	if (!c_bPack && c_szPath[0] != '/')
		strKey = platform::GetCurrentDirectory() + "/" + strKey;
	auto it = s_kCache.find(strKey);
	if (it != s_kCache.end())
		return &it->second;

	std::vector<uint8_t> kBytes;
	if (c_bPack)
	{
		if (!CUldaPackManager::IsInstance())
			return nullptr;
		CMappedFile kFile;
		const void* c_pvData = nullptr;
		if (!CUldaPackManager::Instance().GetFromPack(kFile, c_szPath + uPrefix, &c_pvData) || !c_pvData)
			return nullptr;
		const uint8_t* c_pbyData = static_cast<const uint8_t*>(c_pvData);
		kBytes.assign(c_pbyData, c_pbyData + kFile.Size());
	}
	else if (!platform::ReadWholeFile(c_szPath, kBytes, FONT_FILE_MAX_SIZE))
		return nullptr;
	return &s_kCache.emplace(std::move(strKey), std::move(kBytes)).first->second;
}

bool IsFontFaceAvailable(const char* c_szFaceName, uint32_t dwCodePage)
{
	if (!c_szFaceName || !*c_szFaceName)
		return false;
	std::string strPath;
	if (FindFaceInPacks(c_szFaceName, strPath))
		return true;
	// The registry speaks UTF-8; the name is text of the code page.
	std::string strUtf8;
	if (!ConvertCodePageToUtf8(dwCodePage, c_szFaceName, strUtf8))
		return false;
	platform::SInstalledFont kFont;
	return platform::FindInstalledFont(strUtf8.c_str(), false, GetCodePageProbe(dwCodePage), kFont);
}
