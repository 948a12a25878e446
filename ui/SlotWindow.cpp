#include "ui/SlotWindow.h"

#include "ui/SlotCoolTime.h"
#include "ui/SlotDecorations.h"
#include "ui/TextWidgets.h"
#include "ui/WindowManager.h"

#include "base/CRC32.h"
#include "base/Timer.h"
#include "graphics/BoardBatch.h"
#include "graphics/GraphicImage.h"
#include "graphics/GraphicImageInstance.h"
#include "graphics/Screen.h"
#include "graphics/StateManager.h"
#include "graphics/StateSaveGuard.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace UI
{
	namespace
	{
		CSlotWindow::TSecondsClock s_pfnSecondsClock = nullptr;

		CWindowManager* Manager() { return CWindowManager::InstancePtr(); }
		bool CanDraw() { return CStateManager::IsInstance(); }

		int32_t Trunc(double d) { return FloatToInt32(d); }
		int32_t Round(double d) { return FloatToInt32(d + 0.5); }
		// Positions from scripts may sit at the int range's ends: sums are clamped, not wrapped.
		int32_t Sum(int64_t a, int64_t b, int64_t c = 0) { return int32_t(std::clamp<int64_t>(a + b + c, INT32_MIN, INT32_MAX)); }

		// Placed item sizes from scripts: 1 to 3 cells.
		uint8_t PlacedSize(int32_t i) { return uint8_t(std::clamp<int32_t>(i, 1, 3)); }
		int SizeIndex(const SSlotEntry& c_rkSlot) { return std::clamp(int(c_rkSlot.byyPlacedItemSize) - 1, 0, 2); }

		const char* const c_aszActivationFolders[CSlotWindow::ACTIVATION_SIZES] = {
			"d:/vesk work/ui/public/slotactiveeffect/", "d:/vesk work/ui/public/slotactiveeffect/slot2/",
			"d:/vesk work/ui/public/slotactiveeffect/slot3/"};
		const char c_szBlockFolder[]  = "d:/vesk work/ui/public/blockslot/";
		const char c_szFinishFolder[] = "d:/vesk work/ui/public/slotfinishcooltimeeffect/";
		enum { ACTIVATION_FRAMES = 13, FINISH_FRAMES = 11, FINISH_DELAY = 2 };

		// The frames "00.sub" ... of a folder, every one in rendering mode 1 at the scale.
		void LoadFrames(CAniImageBox& rkBox, const char* c_szFolder, int iFrames, float fScale)
		{
			for (int i = 0; i < iFrames; ++i)
			{
				char szName[128];
				std::snprintf(szName, sizeof(szName), "%s%02d.sub", c_szFolder, i);
				rkBox.AppendImage(szName);
			}
			rkBox.SetRenderingMode(1);
			rkBox.SetScale(fScale, fScale);
			rkBox.Show();
		}

		// Point filtering on stage 0 while the scale is not 1 (scaled icons stay crisp).
		struct SPointFilter
		{
			explicit SPointFilter(bool bOn) : m_bOn(bOn && CanDraw())
			{
				if (!m_bOn)
					return;
				m_kStates.SaveSamplerStates(0, {{D3DSAMP_MINFILTER, D3DTEXF_POINT}, {D3DSAMP_MAGFILTER, D3DTEXF_POINT}});
			}
			bool            m_bOn;
			CStateSaveGuard m_kStates;
		};
	}

	void SImageInstanceReturn::operator()(CGraphicImageInstance* pkInstance) const { CGraphicImageInstance::Delete(pkInstance); }

	CSlotWindow::CSlotWindow(PyObject* poHandler) : CWindow(poHandler) {}

	// The decorations go through the manager's deletion step (it takes windows destroyed by a
	// destructor).
	CSlotWindow::~CSlotWindow()
	{
		ClearAllSlot();
	}

	uint32_t CSlotWindow::Type()
	{
		static const uint32_t s_c_dwType = GetCRC32("CSlotWindow", 11);
		return s_c_dwType;
	}

	bool CSlotWindow::IsType(uint32_t dwType) const { return dwType == Type() || CWindow::IsType(dwType); }

	void CSlotWindow::SetSecondsClock(TSecondsClock pfnClock) { s_pfnSecondsClock = pfnClock; }

	float CSlotWindow::__Now()
	{
		if (s_pfnSecondsClock)
			return s_pfnSecondsClock();
		return CTimer::IsInstance() ? CTimer::Instance().GetSeconds() : 0.0f;
	}

	// A child window of this one, owned by the manager; null without a manager.
	template <typename T>
	T* CSlotWindow::__AddDecoration(std::unique_ptr<T> pkWindow)
	{
		CWindowManager* pkManager = Manager();
		if (!pkManager)
			return nullptr;
		T* pk = static_cast<T*>(pkManager->RegisterWindow(std::move(pkWindow), "UI"));
		if (!pk)
			return nullptr;
		pkManager->SetParent(pk, this);
		return pk;
	}

	// ---- the slot list -----------------------------------------------------------------------

	SSlotEntry* CSlotWindow::__FindSlot(uint32_t dwIndex)
	{
		for (SSlotEntry& rkSlot : m_kSlots)
			if (rkSlot.dwSlotNumber == dwIndex)
				return &rkSlot;
		return nullptr;
	}

	const SSlotEntry* CSlotWindow::__FindSlot(uint32_t dwIndex) const
	{
		for (const SSlotEntry& c_rkSlot : m_kSlots)
			if (c_rkSlot.dwSlotNumber == dwIndex)
				return &c_rkSlot;
		return nullptr;
	}

	const SSlotEntry* CSlotWindow::GetSlot(uint32_t dwIndex) const { return __FindSlot(dwIndex); }

	void CSlotWindow::__InitSlot(SSlotEntry& rkSlot)
	{
		rkSlot.dwState = 0;
		rkSlot.dwAnchorSlotNumber = NO_SLOT;
		rkSlot.iItemIndex = 0;
		rkSlot.isItem = false;
		rkSlot.fCoolTime = rkSlot.fStartCoolTime = 0.0f;
		rkSlot.bActive = rkSlot.bActiveR = rkSlot.bBlocked = false;
		rkSlot.byxPlacedItemSize = rkSlot.byyPlacedItemSize = 1;
		const float c_afWhite[4] = {1.0f, 1.0f, 1.0f, 0.5f};
		std::copy(std::begin(c_afWhite), std::end(c_afWhite), rkSlot.afActiveColor);
		rkSlot.pInstance.reset();
		rkSlot.bRenderBaseSlotImage = true;
		rkSlot.bHighLight = false;
		for (CWindow* pk : {rkSlot.pCoverButton, rkSlot.pSlotButton, static_cast<CWindow*>(rkSlot.pSignImage), rkSlot.pHighLight})
			if (pk)
				pk->Hide();
		if (rkSlot.pCoverImage)
			rkSlot.pCoverImage->Hide();
		if (rkSlot.pFinish)
			rkSlot.pFinish->Hide();
	}

	void CSlotWindow::__ClearSlot(SSlotEntry& rkSlot) { __InitSlot(rkSlot); }

	void CSlotWindow::__DestroySlotObjects(SSlotEntry& rkSlot)
	{
		rkSlot.pInstance.reset();
		rkSlot.pNumberLine.reset();
		rkSlot.pFinish.reset();
		rkSlot.pCoverImage.reset();
		CWindowManager* pkManager = Manager();
		for (CWindow** ppk : {&rkSlot.pCoverButton, &rkSlot.pSlotButton, reinterpret_cast<CWindow**>(&rkSlot.pSignImage), &rkSlot.pHighLight})
		{
			// During the manager's own end its windows are no longer live: it deletes them itself.
			if (*ppk && pkManager && pkManager->IsLive(*ppk))
				pkManager->DestroyWindow(*ppk);
			*ppk = nullptr;
		}
	}

	void CSlotWindow::AppendSlot(uint32_t dwIndex, int32_t ixPosition, int32_t iyPosition, int32_t ixCellSize, int32_t iyCellSize)
	{
		SSlotEntry& rkSlot = m_kSlots.emplace_back();
		__InitSlot(rkSlot);
		rkSlot.dwSlotNumber = dwIndex;
		rkSlot.dwAnchorSlotNumber = dwIndex;
		rkSlot.ixPosition = Trunc(double(ixPosition) * m_fScale);
		rkSlot.iyPosition = Trunc(double(iyPosition) * m_fScale);
		rkSlot.ixCellSize = Trunc(double(ixCellSize) * m_fScale);
		rkSlot.iyCellSize = Trunc(double(iyCellSize) * m_fScale);
	}

	void CSlotWindow::ClearSlot(uint32_t dwIndex)
	{
		if (SSlotEntry* pkSlot = __FindSlot(dwIndex))
			__ClearSlot(*pkSlot);
	}

	void CSlotWindow::ClearAllSlot()
	{
		for (SSlotEntry& rkSlot : m_kSlots)
			__DestroySlotObjects(rkSlot);
		__OnClearAllSlot();
		m_kSlots.clear();
		for (auto& rakRow : m_apkActivation)
			for (std::unique_ptr<CAniImageBox>& rpk : rakRow)
				rpk.reset();
		m_pkBlockAnimation.reset();
		m_pkBaseImageInstance.reset();
		m_kFinishedEffects.clear();
		m_iSlotStyle = SLOT_STYLE_PICK_UP;
		m_dwOverInEmptyNumber = m_dwOverInItemNumber = NO_SLOT;
		m_iSlotType = 0;
		m_kStoredCoolTimes.clear();
		m_iUseMode = m_iUsableItem = 0;
		m_fScale = 1.0f;
	}

	bool CSlotWindow::HasSlot(uint32_t dwIndex) const { return __FindSlot(dwIndex) != nullptr; }
	uint32_t CSlotWindow::GetSlotCount() const { return uint32_t(m_kSlots.size()); }

	void CSlotWindow::SetSlot(uint32_t dwIndex, int32_t iItemIndex, int32_t iWidth, int32_t iHeight, CGraphicImage* pkImage,
	                          float r, float g, float b, float a)
	{
		SSlotEntry* pkSlot = __FindSlot(dwIndex);
		if (!pkSlot)
			return;
		if (pkSlot->isItem && pkSlot->iItemIndex == iItemIndex)
		{
			pkSlot->dwState = 0;
			if (pkImage && pkSlot->pInstance)
				pkSlot->pInstance->SetImage(pkImage);
		}
		else
		{
			__ClearSlot(*pkSlot);
			pkSlot->dwState = 0;
			pkSlot->isItem = true;
			pkSlot->iItemIndex = iItemIndex;
			if (pkImage)
			{
				pkSlot->pInstance.reset(CGraphicImageInstance::New());
				pkSlot->pInstance->SetDiffuseColor(r, g, b, a);
				pkSlot->pInstance->SetImage(pkImage);
				pkSlot->pInstance->SetScale(m_fScale, m_fScale);
			}
			pkSlot->byxPlacedItemSize = PlacedSize(iWidth);
			pkSlot->byyPlacedItemSize = PlacedSize(iHeight);
			if (pkSlot->pCoverButton)
				pkSlot->pCoverButton->Show();
		}
		if (pkSlot->pHighLight && pkSlot->bHighLight)
			pkSlot->pHighLight->Show();
	}

	void CSlotWindow::SetSlotCount(uint32_t dwIndex, int32_t iCount)
	{
		SSlotEntry* pkSlot = __FindSlot(dwIndex);
		if (!pkSlot)
			return;
		if (iCount == 0)
		{
			pkSlot->pNumberLine.reset();
			return;
		}
		char szCount[16 + 1];
		std::snprintf(szCount, sizeof(szCount), "%d", iCount);
		if (!pkSlot->pNumberLine)
		{
			pkSlot->pNumberLine = std::make_unique<CNumberLine>(static_cast<CWindow*>(this));
			pkSlot->pNumberLine->SetHorizontalAlign(2);
			pkSlot->pNumberLine->Show();
		}
		pkSlot->pNumberLine->SetNumber(szCount);
	}

	// A kind outside 0 to 3 forms no text: the count stays as it was.
	void CSlotWindow::SetSlotCountNew(uint32_t dwIndex, int32_t iKind, int32_t iCount)
	{
		SSlotEntry* pkSlot = __FindSlot(dwIndex);
		if (!pkSlot || iKind < 0 || iKind > 3)
			return;
		if (iCount == 0)
		{
			pkSlot->pNumberLine.reset();
			return;
		}
		char szCount[16 + 1];
		static const char* const c_aszFormats[] = {"%d", "m%d", "g%d"};
		if (iKind == 3)
			std::snprintf(szCount, sizeof(szCount), "p");
		else
			std::snprintf(szCount, sizeof(szCount), c_aszFormats[iKind], iCount);
		if (!pkSlot->pNumberLine)
		{
			pkSlot->pNumberLine = std::make_unique<CNumberLine>(static_cast<CWindow*>(this));
			pkSlot->pNumberLine->SetHorizontalAlign(2);
			pkSlot->pNumberLine->Show();
		}
		pkSlot->pNumberLine->SetNumber(szCount);
	}

	// ---- states -------------------------------------------------------------------------------

	void CSlotWindow::LockSlot(uint32_t dwIndex)    { if (SSlotEntry* pk = __FindSlot(dwIndex)) pk->dwState |= SSlotEntry::STATE_LOCK; }
	void CSlotWindow::UnlockSlot(uint32_t dwIndex)  { if (SSlotEntry* pk = __FindSlot(dwIndex)) pk->dwState &= ~uint32_t(SSlotEntry::STATE_LOCK); }
	void CSlotWindow::EnableSlot(uint32_t dwIndex)  { if (SSlotEntry* pk = __FindSlot(dwIndex)) pk->dwState &= ~uint32_t(SSlotEntry::STATE_DISABLE); }
	void CSlotWindow::DisableSlot(uint32_t dwIndex) { if (SSlotEntry* pk = __FindSlot(dwIndex)) pk->dwState |= SSlotEntry::STATE_DISABLE; }

	void CSlotWindow::SetAlwaysRenderCoverButton(uint32_t dwIndex, bool bAlways)
	{
		SSlotEntry* pk = __FindSlot(dwIndex);
		if (!pk)
			return;
		if (bAlways)
			pk->dwState |= SSlotEntry::STATE_ALWAYS_RENDER_COVER;
		else
			pk->dwState &= ~uint32_t(SSlotEntry::STATE_ALWAYS_RENDER_COVER);
	}

	void CSlotWindow::BlockSlot(uint32_t dwIndex)
	{
		SSlotEntry* pk = __FindSlot(dwIndex);
		if (!pk)
			return;
		pk->bBlocked = true;
		if (!m_pkBlockAnimation)
			__CreateBlockAnimation();
	}

	void CSlotWindow::DeBlockSlot(uint32_t dwIndex) { if (SSlotEntry* pk = __FindSlot(dwIndex)) pk->bBlocked = false; }

	void CSlotWindow::__ActivateSlot(uint32_t dwIndex, int iKind)
	{
		SSlotEntry* pk = __FindSlot(dwIndex);
		if (!pk)
			return;
		(iKind == 0 ? pk->bActive : pk->bActiveR) = true;
		const int c_iSize = SizeIndex(*pk);
		if (!m_apkActivation[iKind][c_iSize])
			__CreateActivationAnimation(iKind, c_iSize);
		auto itKey = m_kStoredCoolTimes.find(1);
		if (itKey == m_kStoredCoolTimes.end())
			return;
		auto itEntry = itKey->second.find(dwIndex);
		if (itEntry != itKey->second.end())
			itEntry->second.bActive = true;
	}

	void CSlotWindow::__DeactivateSlot(uint32_t dwIndex, int iKind)
	{
		SSlotEntry* pk = __FindSlot(dwIndex);
		if (!pk)
			return;
		(iKind == 0 ? pk->bActive : pk->bActiveR) = false;
		auto itKey = m_kStoredCoolTimes.find(1);
		if (itKey == m_kStoredCoolTimes.end())
			return;
		auto itEntry = itKey->second.find(dwIndex);
		if (itEntry != itKey->second.end())
			itEntry->second.bActive = false;
	}

	// The kind keeps its own box and colour; the frames depend on the size alone.
	void CSlotWindow::__CreateActivationAnimation(int iKind, int iSizeIndex)
	{
		std::unique_ptr<CAniImageBox>& rpk = m_apkActivation[iKind][iSizeIndex];
		rpk = std::make_unique<CAniImageBox>(nullptr);
		LoadFrames(*rpk, c_aszActivationFolders[iSizeIndex], ACTIVATION_FRAMES, m_fScale);
	}

	void CSlotWindow::__CreateBlockAnimation()
	{
		m_pkBlockAnimation = std::make_unique<CAniImageBox>(nullptr);
		LoadFrames(*m_pkBlockAnimation, c_szBlockFolder, ACTIVATION_FRAMES, m_fScale);
	}

	CAniImageBox* CSlotWindow::GetActivationAnimation(int iKind, int iSizeIndex) const
	{
		if (iKind < 0 || iKind >= ACTIVATION_KINDS || iSizeIndex < 0 || iSizeIndex >= ACTIVATION_SIZES)
			return nullptr;
		return m_apkActivation[iKind][iSizeIndex].get();
	}

	void CSlotWindow::ShowSlotBaseImage(uint32_t dwIndex) { if (SSlotEntry* pk = __FindSlot(dwIndex)) pk->bRenderBaseSlotImage = true; }
	void CSlotWindow::HideSlotBaseImage(uint32_t dwIndex) { if (SSlotEntry* pk = __FindSlot(dwIndex)) pk->bRenderBaseSlotImage = false; }

	void CSlotWindow::GetColorOfType(int32_t iColorType, float* pfRGBA)
	{
		static const float c_aafColors[7][4] = {
			{1.0f, 88.0f / 255.0f, 9.0f / 255.0f, 0.5f}, {1.0f, 1.0f, 1.0f, 0.5f}, {169.0f / 255.0f, 0.0f, 0.0f, 0.5f},
			{0.0f, 1.0f, 0.0f, 0.5f}, {1.0f, 1.0f, 0.0f, 0.5f}, {0.0f, 1.0f, 1.0f, 0.5f}, {1.0f, 0.0f, 1.0f, 0.5f}};
		const float* c_pf = c_aafColors[(iColorType >= 0 && iColorType <= 6) ? iColorType : COLOR_TYPE_WHITE];
		std::copy(c_pf, c_pf + 4, pfRGBA);
	}

	void CSlotWindow::SetSlotDiffuseColor(uint32_t dwIndex, int32_t iColorType)
	{
		if (SSlotEntry* pk = __FindSlot(dwIndex))
			GetColorOfType(iColorType, pk->afActiveColor);
	}

	void CSlotWindow::SetSlotDiffuseColorR(uint32_t dwIndex, int32_t iColorType)
	{
		if (SSlotEntry* pk = __FindSlot(dwIndex))
			GetColorOfType(iColorType, pk->afActiveColorR);
	}

	// ---- window settings ------------------------------------------------------------------------

	void CSlotWindow::__ScaleButton(CButton* pkButton, float fScale)
	{
		if (pkButton)
			pkButton->SetScale(fScale, fScale);
	}

	bool CSlotWindow::SetSlotScale(float fScale)
	{
		if (!std::isfinite(fScale) || fScale <= 0.0f || fScale == m_fScale)
			return false;
		const float c_fOld = m_fScale;
		const double c_dRatio = double(fScale) / double(c_fOld);
		for (SSlotEntry& rkSlot : m_kSlots)
		{
			rkSlot.ixPosition = Round(rkSlot.ixPosition * c_dRatio);
			rkSlot.iyPosition = Round(rkSlot.iyPosition * c_dRatio);
			rkSlot.ixCellSize = Round(rkSlot.ixCellSize * c_dRatio);
			rkSlot.iyCellSize = Round(rkSlot.iyCellSize * c_dRatio);
			if (rkSlot.pInstance)
				rkSlot.pInstance->SetScale(fScale, fScale);
			for (CWindow* pkWindow : {rkSlot.pCoverButton, rkSlot.pSlotButton})
			{
				if (!pkWindow)
					continue;
				pkWindow->SetSize(Round(pkWindow->GetWidth() / double(c_fOld)), Round(pkWindow->GetHeight() / double(c_fOld)));
				__ScaleButton(static_cast<CButton*>(pkWindow), fScale);
			}
			if (rkSlot.pSlotButton)
				rkSlot.pSlotButton->SetPosition(Sum(rkSlot.ixPosition, Round(fScale)),
				                                Sum(rkSlot.iyPosition, rkSlot.iyCellSize, -int64_t(Round(double(fScale) * 9.6))));
		}
		m_fScale = fScale;
		if (m_pkBaseImageInstance)
			m_pkBaseImageInstance->SetScale(fScale, fScale);
		for (SSlotEntry& rkSlot : m_kSlots)
		{
			if (rkSlot.pHighLight)
				static_cast<CHighLightImage*>(rkSlot.pHighLight)->SetScale(fScale, fScale);
			if (rkSlot.pFinish)
				rkSlot.pFinish->SetScale(fScale, fScale);
		}
		for (auto& rakRow : m_apkActivation)
			for (std::unique_ptr<CAniImageBox>& rpk : rakRow)
				if (rpk)
					rpk->SetScale(fScale, fScale);
		if (m_pkBlockAnimation)
			m_pkBlockAnimation->SetScale(fScale, fScale);
		return true;
	}

	void CSlotWindow::SetSlotBaseImage(const char* c_szFileName, float r, float g, float b, float a)
	{
		m_pkBaseImageInstance.reset(CGraphicImageInstance::New());
		if (CGraphicImage* pkImage = CGraphicImage::Find(c_szFileName))
			m_pkBaseImageInstance->SetImage(pkImage);
		m_pkBaseImageInstance->SetDiffuseColor(r, g, b, a);
		m_pkBaseImageInstance->SetScale(m_fScale, m_fScale);
	}

	// ---- cool times -----------------------------------------------------------------------------

	void CSlotWindow::SetSlotCoolTime(uint32_t dwIndex, float fCoolTime, float fElapsedTime)
	{
		SSlotEntry* pk = __FindSlot(dwIndex);
		if (!pk)
			return;
		pk->fCoolTime = fCoolTime;
		pk->fStartCoolTime = __Now() - fElapsedTime;
	}

	void CSlotWindow::StoreSlotCoolTime(uint32_t dwKey, uint32_t dwSlotIndex, float fCoolTime, float fElapsedTime)
	{
		SStoredCoolTime& rk = m_kStoredCoolTimes[dwKey][dwSlotIndex];
		rk.fCoolTime = fCoolTime;
		rk.fStartCoolTime = __Now() - fElapsedTime;
		rk.bActive = false;
	}

	void CSlotWindow::RestoreSlotCoolTime(uint32_t dwKey)
	{
		// Activation only sets flags of existing entries: the walk's map does not change shape.
		for (const auto& [c_dwSlot, c_rkStored] : m_kStoredCoolTimes[dwKey])
		{
			SSlotEntry* pk = __FindSlot(c_dwSlot);
			if (!pk)
				break;
			pk->fCoolTime = c_rkStored.fCoolTime;
			pk->fStartCoolTime = c_rkStored.fStartCoolTime;
			if (c_rkStored.bActive)
				ActivateSlot(c_dwSlot);
			else
				DeactivateSlot(c_dwSlot);
		}
	}

	// A transfer onto the same slot changes nothing (as a copy then an erase it would lose the
	// stored entry).
	void CSlotWindow::TransferSlotCoolTime(uint32_t dwFromIndex, uint32_t dwToIndex)
	{
		auto itKey = m_kStoredCoolTimes.find(1);
		if (itKey == m_kStoredCoolTimes.end() || dwFromIndex == dwToIndex)
			return;
		auto itFrom = itKey->second.find(dwFromIndex);
		SSlotEntry* pkFrom = __FindSlot(dwFromIndex);
		SSlotEntry* pkTo = __FindSlot(dwToIndex);
		if (itFrom == itKey->second.end() || !pkFrom || !pkTo)
			return;
		const SStoredCoolTime c_kEntry = itFrom->second;
		itKey->second[dwToIndex] = c_kEntry;
		itKey->second.erase(dwFromIndex);
		pkFrom->fCoolTime = pkFrom->fStartCoolTime = 0.0f;
		pkTo->fCoolTime = c_kEntry.fCoolTime;
		pkTo->fStartCoolTime = c_kEntry.fStartCoolTime;
	}

	// ---- selection ----------------------------------------------------------------------------

	void CSlotWindow::SelectSlot(uint32_t dwIndex)
	{
		auto it = std::find(m_kSelected.begin(), m_kSelected.end(), dwIndex);
		if (it != m_kSelected.end())
		{
			m_kSelected.erase(it);
			return;
		}
		const SSlotEntry* c_pk = __FindSlot(dwIndex);
		if (c_pk && c_pk->isItem)
			m_kSelected.push_back(dwIndex);
	}

	uint32_t CSlotWindow::GetSelectedSlotNumber(uint32_t dwOrder) const
	{
		return dwOrder < m_kSelected.size() ? m_kSelected[dwOrder] : uint32_t(NO_SLOT);
	}

	bool CSlotWindow::IsSelectedSlot(uint32_t dwIndex) const
	{
		return std::find(m_kSelected.begin(), m_kSelected.end(), dwIndex) != m_kSelected.end();
	}

	// ---- decorations ----------------------------------------------------------------------------

	CButton* CSlotWindow::GetCoverButton(uint32_t dwIndex) const
	{
		const SSlotEntry* c_pk = __FindSlot(dwIndex);
		return c_pk ? static_cast<CButton*>(c_pk->pCoverButton) : nullptr;
	}

	CButton* CSlotWindow::GetSlotButton(uint32_t dwIndex) const
	{
		const SSlotEntry* c_pk = __FindSlot(dwIndex);
		return c_pk ? static_cast<CButton*>(c_pk->pSlotButton) : nullptr;
	}

	CExpandedImageBox* CSlotWindow::GetHighLight(uint32_t dwIndex) const
	{
		const SSlotEntry* c_pk = __FindSlot(dwIndex);
		return c_pk ? static_cast<CExpandedImageBox*>(c_pk->pHighLight) : nullptr;
	}

	CAniImageBox* CSlotWindow::GetFinishEffect(uint32_t dwIndex) const
	{
		const SSlotEntry* c_pk = __FindSlot(dwIndex);
		return c_pk ? c_pk->pFinish.get() : nullptr;
	}

	void CSlotWindow::SetCoverButton(uint32_t dwIndex, const char* c_szUpImage, const char* c_szOverImage, const char* c_szDownImage,
	                                 const char* c_szDisableImage, bool bLeftButtonEnable, bool bRightButtonEnable)
	{
		SSlotEntry* pk = __FindSlot(dwIndex);
		if (!pk)
			return;
		if (!pk->pCoverButton)
			pk->pCoverButton = __AddDecoration(std::make_unique<CCoverButton>(dwIndex, this));
		CCoverButton* pkButton = static_cast<CCoverButton*>(pk->pCoverButton);
		if (!pkButton)
			return;
		pkButton->SetLeftButtonEnable(bLeftButtonEnable);
		pkButton->SetRightButtonEnable(bRightButtonEnable);
		pkButton->SetUpVisual(c_szUpImage);
		pkButton->SetOverVisual(c_szOverImage);
		pkButton->SetDownVisual(c_szDownImage);
		pkButton->SetDisableVisual(c_szDisableImage);
		if (m_fScale != 1.0f)
			__ScaleButton(pkButton, m_fScale);
		pkButton->Enable();
		pkButton->Show();
		if (pk->pSlotButton)
			SetTop(pk->pSlotButton);
	}

	void CSlotWindow::EnableCoverButton(uint32_t dwIndex)
	{
		if (CButton* pk = GetCoverButton(dwIndex))
			pk->Enable();
	}

	void CSlotWindow::DisableCoverButton(uint32_t dwIndex)
	{
		if (CButton* pk = GetCoverButton(dwIndex))
			pk->Disable();
	}

	bool CSlotWindow::IsDisableCoverButton(uint32_t dwIndex) const
	{
		const CButton* c_pk = GetCoverButton(dwIndex);
		return c_pk && c_pk->IsEnable();
	}

	void CSlotWindow::__PlaceSlotButton(SSlotEntry& rkSlot)
	{
		const int32_t c_iLift = m_fScale == 1.0f ? 13 : Round(double(m_fScale) * 9.6);
		rkSlot.pSlotButton->SetPosition(Sum(rkSlot.ixPosition, Round(m_fScale)), Sum(rkSlot.iyPosition, rkSlot.iyCellSize, -int64_t(c_iLift)));
	}

	void CSlotWindow::AppendSlotButton(const char* c_szUpImage, const char* c_szOverImage, const char* c_szDownImage)
	{
		for (SSlotEntry& rkSlot : m_kSlots)
		{
			if (rkSlot.pSlotButton)
				continue;
			auto pkNew = std::make_unique<CSlotButton>(CSlotButton::KIND_SLOT_BUTTON, rkSlot.dwSlotNumber, this);
			pkNew->AddFlag(FLAG_FLOAT);
			CSlotButton* pkButton = __AddDecoration(std::move(pkNew));
			if (!pkButton)
				return;
			rkSlot.pSlotButton = pkButton;
			pkButton->SetUpVisual(c_szUpImage);
			pkButton->SetOverVisual(c_szOverImage);
			pkButton->SetDownVisual(c_szDownImage);
			if (m_fScale != 1.0f)
				__ScaleButton(pkButton, m_fScale);
			__PlaceSlotButton(rkSlot);
			pkButton->Hide();
		}
	}

	void CSlotWindow::ShowSlotButton(uint32_t dwIndex)
	{
		if (CButton* pk = GetSlotButton(dwIndex))
			pk->Show();
	}

	void CSlotWindow::HideAllSlotButton()
	{
		for (SSlotEntry& rkSlot : m_kSlots)
			if (rkSlot.pSlotButton)
				rkSlot.pSlotButton->Hide();
	}

	void CSlotWindow::AppendRequirementSignImage(const char* c_szImageName)
	{
		for (SSlotEntry& rkSlot : m_kSlots)
		{
			if (!rkSlot.pSignImage)
				rkSlot.pSignImage = __AddDecoration(std::make_unique<CImageBox>(nullptr));
			if (!rkSlot.pSignImage)
				return;
			rkSlot.pSignImage->LoadImage(c_szImageName);
			rkSlot.pSignImage->Hide();
		}
	}

	void CSlotWindow::ShowRequirementSign(uint32_t dwIndex)
	{
		if (SSlotEntry* pk = __FindSlot(dwIndex); pk && pk->pSignImage)
			pk->pSignImage->Show();
	}

	void CSlotWindow::HideRequirementSign(uint32_t dwIndex)
	{
		if (SSlotEntry* pk = __FindSlot(dwIndex); pk && pk->pSignImage)
			pk->pSignImage->Hide();
	}

	void CSlotWindow::SetSlotCoverImage(uint32_t dwIndex, const char* c_szFileName)
	{
		SSlotEntry* pk = __FindSlot(dwIndex);
		if (!pk)
			return;
		if (!pk->pCoverImage)
			pk->pCoverImage = std::make_shared<CImageBox>(nullptr);
		pk->pCoverImage->LoadImage(c_szFileName);
		pk->pCoverImage->Show();
	}

	void CSlotWindow::EnableSlotCoverImage(uint32_t dwIndex, bool bEnable)
	{
		SSlotEntry* pk = __FindSlot(dwIndex);
		if (!pk || !pk->pCoverImage)
			return;
		if (bEnable)
			pk->pCoverImage->Show();
		else
			pk->pCoverImage->Hide();
	}

	void CSlotWindow::AppendHighLightImage(uint32_t, const char*, float fAlphaStep, float fRotationSpeed, float fAlpha, uint32_t dwColor)
	{
		for (SSlotEntry& rkSlot : m_kSlots)
		{
			char szFile[96];
			std::snprintf(szFile, sizeof(szFile), "d:/vesk work/ui/game/glow/slot_glow%d.tga", int(rkSlot.byyPlacedItemSize));
			CHighLightImage* pkGlow = static_cast<CHighLightImage*>(rkSlot.pHighLight);
			if (pkGlow)
			{
				if (pkGlow->GetImageFileName() != szFile)
				{
					pkGlow->SetImageFileName(szFile);
					pkGlow->SetScale(m_fScale, m_fScale);	// a new image instance: the scale again
				}
				continue;
			}
			pkGlow = __AddDecoration(std::make_unique<CHighLightImage>(this, rkSlot.dwSlotNumber));
			if (!pkGlow)
				return;
			rkSlot.pHighLight = pkGlow;
			pkGlow->SetImageFileName(szFile);
			pkGlow->SetColor(float((dwColor >> 16) & 0xFF) / 255.0f, float((dwColor >> 8) & 0xFF) / 255.0f, float(dwColor & 0xFF) / 255.0f);
			pkGlow->SetAlpha(fAlpha);
			if (fAlphaStep > 0.0f && fAlphaStep < 1.0f)
				pkGlow->EnablePulse(fAlphaStep);
			pkGlow->SetRotationSpeed(std::isfinite(fRotationSpeed) ? fRotationSpeed : 0.0f);
			pkGlow->SetRenderingMode(0);
			pkGlow->SetScale(m_fScale, m_fScale);
			pkGlow->Hide();
		}
	}

	void CSlotWindow::EnableHighLightImage(uint32_t dwIndex)
	{
		if (SSlotEntry* pk = __FindSlot(dwIndex); pk && pk->pHighLight)
			pk->bHighLight = true;
	}

	void CSlotWindow::DisableHighLightImage(uint32_t dwIndex)
	{
		SSlotEntry* pk = __FindSlot(dwIndex);
		if (!pk)
			return;
		pk->bHighLight = false;
		if (pk->pHighLight)
			pk->pHighLight->Hide();
	}

	void CSlotWindow::RefreshSlot()
	{
		OnRefresh();
		SSlotEntry* pkSlot = nullptr;
		if (!IsRendering() || !PickSlot(&pkSlot))
			return;
		const uint32_t c_dwIndex = pkSlot->dwSlotNumber;
		if (pkSlot->isItem)
		{
			__OverOutItem();
			__OverInItem(c_dwIndex);
		}
		else
		{
			__OverOutEmpty();
			__OverInEmpty(c_dwIndex);
		}
	}

	// ---- picking and hover ------------------------------------------------------------------------

	void CSlotWindow::__GetLocalMouse(int32_t* px, int32_t* py) const
	{
		int32_t x = 0, y = 0;
		if (CWindowManager* pkManager = Manager())
			pkManager->GetMousePosition(x, y);
		*px = FloatToInt32(double(x) - m_rect.left);
		*py = FloatToInt32(double(y) - m_rect.top);
	}

	bool CSlotWindow::PickSlot(SSlotEntry** ppSlot)
	{
		int32_t px = 0, py = 0;
		__GetLocalMouse(&px, &py);
		for (SSlotEntry& rkSlot : m_kSlots)
		{
			int64_t w = rkSlot.ixCellSize, h = rkSlot.iyCellSize;
			if (rkSlot.isItem)
			{
				w = std::max<int64_t>(w, Trunc(rkSlot.byxPlacedItemSize * 32.0 * m_fScale));
				h = std::max<int64_t>(h, Trunc(rkSlot.byyPlacedItemSize * 32.0 * m_fScale));
			}
			if (rkSlot.ixPosition <= px && px <= rkSlot.ixPosition + w && rkSlot.iyPosition <= py && py <= rkSlot.iyPosition + h)
			{
				*ppSlot = &rkSlot;
				return true;
			}
		}
		return false;
	}

	void CSlotWindow::__CallSlotEvent(const char* c_szEvent, uint32_t dwIndex) const
	{
		__CallMade(c_szEvent, m_kHandler.IsSet() ? K4Py_BuildValue("(i)", int(dwIndex)) : nullptr);
	}

	void CSlotWindow::__CallSlotEvent(const char* c_szEvent) const { __CallMade(c_szEvent); }

	bool CSlotWindow::__OverInItem(uint32_t dwIndex)
	{
		const SSlotEntry* c_pk = __FindSlot(dwIndex);
		if (!c_pk || !c_pk->isItem)
			return false;
		if (dwIndex != m_dwOverInItemNumber)
		{
			m_dwOverInItemNumber = dwIndex;
			__CallSlotEvent("OnOverInItem", dwIndex);
		}
		return true;
	}

	bool CSlotWindow::__OverInEmpty(uint32_t dwIndex)
	{
		const SSlotEntry* c_pk = __FindSlot(dwIndex);
		if (!c_pk || c_pk->isItem)
			return false;
		if (dwIndex != m_dwOverInEmptyNumber)
		{
			m_dwOverInEmptyNumber = dwIndex;
			__CallSlotEvent("OnOverIn", dwIndex);
		}
		return true;
	}

	void CSlotWindow::__OverOutItem()
	{
		if (m_dwOverInItemNumber == NO_SLOT)
			return;
		m_dwOverInItemNumber = NO_SLOT;
		__CallSlotEvent("OnOverOutItem");
	}

	void CSlotWindow::__OverOutEmpty()
	{
		if (m_dwOverInEmptyNumber == NO_SLOT)
			return;
		m_dwOverInEmptyNumber = NO_SLOT;
		__CallSlotEvent("OnOverOut");
	}

	void CSlotWindow::__OverInSlot(uint32_t dwIndex)
	{
		const SSlotEntry* c_pk = __FindSlot(dwIndex);
		if (c_pk && c_pk->isItem)
			__OverInItem(dwIndex);
		else
			__OverInEmpty(dwIndex);
	}

	void CSlotWindow::__OverOutSlot(uint32_t dwIndex)
	{
		const SSlotEntry* c_pk = __FindSlot(dwIndex);
		if (c_pk && c_pk->isItem)
			__OverOutItem();
		else
			__OverOutEmpty();
	}

	void CSlotWindow::OnMouseOver()
	{
		CWindowManager* pkManager = Manager();
		SSlotEntry* pkSlot = nullptr;
		if (pkManager && pkManager->GetOverWindow() == this && PickSlot(&pkSlot))
		{
			const uint32_t c_dwIndex = pkSlot->dwSlotNumber;
			if (__OverInItem(c_dwIndex))
				return;
			__OverOutItem();
			if (__OverInEmpty(c_dwIndex))
				return;
		}
		else
			__OverOutItem();
		__OverOutEmpty();
	}

	void CSlotWindow::OnMouseOverOut()
	{
		__OverOutItem();
		__OverOutEmpty();
	}

	// ---- buttons ----------------------------------------------------------------------------------

	bool CSlotWindow::OnMouseLeftButtonDown()
	{
		CWindowManager* pkManager = Manager();
		SSlotEntry* pkSlot = nullptr;
		if (!PickSlot(&pkSlot))
		{
			if (pkManager)
				pkManager->DeattachIcon();
			return true;
		}
		const uint32_t c_dwIndex = pkSlot->dwSlotNumber;
		if (!pkSlot->isItem || pkSlot->HasState(SSlotEntry::STATE_LOCK))
		{
			__CallSlotEvent("OnSelectEmptySlot", c_dwIndex);
			return true;
		}
		__CallSlotEvent("OnSelectItemSlot", c_dwIndex);
		if (pkManager && pkManager->IsAttaching())
			__OverOutItem();
		return true;
	}

	bool CSlotWindow::OnMouseLeftButtonUp()
	{
		CWindowManager* pkManager = Manager();
		if (!pkManager || !pkManager->IsAttaching())
			return false;
		int32_t mx = 0, my = 0, px = 0, py = 0;
		pkManager->GetMousePosition(mx, my);
		pkManager->GetPickedPosition(px, py);
		const int64_t c_lDistance = std::llabs(int64_t(mx) - px) + std::llabs(int64_t(my) - py);
		if (!IsIn(mx, my))
			return false;
		if (c_lDistance >= TAP_DISTANCE)
		{
			CSlotWindow* pkTarget = dynamic_cast<CSlotWindow*>(pkManager->GetOverWindow());
			if (!pkTarget || !pkTarget->IsType(Type()))
				return true;
			SSlotEntry* pkSlot = nullptr;
			if (!pkTarget->PickSlot(&pkSlot))
			{
				pkManager->DeattachIcon();
				return true;
			}
			const uint32_t c_dwIndex = pkSlot->dwSlotNumber;
			if (pkSlot->isItem)
			{
				pkTarget->__CallSlotEvent("OnSelectItemSlot", c_dwIndex);
				if (pkManager->IsAttaching())
					pkTarget->__OverOutItem();
			}
			else
				pkTarget->__CallSlotEvent("OnSelectEmptySlot", c_dwIndex);
			return true;
		}
		SSlotEntry* pkSlot = nullptr;
		if (PickSlot(&pkSlot) && pkSlot->isItem)
		{
			__CallSlotEvent("OnTapItemSlot", pkSlot->dwSlotNumber);
			return true;
		}
		return false;
	}

	bool CSlotWindow::OnMouseLeftButtonDoubleClick()
	{
		SSlotEntry* pkSlot = nullptr;
		if (PickSlot(&pkSlot) && pkSlot->isItem)
			__CallSlotEvent("OnUseSlot", pkSlot->dwSlotNumber);
		return true;
	}

	bool CSlotWindow::OnMouseRightButtonDown()
	{
		SSlotEntry* pkSlot = nullptr;
		if (PickSlot(&pkSlot))
			__CallSlotEvent(pkSlot->isItem ? "OnUnselectItemSlot" : "OnUnselectEmptySlot", pkSlot->dwSlotNumber);
		return true;
	}

	// ---- update and drawing ------------------------------------------------------------------------

	void CSlotWindow::OnUpdate()
	{
		for (uint32_t dwIndex : m_kFinishedEffects)
			if (SSlotEntry* pk = __FindSlot(dwIndex))
				pk->pFinish.reset();
		m_kFinishedEffects.clear();
		for (auto& rakRow : m_apkActivation)
			for (std::unique_ptr<CAniImageBox>& rpk : rakRow)
				if (rpk)
					rpk->Update();
		if (m_pkBlockAnimation)
			m_pkBlockAnimation->Update();
	}

	void CSlotWindow::__RenderBar(int32_t iLeft, int32_t iTop, int32_t iRight, int32_t iBottom, float r, float g, float b, float a) const
	{
		if (!CanDraw())
			return;
		CScreen kScreen;
		kScreen.SetDiffuseColor(r, g, b, a);
		kScreen.RenderBar2d(float(iLeft), float(iTop), float(iRight), float(iBottom), 0.0f);
	}

	void CSlotWindow::__RenderSlotBar(const SSlotEntry& c_rkSlot, float r, float g, float b, float a) const
	{
		const int64_t c_lLeft = int64_t(m_rect.left) + c_rkSlot.ixPosition;
		const int64_t c_lTop = int64_t(m_rect.top) + c_rkSlot.iyPosition;
		__RenderBar(FloatToInt32(double(c_lLeft)), FloatToInt32(double(c_lTop)), FloatToInt32(double(c_lLeft + c_rkSlot.ixCellSize)),
		            FloatToInt32(double(c_lTop + c_rkSlot.iyCellSize)), r, g, b, a);
	}

	void CSlotWindow::RenderAttachTarget()
	{
		CWindowManager* pkManager = Manager();
		if (!pkManager || !pkManager->IsAttaching())
			return;
		int32_t px = 0, py = 0;
		__GetLocalMouse(&px, &py);
		for (const SSlotEntry& c_rkSlot : m_kSlots)
		{
			if (c_rkSlot.ixPosition <= px && px <= int64_t(c_rkSlot.ixPosition) + c_rkSlot.ixCellSize && c_rkSlot.iyPosition <= py &&
			    py <= int64_t(c_rkSlot.iyPosition) + c_rkSlot.iyCellSize)
			{
				__RenderSlotBar(c_rkSlot, 1.0f, 1.0f, 1.0f, 0.5f);
				return;
			}
		}
	}

	void CSlotWindow::RenderSelection()
	{
		for (uint32_t dwIndex : m_kSelected)
			if (const SSlotEntry* c_pk = __FindSlot(dwIndex))
				__RenderSlotBar(*c_pk, 1.0f, 1.0f, 1.0f, 0.5f);
	}

	void CSlotWindow::__StartFinishEffect(SSlotEntry& rkSlot)
	{
		auto pkEffect = std::make_unique<CCoolTimeFinishEffect>(this, rkSlot.dwSlotNumber);
		LoadFrames(*pkEffect, c_szFinishFolder, FINISH_FRAMES, m_fScale);
		pkEffect->SetCurrentFrame(0);
		pkEffect->SetDelay(FINISH_DELAY);
		rkSlot.pFinish = std::move(pkEffect);
	}

	// The sweep in a fixed translucent black (the owner would otherwise inherit whatever colour
	// was set last); the countdown is drawn by the caller after the cover button and the count.
	void CSlotWindow::__RenderCoolTime(SSlotEntry& rkSlot, float fNow)
	{
		const float c_fElapsed = fNow - rkSlot.fStartCoolTime;
		const float c_fCenterX = float(Sum(m_rect.left, rkSlot.ixPosition)) + 16.0f * m_fScale;
		const float c_fCenterY = float(Sum(m_rect.top, rkSlot.iyPosition)) + 16.0f * m_fScale;
		if (CanDraw())
		{
			CScreen kScreen;
			kScreen.SetDiffuseColor(0.0f, 0.0f, 0.0f, 0.5f);
			kScreen.RenderCoolTimeBox(c_fCenterX, c_fCenterY, 16.0f * m_fScale, c_fElapsed / rkSlot.fCoolTime);
		}
		if (rkSlot.fCoolTime <= c_fElapsed)
		{
			if (c_fElapsed - rkSlot.fCoolTime < 1.0f)
				__StartFinishEffect(rkSlot);
			rkSlot.fCoolTime = rkSlot.fStartCoolTime = 0.0f;
		}
	}

	void CSlotWindow::__RenderIcon(SSlotEntry& rkSlot, float fLeft, float fTop)
	{
		if (!rkSlot.pInstance)
			return;
		rkSlot.pInstance->SetPosition(fLeft, fTop);
		if (!CanDraw())
			return;
		SPointFilter kFilter(m_fScale != 1.0f);
		rkSlot.pInstance->Render();
	}

	void CSlotWindow::OnRender()
	{
		const bool c_bDraw = CanDraw();
		const float c_fNow = __Now();

		if (m_pkBaseImageInstance && c_bDraw)
		{
			SPointFilter kFilter(m_fScale != 1.0f);
			const bool c_bOwnBatch = !IsBoardImageBatchActive();
			if (c_bOwnBatch)
				BeginBoardImageBatch();
			for (const SSlotEntry& c_rkSlot : m_kSlots)
			{
				if (!c_rkSlot.bRenderBaseSlotImage)
					continue;
				m_pkBaseImageInstance->SetPosition(float(Sum(m_rect.left, c_rkSlot.ixPosition)), float(Sum(m_rect.top, c_rkSlot.iyPosition)));
				m_pkBaseImageInstance->Render();
			}
			if (c_bOwnBatch)
				FlushBoardImageBatch();
		}

		if (m_iSlotStyle == SLOT_STYLE_PICK_UP)
			RenderAttachTarget();
		else if (m_iSlotStyle == SLOT_STYLE_SELECT)
			RenderSelection();

		if (c_bDraw)
			for (CWindow* pkChild : __SnapshotChildren())
				if (!pkChild->IsDestroyed() && pkChild->GetParent() == this)
					pkChild->OnRender();

		for (SSlotEntry& rkSlot : m_kSlots)
		{
			const int32_t x = rkSlot.ixPosition, y = rkSlot.iyPosition;
			const float c_fLeft = float(Sum(m_rect.left, x)), c_fTop = float(Sum(m_rect.top, y));
			if (rkSlot.pSlotButton)
				rkSlot.pSlotButton->SetPosition(Sum(x, 1), Sum(y, 19));
			if (rkSlot.pSignImage)
				rkSlot.pSignImage->SetPosition(Sum(x, -7), Sum(y, 10));
			__RenderIcon(rkSlot, c_fLeft, c_fTop);
			if (rkSlot.pCoverImage)
			{
				rkSlot.pCoverImage->SetPosition(int32_t(c_fLeft), int32_t(c_fTop));
				if (c_bDraw)
					rkSlot.pCoverImage->Render();
			}

			CCoverButton* pkCover = static_cast<CCoverButton*>(rkSlot.pCoverButton);
			if (!rkSlot.isItem)
			{
				if (rkSlot.HasState(SSlotEntry::STATE_ALWAYS_RENDER_COVER) && pkCover)
				{
					pkCover->Show();
					pkCover->SetPosition(x, y);
					if (c_bDraw)
						pkCover->RenderButton();
				}
				continue;
			}

			if (rkSlot.HasState(SSlotEntry::STATE_DISABLE))
				__RenderSlotBar(rkSlot, 1.0f, 0.0f, 0.0f, 0.3f);
			float fRemaining = 0.0f;
			if (rkSlot.fCoolTime > 0.0f)
			{
				__RenderCoolTime(rkSlot, c_fNow);
				if (rkSlot.fCoolTime > 0.0f)
					fRemaining = rkSlot.fCoolTime - (c_fNow - rkSlot.fStartCoolTime);
			}
			if (pkCover)
			{
				pkCover->SetPosition(x, y);
				if (c_bDraw)
					pkCover->RenderButton();
			}
			if (rkSlot.pNumberLine)
			{
				rkSlot.pNumberLine->SetPosition(Sum(x, Trunc(rkSlot.byxPlacedItemSize * 32.0 * m_fScale), -4),
				                                Sum(y, Trunc(rkSlot.byyPlacedItemSize * 32.0 * m_fScale), -10));
				rkSlot.pNumberLine->Update();
				if (c_bDraw)
					rkSlot.pNumberLine->Render();
			}
			if (fRemaining > 0.0f && c_bDraw)
				RenderCoolTimeText(c_fLeft + 16.0f * m_fScale, c_fTop + 16.0f * m_fScale, fRemaining);
			if (rkSlot.pFinish)
			{
				rkSlot.pFinish->SetPosition(x, y);
				rkSlot.pFinish->Update();
				// An effect that played to its end stays until this window's next update.
				if (c_bDraw)
					rkSlot.pFinish->Render();
			}
			const int c_iSize = SizeIndex(rkSlot);
			const struct { bool bOn; CAniImageBox* pkBox; const float* c_pfColor; } c_akAnimations[] = {
				{rkSlot.bActive, m_apkActivation[0][c_iSize].get(), rkSlot.afActiveColor},
				{rkSlot.bActiveR, m_apkActivation[1][c_iSize].get(), rkSlot.afActiveColorR},
				{rkSlot.bBlocked, m_pkBlockAnimation.get(), nullptr}};
			for (const auto& c : c_akAnimations)
			{
				if (!c.bOn || !c.pkBox)
					continue;
				if (c.c_pfColor)
					c.pkBox->SetDiffuseColor(c.c_pfColor[0], c.c_pfColor[1], c.c_pfColor[2], c.c_pfColor[3]);
				c.pkBox->SetPosition(int32_t(c_fLeft), int32_t(c_fTop));
				if (c_bDraw)
					c.pkBox->Render();
			}
			if (rkSlot.pHighLight && rkSlot.bHighLight)
			{
				rkSlot.pHighLight->Show();
				rkSlot.pHighLight->SetPosition(x, y);
			}
		}

		for (const SSlotEntry& c_rkSlot : m_kSlots)
			if (c_rkSlot.isItem && c_rkSlot.HasState(SSlotEntry::STATE_LOCK))
				__RenderSlotBar(c_rkSlot, 0.0f, 0.0f, 0.0f, 0.5f);
	}
}
