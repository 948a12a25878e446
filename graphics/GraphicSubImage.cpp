#include "graphics/GraphicSubImage.h"

#include "base/CRC32.h"
#include "base/MemoryTextFileLoader.h"
#include "base/ResourceManager.h"

#include <cctype>
#include <cstdlib>
#include <map>

namespace
{
	std::string Lower(std::string str)
	{
		for (char& c : str)
			c = char(std::tolower(uint8_t(c)));
		return str;
	}

	int32_t ReadInt(const std::map<std::string, std::string>& c_rkEntries, const char* c_szKey)
	{
		auto it = c_rkEntries.find(c_szKey);
		return it == c_rkEntries.end() ? 0 : int32_t(std::strtol(it->second.c_str(), nullptr, 10));
	}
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
	auto itTitle = kEntries.find("title");
	if (itTitle == kEntries.end() || itTitle->second != "subimage")
		return false;
	auto itVersion = kEntries.find("version");
	auto itImage   = kEntries.find("image");
	pkOut->bVersion2 = itVersion != kEntries.end() && itVersion->second == "2.0";
	pkOut->strImage  = itImage == kEntries.end() ? std::string() : itImage->second;
	pkOut->iLeft     = ReadInt(kEntries, "left");
	pkOut->iTop      = ReadInt(kEntries, "top");
	pkOut->iRight    = ReadInt(kEntries, "right");
	pkOut->iBottom   = ReadInt(kEntries, "bottom");
	return true;
}

bool MakeSubImageParentPath(const char* c_szSubImageName, const SSubImageFile& c_rkFile, std::string* pstrOut)
{
	std::string strPath;
	if (c_rkFile.bVersion2)
	{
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
	m_kTexture.CreateFromTexturePointer(m_pkParentImage ? m_pkParentImage->GetTexturePointer() : nullptr);
	return true;
}

bool CGraphicSubImage::SetImageFileName(const char* c_szFileName)
{
	CGraphicImage* pkImage = CGraphicImage::Find(c_szFileName);
	if (!pkImage)
		return false;
	SetImagePointer(pkImage);
	return true;
}

void CGraphicSubImage::SetImagePointer(CGraphicImage* pkImage)
{
	if (pkImage)
		pkImage->AddRef();
	if (m_pkParentImage)
		m_pkParentImage->Release();
	m_pkParentImage = pkImage;
	CreateDeviceObjects();
}

void CGraphicSubImage::SetRectPosition(int32_t iLeft, int32_t iTop, int32_t iRight, int32_t iBottom)
{
	m_kRect = {iLeft, iTop, iRight, iBottom};
}

bool CGraphicSubImage::OnLoad(uint32_t dwSize, const void* c_pvData)
{
	SSubImageFile kFile;
	std::string   strParent;
	if (!c_pvData || !ReadSubImageFile(dwSize, c_pvData, &kFile) || !MakeSubImageParentPath(GetFileName(), kFile, &strParent))
		return false;
	SetImageFileName(strParent.c_str());	// a missing parent still loads: the sub-image reports empty
	SetRectPosition(kFile.iLeft, kFile.iTop, kFile.iRight, kFile.iBottom);
	return true;
}

void CGraphicSubImage::OnClear()
{
	if (m_pkParentImage)
		m_pkParentImage->Release();
	m_pkParentImage = nullptr;
	m_kRect = {};
}

bool CGraphicSubImage::OnIsEmpty() const { return !m_pkParentImage || m_pkParentImage->IsEmpty(); }

bool CGraphicSubImage::OnIsType(uint32_t dwType) const { return dwType == Type() || CGraphicImage::OnIsType(dwType); }
