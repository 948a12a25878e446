#pragma once
// The window of item and skill slots (inventory pages, equipment, quick slots, skill pages,
// shops): its own list of slots, each with a rectangle, an item and its icon, states, a count, a
// cool time and decorations. It draws all of it in its render step and turns the pointer into
// slot events for its script object ("OnSelectItemSlot", "OnUseSlot", "OnOverInItem", ...).
// Slot numbers are the scripts'; every lookup takes the first slot of that number in list
// order, and an unknown number makes an operation do nothing (queries answer false or 0).
// Main thread only.
#include "ui/Button.h"
#include "ui/ImageWidgets.h"
#include "ui/TextWidgets.h"
#include "ui/Window.h"

#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CGraphicImage;
class CGraphicImageInstance;

namespace UI
{
	class CSlotWindow;

	struct SImageInstanceReturn { void operator()(CGraphicImageInstance* pkInstance) const; };	// back to its pool
	using TImageInstancePtr = std::unique_ptr<CGraphicImageInstance, SImageInstanceReturn>;

	// One slot. Positions and sizes are window-local pixels already multiplied by the window scale.
	struct SSlotEntry
	{
		enum EState : uint32_t { STATE_LOCK = 1, STATE_DISABLE = 4, STATE_ALWAYS_RENDER_COVER = 8 };

		uint32_t dwState            = 0;
		uint32_t dwSlotNumber       = 0;
		uint32_t dwAnchorSlotNumber = 0xFFFFFFFF;	// the slot whose item covers this one (grids)
		int32_t  iItemIndex         = 0;
		bool     isItem             = false;
		float    fCoolTime          = 0.0f;			// seconds; 0: none running
		float    fStartCoolTime     = 0.0f;			// game seconds at its start
		bool     bActive            = false;		// activation animation of kind 0
		bool     bActiveR           = false;		// kind 1
		bool     bBlocked           = false;
		int32_t  ixPosition = 0, iyPosition = 0;
		int32_t  ixCellSize = 0, iyCellSize = 0;
		uint8_t  byxPlacedItemSize = 1, byyPlacedItemSize = 1;	// cells the item covers
		TImageInstancePtr            pInstance;			// the icon
		std::unique_ptr<CNumberLine> pNumberLine;		// the count, drawn by the window
		bool     bRenderBaseSlotImage = true;
		CWindow* pCoverButton  = nullptr;	// a CCoverButton child; destroyed through the manager
		CWindow* pSlotButton   = nullptr;	// a CSlotButton child
		CImageBox* pSignImage  = nullptr;	// the requirement sign, a child
		std::unique_ptr<CAniImageBox> pFinish;	// a CCoolTimeFinishEffect
		float    afActiveColor[4]  = {1.0f, 1.0f, 1.0f, 0.5f};
		float    afActiveColorR[4] = {1.0f, 1.0f, 1.0f, 0.5f};
		bool     bHighLight       = false;
		CWindow* pHighLight       = nullptr;	// a CHighLightImage child
		std::shared_ptr<CImageBox> pCoverImage;	// drawn over the icon; not a child

		bool HasState(uint32_t dw) const { return (dwState & dw) != 0; }
	};

	// A cool time kept aside under a store key (a skill page not shown, say).
	struct SStoredCoolTime
	{
		float fCoolTime      = 0.0f;
		float fStartCoolTime = 0.0f;
		bool  bActive        = false;
	};
	using TStoredCoolTimes = std::map<uint32_t, std::map<uint32_t, SStoredCoolTime>>;	// key -> slot -> value

	class CSlotWindow : public CWindow
	{
	public:
		enum ESlotStyle { SLOT_STYLE_NONE = 0, SLOT_STYLE_PICK_UP = 1, SLOT_STYLE_SELECT = 2 };
		enum EColorType
		{
			COLOR_TYPE_ORANGE = 0, COLOR_TYPE_WHITE = 1, COLOR_TYPE_RED = 2, COLOR_TYPE_GREEN = 3,
			COLOR_TYPE_YELLOW = 4, COLOR_TYPE_SKY = 5, COLOR_TYPE_PINK = 6,
		};
		enum { ACTIVATION_KINDS = 2, ACTIVATION_SIZES = 3, TAP_DISTANCE = 10 };
		static constexpr uint32_t NO_SLOT = 0xFFFFFFFFu;

		class CSlotButton;
		class CCoverButton;
		class CHighLightImage;
		class CCoolTimeFinishEffect;

		explicit CSlotWindow(PyObject* poHandler);
		~CSlotWindow() override;

		// The game clock in seconds the cool times run on; tests set their own (null: CTimer's).
		using TSecondsClock = float (*)();
		static void SetSecondsClock(TSecondsClock pfnClock);

		static uint32_t Type();	// CRC-32 of "CSlotWindow"
		bool IsType(uint32_t dwType) const override;

		// ---- the slot list ----
		void AppendSlot(uint32_t dwIndex, int32_t ixPosition, int32_t iyPosition, int32_t ixCellSize, int32_t iyCellSize);
		void ClearSlot(uint32_t dwIndex);
		void ClearAllSlot();
		bool HasSlot(uint32_t dwIndex) const;
		uint32_t GetSlotCount() const;
		// The icon image may be null; the colour is the icon's (the scripts' default is white).
		void SetSlot(uint32_t dwIndex, int32_t iItemIndex, int32_t iWidth, int32_t iHeight, CGraphicImage* pkImage,
		             float r = 1.0f, float g = 1.0f, float b = 1.0f, float a = 1.0f);
		void SetSlotCount(uint32_t dwIndex, int32_t iCount);					// 0 removes the count
		void SetSlotCountNew(uint32_t dwIndex, int32_t iKind, int32_t iCount);	// kinds 0..3; others keep the count

		// ---- states ----
		void LockSlot(uint32_t dwIndex);
		void UnlockSlot(uint32_t dwIndex);
		void EnableSlot(uint32_t dwIndex);
		void DisableSlot(uint32_t dwIndex);
		void SetAlwaysRenderCoverButton(uint32_t dwIndex, bool bAlways);
		void BlockSlot(uint32_t dwIndex);
		void DeBlockSlot(uint32_t dwIndex);
		void ActivateSlot(uint32_t dwIndex)    { __ActivateSlot(dwIndex, 0); }
		void DeactivateSlot(uint32_t dwIndex)  { __DeactivateSlot(dwIndex, 0); }
		void ActivateSlotR(uint32_t dwIndex)   { __ActivateSlot(dwIndex, 1); }
		void DeactivateSlotR(uint32_t dwIndex) { __DeactivateSlot(dwIndex, 1); }
		void ShowSlotBaseImage(uint32_t dwIndex);
		void HideSlotBaseImage(uint32_t dwIndex);
		void SetSlotDiffuseColor(uint32_t dwIndex, int32_t iColorType);
		void SetSlotDiffuseColorR(uint32_t dwIndex, int32_t iColorType);
		static void GetColorOfType(int32_t iColorType, float* pfRGBA);			// unlisted types: white

		// ---- window settings ----
		void SetSlotType(int32_t iType)          { m_iSlotType = iType; }
		void SetSlotStyle(int32_t iStyle)        { m_iSlotStyle = iStyle; }
		void SetUseMode(int32_t iFlag)           { m_iUseMode = iFlag; }
		void SetUsableItem(int32_t iFlag)        { m_iUsableItem = iFlag; }
		bool SetSlotScale(float fScale);			// false: not finite, 0 or less, or unchanged
		void SetSlotBaseImage(const char* c_szFileName, float r, float g, float b, float a);
		int32_t GetSlotStyle() const             { return m_iSlotStyle; }
		float   GetSlotScale() const             { return m_fScale; }

		// ---- cool times (seconds; the start is game time) ----
		void SetSlotCoolTime(uint32_t dwIndex, float fCoolTime, float fElapsedTime = 0.0f);
		void StoreSlotCoolTime(uint32_t dwKey, uint32_t dwSlotIndex, float fCoolTime, float fElapsedTime = 0.0f);
		void RestoreSlotCoolTime(uint32_t dwKey);
		void TransferSlotCoolTime(uint32_t dwFromIndex, uint32_t dwToIndex);	// the entries of key 1 only
		const TStoredCoolTimes& GetStoredCoolTimes() const { return m_kStoredCoolTimes; }

		// ---- selection ----
		void     SelectSlot(uint32_t dwIndex);		// toggles; empty slots are never selected
		void     ClearSelected()                   { m_kSelected.clear(); }
		uint32_t GetSelectedSlotCount() const      { return uint32_t(m_kSelected.size()); }
		uint32_t GetSelectedSlotNumber(uint32_t dwOrder) const;	// NO_SLOT past the end
		bool     IsSelectedSlot(uint32_t dwIndex) const;

		// ---- decorations ----
		void SetCoverButton(uint32_t dwIndex, const char* c_szUpImage, const char* c_szOverImage, const char* c_szDownImage,
		                    const char* c_szDisableImage, bool bLeftButtonEnable, bool bRightButtonEnable);
		void EnableCoverButton(uint32_t dwIndex);
		void DisableCoverButton(uint32_t dwIndex);
		bool IsDisableCoverButton(uint32_t dwIndex) const;	// the button's enabled flag; false without one
		void AppendSlotButton(const char* c_szUpImage, const char* c_szOverImage, const char* c_szDownImage);
		void ShowSlotButton(uint32_t dwIndex);
		void HideAllSlotButton();
		void AppendRequirementSignImage(const char* c_szImageName);
		void ShowRequirementSign(uint32_t dwIndex);
		void HideRequirementSign(uint32_t dwIndex);
		void SetSlotCoverImage(uint32_t dwIndex, const char* c_szFileName);
		void EnableSlotCoverImage(uint32_t dwIndex, bool bEnable);
		// Every slot gets a glow; the number and the file name are not used. Colour 0xRRGGBB.
		void AppendHighLightImage(uint32_t dwIndex, const char* c_szFileName, float fAlphaStep, float fRotationSpeed,
		                          float fAlpha, uint32_t dwColor);
		void EnableHighLightImage(uint32_t dwIndex);
		void DisableHighLightImage(uint32_t dwIndex);
		void RefreshSlot();

		// ---- reading the slots (tests, the grid) ----
		const SSlotEntry* GetSlot(uint32_t dwIndex) const;	// the first of that number, or null
		const std::list<SSlotEntry>& GetSlots() const { return m_kSlots; }
		const std::vector<uint32_t>& GetSelectedList() const { return m_kSelected; }
		CAniImageBox* GetActivationAnimation(int iKind, int iSizeIndex) const;	// null before first use
		CButton*      GetCoverButton(uint32_t dwIndex) const;
		CButton*      GetSlotButton(uint32_t dwIndex) const;
		CExpandedImageBox* GetHighLight(uint32_t dwIndex) const;
		CAniImageBox* GetFinishEffect(uint32_t dwIndex) const;

		// ---- window operations ----
		void OnRender() override;
		void OnUpdate() override;
		void OnMouseOverOut() override;
		void OnMouseOver() override;
		bool OnMouseLeftButtonDown() override;
		bool OnMouseLeftButtonUp() override;
		bool OnMouseLeftButtonDoubleClick() override;
		bool OnMouseRightButtonDown() override;

		virtual void RenderAttachTarget();
		virtual void RenderSelection();
		virtual bool PickSlot(SSlotEntry** ppSlot);	// the slot under the cursor
		virtual void OnRefresh() {}

	protected:
		virtual void __OnClearAllSlot() {}				// the grid forgets its cells
		template <typename T> T* __AddDecoration(std::unique_ptr<T> pkWindow);
		SSlotEntry* __FindSlot(uint32_t dwIndex);
		const SSlotEntry* __FindSlot(uint32_t dwIndex) const;
		void __InitSlot(SSlotEntry& rkSlot);				// the cleared state of ClearSlot
		void __ClearSlot(SSlotEntry& rkSlot);
		void __DestroySlotObjects(SSlotEntry& rkSlot);
		void __RenderSlotBar(const SSlotEntry& c_rkSlot, float r, float g, float b, float a) const;
		void __RenderBar(int32_t iLeft, int32_t iTop, int32_t iRight, int32_t iBottom, float r, float g, float b, float a) const;
		void __GetLocalMouse(int32_t* px, int32_t* py) const;

		// The hover steps the decorations share.
		bool __OverInItem(uint32_t dwIndex);
		bool __OverInEmpty(uint32_t dwIndex);
		void __OverOutItem();
		void __OverOutEmpty();
		void __OverInSlot(uint32_t dwIndex);				// the item-in test, else the empty-in test
		void __OverOutSlot(uint32_t dwIndex);				// the item-out step, else the empty-out step

		void __ActivateSlot(uint32_t dwIndex, int iKind);
		void __DeactivateSlot(uint32_t dwIndex, int iKind);
		void __CreateActivationAnimation(int iKind, int iSizeIndex);
		void __CreateBlockAnimation();
		void __StartFinishEffect(SSlotEntry& rkSlot);
		void __RenderCoolTime(SSlotEntry& rkSlot, float fNow);
		void __RenderIcon(SSlotEntry& rkSlot, float fLeft, float fTop);
		void __CallSlotEvent(const char* c_szEvent, uint32_t dwIndex) const;
		void __CallSlotEvent(const char* c_szEvent) const;
		void __ScaleButton(CButton* pkButton, float fScale);
		void __PlaceSlotButton(SSlotEntry& rkSlot);
		void __FinishedEffect(uint32_t dwIndex)            { m_kFinishedEffects.push_back(dwIndex); }
		static float __Now();								// game seconds

		int32_t  m_iSlotType  = 0;
		int32_t  m_iSlotStyle = SLOT_STYLE_PICK_UP;
		std::vector<uint32_t> m_kSelected;
		std::list<SSlotEntry> m_kSlots;
		uint32_t m_dwOverInEmptyNumber = NO_SLOT;
		uint32_t m_dwOverInItemNumber  = NO_SLOT;
		TStoredCoolTimes m_kStoredCoolTimes;
		int32_t  m_iUseMode    = 0;
		int32_t  m_iUsableItem = 0;
		TImageInstancePtr m_pkBaseImageInstance;
		float    m_fScale = 1.0f;
		std::unique_ptr<CAniImageBox> m_apkActivation[ACTIVATION_KINDS][ACTIVATION_SIZES];
		std::unique_ptr<CAniImageBox> m_pkBlockAnimation;
		std::deque<uint32_t> m_kFinishedEffects;
	};
}
