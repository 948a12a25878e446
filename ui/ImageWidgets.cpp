/*
 * Draws images, guild marks and frame animations for the window tree, each through graphics
 * instances that a window takes with New and gives back with Delete. Loading an image box or mark
 * box first replaces its instance, then looks up the picture and sizes the window from it;
 * rendering and moving pass on to that instance. Before the first load there is no instance, so
 * the setters of those boxes do nothing. The animated box instead owns one instance per appended
 * frame, and updates choose which of them is drawn.
 */
#include "ui/ImageWidgets.h"

#include "ui/WindowManager.h"

#include "base/CRC32.h"
#include "base/Profiler.h"
#include "graphics/GraphicExpandedImageInstance.h"
#include "graphics/GraphicImage.h"
#include "graphics/GraphicMarkInstance.h"

#include <cstdlib>

namespace UI
{
	// ---- image box -----------------------------------------------------------------------------

	CImageBox::~CImageBox()
	{
		// The base version: a derived class's own instance went back to its pool in its destructor.
		CImageBox::OnDestroyInstance();
	}

	void CImageBox::OnCreateInstance()
	{
		// The old instance goes back first, so a second load does not leak the one before.
		OnDestroyInstance();
		m_pkImageInstance = CGraphicImageInstance::New();
	}

	void CImageBox::OnDestroyInstance()
	{
		if (!m_pkImageInstance)
			return;
		CGraphicImageInstance::Delete(m_pkImageInstance);
		// Null marks the instance as returned, so the base destructor, which runs after a derived
		// one, finds nothing to delete again.
		m_pkImageInstance = nullptr;
	}

	bool CImageBox::LoadImage(const char* c_szFileName)
	{
		if (!c_szFileName || !*c_szFileName)
			return false;
		// A virtual call: an expanded box gets its expanded instance here. It runs before the
		// lookup, so a name that is not found still drops the previous picture. Nothing is copied
		// from the old instance, while m_fPercent belongs to the box and outlives a reload.
		OnCreateInstance();
		CGraphicImage* pkImage = CGraphicImage::Find(c_szFileName);
		if (!pkImage || !m_pkImageInstance)
			return false;
		m_pkImageInstance->SetImage(pkImage);
		if (m_pkImageInstance->IsEmpty())
			return false;
		SetSize(m_pkImageInstance->GetWidth(), m_pkImageInstance->GetHeight());
		UpdateRect();
		return true;
	}

	int32_t CImageBox::GetImageWidth() const  { return m_pkImageInstance ? m_pkImageInstance->GetWidth() : 0; }
	int32_t CImageBox::GetImageHeight() const { return m_pkImageInstance ? m_pkImageInstance->GetHeight() : 0; }

	void CImageBox::SetDiffuseColor(float r, float g, float b, float a)
	{
		if (m_pkImageInstance)
			m_pkImageInstance->SetDiffuseColor(r, g, b, a);
	}

	void CImageBox::SetScale(float fX, float fY)
	{
		if (!m_pkImageInstance)
			return;
		m_pkImageInstance->SetScale(fX, fY);
		// The window size follows the scale: an instance 32 wide at a factor of 1.5 makes the
		// window 48 wide.
		SetSize(FloatToInt32(double(m_pkImageInstance->GetWidth()) * fX), FloatToInt32(double(m_pkImageInstance->GetHeight()) * fY));
	}

	void CImageBox::OnRender()
	{
		if (!m_pkImageInstance || !IsShow())
			return;
		CWindowManager* pkManager = CWindowManager::InstancePtr();
		// Decided once, so the start tick and the sum below agree even if timing is switched
		// during the render.
		const bool c_bTimed = pkManager && pkManager->IsStepTimingOn() && IsProfilerOn();
		const uint64_t c_qwStart = c_bTimed ? ProfileNow() : 0;
		// -1 is stored exactly as a float, so the equality test is reliable; another value draws
		// the radial sector.
		if (m_fPercent == -1.0f)
			m_pkImageInstance->Render();
		else
			m_pkImageInstance->RenderRadial(m_fPercent);
		if (c_bTimed)
			pkManager->AddStepTicks(CWindowManager::STEP_IMAGE, ProfileNow() - c_qwStart);
	}

	void CImageBox::OnChangePosition()
	{
		if (m_pkImageInstance)
			m_pkImageInstance->SetPosition(float(m_rect.left), float(m_rect.top));
	}

	// ---- expanded image box --------------------------------------------------------------------

	CExpandedImageBox::~CExpandedImageBox() { CExpandedImageBox::OnDestroyInstance(); }

	uint32_t CExpandedImageBox::Type()
	{
		// Computed on the first call and kept. The length must match the text: 17 characters here.
		static const uint32_t s_c_dwType = GetCRC32("CExpandedImageBox", 17);
		return s_c_dwType;
	}

	void CExpandedImageBox::OnCreateInstance()
	{
		OnDestroyInstance();
		m_pkImageInstance = CGraphicExpandedImageInstance::New();
	}

	void CExpandedImageBox::OnDestroyInstance()
	{
		if (!m_pkImageInstance)
			return;
		// Must be the expanded type's Delete, matching the New above; the base version would hand
		// the instance to the wrong class.
		CGraphicExpandedImageInstance::Delete(static_cast<CGraphicExpandedImageInstance*>(m_pkImageInstance));
		m_pkImageInstance = nullptr;
	}

	CGraphicExpandedImageInstance* CExpandedImageBox::__GetExpanded() const
	{
		// The cast holds because this class's OnCreateInstance stores only expanded instances in
		// the base's pointer. Null stays null, which the setters test.
		return static_cast<CGraphicExpandedImageInstance*>(m_pkImageInstance);
	}

	void CExpandedImageBox::SetRenderingMode(int iMode)
	{
		if (CGraphicExpandedImageInstance* pk = __GetExpanded())
			pk->SetRenderingMode(iMode);
	}

	void CExpandedImageBox::SetOrigin(float x, float y)
	{
		if (CGraphicExpandedImageInstance* pk = __GetExpanded())
			pk->SetOrigin(x, y);
	}

	void CExpandedImageBox::SetRotation(float fDegrees)
	{
		if (CGraphicExpandedImageInstance* pk = __GetExpanded())
			pk->SetRotation(fDegrees);
	}

	void CExpandedImageBox::SetRenderingRect(float fLeft, float fTop, float fRight, float fBottom)
	{
		if (CGraphicExpandedImageInstance* pk = __GetExpanded())
			pk->SetRenderingRect(fLeft, fTop, fRight, fBottom);
	}

	// ---- mark box ------------------------------------------------------------------------------

	CMarkBox::~CMarkBox() { CMarkBox::OnDestroyInstance(); }

	void CMarkBox::OnCreateInstance()
	{
		OnDestroyInstance();
		m_pkMarkInstance = CGraphicMarkInstance::New();
	}

	void CMarkBox::OnDestroyInstance()
	{
		if (!m_pkMarkInstance)
			return;
		CGraphicMarkInstance::Delete(m_pkMarkInstance);
		m_pkMarkInstance = nullptr;
	}

	void CMarkBox::LoadImage(const char* c_szFileName)
	{
		OnCreateInstance();
		if (!m_pkMarkInstance)
			return;
		// The file name must be set before Load, and IsEmpty tells only afterwards whether a mark
		// arrived. A failed load gives the window no area.
		m_pkMarkInstance->SetImageFileName(c_szFileName);
		m_pkMarkInstance->Load();
		if (m_pkMarkInstance->IsEmpty())
			SetSize(0, 0);
		else
			SetSize(CGraphicMarkInstance::MARK_WIDTH, CGraphicMarkInstance::MARK_HEIGHT);
		UpdateRect();
	}

	void CMarkBox::SetIndex(int32_t iIndex)
	{
		if (m_pkMarkInstance)
			m_pkMarkInstance->SetIndex(iIndex);
	}

	void CMarkBox::SetScale(float fScale)
	{
		if (m_pkMarkInstance)
			m_pkMarkInstance->SetScale(fScale);
	}

	void CMarkBox::SetDiffuseColor(float r, float g, float b, float a)
	{
		if (m_pkMarkInstance)
			m_pkMarkInstance->SetDiffuseColor(r, g, b, a);
	}

	void CMarkBox::OnRender()
	{
		if (IsShow() && m_pkMarkInstance)
			m_pkMarkInstance->Render();
	}

	void CMarkBox::OnChangePosition()
	{
		if (m_pkMarkInstance)
			m_pkMarkInstance->SetPosition(float(m_rect.left), float(m_rect.top));
	}

	// ---- animated box --------------------------------------------------------------------------

	CAniImageBox::~CAniImageBox()
	{
		// The frames belong to this box alone, so they are returned here and nowhere else.
		for (CGraphicExpandedImageInstance* pkFrame : m_kFrames)
			CGraphicExpandedImageInstance::Delete(pkFrame);
		m_kFrames.clear();
	}

	uint32_t CAniImageBox::Type()
	{
		static const uint32_t s_c_dwType = GetCRC32("CAniImageBox", 12);
		return s_c_dwType;
	}

	void CAniImageBox::AppendImage(const char* c_szFileName)
	{
		// Looked up before an instance is taken, so a missing image costs none.
		CGraphicImage* pkImage = CGraphicImage::Find(c_szFileName);
		if (!pkImage)
			return;
		CGraphicExpandedImageInstance* pkFrame = CGraphicExpandedImageInstance::New();
		pkFrame->SetImage(pkImage);
		if (pkFrame->IsEmpty())
		{
			CGraphicExpandedImageInstance::Delete(pkFrame);
			return;
		}
		m_kFrames.push_back(pkFrame);
		// Each append picks the current frame anew among those present: with 3 frames a random 7
		// gives frame 1. The push above keeps the divisor from being zero.
		m_byCurFrame = uint8_t(std::rand() % int(m_kFrames.size()));
	}

	void CAniImageBox::SetRenderingRect(float fLeft, float fTop, float fRight, float fBottom)
	{
		// Reaches only the frames appended so far; a frame added later does not receive the
		// setting. The same holds for the setters below.
		for (CGraphicExpandedImageInstance* pkFrame : m_kFrames)
			pkFrame->SetRenderingRect(fLeft, fTop, fRight, fBottom);
	}

	void CAniImageBox::SetScale(float fX, float fY)
	{
		for (CGraphicExpandedImageInstance* pkFrame : m_kFrames)
			pkFrame->SetScale(fX, fY);
	}

	void CAniImageBox::SetRenderingMode(int iMode)
	{
		for (CGraphicExpandedImageInstance* pkFrame : m_kFrames)
			pkFrame->SetRenderingMode(iMode);
	}

	void CAniImageBox::SetDiffuseColor(float r, float g, float b, float a)
	{
		for (CGraphicExpandedImageInstance* pkFrame : m_kFrames)
			pkFrame->SetDiffuseColor(r, g, b, a);
	}

	void CAniImageBox::OnRender()
	{
		// The index can lie past the end, with no frames or after SetCurrentFrame; then nothing is
		// drawn.
		if (m_byCurFrame < m_kFrames.size())
			m_kFrames[m_byCurFrame]->Render();
	}

	// Frames advance in update ticks: each is shown for the delay's number of updates.
	void CAniImageBox::OnUpdate()
	{
		++m_byTick;
		// With the delay of 4, three updates return here and the fourth moves on. A delay of 0 or
		// 1 moves on at each update.
		if (m_byTick < m_byDelay)
			return;
		m_byTick = 0;
		++m_byCurFrame;
		if (m_byCurFrame >= m_kFrames.size())
		{
			// Wrapped before the event, so a frame chosen inside OnEndFrame stays. With no frames
			// the event comes at each advance.
			m_byCurFrame = 0;
			OnEndFrame();
		}
	}

	void CAniImageBox::OnChangePosition()
	{
		// Hidden frames move too, so switching frames needs no new position.
		for (CGraphicExpandedImageInstance* pkFrame : m_kFrames)
			pkFrame->SetPosition(float(m_rect.left), float(m_rect.top));
	}

	void CAniImageBox::OnEndFrame() { __CallMade("OnEndFrame"); }
}
