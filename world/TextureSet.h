#pragma once
// The terrain texture set: the ordered ground textures that the blocks' tile maps index. Entry 0
// is a placeholder no tile paints; entries 1..n hold an image, its tiling and offset, and the
// matrix that turns world positions into texture coordinates. One set is current for the whole
// process (a default empty set when none was chosen).
#include "graphics/GraphicMath.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CGraphicImageInstance;
class CGraphicTexture;

class CTextureSet
{
public:
	enum { MAX_TEXTURE_COUNT = 255 };	// tile bytes index 256 splat slots, entry 0 included

	struct STexture
	{
		std::string                            strFileName;
		std::unique_ptr<CGraphicImageInstance> pkImageInstance;	// null: no image
		CGraphicTexture*                       pkTexture = nullptr;
		float    fUScale = 4.0f, fVScale = 4.0f;
		float    fUOffset = 0.0f, fVOffset = 0.0f;
		bool     bSplat = false;		// the placeholder and the error entry splat; unset entries never do
		uint16_t wBegin = 0, wEnd = 0;	// stored from the file, not used by drawing
		SMatrix  kTransform;

		STexture();
		~STexture();
		STexture(STexture&&) noexcept;
		STexture& operator=(STexture&&) noexcept;
	};

	CTextureSet();
	virtual ~CTextureSet();
	CTextureSet(const CTextureSet&)            = delete;
	CTextureSet& operator=(const CTextureSet&) = delete;

	// "textureset", "texturecount" (0..255) and "texture%03d" lines; false for an unreadable file,
	// a missing key or a count above 255. A bad texture line is logged and left empty.
	bool Load(const char* c_szFileName, float fTerrainTexCoordBase);
	bool Read(const std::map<std::string, std::vector<std::string>>& c_rkMap, const char* c_szFileName, float fTerrainTexCoordBase);
	bool SetTexture(uint32_t uIndex, const char* c_szFileName, float fUScale, float fVScale, float fUOffset, float fVOffset,
	                bool bSplat, uint16_t wBegin, uint16_t wEnd, float fTerrainTexCoordBase);
	void Clear();	// the error image and every entry released

	const STexture&    GetTexture(uint32_t uIndex) const;	// the error entry when uIndex >= count
	uint32_t           GetTextureCount() const { return uint32_t(m_vecTextures.size()); }
	const std::string& GetFileName() const     { return m_strFileName; }

private:
	static void __SetPlaceholder(STexture& rkTexture);

	std::vector<STexture> m_vecTextures;
	STexture              m_kErrorTexture;
	std::string           m_strFileName;
};

// The current set: the default empty set until one is made current; null selects the default.
CTextureSet* GetCurrentTextureSet();
void         SetCurrentTextureSet(CTextureSet* pkSet);
