#pragma once
// One 16 x 12 cell of a guild-mark image: the image's width over 16 gives its columns, the
// mark index picks the cell row by row.
#include "base/Pool.h"

#include <cstdint>
#include <string>

class CGraphicImage;

class CGraphicMarkInstance
{
public:
	enum { MARK_WIDTH = 16, MARK_HEIGHT = 12 };

	CGraphicMarkInstance();
	virtual ~CGraphicMarkInstance();

	CGraphicMarkInstance(const CGraphicMarkInstance&)            = delete;
	CGraphicMarkInstance& operator=(const CGraphicMarkInstance&) = delete;

	static uint32_t Type();	// CRC-32 of "CGraphicMarkInstance"
	static CGraphicMarkInstance* New();
	static void                  Delete(CGraphicMarkInstance* pkInstance);
	static void                  DestroyPool();

	void Initialize();
	void Destroy();
	void SetImageFileName(const char* c_szFileName) { m_strImageFileName = c_szFileName ? c_szFileName : ""; }
	void Load();			// the named image; an error line when there is none
	void SetImagePointer(CGraphicImage* pkImage);
	void SetPosition(float x, float y)              { m_fX = x; m_fY = y; }
	void SetDiffuseColor(float r, float g, float b, float a);
	void SetIndex(int32_t iIndex)                   { m_iIndex = iIndex; }
	void SetScale(float fScale)                     { m_fScale = fScale; }
	bool IsEmpty() const;
	int32_t GetWidth() const                        { return IsEmpty() ? 0 : MARK_WIDTH; }	// one cell; 0 without an image
	int32_t GetHeight() const                       { return IsEmpty() ? 0 : MARK_HEIGHT; }
	float   GetPositionX() const                    { return m_fX; }
	float   GetPositionY() const                    { return m_fY; }
	bool IsType(uint32_t dwType) const              { return OnIsType(dwType); }
	void Render();

protected:
	virtual void OnRender();
	virtual void OnSetImage() {}
	virtual bool OnIsType(uint32_t dwType) const    { return dwType == Type(); }

private:
	float          m_fR = 1.0f, m_fG = 1.0f, m_fB = 1.0f, m_fA = 1.0f;
	float          m_fX = 0.0f, m_fY = 0.0f;
	int32_t        m_iIndex = 0;
	float          m_fScale = 1.0f;
	CGraphicImage* m_pkImage = nullptr;
	std::string    m_strImageFileName;
};
