/*
 * Draws the program icon in memory, blends a request badge into its corner and hands the pixels to
 * the window. A flash request on an unfocused window starts the flashing and moves the badge on by
 * one step; activation clears the counter and the warning and puts the plain icon back. Badges are
 * drawn on first use and kept, while the icon buffer is redrawn for each change.
 */
#include "app/TaskbarAttention.h"

#include "platform/Window.h"
#include "platform/WindowAttention.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
	// Source-over of an ARGB pixel onto another.
	uint32_t Blend(uint32_t dwBelow, uint32_t dwAbove)
	{
		const uint32_t c_dwA = dwAbove >> 24;
		if (c_dwA == 255)
			return dwAbove;
		if (c_dwA == 0)
			return dwBelow;
		const uint32_t c_dwBelowA = dwBelow >> 24;
		// Colours are not premultiplied, so the mix is divided by the resulting alpha. Alpha 128
		// over an opaque pixel gives 128 + 127 = 255, and a channel of 255 over 0 becomes 128.
		const uint32_t c_dwOutA = c_dwA + c_dwBelowA * (255 - c_dwA) / 255;
		uint32_t dwOut = c_dwOutA << 24;
		for (int iShift = 0; iShift <= 16; iShift += 8)
		{
			const uint32_t c_dwTop = (dwAbove >> iShift) & 0xFF;
			const uint32_t c_dwBottom = (dwBelow >> iShift) & 0xFF;
			const uint32_t c_dwMixed = c_dwOutA ? (c_dwTop * c_dwA + c_dwBottom * c_dwBelowA * (255 - c_dwA) / 255) / c_dwOutA : 0;
			dwOut |= std::min<uint32_t>(c_dwMixed, 255) << iShift;
		}
		return dwOut;
	}
}

void CTaskbarAttention::DrawProgramIcon(uint32_t (&adwIcon)[PROGRAM_ICON_SIZE * PROGRAM_ICON_SIZE])
{
	// A dark blue shield-like rounded square with a gold diamond: our own plain mark.
	const float c_fCentre = (PROGRAM_ICON_SIZE - 1) / 2.0f;
	for (int y = 0; y < PROGRAM_ICON_SIZE; ++y)
		for (int x = 0; x < PROGRAM_ICON_SIZE; ++x)
		{
			const float c_fDx = std::fabs(float(x) - c_fCentre), c_fDy = std::fabs(float(y) - c_fCentre);
			// Distance past the inner 20-pixel square, which rounds the corners. At the middle of
			// an edge it is 11.5, so the cover is 0.5 and the alpha 127; in the outermost corner
			// it is about 16.3 and the pixel is transparent.
			const float c_fCorner = std::hypot(std::max(c_fDx - 20.0f, 0.0f), std::max(c_fDy - 20.0f, 0.0f));
			const float c_fCover = std::clamp(12.0f - c_fCorner, 0.0f, 1.0f);
			const bool c_bDiamond = c_fDx + c_fDy < 18.0f;
			// The background brightens every four rows, from 0x203060 at the top to 0x203F7E in
			// the last rows; no channel carries into its neighbour.
			const uint32_t c_dwRgb = c_bDiamond ? 0xE8B830u : uint32_t(0x203060u + (uint32_t(y) / 4) * 0x000102u);
			adwIcon[y * PROGRAM_ICON_SIZE + x] = uint32_t(c_fCover * 255.0f) << 24 | c_dwRgb;
		}
}

void CTaskbarAttention::ApplyProgramIcon(const platform::CWindow& c_rkWindow)
{
	DrawProgramIcon(m_adwIcon);
	m_iShownBadge = -1;
	platform::SetWindowIconPixels(c_rkWindow, m_adwIcon, PROGRAM_ICON_SIZE);
}

void CTaskbarAttention::FlashTaskbar(const platform::CWindow& c_rkWindow, bool bWarning)
{
	if (!c_rkWindow.IsCreated() || c_rkWindow.HasInputFocus())
		return;
	platform::FlashWindowUntilFocused(c_rkWindow);
	SetTaskbarBadge(c_rkWindow, bWarning);
}

void CTaskbarAttention::SetTaskbarBadge(const platform::CWindow& c_rkWindow, bool bWarning)
{
	// The count before this request picks the badge: the first request has 0 and shows 1, the
	// tenth and later ones stay on index 9. A warning holds index 10 until activation.
	const int32_t c_iCount = m_iBadgeCounter;
	if (m_iBadgeCounter < INT32_MAX)
		++m_iBadgeCounter;
	int iIndex = 0;
	if (bWarning)
	{
		m_bWarning = true;
		iIndex = 10;
	}
	else
		iIndex = m_bWarning ? 10 : c_iCount >= 9 ? 9 : c_iCount;

	SNotifyIcon& rkBadge = m_akBadges[iIndex];
	if (rkBadge.vecPixels.empty() && !DrawNotifyIcon(iIndex == 10 ? -1 : iIndex + 1, PROGRAM_ICON_SIZE / 2, rkBadge))
		return;
	// Starting from the plain icon keeps the previous badge from showing through the new one.
	DrawProgramIcon(m_adwIcon);
	const int c_iOffset = PROGRAM_ICON_SIZE - rkBadge.iSize;
	for (int y = 0; y < rkBadge.iSize; ++y)
		for (int x = 0; x < rkBadge.iSize; ++x)
		{
			uint32_t& rdwPixel = m_adwIcon[(c_iOffset + y) * PROGRAM_ICON_SIZE + c_iOffset + x];
			rdwPixel = Blend(rdwPixel, rkBadge.vecPixels[size_t(y) * size_t(rkBadge.iSize) + size_t(x)]);
		}
	m_iShownBadge = iIndex;
	platform::SetWindowIconPixels(c_rkWindow, m_adwIcon, PROGRAM_ICON_SIZE);
}

void CTaskbarAttention::OnActivate(const platform::CWindow& c_rkWindow)
{
	// With nothing counted, an activation does not send the icon again.
	if (m_iBadgeCounter == 0)
		return;
	m_iBadgeCounter = 0;
	m_bWarning = false;
	platform::StopWindowFlash(c_rkWindow);
	ApplyProgramIcon(c_rkWindow);
}

CTaskbarAttention& GetTaskbarAttention()
{
	static CTaskbarAttention s_kAttention;
	return s_kAttention;
}
