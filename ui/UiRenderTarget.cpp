/*
 * Binds a window to a render target by number and draws that target in the window's rectangle,
 * looking it up again on each render instead of keeping a pointer.
 */
#include "ui/UiRenderTarget.h"

#include "base/Debug.h"
#include "graphics/RenderTargetManager.h"

namespace UI
{
	bool CUiRenderTarget::SetRenderTarget(int8_t chNumber)
	{
		if (!CRenderTargetManager::IsInstance())
			return false;
		CRenderTargetManager& rkTargets = CRenderTargetManager::Instance();
		// The cast wraps negatives: -1 becomes 255.
		const uint8_t c_byNumber = static_cast<uint8_t>(chNumber);
		if (!rkTargets.GetRenderTarget(c_byNumber) && !rkTargets.CreateRenderTarget(c_byNumber, m_lWidth, m_lHeight))
		{
			TraceError("CRenderTargetManager could not create the texture. w %d h %d", m_lWidth, m_lHeight);
			return false;
		}
		// Stored only once the target exists, so a failed call keeps the earlier binding.
		m_chNumber = chNumber;
		m_bReportedEmpty = false;
		UpdateRect();
		return true;
	}

	void CUiRenderTarget::OnRender()
	{
		std::shared_ptr<CRenderTarget> pkTarget;
		if (CRenderTargetManager::IsInstance())
			pkTarget = CRenderTargetManager::Instance().GetRenderTarget(static_cast<uint8_t>(m_chNumber));
		if (!pkTarget)
		{
			// Logs once per run of empty frames; a successful lookup or bind rearms it.
			if (!m_bReportedEmpty)
				TraceError("SetRenderingRect -> target empty!");
			m_bReportedEmpty = true;
			return;
		}
		m_bReportedEmpty = false;
		SRenderTargetRect kRect;
		kRect.iLeft   = m_rect.left;
		kRect.iTop    = m_rect.top;
		kRect.iRight  = m_rect.right;
		kRect.iBottom = m_rect.bottom;
		pkTarget->SetRenderingRect(kRect);
		pkTarget->RenderTexture();
	}
}
