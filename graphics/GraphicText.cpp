/*
 * Turns a font resource's name into a face, a size and style flags, and opens the font texture
 * with them. ParseFontResourceName does the reading, OnLoad hands its result to the texture, and
 * OnClear and the destructor destroy that texture.
 */
#include "graphics/GraphicText.h"

#include "base/CRC32.h"

#include <algorithm>
#include <cstring>

SFontResourceName ParseFontResourceName(const char* c_szName)
{
	SFontResourceName kName;
	const std::string c_strName = c_szName ? c_szName : "";
	const size_t c_uColon = c_strName.rfind(':');
	if (c_uColon == std::string::npos)
	{
		const size_t c_uDot = c_strName.rfind('.');
		if (c_uDot != std::string::npos)
			kName.strFace = c_strName.substr(0, std::min<size_t>(c_uDot, CGraphicFontTexture::FACE_NAME_MAX));
		return kName;
	}
	kName.strFace = c_strName.substr(0, std::min<size_t>(c_uColon, CGraphicFontTexture::FACE_NAME_MAX));
	// Seven digits at most keep the value within an int. A ':' with no digit after it gives size
	// 0, not the default 12.
	int    iSize   = 0;
	size_t uDigits = 0;
	for (size_t i = c_uColon + 1; i < c_strName.size() && c_strName[i] >= '0' && c_strName[i] <= '9'; ++i)
		if (uDigits++ < 7)
			iSize = iSize * 10 + (c_strName[i] - '0');
	kName.iSize = iSize;
	// Scans to the end of the name, extension included; ".fnt" holds neither letter.
	// "arial:12ib.fnt" gives 12, italic and bold.
	for (size_t i = c_uColon + 1; i < c_strName.size(); ++i)
	{
		if (c_strName[i] == 'i' || c_strName[i] == 'I')
			kName.bItalic = true;
		else if (c_strName[i] == 'b' || c_strName[i] == 'B')
			kName.bBold = true;
	}
	return kName;
}

CGraphicText::CGraphicText(const char* c_szFileName) : CResource(c_szFileName) {}

CGraphicText::~CGraphicText() { m_kFontTexture.Destroy(); }

uint32_t CGraphicText::Type()
{
	static const uint32_t s_dwType = GetStringCRC32("CGraphicText");
	return s_dwType;
}

bool CGraphicText::OnLoad(uint32_t /*dwSize*/, const void* /*c_pvData*/)
{
	const SFontResourceName c_kName = ParseFontResourceName(GetFileName());
	return m_kFontTexture.Create(c_kName.strFace.c_str(), c_kName.iSize, c_kName.bItalic, c_kName.bBold);
}

void CGraphicText::OnClear() { m_kFontTexture.Destroy(); }

bool CGraphicText::OnIsEmpty() const { return m_kFontTexture.IsEmpty(); }

bool CGraphicText::OnIsType(uint32_t dwType) const { return dwType == Type() || CResource::OnIsType(dwType); }

CResource* NewGraphicText(const char* c_szFileName) { return new CGraphicText(c_szFileName); }
