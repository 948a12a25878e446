#pragma once
// Windows that draw images from the packs: one image (whole or as a radial sector), one image
// that scales, turns and crops, a guild mark, and frames shown one after another by updates.
#include "ui/Window.h"

#include <vector>

class CGraphicImageInstance;
class CGraphicExpandedImageInstance;
class CGraphicMarkInstance;

namespace UI
{
	class CImageBox : public CWindow
	{
	public:
		explicit CImageBox(PyObject* poHandler) : CWindow(poHandler) {}
		~CImageBox() override;

		bool LoadImage(const char* c_szFileName);			// false: empty name, not an image or empty
		int32_t GetImageWidth() const;						// 0 without instance
		int32_t GetImageHeight() const;
		void SetDiffuseColor(float r, float g, float b, float a);
		void SetScale(float fX, float fY);
		void SetPercentage(float fPercent)                  { m_fPercent = fPercent; }	// -1: the whole image
		CGraphicImageInstance* GetInstance() const          { return m_pkImageInstance; }

		void OnRender() override;
		void OnUpdate() override {}
		void OnChangePosition() override;
		virtual void OnCreateInstance();
		virtual void OnDestroyInstance();

	protected:
		CGraphicImageInstance* m_pkImageInstance = nullptr;
		float                  m_fPercent = -1.0f;
	};

	class CExpandedImageBox : public CImageBox
	{
	public:
		explicit CExpandedImageBox(PyObject* poHandler) : CImageBox(poHandler) {}
		~CExpandedImageBox() override;
		static uint32_t Type();	// CRC-32 of "CExpandedImageBox"
		bool IsType(uint32_t dwType) const override { return dwType == Type(); }

		void SetRenderingMode(int iMode);
		void SetOrigin(float x, float y);
		void SetRotation(float fDegrees);
		void SetRenderingRect(float fLeft, float fTop, float fRight, float fBottom);
		void OnCreateInstance() override;
		void OnDestroyInstance() override;

	private:
		CGraphicExpandedImageInstance* __GetExpanded() const;
	};

	class CMarkBox : public CWindow
	{
	public:
		explicit CMarkBox(PyObject* poHandler) : CWindow(poHandler) {}
		~CMarkBox() override;
		void LoadImage(const char* c_szFileName);			// 16 x 12 when the mark loaded, else 0 x 0
		void SetIndex(int32_t iIndex);
		void SetScale(float fScale);
		void SetDiffuseColor(float r, float g, float b, float a);
		void OnRender() override;
		void OnUpdate() override {}
		void OnChangePosition() override;
		virtual void OnCreateInstance();
		virtual void OnDestroyInstance();

	private:
		CGraphicMarkInstance* m_pkMarkInstance = nullptr;
	};

	class CAniImageBox : public CWindow
	{
	public:
		explicit CAniImageBox(PyObject* poHandler) : CWindow(poHandler) {}
		~CAniImageBox() override;
		static uint32_t Type();	// CRC-32 of "CAniImageBox"
		bool IsType(uint32_t dwType) const override { return dwType == Type(); }

		void AppendImage(const char* c_szFileName);			// a missing or empty image appends nothing
		void SetDelay(int iTicks)                           { m_byDelay = uint8_t(iTicks); }
		void SetRenderingRect(float fLeft, float fTop, float fRight, float fBottom);
		void SetScale(float fX, float fY);
		void SetRenderingMode(int iMode);
		void SetDiffuseColor(float r, float g, float b, float a);	// every frame
		void SetCurrentFrame(uint8_t byFrame)               { m_byCurFrame = byFrame; m_byTick = 0; }
		void ResetFrame()                                   { m_byCurFrame = 0; }
		size_t GetFrameCount() const                        { return m_kFrames.size(); }
		uint8_t GetCurrentFrame() const                     { return m_byCurFrame; }

		void OnRender() override;
		void OnUpdate() override;
		void OnChangePosition() override;
		virtual void OnEndFrame();

	private:
		uint8_t m_byTick = 0;
		uint8_t m_byDelay = 4;
		uint8_t m_byCurFrame = 0;
		std::vector<CGraphicExpandedImageInstance*> m_kFrames;
	};
}
