/*
 * Draws four imageless widgets from the window rectangle m_rect and their packed colours, all at
 * depth 0. Each OnRender turns the integer corners into floats and issues its primitives on a
 * CUiScreen that lives for that one call, setting a colour before the primitives that use it. The
 * plain filled bar has a second path: while a board image batch is open it hands its quad to the
 * batch, and either way its time is booked under the manager's image step.
 */
#include "ui/ShapeWidgets.h"

#include "ui/WindowManager.h"

#include "base/CRC32.h"
#include "base/Profiler.h"
#include "graphics/BoardBatch.h"
#include "graphics/GraphicImageInstance.h"
#include "graphics/Screen.h"

namespace UI
{
	namespace
	{
		// The screen's packed colour setter is protected: the widgets reach it through this.
		class CUiScreen : public CScreen
		{
		public:
			void SetPackedColor(uint32_t dwARGB) { __SetPackedDiffuseColor(dwARGB); }
		};

		// Scope timer. The members initialise in declaration order, each reading the one before,
		// so they must not be reordered. The choice to measure is made once at construction, and
		// the destructor books the ticks even on an early return.
		struct SImageStepTimer
		{
			CWindowManager* pkManager = CWindowManager::InstancePtr();
			bool     bTimed  = pkManager && pkManager->IsStepTimingOn() && IsProfilerOn();
			uint64_t qwStart = bTimed ? ProfileNow() : 0;
			~SImageStepTimer()
			{
				if (bTimed)
					pkManager->AddStepTicks(CWindowManager::STEP_IMAGE, ProfileNow() - qwStart);
			}
		};
	}

	void CBox::OnRender()
	{
		CUiScreen kScreen;
		kScreen.SetPackedColor(m_dwColor);
		kScreen.RenderBox2d(float(m_rect.left), float(m_rect.top), float(m_rect.right), float(m_rect.bottom), 0.0f);
	}

	void CBar::OnRender()
	{
		SImageStepTimer kTimer;
		const float l = float(m_rect.left), t = float(m_rect.top), r = float(m_rect.right), b = float(m_rect.bottom);
		if (IsBoardImageBatchActive())
		{
			// The corners are passed row by row: top left, top right, bottom left, bottom right.
			const SPDTVertex c_kTL{l, t, 0.0f, m_dwColor, 0.0f, 0.0f}, c_kTR{r, t, 0.0f, m_dwColor, 0.0f, 0.0f};
			const SPDTVertex c_kBL{l, b, 0.0f, m_dwColor, 0.0f, 0.0f}, c_kBR{r, b, 0.0f, m_dwColor, 0.0f, 0.0f};
			AppendBoardImage(nullptr, c_kTL, c_kTR, c_kBL, c_kBR);
			return;
		}
		CUiScreen kScreen;
		kScreen.SetPackedColor(m_dwColor);
		kScreen.RenderBar2d(l, t, r, b, 0.0f);
	}

	void CLine::OnRender()
	{
		CUiScreen kScreen;
		kScreen.SetPackedColor(m_dwColor);
		kScreen.RenderLine(float(m_rect.left), float(m_rect.top), float(m_rect.right), float(m_rect.bottom), 0.0f);
	}

	CBar3D::CBar3D(PyObject* poHandler)
		: CWindow(poHandler),
		  m_dwLeftColor(PackColorARGBClamped(0.2f, 0.2f, 0.2f, 1.0f)),
		  m_dwRightColor(PackColorARGBClamped(0.7f, 0.7f, 0.7f, 1.0f)),
		  m_dwCenterColor(PackColorARGBClamped(0.0f, 0.0f, 0.0f, 1.0f))
	{
	}

	uint32_t CBar3D::Type()
	{
		// Hashed on the first call and kept; the 6 must match the length of the name.
		static const uint32_t s_c_dwType = GetCRC32("CBar3D", 6);
		return s_c_dwType;
	}

	void CBar3D::SetColor(uint32_t dwLeft, uint32_t dwRight, uint32_t dwCenter)
	{
		m_dwLeftColor   = dwLeft;
		m_dwRightColor  = dwRight;
		m_dwCenterColor = dwCenter;
	}

	void CBar3D::OnRender()
	{
		const float l = float(m_rect.left), t = float(m_rect.top), r = float(m_rect.right), b = float(m_rect.bottom);
		CUiScreen kScreen;
		// The fill goes first because the edge lines run on its border and would be painted over
		// by it. The left colour also serves the top edge, the right colour the bottom one.
		kScreen.SetPackedColor(m_dwCenterColor);
		kScreen.RenderBar2d(l, t, r, b, 0.0f);
		kScreen.SetPackedColor(m_dwLeftColor);
		kScreen.RenderLine(l, t, r, t, 0.0f);
		kScreen.RenderLine(l, t, l, b, 0.0f);
		kScreen.SetPackedColor(m_dwRightColor);
		kScreen.RenderLine(l, b, r, b, 0.0f);
		kScreen.RenderLine(r, t, r, b, 0.0f);
	}
}
