// The sky box's quads, faces, fades and geometry, the cloud and camera follow, the lens flare's
// brightness rules and elements, the screen filter, and how the outdoor map applies an
// environment record to them; the water wave. Clocks are fakes: nothing waits.
#include "graphics/Camera.h"
#include "graphics/Screen.h"
#include "graphics/StateManager.h"
#include "world/EnvironmentData.h"
#include "world/LensFlare.h"
#include "world/MapOutdoor.h"
#include "world/SkyBox.h"
#include "world/SkyClock.h"

#include "base/Random.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
	// The sky code reads time through the two functions below, so a test moves time by adding to
	// s_dwSystem. The tests here leave s_dwGame at its start value and advance only the system
	// count.
	uint32_t s_dwSystem = 0, s_dwGame = 0;
	uint32_t FakeSystem() { return s_dwSystem; }
	uint32_t FakeGame() { return s_dwGame; }

	class SkyTest : public testing::Test
	{
	protected:
		void SetUp() override
		{
			// Both counts are shared by the whole file and a test leaves s_dwSystem advanced, so
			// they are set again before each test.
			s_dwSystem = 1000;
			s_dwGame   = 1000;
			SetSkyClocks(FakeSystem, FakeGame);
		}
		// SetSkyClocks installs its functions outside the fixture, so they are taken out again
		// here. Otherwise the fakes would outlive the test.
		void TearDown() override { SetSkyClocks(nullptr, nullptr); }
	};

	// Builds one gradient entry from two RGB triples. Alpha is 1 in both colours, which is why the
	// packed colours expected below start with FF.
	SEnvironmentColorPair Pair(float r0, float g0, float b0, float r1, float g1, float b1)
	{
		SEnvironmentColorPair k;
		k.kFrom = {r0, g0, b0, 1.0f};
		k.kTo   = {r1, g1, b1, 1.0f};
		return k;
	}

	// The stored vertex of face-order corner i.
	const SPDTVertex& Corner(const CSkyObjectQuad& c_rkQuad, uint8_t i) { return c_rkQuad.GetStoredVertex(CSkyObjectQuad::GetSlot(i)); }

	// Goes through all four corners, so the result does not depend on the order in which the slot
	// table stores them. MinZ and MaxZ together give the height span of a band.
	float MinZ(const CSkyObjectQuad& q) { return std::min({Corner(q, 0).z, Corner(q, 1).z, Corner(q, 2).z, Corner(q, 3).z}); }
	float MaxZ(const CSkyObjectQuad& q) { return std::max({Corner(q, 0).z, Corner(q, 1).z, Corner(q, 2).z, Corner(q, 3).z}); }
}

TEST_F(SkyTest, QuadVerticesGoThroughTheSlotTable)
{
	CSkyObjectQuad kQuad;
	// The loop runs one past the four corners of the quad. Corner 4 would carry x = 5, a value
	// missing from the stored ones below, so an index beyond the quad must leave the others as
	// they are.
	for (uint8_t i = 0; i < 5; ++i)
		kQuad.SetVertex(i, SPDTVertex{float(i + 1), 0.0f, 0.0f, 0, 0.0f, 0.0f});
	const float c_afStored[4] = {1.0f, 3.0f, 2.0f, 4.0f};	// corners 0, 2, 1, 3 in strip order
	for (int s = 0; s < 4; ++s)
		EXPECT_EQ(kQuad.GetStoredVertex(s).x, c_afStored[s]) << "slot " << s;
}

// Runs one quad through a fade with times passed in directly, so the fake clocks play no part.
// Both the packed colour and the running flag of each stored vertex must agree with what Update
// returns.
TEST_F(SkyTest, FadesReachTheirEndColour)
{
	struct SCase
	{
		const char* szName;
		uint32_t    dwDuration, dwElapsed;
		// Packed as ARGB with each channel cut down, not rounded. Half way to (1, 0.5, 0) gives
		// red 127.5 -> 7F, green 63.75 -> 3F and blue 0, hence FF7F3F00.
		uint32_t    dwColor;
		bool        bStillFading;
	};
	const float c_afStart[4] = {0.0f, 0.0f, 0.0f, 1.0f}, c_afEnd[4] = {1.0f, 0.5f, 0.0f, 1.0f};
	// A fade has arrived once the elapsed time reaches the duration, and the colour then stays at
	// the end value however late the update comes. A duration of 0 counts as arrived even with
	// nothing elapsed, a case that a plain elapsed / duration cannot answer.
	for (const SCase& c : {SCase{"half way", 1000, 500, 0xFF7F3F00, true}, SCase{"at the end", 1000, 1000, 0xFFFF7F00, false},
	                       SCase{"past the end", 1000, 5000, 0xFFFF7F00, false}, SCase{"no duration is at its end at once", 0, 0, 0xFFFF7F00, false},
	                       SCase{"not yet begun", 1000, 0, 0xFF000000, true}})
	{
		CSkyObjectQuad kQuad;
		for (uint8_t i = 0; i < 4; ++i)
		{
			kQuad.SetStartColor(i, c_afStart);
			kQuad.SetEndColor(i, c_afEnd, c.dwDuration);
		}
		// If index 7 were folded onto a real corner, that corner would end on the start colour at
		// once, and both checks in the loop below would show it.
		kQuad.SetEndColor(7, c_afStart, 0);	// no such vertex: ignored
		// The fade counts from the time given here, so Update gets 100 plus the elapsed time and
		// not the elapsed time alone.
		kQuad.StartTransition(100);
		EXPECT_EQ(kQuad.Update(100 + c.dwElapsed), c.bStillFading) << c.szName;
		for (int s = 0; s < 4; ++s)
		{
			EXPECT_EQ(kQuad.GetStoredVertex(s).dwColor, c.dwColor) << c.szName;
			EXPECT_EQ(kQuad.GetStoredFade(s).bRunning, c.bStillFading) << c.szName;
		}
	}
}

TEST_F(SkyTest, GradientLevelsCutTheSideFacesIntoBands)
{
	CSkyBox kSky;
	kSky.SetRenderMode(CSkyObject::SKY_RENDER_MODE_DIFFUSE);
	// With no levels on a fresh box there is nothing to keep and nothing to build. The same call
	// at the end of the test, on a box that has quads, must leave them in place.
	kSky.SetGradientLevel(0, 0);
	kSky.Refresh();
	for (int f = 0; f < CSkyBox::FACE_COUNT; ++f)
		EXPECT_TRUE(kSky.GetFace(f).m_kVec_kQuad.empty()) << "no levels: nothing is built";
	EXPECT_TRUE(kSky.GetCloudFace().m_kVec_kQuad.empty());

	// Two levels above the horizon and one below give three bands per side face, listed from the
	// top down. The upper half is cut into 1 / 2 = 0.5 each and the lower half stays whole, so the
	// bands are 1 to 0.5, 0.5 to 0 and 0 to -1.
	kSky.SetGradientLevel(2, 1);
	kSky.Refresh();
	// The loop relies on the side faces being consecutive in the enumeration. The top and bottom
	// faces have one quad each whatever the levels, and would fail the count of three.
	for (int f = CSkyBox::FACE_FRONT; f <= CSkyBox::FACE_RIGHT; ++f)
	{
		const std::vector<CSkyObjectQuad>& c_rvec = kSky.GetFace(f).m_kVec_kQuad;
		ASSERT_EQ(c_rvec.size(), 3u);
		const float c_afBands[3][2] = {{0.5f, 1.0f}, {0.0f, 0.5f}, {-1.0f, 0.0f}};
		for (int k = 0; k < 3; ++k)
		{
			EXPECT_FLOAT_EQ(MinZ(c_rvec[k]), c_afBands[k][0]) << kSky.GetFace(f).m_strFaceName << " band " << k;
			EXPECT_FLOAT_EQ(MaxZ(c_rvec[k]), c_afBands[k][1]) << kSky.GetFace(f).m_strFaceName << " band " << k;
		}
	}
	const CSkyObjectQuad& c_rkFront = kSky.GetFace(CSkyBox::FACE_FRONT).m_kVec_kQuad[0];
	// Fixes the direction of the front face as well as its place: it lies at y = -1 and runs from
	// x = 1 at corner 0 to x = -1 at corner 2. Swapping the two would mirror the face.
	EXPECT_EQ(Corner(c_rkFront, 0).x, 1.0f);
	EXPECT_EQ(Corner(c_rkFront, 2).x, -1.0f);
	EXPECT_EQ(Corner(c_rkFront, 0).y, -1.0f);
	ASSERT_EQ(kSky.GetFace(CSkyBox::FACE_TOP).m_kVec_kQuad.size(), 1u);
	EXPECT_FLOAT_EQ(MinZ(kSky.GetFace(CSkyBox::FACE_TOP).m_kVec_kQuad[0]), 1.0f);
	ASSERT_EQ(kSky.GetFace(CSkyBox::FACE_BOTTOM).m_kVec_kQuad.size(), 1u);
	EXPECT_FLOAT_EQ(MaxZ(kSky.GetFace(CSkyBox::FACE_BOTTOM).m_kVec_kQuad[0]), -1.0f);
	ASSERT_EQ(kSky.GetCloudFace().m_kVec_kQuad.size(), 1u);
	EXPECT_FLOAT_EQ(MaxZ(kSky.GetCloudFace().m_kVec_kQuad[0]), 0.0f);

	kSky.SetGradientLevel(0, 0);
	kSky.Refresh();
	EXPECT_EQ(kSky.GetFace(CSkyBox::FACE_FRONT).m_kVec_kQuad.size(), 3u) << "no levels: the old quads stay";
}

TEST_F(SkyTest, TextureModeHasOneQuadPerFace)
{
	CSkyBox kSky;
	// Texture mode takes no notice of gradient levels. None are set here, and each face still gets
	// a single quad, which on the left face spans the full height from -1 to 1.
	kSky.SetRenderMode(CSkyObject::SKY_RENDER_MODE_TEXTURE);
	kSky.Refresh();
	for (int f = 0; f < CSkyBox::FACE_COUNT; ++f)
	{
		ASSERT_EQ(kSky.GetFace(f).m_kVec_kQuad.size(), 1u);
		const CSkyObjectQuad& c_rkQuad = kSky.GetFace(f).m_kVec_kQuad[0];
		// In corner order 0 to 3. Corners 0 and 2 form the lower edge and have v = 1, corners 1
		// and 3 form the upper edge and have v = 0, so the picture stands upright.
		const float c_afUV[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
		for (uint8_t i = 0; i < 4; ++i)
		{
			EXPECT_EQ(Corner(c_rkQuad, i).u, c_afUV[i][0]);
			EXPECT_EQ(Corner(c_rkQuad, i).v, c_afUV[i][1]);
		}
	}
	EXPECT_FLOAT_EQ(MinZ(kSky.GetFace(CSkyBox::FACE_LEFT).m_kVec_kQuad[0]), -1.0f);
	EXPECT_FLOAT_EQ(MaxZ(kSky.GetFace(CSkyBox::FACE_LEFT).m_kVec_kQuad[0]), 1.0f);
	EXPECT_EQ(kSky.GetCloudFace().m_kVec_kQuad.size(), 1u);
}

TEST_F(SkyTest, GradientColoursPerBandAndAShortListRepeatsItsLast)
{
	CSkyBox kSky;
	kSky.SetRenderMode(CSkyObject::SKY_RENDER_MODE_DIFFUSE);
	kSky.SetGradientLevel(2, 2);
	// The quads must exist before colours are given, since the colours are stored in their
	// vertices. Refresh therefore comes after the levels and before SetSkyColor.
	kSky.Refresh();
	const std::vector<SEnvironmentColorPair> c_vecGradient = {Pair(1, 0, 0, 0, 1, 0), Pair(0, 0, 1, 1, 1, 1)};	// two of four
	// The start and end lists are the same and the duration is 1 ms, so a single tick of the
	// system clock brings each vertex to its final colour.
	kSky.SetSkyColor(c_vecGradient, c_vecGradient, 1);
	kSky.StartTransition();
	s_dwSystem += 1;
	kSky.Update();
	EXPECT_FALSE(kSky.IsTransitioning());

	struct SCase
	{
		int      iBand;
		uint32_t dwTop, dwBottom;
	};
	// Band 0 takes the first entry, red to green, and band 1 the second, blue to white. Bands 2
	// and 3 have no entry of their own and repeat the second, so the list is not read past its
	// end.
	for (const SCase& c : {SCase{0, 0xFFFF0000, 0xFF00FF00}, SCase{1, 0xFF0000FF, 0xFFFFFFFF}, SCase{2, 0xFF0000FF, 0xFFFFFFFF},
	                       SCase{3, 0xFF0000FF, 0xFFFFFFFF}})
	{
		const CSkyObjectQuad& c_rkQuad = kSky.GetFace(CSkyBox::FACE_BACK).m_kVec_kQuad[c.iBand];
		EXPECT_EQ(Corner(c_rkQuad, 1).dwColor, c.dwTop) << "band " << c.iBand;
		EXPECT_EQ(Corner(c_rkQuad, 3).dwColor, c.dwTop) << "band " << c.iBand;
		EXPECT_EQ(Corner(c_rkQuad, 0).dwColor, c.dwBottom) << "band " << c.iBand;
		EXPECT_EQ(Corner(c_rkQuad, 2).dwColor, c.dwBottom) << "band " << c.iBand;
	}
	// The caps take the two outer ends of the gradient and so meet the side faces without a seam:
	// red as on the upper edge of band 0, white as on the lower edge of band 3.
	EXPECT_EQ(Corner(kSky.GetFace(CSkyBox::FACE_TOP).m_kVec_kQuad[0], 2).dwColor, 0xFFFF0000u) << "top: the first entry's first colour";
	EXPECT_EQ(Corner(kSky.GetFace(CSkyBox::FACE_BOTTOM).m_kVec_kQuad[0], 2).dwColor, 0xFFFFFFFFu) << "bottom: the last entry's second colour";
}

TEST_F(SkyTest, TransitionRunsUntilEveryVertexArrives)
{
	CSkyBox kSky;
	kSky.SetRenderMode(CSkyObject::SKY_RENDER_MODE_DIFFUSE);
	kSky.SetGradientLevel(1, 1);
	kSky.Refresh();
	// The sky fades over 2000 ms and the cloud over 4000 ms. The box has to report a transition
	// until the slower of the two is done, not just until the first one arrives.
	kSky.SetSkyColor({Pair(0, 0, 0, 0, 0, 0)}, {Pair(1, 1, 1, 1, 1, 1)}, 2000);
	kSky.SetCloudColor(Pair(0, 0, 0, 0, 0, 0), Pair(0, 0, 1, 0, 0, 1), 4000);
	kSky.StartTransition();
	EXPECT_TRUE(kSky.IsTransitioning());
	s_dwSystem += 1000;
	kSky.Update();
	EXPECT_TRUE(kSky.IsTransitioning());
	EXPECT_EQ(Corner(kSky.GetFace(CSkyBox::FACE_FRONT).m_kVec_kQuad[0], 0).dwColor, 0xFF7F7F7Fu);
	// Now 2000 ms in: the faces are white, while the cloud is half way to blue, 127.5 cut to 7F.
	s_dwSystem += 1000;
	kSky.Update();
	EXPECT_TRUE(kSky.IsTransitioning()) << "the cloud still fades";
	EXPECT_EQ(Corner(kSky.GetFace(CSkyBox::FACE_FRONT).m_kVec_kQuad[0], 0).dwColor, 0xFFFFFFFFu);
	EXPECT_EQ(Corner(kSky.GetCloudFace().m_kVec_kQuad[0], 0).dwColor, 0xFF00007Fu);
	s_dwSystem += 2000;
	kSky.Update();
	EXPECT_FALSE(kSky.IsTransitioning());
	EXPECT_EQ(Corner(kSky.GetCloudFace().m_kVec_kQuad[0], 3).dwColor, 0xFF0000FFu);
}

TEST_F(SkyTest, MatricesFollowAMovingCameraOnly)
{
	// The sky box is not handed a camera. It finds the current one through the manager, which
	// therefore has to exist before Update is called.
	CCameraManager kCameras;
	CCamera*       pkCamera = kCameras.GetCurrentCamera();
	ASSERT_NE(pkCamera, nullptr);
	pkCamera->SetViewParams(SVector3(100, 200, 300), SVector3(100, 300, 300), SVector3(0, 0, 1));
	CSkyBox kSky;
	kSky.SetSkyBoxScale(SVector3(10, 10, 10));
	kSky.SetCloudScale(SVector2{50, 60});
	kSky.SetCloudHeight(1000);
	kSky.Update();
	// The diagonal holds the scale and row 3 the translation. The box sits on the eye, while the
	// cloud plane is raised by its height: 300 + 1000 = 1300.
	EXPECT_EQ(kSky.GetBoxMatrix()(0, 0), 10.0f);
	EXPECT_EQ(kSky.GetBoxMatrix()(3, 1), 200.0f);
	EXPECT_EQ(kSky.GetCloudMatrix()(1, 1), 60.0f);
	EXPECT_EQ(kSky.GetCloudMatrix()(3, 2), 1300.0f);

	// The camera has not moved, so Update would have no reason of its own to rebuild the matrices.
	// The setters must force it, or a new scale would not show until the player moved.
	kSky.SetCloudHeight(0);
	kSky.SetSkyBoxScale(SVector3(20, 20, 20));
	kSky.Update();
	EXPECT_EQ(kSky.GetBoxMatrix()(0, 0), 20.0f) << "a new scale rewrites the matrices of a still camera";
	EXPECT_EQ(kSky.GetCloudMatrix()(3, 2), 300.0f);
	pkCamera->SetViewParams(SVector3(-5, 7, 9), SVector3(-5, 8, 9), SVector3(0, 0, 1));
	kSky.Update();
	EXPECT_EQ(kSky.GetBoxMatrix()(3, 0), -5.0f);
	EXPECT_EQ(kSky.GetCloudMatrix()(3, 2), 9.0f);
}

TEST_F(SkyTest, FaceTexturesAreSharedByName)
{
	CSkyBox kSky;
	kSky.SetFaceTexture("sky/side.dds", CSkyBox::FACE_FRONT);
	kSky.SetFaceTexture("sky/side.dds", CSkyBox::FACE_BACK);
	kSky.SetFaceTexture("sky/top.dds", CSkyBox::FACE_TOP);
	// The name passed with the wrong face must not enter the map either. Three accepted calls with
	// two different names leave two entries.
	kSky.SetFaceTexture("sky/never.dds", 6);	// no such face
	EXPECT_EQ(kSky.GetTextureMap().size(), 2u);
	EXPECT_EQ(kSky.GetFace(CSkyBox::FACE_BACK).m_strTextureFileName, "sky/side.dds");
	// Despite its name this empties the whole texture map: the entries here belong to box faces,
	// not to the cloud.
	kSky.ClearCloudCache();
	EXPECT_TRUE(kSky.GetTextureMap().empty());
}

TEST_F(SkyTest, LensFlareBrightnessAndOcclusion)
{
	CLensFlare kFlare;
	struct SCase
	{
		const char* szName;
		float       fMax, fA, fB, fBrightness, fIntensity;
	};
	// The first argument is limited to the maximum, 3.0 to 0.5, and the second is kept from going
	// below zero, -2.0 to 0.
	for (const SCase& c : {SCase{"centre", 1.0f, 0.45f, 1.0f, 0.45f, 1.0f}, SCase{"corner", 1.0f, 0.45f * 0.2929f, 0.2929f, 0.1318f, 0.2929f},
	                       SCase{"clamped", 0.5f, 3.0f, -2.0f, 0.5f, 0.0f}})
	{
		kFlare.SetMaxBrightness(c.fMax);
		kFlare.SetBrightness(c.fA, c.fB);
		EXPECT_NEAR(kFlare.GetBrightness(), c.fBrightness, 1e-4f) << c.szName;
		EXPECT_NEAR(kFlare.GetIntensity(), c.fIntensity, 1e-4f) << c.szName;
	}
	kFlare.SetMaxBrightness(1.0f);
	kFlare.SetBrightness(0.45f, 1.0f);
	kFlare.SetEnabled(false);
	kFlare.SetBrightness(0.0f, 0.0f);
	EXPECT_EQ(kFlare.GetIntensity(), 1.0f) << "disabled: unchanged";

	kFlare.SetEnabled(true);
	// The intensity falls with the square root of the share of differing samples: 0 of 225 leaves
	// 1, 9 of 225 gives 1 - 0.85 x 0.2 = 0.83, and all 225 leave 0.15, so the flare does not
	// vanish entirely.
	for (int k : {0, 9, 225})
	{
		// AdjustBrightness lowers the stored intensity, so each round has to start again from 1.
		kFlare.SetBrightness(0.45f, 1.0f);
		for (int i = 0; i < CLensFlare::OCCLUSION_SAMPLE_COUNT; ++i)
			kFlare.GetAfterSamples()[i] = i < k ? 1.0f : 0.0f;
		kFlare.AdjustBrightness();
		EXPECT_NEAR(kFlare.GetIntensity(), 1.0f - 0.85f * std::sqrt(float(k) / 225.0f), 1e-5f) << k << " samples differ";
	}
	// A sample that is not a number in either buffer differs, even from itself.
	for (int i = 0; i < CLensFlare::OCCLUSION_SAMPLE_COUNT; ++i)
		kFlare.GetAfterSamples()[i] = kFlare.GetBeforeSamples()[i] = 0.5f;
	// Sample 3 is not a number in one buffer and sample 4 in both, so two samples count as
	// different. A comparison of the form "difference above a limit" is false for such values and
	// would miss them.
	kFlare.GetBeforeSamples()[3] = std::nanf("");
	kFlare.GetAfterSamples()[4] = kFlare.GetBeforeSamples()[4] = std::nanf("");
	kFlare.SetBrightness(0.45f, 1.0f);
	kFlare.AdjustBrightness();
	EXPECT_NEAR(kFlare.GetIntensity(), 1.0f - 0.85f * std::sqrt(2.0f / 225.0f), 1e-5f) << "two samples are not numbers";
}

TEST_F(SkyTest, WithoutADeviceNothingFillsTheOcclusionSamples)
{
	// A visible flare in the middle of an 800 x 600 screen that no device draws.
	CGraphicBase::ms_iWidth = 800;
	CGraphicBase::ms_iHeight = 600;
	CGraphicBase::ms_kViewport = SGraphicViewport{0, 0, 800, 600, 0.0f, 1.0f};
	CGraphicBase::ms_kWorldSnapshot = SMatrix::Identity();
	CStateManager  kStates;
	CCameraManager kCameras;
	CScreen        kScreen;
	kScreen.SetPerspective(60.0f, 800.0f / 600.0f, 10.0f, 100000.0f);
	ASSERT_TRUE(kScreen.SetEyeCamera(0, 0, 100, 0, 1000, 100, 0, 0, 1));
	CLensFlare kFlare;
	for (int i = 0; i < 3; ++i)
	{
		// The vector is the way the light travels, so the sun stands in the opposite direction:
		// ahead of a camera looking along +y and a little above it.
		kFlare.Compute(SVector3(0.0f, -1.0f, -0.1f));
		ASSERT_TRUE(kFlare.IsVisible());
		const float c_fIntensity = kFlare.GetIntensity();
		// The order of a frame: Compute sets the intensity, the samples are taken before and after
		// the scene, and AdjustBrightness compares them last. With both buffers left at zero no
		// sample differs, so the intensity must stay exactly the same.
		kFlare.SampleBeforeScene();
		kFlare.SampleAfterScene();
		kFlare.AdjustBrightness();
		EXPECT_EQ(kFlare.GetIntensity(), c_fIntensity) << "frame " << i;
	}
	for (int i = 0; i < CLensFlare::OCCLUSION_SAMPLE_COUNT; ++i)
	{
		ASSERT_EQ(kFlare.GetBeforeSamples()[i], 0.0f) << i;
		ASSERT_EQ(kFlare.GetAfterSamples()[i], 0.0f) << i;
	}
	// The screen size is static and outlives the test, so it is set back to zero for the tests
	// that follow.
	CGraphicBase::ms_iWidth = CGraphicBase::ms_iHeight = 0;
}

// The sun is a point of the world: the camera alone places it on the screen, whatever world
// transform the last draw left when the camera was placed (the snapshot the screen's projection
// takes: in the sample run a character's or the name tags', which took the sun out of view).
TEST_F(SkyTest, TheSunIsPlacedByTheCameraWhateverTheLastDrawLeft)
{
	CGraphicBase::ms_iWidth = 800;
	CGraphicBase::ms_iHeight = 600;
	CGraphicBase::ms_kViewport = SGraphicViewport{0, 0, 800, 600, 0.0f, 1.0f};
	CStateManager  kStates;
	CCameraManager kCameras;
	CScreen        kScreen;
	kScreen.SetPerspective(30.0f, 800.0f / 600.0f, 10.0f, 100000.0f);
	ASSERT_TRUE(kScreen.SetEyeCamera(0, 0, 100, 0, 1000, 100, 0, 0, 1));	// along +y
	// A sun 8 degrees right of the view and 2 above it: it shows right of the centre, high.
	const SVector3 c_kSun(-0.1391f, -0.9893f, -0.0349f);
	SMatrix kTurned, kMoved, kLeft;
	MatrixRotationZ(&kTurned, 45.0f * c_fDegToRad);
	MatrixTranslation(&kMoved, 6000.0f, -37000.0f, 120.0f);
	// Turns first and then moves, the kind of world transform a placed object leaves behind.
	MatrixMultiply(&kLeft, kTurned, kMoved);
	float afX[3] = {}, afY[3] = {};
	int i = 0;
	// The identity comes first because its screen position is the reference the other two are
	// compared with.
	for (const SMatrix& c_rkLeft : {SMatrix::Identity(), kLeft, kTurned})
	{
		CGraphicBase::ms_kWorldSnapshot = c_rkLeft;
		// A new flare for each transform, so a position kept from the round before cannot hide a
		// difference.
		CLensFlare kFlare;
		kFlare.Compute(c_kSun);
		EXPECT_TRUE(kFlare.IsVisible()) << i;
		kFlare.GetPosition(&afX[i], &afY[i]);
		++i;
	}
	// The screen is 800 x 600 and y counts downwards, so right of the centre and above it means x
	// between 400 and 800 and y between 0 and 300.
	EXPECT_GT(afX[0], 400.0f);
	EXPECT_LT(afX[0], 800.0f);
	EXPECT_LT(afY[0], 300.0f);
	EXPECT_GT(afY[0], 0.0f);
	for (int k = 1; k < 3; ++k)
	{
		EXPECT_FLOAT_EQ(afX[k], afX[0]) << "left transform " << k;
		EXPECT_FLOAT_EQ(afY[k], afY[0]) << "left transform " << k;
	}
	CGraphicBase::ms_kWorldSnapshot = SMatrix::Identity();
	CGraphicBase::ms_iWidth = CGraphicBase::ms_iHeight = 0;
}

TEST_F(SkyTest, FlareElementsComeFromTheDirectory)
{
	CFlare kFlare;
	kFlare.Init("d:/vesk work/environment");
	const std::vector<CFlare::SFlareElement>& c_rvec = kFlare.GetElements();
	ASSERT_EQ(c_rvec.size(), 8u);
	struct SCase
	{
		int         i;
		const char* szFile;
		float       fPosition, fWidth, fAlpha;
	};
	// The number in a texture's name does not follow the element's index: element 0 uses flare2
	// and element 7 uses flare3. Index, file and size therefore have to be checked together.
	for (const SCase& c : {SCase{0, "d:/vesk work/environment/flare2.dds", -0.55f, 20, 1.0f},
	                       SCase{4, "d:/vesk work/environment/flare6.dds", 0.3f, 100, 0.6f},
	                       SCase{7, "d:/vesk work/environment/flare3.dds", 1.0f, 250, 0.4f}})
	{
		EXPECT_EQ(c_rvec[c.i].strFileName, c.szFile);
		EXPECT_FLOAT_EQ(c_rvec[c.i].fPosition, c.fPosition);
		EXPECT_FLOAT_EQ(c_rvec[c.i].fWidth, c.fWidth);
		EXPECT_FLOAT_EQ(c_rvec[c.i].afColor[3], c.fAlpha);
		EXPECT_EQ(c_rvec[c.i].pkImage, nullptr) << "no such image here: the element stays empty";
	}
	kFlare.Init("elsewhere");
	EXPECT_EQ(kFlare.GetElements().size(), 8u) << "a second set replaces the first";
	kFlare.ClearElements();
	EXPECT_TRUE(kFlare.GetElements().empty());
}

TEST_F(SkyTest, TheMapAppliesTheRecordToSkyFilterAndFlare)
{
	CCameraManager   kCameras;
	CMapOutdoor      kMap;
	SEnvironmentData kData;
	kData.bFilteringEnable = 1;
	kData.byFilteringAlphaSrc  = 5;
	kData.byFilteringAlphaDest = 2;
	kData.FilteringColor = {0.1f, 0.2f, 0.3f, 0.4f};
	kData.bySkyBoxGradientLevelUpper = 1;
	// One level above and one below give two bands per side face, matching the two colour pairs on
	// the next line.
	kData.bySkyBoxGradientLevelLower = 1;
	kData.SkyBoxGradientColorVector  = {Pair(1, 0, 0, 0, 1, 0), Pair(0, 0, 1, 0, 0, 0)};
	kData.strCloudTextureFileName    = "sky/cloud.dds";
	kData.v2CloudSpeed[0] = 0.5f;
	kData.bLensFlareEnable = 1;
	kData.bMainFlareEnable = 0;
	kData.strMainFlareTextureFileName = "sun.dds";
	kData.fMainFlareSize = 0.4f;
	kMap.SetEnvironmentDataPtr(&kData);

	const CScreenFilter& c_rkFilter = kMap.GetScreenFilter();
	EXPECT_TRUE(c_rkFilter.IsEnable()) << "the filter's switch comes from the record";
	EXPECT_EQ(c_rkFilter.GetSrcBlend(), 5);
	EXPECT_EQ(c_rkFilter.GetDestBlend(), 2);
	EXPECT_FLOAT_EQ(c_rkFilter.GetColor()[3], 0.4f);

	CSkyBox& rkSky = kMap.GetSkyBox();
	EXPECT_EQ(rkSky.GetRenderMode(), uint32_t(CSkyObject::SKY_RENDER_MODE_DIFFUSE));
	EXPECT_EQ(rkSky.GetFace(CSkyBox::FACE_LEFT).m_kVec_kQuad.size(), 2u);
	EXPECT_EQ(rkSky.GetCloudFace().m_strTextureFileName, "sky/cloud.dds");
	EXPECT_EQ(rkSky.GetTextureMap().count("sky/cloud.dds"), 1u);
	EXPECT_EQ(rkSky.GetCloudTextureMatrix()(1, 1), 4.0f);
	EXPECT_TRUE(rkSky.IsTransitioning());
	s_dwSystem += 1;
	rkSky.Update();
	// The test sets neither the cloud's scale nor its height, so 200000 and 30000 are what an
	// untouched record gives. The matrix is read only after Update, which adds the height of the
	// eye.
	EXPECT_EQ(rkSky.GetCloudMatrix()(0, 0), 200000.0f);
	EXPECT_EQ(rkSky.GetCloudMatrix()(3, 2), 30000.0f + kCameras.GetCurrentCamera()->GetEye().z);
	// Quad 1 is the lower band and corner 1 lies on its upper edge, so it shows the first colour
	// of the second pair, blue.
	EXPECT_EQ(Corner(rkSky.GetFace(CSkyBox::FACE_LEFT).m_kVec_kQuad[1], 1).dwColor, 0xFF0000FFu);

	const CLensFlare& c_rkFlare = kMap.GetLensFlare();
	EXPECT_TRUE(c_rkFlare.IsEnabled());
	EXPECT_FALSE(c_rkFlare.IsMainFlareOn());
	EXPECT_EQ(c_rkFlare.GetFlare().GetElements().size(), 8u);
	EXPECT_FLOAT_EQ(c_rkFlare.GetMainFlareSize(), 0.2f) << "the main flare takes its size only with both switches on";
	kData.bMainFlareEnable = 1;
	// The map does not notice a change made inside the record by itself. The record has to be
	// applied again before the new size shows.
	kMap.ResetEnvironmentDataPtr(&kData);
	EXPECT_FLOAT_EQ(c_rkFlare.GetMainFlareSize(), 0.4f);

	kData.bSkyBoxTextureRenderMode = 1;
	kData.strSkyBoxFaceFileName[SEnvironmentData::FACE_FRONT] = "sky/front.dds";
	kMap.SetEnvironmentDataPtr(&kData);
	EXPECT_EQ(rkSky.GetRenderMode(), uint32_t(CSkyObject::SKY_RENDER_MODE_TEXTURE));
	// The two entries are the cloud and the front face; faces without a file name add none.
	EXPECT_EQ(rkSky.GetTextureMap().size(), 2u) << "a new record empties the cache before loading its names";
	EXPECT_EQ(rkSky.GetFace(CSkyBox::FACE_FRONT).m_kVec_kQuad.size(), 1u);

	testing::internal::CaptureStderr();
	CMapOutdoor kEmpty;
	kEmpty.RenderBeforeLensFlare();
	EXPECT_NE(testing::internal::GetCapturedStderr().find("CMapOutdoor::RenderBeforeLensFlare mc_pEnvironmentData is NULL"), std::string::npos);
}

TEST_F(SkyTest, WaveBobsBetweenZeroAndMinusFifteen)
{
	SetRandomSeed(7);
	// The wave's state is static, so it is reset before the test and again at the end. The fixed
	// seed makes the random course of the wave the same in each run.
	CMapOutdoor::__ResetWaveState();
	EXPECT_EQ(CMapOutdoor::__UpdateWave(5000), 0.0f) << "the first pass only takes the time";
	EXPECT_EQ(CMapOutdoor::__UpdateWave(5300), 0.0f) << "300 ms is not past the first interval";
	bool bDipped = false;
	// Starts 1 ms after the last call that had to stay at zero, then covers a minute in steps of
	// 37 ms.
	for (uint32_t t = 5301; t < 5301 + 60000; t += 37)
	{
		const float c_f = CMapOutdoor::__UpdateWave(t);
		ASSERT_LE(c_f, 0.0f);
		ASSERT_GE(c_f, -15.0f);
		// A wave that stayed at zero would satisfy both limits above, so the test also asks that
		// it dipped at least once.
		bDipped = bDipped || c_f < -0.5f;
	}
	EXPECT_TRUE(bDipped);
	CMapOutdoor::__ResetWaveState();
}
