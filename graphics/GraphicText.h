#pragma once
// The font resource ("fnt"): its name alone describes it, "face:size[i][b].fnt" (lower-cased
// by the resource manager), and its load opens the face's glyph cache. No file of that name
// exists.
#include "base/Resource.h"
#include "graphics/GraphicFontTexture.h"

#include <string>

struct SFontResourceName
{
	std::string strFace;	// at most 31 characters
	int         iSize   = 12;
	bool        bItalic = false;
	bool        bBold   = false;
};

// "face:12ib.fnt": the face before the last ':', up to seven size digits right after it (further
// digits ignored), 'i' and 'b' anywhere after it; without ':' the face is the text before the
// last '.' and the size 12.
SFontResourceName ParseFontResourceName(const char* c_szName);

class CGraphicText : public CResource
{
public:
	explicit CGraphicText(const char* c_szFileName);
	~CGraphicText() override;

	static uint32_t Type();		// CRC-32 of "CGraphicText"

	CGraphicFontTexture* GetFontTexture() { return &m_kFontTexture; }

protected:
	bool OnLoad(uint32_t dwSize, const void* c_pvData) override;	// the data is ignored
	void OnClear() override;
	bool OnIsEmpty() const override;
	bool OnIsType(uint32_t dwType) const override;

	CGraphicFontTexture m_kFontTexture;
};

CResource* NewGraphicText(const char* c_szFileName);
