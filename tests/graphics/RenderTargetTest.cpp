// Render targets on llvmpipe with a recording preview model: the manager's numbers, the model's
// calls and camera, rotation, visibility, backgrounds, the refused sizes, the golden of a target
// drawn back to the screen, and the renderTarget module's effects on real targets.
#include "tests/graphics/ImageTestSupport.h"

#include "graphics/Camera.h"
#include "graphics/GraphicImageInstance.h"
#include "graphics/PythonGraphic.h"
#include "graphics/PythonGraphicModules.h"
#include "graphics/RenderTargetManager.h"
#include "graphics/RenderTargetModel.h"
#include "script/PythonLauncher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace imagetest;

namespace
{
	// Drives render targets through their manager with a model that draws nothing and only notes
	// what is asked of it. Factory and model write to this one list, so a test can check the order
	// of calls across both. The fixture empties it in SetUp, and tests clear it again before a
	// step whose calls they compare as a whole. A target is created by number, given a model or
	// background, made visible and given a rectangle, and then updated, deformed or rendered
	// through the manager. The last test takes the same road from a Python script.
	std::vector<std::string> s_vecCalls;

	// Rotation and updates are kept as values and Show is not noted at all, so hundreds of updates
	// leave the compared call lists short.
	class CRecordingModel : public IRenderTargetModel
	{
	public:
		void SetPixelPosition(float, float, float) override { s_vecCalls.push_back("position"); }
		void ClearAttachingEffect() override { s_vecCalls.push_back("clear effects"); }
		void RefreshMotionMode() override { s_vecCalls.push_back("motion mode"); }
		void SetLoopMotion(uint32_t dwMotion, float, float) override { s_vecCalls.push_back("loop " + std::to_string(dwMotion)); }
		void SetPreviewFlag() override { s_vecCalls.push_back("preview"); }
		void SetRotation(float f) override { m_fRotation = f; }
		void ChangeShape(uint32_t dw) override { s_vecCalls.push_back("armor " + std::to_string(dw)); }
		void ChangeHair(uint32_t dw) override { s_vecCalls.push_back("hair " + std::to_string(dw)); }
		void ChangeWeapon(uint32_t dw) override { s_vecCalls.push_back("weapon " + std::to_string(dw)); }
		void Update() override { ++m_iUpdates; }
		void Deform() override { s_vecCalls.push_back("deform"); }
		void Show() override {}
		void Render() override
		{
			// Reads the camera that is current at the moment of drawing, so the entry shows
			// whether the target switched to its own camera before calling Render. The coordinates
			// are cut to whole numbers.
			const SVector3& c_rkEye = CCameraManager::Instance().GetCurrentCamera()->GetEye();
			s_vecCalls.push_back("render from " + std::to_string(int(c_rkEye.x)) + "," + std::to_string(int(c_rkEye.y)) + "," +
				std::to_string(int(c_rkEye.z)));
		}
		// Starts at -1 so that a rotation of 0 passed by the target can be told from none at all.
		float m_fRotation = -1.0f;
		int   m_iUpdates  = 0;
	};

	class CRecordingFactory : public IRenderTargetModelFactory
	{
	public:
		IRenderTargetModel* CreateModel(int iType, int iRace) override
		{
			// Noted before the refusal below, so a failed creation leaves an entry too.
			s_vecCalls.push_back("create type " + std::to_string(iType) + " race " + std::to_string(iRace));
			// Race 99 plays the race whose model cannot be made.
			if (iRace == 99)
				return nullptr;
			m_pkLast = new CRecordingModel;
			return m_pkLast;
		}
		// Only observes: the model goes to the caller and is not deleted here. After a refused
		// race it still points at the model made before.
		CRecordingModel* m_pkLast = nullptr;
	};

	class RenderTarget : public CImageTest
	{
	protected:
		void SetUp() override
		{
			CImageTest::SetUp();
			s_vecCalls.clear();
			m_pkGraphic = std::make_unique<CPythonGraphic>();
			m_pkTargets = std::make_unique<CRenderTargetManager>();
		}
		void TearDown() override
		{
			// Targets go first, then the graphic object, then the base fixture, the reverse of
			// SetUp. Left to the destructors, both would go only after the base's TearDown had
			// run.
			m_pkTargets.reset();
			m_pkGraphic.reset();
			CImageTest::TearDown();
		}
		CCameraManager                        m_kCameras;
		CRecordingFactory                     m_kFactory;
		std::unique_ptr<CPythonGraphic>       m_pkGraphic;
		std::unique_ptr<CRenderTargetManager> m_pkTargets;
	};
}

TEST_F(RenderTarget, NumbersSizesAndOrder)
{
	// Number 0 is not accepted for a target.
	EXPECT_FALSE(m_pkTargets->CreateRenderTarget(0, 64, 64));
	EXPECT_TRUE(m_pkTargets->CreateRenderTarget(5, 64, 64));
	// A number in use is refused and the first target stays; its width is still 64 further down.
	EXPECT_FALSE(m_pkTargets->CreateRenderTarget(5, 32, 32));
	testing::internal::CaptureStderr();
	EXPECT_FALSE(m_pkTargets->CreateRenderTarget(6, 0, 64));
	// A zero side and a side of 16385 are both refused, and neither number stays registered: the
	// count below is 1, for target 5 alone.
	EXPECT_FALSE(m_pkTargets->CreateRenderTarget(7, 64, 16385));
	EXPECT_NE(testing::internal::GetCapturedStderr().find("CRenderTarget::CRenderTarget: Could not create CGraphicRenderTargetTexture 64x16385"),
		std::string::npos);
	EXPECT_EQ(m_pkTargets->GetCount(), 1u);
	// This shared pointer keeps the target usable after the manager has dropped its number.
	std::shared_ptr<CRenderTarget> pk = m_pkTargets->GetRenderTarget(5);
	ASSERT_NE(pk, nullptr);
	EXPECT_EQ(m_pkTargets->GetRenderTarget(6), nullptr);
	m_pkTargets->RemoveRenderTarget(5);
	EXPECT_EQ(m_pkTargets->GetRenderTarget(5), nullptr);
	EXPECT_EQ(pk->GetTexture().GetImageDescWidth(), 64);	// alive while referenced
	pk->ReleaseTextures();
	EXPECT_FALSE(pk->GetTexture().IsValid());
	pk->Restore();
	EXPECT_TRUE(pk->GetTexture().IsValid());
	// Released by the game's leave step, the frame buffer is made again by the next draw into it
	// (the selection's preview after the game): nothing is drawn past it onto the screen.
	pk->ReleaseTextures();
	// Called on a released texture on purpose: it must make the frame buffer again and leave it
	// pushed, until ResetRenderTarget takes it off.
	EXPECT_TRUE(pk->GetTexture().SetRenderTarget());
	EXPECT_TRUE(pk->GetTexture().IsValid());
	EXPECT_TRUE(pk->GetTexture().IsPushed());
	pk->GetTexture().ResetRenderTarget();
	EXPECT_FALSE(pk->GetTexture().IsPushed());
}

TEST_F(RenderTarget, ModelsRotateOnlyWhileVisible)
{
	ASSERT_TRUE(m_pkTargets->CreateRenderTarget(1, 64, 64));
	CRenderTarget& rk = *m_pkTargets->GetRenderTarget(1);
	rk.SelectModel(7);
	// Selecting makes the model and then prepares it in this order. Race 7 is created as type 6,
	// while race 8 further down becomes type 1.
	const std::vector<std::string> c_vecSelect = {"create type 6 race 7", "position", "clear effects", "motion mode", "loop 1", "preview"};
	EXPECT_EQ(s_vecCalls, c_vecSelect);
	// Selecting sets up camera 3 for this target, yet camera 1 has to be current again afterwards.
	EXPECT_EQ(m_kCameras.GetCamera(3)->GetTargetHeight(), 110.0f);
	EXPECT_EQ(m_kCameras.GetCurrentCameraNum(), 1);	// restored
	CRecordingModel* pkModel = m_kFactory.m_pkLast;

	// Hidden: no update, no rotation, no part changes.
	m_pkTargets->UpdateModels();
	EXPECT_EQ(pkModel->m_iUpdates, 0);
	// A part change on a hidden target is dropped, so the list keeps its length.
	rk.SetArmor(3);
	EXPECT_EQ(s_vecCalls.size(), c_vecSelect.size());

	rk.SetVisibility(true);
	// Each update turns the model by one degree. After 360 of them the angle is 360 and not yet
	// wrapped; the 361st sets it to 0.
	for (int i = 0; i < 360; ++i)
		m_pkTargets->UpdateModels();
	EXPECT_EQ(rk.GetRotation(), 360.0f);
	m_pkTargets->UpdateModels();
	EXPECT_EQ(rk.GetRotation(), 0.0f);
	// 360 + 1 updates while visible; the one made while hidden is not counted.
	EXPECT_EQ(pkModel->m_iUpdates, 361);
	EXPECT_EQ(m_kCameras.GetCamera(3)->GetEye().y, -1100.0f);
	rk.SetRotating(false);
	// With rotation off the angle moves only by what is added: 0 + 45 + 45 = 90. The update passes
	// it to the model without adding a degree.
	rk.AddRotation(45);
	rk.AddRotation(45);
	m_pkTargets->UpdateModels();
	EXPECT_EQ(rk.GetRotation(), 90.0f);
	EXPECT_EQ(pkModel->m_fRotation, 90.0f);

	s_vecCalls.clear();
	// Takes armor first and hair second but applies the hair first, as the expected list shows.
	rk.SetPiece(10, 20);
	rk.SetWeapon(30);
	m_pkTargets->DeformModels();
	EXPECT_EQ(s_vecCalls, (std::vector<std::string>{"hair 20", "armor 10", "weapon 30", "deform"}));

	// Race 8 is an NPC; a failed creation leaves no model.
	s_vecCalls.clear();
	rk.SelectModel(8);
	EXPECT_EQ(s_vecCalls.front(), "create type 1 race 8");
	// The model of race 8 is given up as well, so a failed selection does not leave the old one on
	// show.
	rk.SelectModel(99);
	EXPECT_FALSE(rk.HasModel());
	rk.SelectModel(1);
	m_pkTargets->DeleteAllModels();
	EXPECT_FALSE(rk.HasModel());
}

TEST_F(RenderTarget, ModelsAreDrawnFromTheirCamerasIntoTheirRectangles)
{
	ASSERT_TRUE(m_pkTargets->CreateRenderTarget(1, 64, 64));
	ASSERT_TRUE(m_pkTargets->CreateRenderTarget(180, 64, 64));
	for (uint8_t by : {1, 180})
	{
		CRenderTarget& rk = *m_pkTargets->GetRenderTarget(by);
		rk.SelectModel(2);
		rk.SetVisibility(true);
		rk.SetRenderingRect({0, 0, 64, 64});
	}
	BeginFrame();
	s_vecCalls.clear();
	m_pkTargets->RenderModels();
	EndFrameAndCapture();
	// One entry per target with different eyes, so the camera is switched between the two draws.
	EXPECT_EQ(s_vecCalls, (std::vector<std::string>{"render from 500,0,100", "render from 500,-1100,100"}));
	// Rendering the previews must hand back camera 1 and leave fog on for whatever is drawn next.
	EXPECT_EQ(m_kCameras.GetCurrentCameraNum(), 1);
	EXPECT_EQ(STATEMANAGER.GetRenderState(D3DRS_FOGENABLE), 1u);

	// An empty rectangle draws no model; a hidden target neither.
	m_pkTargets->GetRenderTarget(1)->SetRenderingRect({10, 10, 10, 40});
	// The other target has just been given a rectangle from 10 to 10, so zero wide. Each target
	// now has its own reason to be skipped, and one empty list proves both.
	m_pkTargets->GetRenderTarget(180)->SetVisibility(false);
	BeginFrame();
	s_vecCalls.clear();
	m_pkTargets->RenderModels();
	EndFrameAndCapture();
	EXPECT_TRUE(s_vecCalls.empty());
}

TEST_F(RenderTarget, BackgroundsThatDidNotLoadAreRefused)
{
	WriteBytes("ui/bg.tga", WriteImage(Quadrants(32, 16), IMAGE_WRITE_TGA));
	// The file exists but holds a single byte and is no image, a different failure from the
	// missing file.
	WriteBytes("ui/model.gr2", {1});
	ASSERT_TRUE(m_pkTargets->CreateRenderTarget(2, 64, 64));
	CRenderTarget& rk = *m_pkTargets->GetRenderTarget(2);
	EXPECT_FALSE(rk.SetBackground("ui/missing.tga", 64, 64));
	EXPECT_FALSE(rk.HasBackground());
	EXPECT_FALSE(rk.SetBackground("ui/model.gr2", 64, 64));
	// Succeeds after two refusals, so a refused file does not use up the target's one background.
	// The 32 x 16 image stretched to 64 x 32 gives a scale of 2 on both axes.
	EXPECT_TRUE(rk.SetBackground("ui/bg.tga", 64, 32));
	EXPECT_EQ(rk.GetBackground()->GetScaleX(), 2.0f);
	EXPECT_EQ(rk.GetBackground()->GetScaleY(), 2.0f);
	EXPECT_FALSE(rk.SetBackground("ui/bg.tga", 64, 64));	// a second one is ignored
}

// A background whose top half is red and bottom half blue, drawn into a target and the target
// drawn back to the screen: red stays on top (no second flip on the bottom-left-origin layer).
TEST_F(RenderTarget, TopHeavyBackgroundDrawsUpright)
{
	SRGBAImage kBackground(16, 16);
	// Rows 0 to 3 of the 16 are red; below them the left half is blue and the right half green. No
	// two edges match, so a flip or a mirror would show.
	for (uint32_t y = 0; y < 16; ++y)
		for (uint32_t x = 0; x < 16; ++x)
			kBackground.Set(x, y, y < 4 ? 0xFFFF0000 : (x < 8 ? 0xFF0000FF : 0xFF00FF00));
	WriteBytes("ui/top.png", WriteImage(kBackground, IMAGE_WRITE_PNG));
	ASSERT_TRUE(m_pkTargets->CreateRenderTarget(3, 64, 64));
	CRenderTarget& rk = *m_pkTargets->GetRenderTarget(3);
	ASSERT_TRUE(rk.SetBackground("ui/top.png", 64, 64));
	rk.SetVisibility(true);
	rk.SetRenderingRect({8, 8, 56, 56});
	BeginFrame(0xFF202020);
	// Two passes: the background is drawn into the target here, and RenderTexture then draws the
	// target onto the screen under the interface's state.
	m_pkTargets->RenderBackgrounds();
	m_pkGraphic->SetInterfaceRenderState();
	rk.RenderTexture();
	const rendertest::SRGBImage c_kShot = EndFrameAndCapture();
	// At() does not check its coordinates, so the size is settled before pixels are read.
	ASSERT_EQ(c_kShot.uWidth, 64u);
	// The 16 rows spread over the 48 pixel rectangle give 3 pixels each, so red covers y 8 to 19
	// and 12 lies inside it. The point 16,48 falls in column 2, row 13, which is blue.
	const uint8_t* c_pTop = c_kShot.At(30, 12);
	const uint8_t* c_pBottomLeft = c_kShot.At(16, 48);
	EXPECT_GT(c_pTop[0], 200);
	EXPECT_LT(c_pTop[2], 50);
	EXPECT_GT(c_pBottomLeft[2], 200);
	EXPECT_TRUE(rendertest::MatchesGolden(c_kShot, "render_target_top_heavy"));
}

TEST_F(RenderTarget, TheModuleReachesRealTargets)
{
	CPythonLauncher kLauncher;
	ASSERT_TRUE(kLauncher.Create(""));
	// Has to run before the script, whose first line imports the module.
	initrenderTarget();
	ASSERT_TRUE(m_pkTargets->CreateRenderTarget(1, 64, 64));
	ASSERT_TRUE(m_pkTargets->CreateRenderTarget(180, 64, 64));
	// The script must finish without an uncaught error, so calls on the unknown target 77 have to
	// pass quietly; only the call with a missing argument may raise, and it is caught.
	ASSERT_TRUE(kLauncher.RunLine(
		"import renderTarget as rt\n"
		"rt.SelectModel(1, 7)\n"
		"rt.SelectModel(180, 8)\n"
		"rt.SetVisibility(1, True)\n"
		"rt.SetRotation(1, False)\n"
		"rt.SetRot(1, 45.0)\n"
		"rt.SetRot(1, 45.0)\n"
		"rotation = rt.GetRot(1)\n"
		"rt.SetZoom(1, 20.0)\n"
		"rt.SetZ(1, 50.0)\n"
		"rt.SetPiece(1, 11, 12)\n"
		"rt.SetArmor(1, 13)\n"
		"rt.SetHair(1, 14)\n"
		"rt.SetWeapon(1, 15)\n"
		"rt.SetAcce(1, 16)\n"
		"rt.SetArmor(180, 17)\n"	// hidden: no change
		"missing = rt.GetRot(77)\n"
		"rt.SetZoom(77, 1.0)\n"
		"try:\n"
		"    rt.SetZoom(1)\n"
		"    bad = 'no error'\n"
		"except TypeError as e:\n"
		"    bad = str(e)\n"
		"rt.DeleteModel(180)\n"));
	PyObject* poMain = kLauncher.GetMainDict();
	// SetRot adds to the angle: twice 45 gives 90. GetRot on an unknown target answers 0.
	EXPECT_EQ(PyFloat_AsDouble(PyDict_GetItemString(poMain, "rotation")), 90.0);
	EXPECT_EQ(PyFloat_AsDouble(PyDict_GetItemString(poMain, "missing")), 0.0);
	EXPECT_STREQ(PyUnicode_AsUTF8(PyDict_GetItemString(poMain, "bad")), "bad argument type for built-in operation");
	std::shared_ptr<CRenderTarget> pk = m_pkTargets->GetRenderTarget(1);
	EXPECT_EQ(pk->GetZoom(), 20.0f);
	EXPECT_EQ(pk->GetZ(), 50.0f);
	EXPECT_TRUE(pk->IsVisible());
	EXPECT_EQ(m_pkTargets->GetRenderTarget(180), nullptr);	// DeleteModel removes the target
	// SetAcce on target 1 and SetArmor on the hidden 180 come after calls listed here, so an entry
	// from either would shift these last five and fail the comparison.
	const std::vector<std::string> c_vecParts = {"hair 12", "armor 11", "armor 13", "hair 14", "weapon 15"};
	EXPECT_EQ(std::vector<std::string>(s_vecCalls.end() - 5, s_vecCalls.end()), c_vecParts);
	// The script's model for target 180 was made once, though the target itself is gone by now.
	EXPECT_EQ(std::count(s_vecCalls.begin(), s_vecCalls.end(), "create type 1 race 8"), 1);
}
