// The widgets without a device: type answers of every class, shape colours and the bar in an open
// batch, the buttons' notifications, the animated box's ticks, a missing mark, the render-target
// window's binding.
#include "UiTestSupport.h"

#include "ui/Button.h"
#include "ui/ImageWidgets.h"
#include "ui/ShapeWidgets.h"
#include "ui/TextWidgets.h"
#include "ui/UiRenderTarget.h"

#include "base/CRC32.h"
#include "base/ResourceManager.h"
#include "base/TextCodePage.h"
#include "graphics/BoardBatch.h"
#include "graphics/GraphicImageInstance.h"
#include "graphics/GraphicMarkInstance.h"
#include "graphics/RenderTargetManager.h"
#include "graphics/StateManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using k4test::TakeLog;
using UI::CWindow;

namespace
{
	// The type number of a class is the CRC32 of its name, which lets the table below name the
	// expected type as text.
	uint32_t Crc(const char* c_sz) { return GetCRC32(c_sz, std::strlen(c_sz)); }

	TEST(Widgets, TypeAnswersOfEveryClass)
	{
		struct SCase
		{
			const char*                             c_szName;
			// A factory and not an instance, so each window is built and destroyed within its own
			// turn of the loop.
			std::function<std::unique_ptr<CWindow>()> fnMake;
			bool                                    bWindow;
			const char*                             c_szOwn;	// null: none of its own
		};
		// Three patterns occur among the types asked for: a class answers to CWindow alone, to
		// CWindow and its own name (CBar3D), or to its own name but not to CWindow
		// (CExpandedImageBox and CAniImageBox).
		const SCase c_akCases[] = {
			{"CWindow", [] { return std::make_unique<CWindow>(nullptr); }, true, nullptr},
			{"CLayer", [] { return std::make_unique<UI::CLayer>(); }, true, nullptr},
			{"CBox", [] { return std::make_unique<UI::CBox>(nullptr); }, true, nullptr},
			{"CBar", [] { return std::make_unique<UI::CBar>(nullptr); }, true, nullptr},
			{"CLine", [] { return std::make_unique<UI::CLine>(nullptr); }, true, nullptr},
			{"CBar3D", [] { return std::make_unique<UI::CBar3D>(nullptr); }, true, "CBar3D"},
			{"CButton", [] { return std::make_unique<UI::CButton>(nullptr); }, true, nullptr},
			{"CRadioButton", [] { return std::make_unique<UI::CRadioButton>(nullptr); }, true, nullptr},
			{"CToggleButton", [] { return std::make_unique<UI::CToggleButton>(nullptr); }, true, nullptr},
			{"CDragButton", [] { return std::make_unique<UI::CDragButton>(nullptr); }, true, nullptr},
			{"CImageBox", [] { return std::make_unique<UI::CImageBox>(nullptr); }, true, nullptr},
			{"CExpandedImageBox", [] { return std::make_unique<UI::CExpandedImageBox>(nullptr); }, false, "CExpandedImageBox"},
			{"CMarkBox", [] { return std::make_unique<UI::CMarkBox>(nullptr); }, true, nullptr},
			{"CAniImageBox", [] { return std::make_unique<UI::CAniImageBox>(nullptr); }, false, "CAniImageBox"},
			{"CUiRenderTarget", [] { return std::make_unique<UI::CUiRenderTarget>(nullptr); }, true, nullptr},
			{"CTextLine", [] { return std::make_unique<UI::CTextLine>(nullptr); }, true, nullptr},
			{"CNumberLine", [] { return std::make_unique<UI::CNumberLine>(static_cast<PyObject*>(nullptr)); }, true, nullptr},
		};
		// CSlotWindow has no row above, so every class in the table must refuse it.
		const uint32_t c_adwOthers[] = {Crc("CBar3D"), Crc("CExpandedImageBox"), Crc("CAniImageBox"), Crc("CSlotWindow")};
		for (const SCase& c : c_akCases)
		{
			std::unique_ptr<CWindow> pkWindow = c.fnMake();
			EXPECT_EQ(pkWindow->IsType(CWindow::Type()), c.bWindow) << c.c_szName;
			// A null c_szOwn ends the condition before Crc is called, whose strlen needs a real
			// string.
			for (uint32_t dwOther : c_adwOthers)
				EXPECT_EQ(pkWindow->IsType(dwOther), c.c_szOwn && dwOther == Crc(c.c_szOwn)) << c.c_szName << " " << dwOther;
		}
	}

	TEST(Widgets, ShapeColours)
	{
		UI::CBar3D kBar3D(nullptr);
		EXPECT_EQ(kBar3D.GetLeftColor(), 0xFF333333u);	// grey 51
		EXPECT_EQ(kBar3D.GetRightColor(), 0xFFB3B3B3u);	// grey 179
		EXPECT_EQ(kBar3D.GetCenterColor(), 0xFF000000u);
		kBar3D.SetColor(1, 2, 3);
		EXPECT_EQ(kBar3D.GetLeftColor() + kBar3D.GetRightColor() + kBar3D.GetCenterColor(), 6u);
		// The qualified call bypasses any override, so it tests the base version itself: the
		// centre stays at the 3 set above.
		kBar3D.CWindow::SetColor(7);	// the base's colour setter changes nothing
		EXPECT_EQ(kBar3D.GetCenterColor(), 3u);
		UI::CBox kBox(nullptr);
		EXPECT_EQ(kBox.GetColor(), 0xFF000000u);
		// Through the base reference the colour reaches the box only if its own setter overrides a
		// virtual one, since the base version stores nothing.
		CWindow& rkWindow = kBox;
		rkWindow.SetColor(0x80FF0000u);
		EXPECT_EQ(kBox.GetColor(), 0x80FF0000u);
	}

	// A global, because the observer is a plain function without a context argument. The vertices
	// are copied so that the checks don't depend on the caller's array after the flush.
	std::vector<std::pair<const CGraphicTexture*, std::vector<SPDTVertex>>> g_kDraws;
	void ObserveDraw(const CGraphicTexture* c_pk, const SPDTVertex* c_pkVertices, uint32_t u)
	{
		g_kDraws.emplace_back(c_pk, std::vector<SPDTVertex>(c_pkVertices, c_pkVertices + u));
	}

	// Two renders inside one open batch must come out as one draw. Each bar is a quad of two
	// triangles, so 2 x 2 x 3 = 12 vertices are expected, the first at the bar's position (10, 5).
	TEST(Widgets, ABarJoinsAnOpenBoardBatch)
	{
		CStateManager kStates;
		g_kDraws.clear();
		SetBoardDrawObserver(ObserveDraw);
		UI::CBar kBar(nullptr);
		kBar.SetSize(30, 20);
		kBar.SetPosition(10, 5);
		kBar.SetColor(0xFF00FF00u);
		BeginBoardImageBatch();
		kBar.OnRender();
		kBar.OnRender();
		EXPECT_TRUE(g_kDraws.empty());	// both quads wait in the batch
		FlushBoardImageBatch();
		// Taken off before the ASSERT lines: a failing one returns at once and would leave the
		// observer installed for later tests.
		SetBoardDrawObserver(nullptr);
		ASSERT_EQ(g_kDraws.size(), 1u);
		EXPECT_EQ(g_kDraws[0].first, nullptr);	// untextured
		ASSERT_EQ(g_kDraws[0].second.size(), 12u);
		const SPDTVertex& c_rkFirst = g_kDraws[0].second[0];
		EXPECT_EQ(c_rkFirst.x, 10.0f);
		EXPECT_EQ(c_rkFirst.y, 5.0f);
		EXPECT_EQ(c_rkFirst.dwColor, 0xFF00FF00u);
	}

	struct SButtons : public k4test::SUiFixture
	{
		// Builds a button of class T, 50 x 20, with a handler of the same name, so the log shows
		// which button was called. The manager takes ownership; the cast only gives back the type
		// that was just made.
		template <typename T>
		T* Make(const char* c_szName, int x, int y)
		{
			T* pkButton = static_cast<T*>(kManager.RegisterWindow(std::make_unique<T>(k4test::NewHandler(c_szName)), "UI"));
			pkButton->SetName(c_szName);
			pkButton->SetSize(50, 20);
			pkButton->SetPosition(x, y);
			pkButton->Show();
			return pkButton;
		}
		// Goes through the manager, which works out the window under the pointer and sends the
		// over and out calls that the tests expect.
		void Move(int x, int y) { kManager.HandleMouseMove(x, y); }
	};

	TEST(Buttons, PressedThenReleasedElsewhereCallsNothing)
	{
		SButtons t;
		UI::CButton* pkButton = t.Make<UI::CButton>("ok", 0, 0);
		// With this flag set, the release at (210, 10) goes to the window under the pointer and
		// not to the button that was pressed. The log therefore has a DownEvent but no CallEvent.
		EXPECT_TRUE(pkButton->IsFlag(CWindow::FLAG_NOT_CAPTURE));
		t.Add("under", 200, 0, 100, 100);
		t.Move(10, 10);
		t.kManager.HandleLeftButtonDown(10, 10);
		EXPECT_TRUE(pkButton->IsPressed());
		t.Move(210, 10);
		t.kManager.HandleLeftButtonUp(210, 10);
		EXPECT_EQ(TakeLog(), "ok.ShowToolTip|ok.DownEvent|ok.HideToolTip|under.OnMouseOverIn|under.OnMouseLeftButtonUp");
		EXPECT_FALSE(pkButton->IsPressed());
	}

	TEST(Buttons, DoubleClicksPressTwice)
	{
		SButtons t;
		UI::CButton* pkButton = t.Make<UI::CButton>("b", 0, 0);
		UI::CToggleButton* pkToggle = t.Make<UI::CToggleButton>("t", 100, 0);
		// The pointer has to be over the button before it is pressed; the tooltip call this causes
		// is dropped from the log.
		t.Move(10, 10);
		TakeLog();
		t.kManager.HandleLeftButtonDown(10, 10);
		t.kManager.HandleLeftButtonUp(10, 10);
		// The double click arrives in place of the second button down. The plain button takes it
		// as a full press, so two clicks give two pairs of DownEvent and CallEvent.
		t.kManager.HandleLeftButtonDoubleClick(10, 10);
		t.kManager.HandleLeftButtonUp(10, 10);
		EXPECT_EQ(TakeLog(), "b.DownEvent|b.CallEvent|b.DownEvent|b.CallEvent");
		EXPECT_EQ(pkButton->GetCurrentVisualIndex(), 1);	// released inside: the over image

		t.Move(110, 10);
		TakeLog();
		t.kManager.HandleLeftButtonDown(110, 10);
		t.kManager.HandleLeftButtonUp(110, 10);
		t.kManager.HandleLeftButtonDoubleClick(110, 10);
		t.kManager.HandleLeftButtonUp(110, 10);
		// The first click puts the toggle down and the second takes it up again. DownEvent comes
		// with the first press alone, unlike the plain button above.
		EXPECT_EQ(TakeLog(), "t.DownEvent|t.OnToggleDown|t.OnToggleUp");
		EXPECT_FALSE(pkToggle->IsPressed());
	}

	TEST(Buttons, RadioStaysDownUntilTheScriptSetsItUp)
	{
		SButtons t;
		UI::CRadioButton* pkRadio = t.Make<UI::CRadioButton>("r", 0, 0);
		t.Move(10, 10);
		// The second click finds the radio button already down and adds nothing, so the log holds
		// one DownEvent and one CallEvent for two clicks.
		for (int i = 0; i < 2; ++i)
		{
			t.kManager.HandleLeftButtonDown(10, 10);
			t.kManager.HandleLeftButtonUp(10, 10);
		}
		t.Move(300, 300);
		EXPECT_EQ(TakeLog(), "r.ShowToolTip|r.DownEvent|r.CallEvent|r.HideToolTip");
		EXPECT_TRUE(pkRadio->IsPressed());
		EXPECT_EQ(pkRadio->GetCurrentVisualIndex(), 2);	// the pointer left: still the down image
		// The release, the second click and the pointer leaving all kept it down; an explicit
		// SetUp is what ends the state.
		pkRadio->SetUp();
		EXPECT_FALSE(pkRadio->IsPressed());
	}

	TEST(Buttons, DisabledButtonsIgnoreThePointer)
	{
		SButtons t;
		UI::CButton* pkButton = t.Make<UI::CButton>("d", 0, 0);
		pkButton->Disable();
		t.Move(10, 10);
		t.kManager.HandleLeftButtonDown(10, 10);
		t.kManager.HandleLeftButtonUp(10, 10);
		t.Move(300, 300);
		// Not even the tooltip calls come while the button is disabled.
		EXPECT_EQ(TakeLog(), "");
		pkButton->Enable();
		// Index 0 is the normal image, 1 the over image and 2 the down image. The moves and clicks
		// made while disabled have left no trace in the state.
		EXPECT_EQ(pkButton->GetCurrentVisualIndex(), 0);
		EXPECT_TRUE(pkButton->IsEnable());
	}

	TEST(Buttons, ScaleTwiceQuadruplesAndDragButtonsStayInTheirArea)
	{
		SButtons t;
		UI::CButton* pkButton = t.Make<UI::CButton>("s", 0, 0);
		pkButton->SetSize(10, 10);
		// The scale applies to the current size, not to an original one: 10 becomes 20, then 40.
		pkButton->SetScale(2.0f, 2.0f);
		pkButton->SetScale(2.0f, 2.0f);
		EXPECT_EQ(pkButton->GetWidth(), 40);
		EXPECT_EQ(pkButton->GetHeight(), 40);

		UI::CDragButton* pkDrag = t.Make<UI::CDragButton>("drag", 0, 0);
		// Unlike the plain button, a drag button goes without this flag; the next test drags one
		// far outside its own rectangle.
		EXPECT_FALSE(pkDrag->IsFlag(CWindow::FLAG_NOT_CAPTURE));
		pkDrag->SetSize(10, 10);
		pkDrag->SetRestrictMovementArea(0, 0, 100, 20);
		// The largest x allowed is the area's width less the button's: 100 - 10 = 90, so 500
		// becomes 90. -5 becomes 0 and 45 stays. A button 200 wide would give 100 - 200 = -100,
		// and is put at 0 instead.
		struct { int x, iWidth, iExpected; } const c_akCases[] = {{500, 10, 90}, {-5, 10, 0}, {45, 10, 45}, {50, 200, 0}};
		for (const auto& c : c_akCases)
		{
			pkDrag->SetSize(c.iWidth, 10);
			pkDrag->SetPosition(c.x, 0);
			int32_t x = 0, y = 0;
			pkDrag->GetPosition(x, y);
			EXPECT_EQ(x, c.iExpected) << c.x << " " << c.iWidth;
			// The rectangle has to follow at once, without an update in between, because it is
			// compared right after SetPosition.
			EXPECT_EQ(pkDrag->GetRect().left, c.iExpected);
		}
		// The last case left the button 200 wide, so the size is put back before the pointer part.
		pkDrag->SetSize(10, 10);
		pkDrag->SetPosition(0, 0);
		t.Move(5, 5);
		TakeLog();
		t.Move(300, 300);
		// A drag button reports both the tooltip and the over-out call when the pointer leaves;
		// the plain button in the first test reported only the tooltip.
		EXPECT_EQ(TakeLog(), "drag.HideToolTip|drag.OnMouseOverOut");
	}

	TEST(Buttons, DragButtonsMoveWithThePointerAndTellWhilePressed)
	{
		SButtons t;
		UI::CDragButton* pkDrag = t.Make<UI::CDragButton>("knob", 0, 0);
		pkDrag->SetSize(10, 10);
		// Make doesn't set this flag, and the button needs it to follow the pointer.
		pkDrag->AddFlag(CWindow::FLAG_MOVABLE);
		pkDrag->SetRestrictMovementArea(0, 0, 100, 10);
		t.Move(5, 5);
		t.kManager.HandleLeftButtonDown(5, 5);
		t.Move(500, 5);
		t.kManager.HandleLeftButtonUp(500, 5);
		// The pointer went to 500, but the same limit holds for dragging as for SetPosition: 100 -
		// 10 = 90.
		EXPECT_EQ(pkDrag->GetRect().left, 90);
		// Only the presence of the two calls is checked, not their order or number.
		const std::string c_strLog = TakeLog();
		EXPECT_NE(c_strLog.find("knob.DownEvent"), std::string::npos);
		EXPECT_NE(c_strLog.find("knob.OnMove"), std::string::npos);
	}

	TEST(ImageWidgets, AnimatedBoxWithoutFramesEndsEveryDelay)
	{
		k4test::SUiFixture f;
		// The box belongs to no manager, so the test calls OnUpdate itself and each call is one
		// tick. With a delay of 4, 12 ticks end a frame three times, even though there is no frame
		// to show.
		UI::CAniImageBox kBox(k4test::NewHandler("ani"));
		kBox.SetDelay(4);
		for (int i = 0; i < 12; ++i)
			kBox.OnUpdate();
		EXPECT_EQ(TakeLog(), "ani.OnEndFrame|ani.OnEndFrame|ani.OnEndFrame");
		kBox.AppendImage("missing.tga");	// no image: nothing appended
		EXPECT_EQ(kBox.GetFrameCount(), 0u);
	}

	TEST(ImageWidgets, MissingMarkIsZeroByZeroAndMissingImagesFail)
	{
		CResourceManager kResources;
		UI::CMarkBox kMark(nullptr);
		// Starts from a size other than zero, so that 0 x 0 afterwards proves the failed load
		// reset it.
		kMark.SetSize(5, 5);
		// Keeps the expected message out of the test output; its text is not checked.
		testing::internal::CaptureStderr();
		kMark.LoadImage("mark/missing.tga");
		testing::internal::GetCapturedStderr();
		EXPECT_EQ(kMark.GetWidth(), 0);
		EXPECT_EQ(kMark.GetHeight(), 0);

		UI::CImageBox kImage(nullptr);
		// An empty name fails before an instance is made, while a missing file fails after it. The
		// two cases differ in what GetInstance returns.
		EXPECT_FALSE(kImage.LoadImage(""));
		EXPECT_EQ(kImage.GetInstance(), nullptr);
		EXPECT_FALSE(kImage.LoadImage("missing.xyz"));
		EXPECT_NE(kImage.GetInstance(), nullptr);	// the fresh empty instance stays
		EXPECT_EQ(kImage.GetImageWidth(), 0);
		kImage.Show();
		kImage.OnRender();	// draws nothing
		// Both boxes are still alive at the end of the test, so they must give up their instances
		// by hand before the pools are destroyed below.
		kImage.OnDestroyInstance();
		kMark.OnDestroyInstance();
		CGraphicImageInstance::DestroyPool();	// the instances went back to their pools
		CGraphicMarkInstance::DestroyPool();
	}

	TEST(RenderTargetWindow, BindingNeedsATargetAndTheUnboundLineComesOnce)
	{
		CRenderTargetManager kTargets;
		UI::CUiRenderTarget kWindow(nullptr);
		kWindow.SetSize(64, 32);
		kWindow.Show();
		testing::internal::CaptureStderr();
		// The failed call must leave the window unbound, which the number -1 stands for. The size
		// in the message is the window's own, 64 x 32.
		EXPECT_FALSE(kWindow.SetRenderTarget(44));	// no device: the target cannot be made
		const std::string c_strErr = testing::internal::GetCapturedStderr();
		EXPECT_NE(c_strErr.find("CRenderTargetManager could not create the texture. w 64 h 32"), std::string::npos);
		EXPECT_EQ(kWindow.GetRenderTargetNumber(), -1);
		// A fresh capture, so that the message of the failed binding is not mixed with what
		// drawing prints.
		testing::internal::CaptureStderr();
		for (int i = 0; i < 3; ++i)
			kWindow.OnRender();
		const std::string c_strDraw = testing::internal::GetCapturedStderr();
		EXPECT_NE(c_strDraw.find("SetRenderingRect -> target empty!"), std::string::npos);
		// The first and the last place of the text are the same, so it was printed once for three
		// draws.
		EXPECT_EQ(c_strDraw.find("SetRenderingRect -> target empty!"), c_strDraw.rfind("SetRenderingRect -> target empty!"));
	}

	TEST(TextLine, SettingsReachItsTextInstance)
	{
		UI::CTextLine kLine(nullptr);
		// Held by reference, so each later check reads the live state that the setters of the line
		// have changed.
		const CGraphicTextInstance& c_rkText = kLine.GetTextInstance();
		EXPECT_EQ(c_rkText.GetColor(), PackColorARGBClamped(0.78f, 0.78f, 0.78f, 1.0f));
		// The alignments are compared as bare numbers, which pins the enum values too: 1 and 16 by
		// default, 3 for right and 48 for bottom.
		EXPECT_EQ(c_rkText.GetHorizontalAlign(), 1);
		EXPECT_EQ(c_rkText.GetVerticalAlign(), 16);
		kLine.SetHorizontalAlign(CGraphicTextInstance::HORIZONTAL_ALIGN_RIGHT);
		kLine.SetVerticalAlign(CGraphicTextInstance::VERTICAL_ALIGN_BOTTOM);
		kLine.SetMax(12);
		kLine.SetSecret(true);
		kLine.SetOutline(true);
		kLine.SetMultiLine(true);
		kLine.SetLimitWidth(80.0f);
		kLine.SetFontColor(0x80102030u);
		EXPECT_EQ(c_rkText.GetHorizontalAlign(), 3);
		EXPECT_EQ(c_rkText.GetVerticalAlign(), 48);
		EXPECT_EQ(c_rkText.GetMax(), 12);
		EXPECT_TRUE(c_rkText.IsSecret() && c_rkText.IsOutline() && c_rkText.IsMultiLine());
		EXPECT_EQ(c_rkText.GetLimitWidth(), 80.0f);
		EXPECT_EQ(c_rkText.GetColor(), 0x80102030u);

		EXPECT_EQ(c_rkText.GetFeather(), 0.0f);
		// The line takes a switch, the instance an amount: on gives 0.5, off gives 0.
		kLine.SetFeather(true);
		EXPECT_EQ(c_rkText.GetFeather(), 0.5f);
		kLine.SetFeather(false);
		EXPECT_EQ(c_rkText.GetFeather(), 0.0f);
		EXPECT_FALSE(c_rkText.IsEnterToken());
		kLine.SetEnterToken(true);
		EXPECT_TRUE(c_rkText.IsEnterToken());

		kLine.SetText("Merhaba");
		EXPECT_EQ(kLine.GetText(), "Merhaba");
		// Null counts as empty text and clears what was there.
		kLine.SetText(nullptr);
		EXPECT_EQ(kLine.GetText(), "");
		kLine.SetFontName("missing");	// no such ".fnt": no font, no crash
		EXPECT_EQ(c_rkText.GetFont(), nullptr);
	}

	TEST(TextLine, ArabicCodePageAnchorsTheTextAtTheRightEdge)
	{
		k4test::SUiFixture f;
		UI::CTextLine* pkLine = f.kManager.RegisterTextLine(nullptr, "UI");
		ASSERT_NE(pkLine, nullptr);
		pkLine->SetSize(120, 16);
		pkLine->SetPosition(30, 40);
		// The position reaches the text instance through UpdateRect, so it is called again after
		// each change of the code page.
		pkLine->UpdateRect();
		EXPECT_EQ(pkLine->GetTextInstance().GetPositionX(), 30.0f);
		EXPECT_EQ(pkLine->GetTextInstance().GetPositionY(), 40.0f);
		// Under the Arabic page 1256 the anchor is the right edge, 30 + 120 = 150; under 1254 it
		// is the left edge, 30.
		SetTextCodePage(1256);
		pkLine->UpdateRect();
		const float c_fRtlX = pkLine->GetTextInstance().GetPositionX();
		SetTextCodePage(1254);
		pkLine->UpdateRect();
		const float c_fLtrX = pkLine->GetTextInstance().GetPositionX();
		// The code page is global to the process, so it is reset here; both positions are already
		// stored.
		ResetTextCodePage();
		EXPECT_EQ(c_fRtlX, 150.0f);
		EXPECT_EQ(c_fLtrX, 30.0f);
	}

	TEST(TextLine, OnlyAnEditLineCallsItsScriptEveryFrame)
	{
		k4test::SUiFixture f;
		UI::CTextLine* pkLine = f.kManager.RegisterTextLine(k4test::NewHandler("edit"), "UI");
		ASSERT_NE(pkLine, nullptr);
		pkLine->Show();
		TakeLog();
		f.kManager.Update();
		f.kManager.Update();
		EXPECT_EQ(TakeLog(), "");
		// Showing the cursor is what turns the line into an edit line. From then on each Update
		// calls the script once, until the line is hidden.
		pkLine->ShowCursor();
		f.kManager.Update();
		f.kManager.Update();
		EXPECT_EQ(TakeLog(), "edit.OnUpdate|edit.OnUpdate");
		pkLine->Hide();
		f.kManager.Update();
		EXPECT_EQ(TakeLog(), "");
	}

	TEST(TextLine, RegistrationNeedsALayer)
	{
		k4test::SUiFixture f;
		// For both kinds of line an unknown layer gives null, not a window without a parent.
		EXPECT_EQ(f.kManager.RegisterTextLine(nullptr, "NOWHERE"), nullptr);
		EXPECT_EQ(f.kManager.RegisterNumberLine(nullptr, "NOWHERE"), nullptr);
		TakeLog();
		UI::CNumberLine* pkNumber = f.kManager.RegisterNumberLine(nullptr, "TOP_MOST");
		ASSERT_NE(pkNumber, nullptr);
		EXPECT_EQ(pkNumber->GetParent(), f.kManager.GetLayer("TOP_MOST"));
		// A new number line already has this path before anything sets one.
		EXPECT_EQ(pkNumber->GetPath(), "d:/vesk work/ui/game/taskbar/");
		EXPECT_TRUE(f.kManager.IsLive(pkNumber));
	}
}
