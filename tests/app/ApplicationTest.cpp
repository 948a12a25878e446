// The application object: its members as singletons, the network-quality sample and the
// camera control over a game clock of the test's own.
#include "base/Locale.h"
#include "app/NetworkQuality.h"
#include "app/PythonApplication.h"
#include "app/CharacterSeams.h"
#include "app/PythonIME.h"
#include "app/PythonResource.h"
#include "app/PythonSystem.h"
#include "graphics/Camera.h"
#include "graphics/GraphicDevice.h"
#include "graphics/PythonGraphic.h"
#include "graphics/RenderTargetManager.h"
#include "net/AccountConnector.h"
#include "net/NetworkDevice.h"
#include "stream/PythonNetworkStream.h"
#include "net/ServerStateChecker.h"
#include "actor/FlyingManager.h"
#include "actor/GameEventManager.h"
#include "actor/RaceManager.h"
#include "effect/EffectManager.h"
#include "effect/LightManager.h"
#include "game/ItemManager.h"
#include "game/PythonCharacterManager.h"
#include "game/PythonCubeRenewal.h"
#include "game/PythonEventManager.h"
#include "game/PythonItem.h"
#include "game/PythonNonPlayer.h"
#include "game/PythonPlayer.h"
#include "game/PythonQuest.h"
#include "game/PythonSkill.h"
#include "game/TableIconSource.h"
#include "game/PythonTextTail.h"
#include "social/GuildMarkDownloader.h"
#include "social/GuildMarkManager.h"
#include "social/GuildMarkUploader.h"
#include "social/PythonChat.h"
#include "social/PythonExchange.h"
#include "social/PythonGuild.h"
#include "social/PythonMessenger.h"
#include "social/PythonSafeBox.h"
#include "social/PythonShop.h"
#include "social/PythonSwitchbot.h"
#include "sound/SoundManager.h"
#include "ui/TouchControls.h"
#include "ui/WindowManager.h"
#include "world/PythonBackground.h"
#include "world/PythonMiniMap.h"
#include "graphics/CullingManager.h"
#include "app/PythonApplicationCamera.h"
#include "graphics/AttributeData.h"
#include "graphics/GraphicText.h"
#include "graphics/StateManager.h"
#include "tests/script/ApplicationStub.h"
#include "tests/base/LoadedResource.h"
#include "world/ActorInstanceBackground.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>

namespace
{
	// The pack expands inside a braced list, so the answers stand in the order of the type
	// arguments.
	template <typename... T>
	std::vector<bool> InstancesOf()
	{
		return {T::IsInstance()...};
	}

	// The pointers become integers because the language leaves the order of pointers to unrelated
	// objects unspecified, while integers can be compared with the application's bounds.
	template <typename... T>
	std::vector<uintptr_t> AddressesOf()
	{
		return {reinterpret_cast<uintptr_t>(T::InstancePtr())...};
	}

	// Besides the classes of the address test, this list asks for CCullingManager,
	// CResourceManager and the two interfaces. A new singleton member belongs in this list and, at
	// its place in the declaration order, in the address list as well.
	std::vector<bool> MemberInstances()
	{
		return InstancesOf<CTimer, CCameraManager, CLightManager, CSoundManager, CFlyingManager, CRaceManager,
			CGameEventManager, CItemManager, UI::CWindowManager, CEffectManager, CPythonCharacterManager,
			CServerStateChecker, CPythonGraphic, CCullingManager, CPythonNetworkStream, CPythonPlayer, CPythonIME,
			CTouchControls, CPythonItem, CPythonShop, CPythonExchange, CPythonChat, CPythonTextTail, CPythonNonPlayer,
			CPythonMiniMap, CPythonEventManager, CPythonBackground, CPythonSkill, CPythonResource, CResourceManager,
			CPythonQuest, CPythonMessenger, CPythonSafeBox, CPythonGuild, CPythonSwitchbot, CGuildMarkManager,
			CGuildMarkDownloader, CGuildMarkUploader, CAccountConnector, CPythonSystem, CPythonCubeRenewal,
			CRenderTargetManager, IAbstractApplication, ICoolTimeFontProvider>();
	}
}

// The members are declared, and so constructed, in the order of their use: each may use only
// those above it, and they are destroyed in the reverse order. Members of one class laid out in
// declaration order sit at rising addresses inside the application object.
TEST(Application, MembersAreCreatedInTheirOrder)
{
	auto pkApp = std::make_unique<CPythonApplication>();
	// The order of this list is what the test checks: moving a member in the application's class
	// means moving it here too.
	const std::vector<uintptr_t> c_kAddresses = AddressesOf<CTimer, CCameraManager, CLightManager, CSoundManager,
		CFlyingManager, CRaceManager, CGameEventManager, CItemManager, UI::CWindowManager, CEffectManager,
		CPythonCharacterManager, CServerStateChecker, CPythonGraphic, CPythonNetworkStream, CPythonPlayer, CPythonIME,
		CTouchControls, CPythonItem, CPythonShop, CPythonExchange, CPythonChat, CPythonTextTail, CPythonNonPlayer,
		CPythonMiniMap, CPythonEventManager, CPythonBackground, CPythonSkill, CPythonResource, CPythonQuest,
		CPythonMessenger, CPythonSafeBox, CPythonGuild, CPythonSwitchbot, CGuildMarkManager, CGuildMarkDownloader,
		CGuildMarkUploader, CAccountConnector, CPythonSystem, CPythonCubeRenewal, CRenderTargetManager>();
	const uintptr_t c_uBegin = reinterpret_cast<uintptr_t>(pkApp.get());
	// One past the object's last byte. An address below it shows that the member is part of the
	// application object and not a separate allocation.
	const uintptr_t c_uEnd   = c_uBegin + sizeof(CPythonApplication);
	for (size_t i = 0; i < c_kAddresses.size(); ++i)
	{
		EXPECT_GE(c_kAddresses[i], c_uBegin) << i;
		EXPECT_LT(c_kAddresses[i], c_uEnd) << i;
		// The first member has no predecessor, and i - 1 would wrap around for an unsigned 0.
		if (i > 0)
		{
			EXPECT_GT(c_kAddresses[i], c_kAddresses[i - 1]) << "member " << i << " is not after member " << i - 1;
		}
	}
	pkApp->Destroy();
}

TEST(Application, MembersLiveAsLongAsTheApplication)
{
	// The size comes from MemberInstances itself, so the expected vectors grow with the list and
	// no count has to be kept in step.
	const std::vector<bool> c_kNone(MemberInstances().size(), false);
	// A singleton left over from an earlier test would make the later checks meaningless, so the
	// test stops here.
	ASSERT_EQ(MemberInstances(), c_kNone);
	{
		// The inner block ends the application's life before the last two checks, which need the
		// destructor to have run.
		auto pkApp = std::make_unique<CPythonApplication>();
		EXPECT_EQ(MemberInstances(), std::vector<bool>(c_kNone.size(), true));
		EXPECT_EQ(CPythonApplication::InstancePtr(), pkApp.get());
		// The cast gives the address of the interface part within the object, which need not equal
		// the address of the whole.
		EXPECT_EQ(IAbstractApplication::InstancePtr(), static_cast<IAbstractApplication*>(pkApp.get()));
		EXPECT_FALSE(CTimer::Instance().IsRealTime());
		EXPECT_NE(CCameraManager::Instance().GetCamera(CApplicationCamera::CAMERA_EVENT), nullptr);
		EXPECT_EQ(pkApp->GetScreenWidth(), 800);
		EXPECT_EQ(pkApp->GetScreenHeight(), 600);
		EXPECT_EQ(pkApp->GetSightRange(), -1);
		// The attribute files beside the buildings' models have their resource type.
		EXPECT_NE(dynamic_cast<CAttributeData*>(CResourceManager::Instance().GetTypeResourcePointer("house.mdatr")), nullptr);

		// Without a server time the global time counts from the construction.
		EXPECT_GE(pkApp->GetGlobalTime(), 0);
		pkApp->SetServerTime(1000000);
		// The clock goes on after the server time is set, so a range is checked instead of one
		// value; the 60000 on top leaves room for a slow run.
		EXPECT_GE(pkApp->GetGlobalTime(), 1000000);
		EXPECT_LT(pkApp->GetGlobalTime(), 1000000 + 60000);

		pkApp->Destroy();	// without Create: saves the settings, releases nothing twice
		// The name is relative, so the settings file is looked for in the directory the tests run
		// in.
		EXPECT_TRUE(std::filesystem::exists("ruvak2.cfg"));
		// A second call must be harmless, as the first has already done the releasing.
		pkApp->Destroy();
	}
	EXPECT_EQ(MemberInstances(), c_kNone);
	EXPECT_EQ(CPythonApplication::InstancePtr(), nullptr);
}

// The interface and the actors ask one map: the world's view of the application's background,
// which answers "no map" until a map is loaded; no empty world stands in for it.
TEST(Application, TheWorldsViewOfTheMapIsTheOnePublishedMap)
{
	ASSERT_FALSE(IBackground::IsInstance());
	{
		auto pkApp = std::make_unique<CPythonApplication>();
		// The cast yields null for any other implementation of the interface, so this checks which
		// class is published and not merely that one is.
		EXPECT_NE(dynamic_cast<CActorInstanceBackground*>(IBackground::InstancePtr()), nullptr);
		EXPECT_FALSE(IBackground::Instance().IsMapReady());
		// Before a map is loaded the name has to be an empty string and not null, since
		// EXPECT_STREQ tells the two apart.
		EXPECT_STREQ(IBackground::Instance().GetCurrentMapName(), "");
		pkApp->Destroy();
	}
	EXPECT_FALSE(IBackground::IsInstance());
}

// The slot windows ask the application for their cool-time font: the locale's while
// COOLTIME_TEXT is on, none while it is off.
TEST(Application, CoolTimeFontFollowsTheSetting)
{
	auto pkApp = std::make_unique<CPythonApplication>();
	// The factory for "fnt" has to be known before the first font is asked for below.
	CResourceManager::Instance().RegisterResourceFactory("fnt", NewGraphicText);
	// A reference, so the writes below change the live settings; the provider has to look at them
	// on each call, as nothing else tells it about the change.
	CPythonSystem::SConfig& rkConfig = CPythonSystem::Instance().GetConfig();
	rkConfig.iCoolTimeText = 0;
	EXPECT_EQ(GetCoolTimeFontFromProvider(), nullptr);
	rkConfig.iCoolTimeText = 1;
	CResource* pkFont = GetCoolTimeFontFromProvider();	// a font of the graphics core
	ASSERT_NE(pkFont, nullptr);
	EXPECT_EQ(pkFont, GetCoolTimeFont());
	// The font is given back while the application still exists, because the resource manager
	// lives no longer than the application does.
	ReleaseCoolTimeFont();
	pkApp->Destroy();
}

TEST(Application, NetworkQualitySamples)
{
	struct SSample
	{
		bool     bOk;
		uint32_t dwRtt;
		uint64_t qwSent;
		uint32_t dwRetrans;
		int32_t  iPing;		// after the sample
		float    fLoss;
	};
	struct SCase { const char* c_szName; std::vector<SSample> kSamples; };
	// The loss takes 0.3 of the new share and 0.7 of the old value. With 1000 more sent and 100
	// more retransmitted the share is 10 percent: 0.3 * 10 = 3.0, then 0.3 * 10 + 0.7 * 3.0 = 5.1.
	// A jump of 5000 over 10 sent is capped at 100 and gives 30. After a failed query the next
	// sample counts as a first one again and has no loss.
	const SCase c_akCases[] =
	{
		{"the first sample sets no loss",      {{true, 40, 1000, 0, 40, 0.0f}}},
		{"loss is smoothed 0.3 new",           {{true, 40, 1000, 0, 40, 0.0f}, {true, 50, 2000, 100, 50, 3.0f}, {true, 50, 3000, 200, 50, 5.1f}}},
		{"a failed query resets",              {{true, 40, 1000, 0, 40, 0.0f}, {true, 50, 2000, 100, 50, 3.0f}, {false, 0, 0, 0, 0, 0.0f},
		                                        {true, 30, 3000, 300, 30, 0.0f}}},
		{"nothing sent keeps the loss",        {{true, 40, 1000, 0, 40, 0.0f}, {true, 50, 2000, 100, 50, 3.0f}, {true, 60, 2000, 100, 60, 3.0f}}},
		{"the share is capped at 100",         {{true, 10, 1000, 0, 10, 0.0f}, {true, 10, 1010, 5000, 10, 30.0f}}},
		{"counters that went back reset",      {{true, 10, 2000, 100, 10, 0.0f}, {true, 10, 3000, 200, 10, 3.0f}, {true, 10, 1000, 200, 10, 0.0f}}},
		{"retransmissions that went back",     {{true, 10, 2000, 100, 10, 0.0f}, {true, 10, 3000, 200, 10, 3.0f}, {true, 10, 4000, 50, 10, 0.0f}}},
	};
	for (const SCase& c_rkCase : c_akCases)
	{
		// A new object for each case, so neither counters nor smoothed loss carry over from the
		// case before.
		CNetworkQuality kQuality;
		int iIndex = 0;
		for (const SSample& c_rkSample : c_rkCase.kSamples)
		{
			// The callback plays the system query: it fills the three outputs and reports success
			// through its result, so the table decides about failures.
			kQuality.Sample([&](uint32_t* pdwRtt, uint64_t* pqwSent, uint32_t* pdwRetrans)
			{
				*pdwRtt     = c_rkSample.dwRtt;
				*pqwSent    = c_rkSample.qwSent;
				*pdwRetrans = c_rkSample.dwRetrans;
				return c_rkSample.bOk;
			});
			EXPECT_EQ(kQuality.GetPingTime(), c_rkSample.iPing) << c_rkCase.c_szName << " sample " << iIndex;
			// The smoothing works in floating point, so values such as 5.1 are compared with a
			// tolerance.
			EXPECT_NEAR(kQuality.GetPacketLoss(), c_rkSample.fLoss, 1e-4) << c_rkCase.c_szName << " sample " << iIndex;
			++iIndex;
		}
	}
}

TEST(Application, NetworkSampleEveryTwoSecondsAcrossTheClockWrap)
{
	CNetworkQuality kQuality;
	struct SCase { uint32_t dwNow; bool bDue; };
	// The first question is due even at time 0. A refusal does not move the start: after 1999 is
	// refused, 2000 is due, and from there the next is 4000.
	const SCase c_akCases[] = {{0, true}, {1999, false}, {2000, true}, {3999, false}, {4000, true}};
	for (const SCase& c_rkCase : c_akCases)
		EXPECT_EQ(kQuality.IsSampleDue(c_rkCase.dwNow), c_rkCase.bDue) << c_rkCase.dwNow;

	// Started just before the clock wraps: the next sample is due 2000 ms later, past the wrap.
	CNetworkQuality kWrapped;
	// This start lies 1024 ms before the 32-bit clock wraps, so start + 2000 is the small number
	// 976. The unsigned difference of the two is still 2000, whereas comparing the times directly
	// would go wrong.
	const uint32_t c_dwStart = 0xFFFFFC00u;
	const SCase c_akWrapped[] = {{c_dwStart, true}, {c_dwStart + 1999u, false}, {c_dwStart + 2000u, true}};
	for (const SCase& c_rkCase : c_akWrapped)
		EXPECT_EQ(kWrapped.IsSampleDue(c_rkCase.dwNow), c_rkCase.bDue) << c_rkCase.dwNow;
}

namespace
{
	struct SPlacement
	{
		SVector3 kEye;
		SVector3 kTarget;
	};

	// The fixture builds the camera control with just the objects it works on, without a
	// CPythonApplication. Time stands still unless a test moves m_fNow, so a blend can be stopped
	// at an exact fraction.
	class CameraControl : public testing::Test
	{
	protected:
		void SetUp() override
		{
			m_kCameras.CreateCamera(CApplicationCamera::CAMERA_EVENT);
			// The clock reads m_fNow anew at each call, so a test advances time by changing the
			// member.
			m_kControl.SetGameClock([this]() { return m_fNow; });
			// A game camera somewhere to start from.
			m_kGraphic.SetPositionCamera(100.0f, -200.0f, 0.0f, 1500.0f, 20.0f, 45.0f);
		}

		// Asked anew each time, because SetEventCamera and RestoreEventCamera change which camera
		// is current.
		CCamera* Camera() { return m_kCameras.GetCurrentCamera(); }

		// Where the graphics object alone puts the camera for these values.
		SPlacement Place(float x, float y, float z, float fDistance, float fPitch, float fRotation)
		{
			// The placement is made with the current camera itself, which stays there afterwards;
			// the lock is lifted for it and then put back as it was found.
			const bool c_bLocked = Camera()->IsLocked();
			Camera()->Unlock();
			m_kGraphic.SetPositionCamera(x, y, z, fDistance, fPitch, fRotation);
			SPlacement kOut{Camera()->GetEye(), Camera()->GetTarget()};
			if (c_bLocked)
				Camera()->Lock();
			return kOut;
		}

		// Passes the fields on by name, since the other overload takes distance, pitch, rotation
		// while Setting takes them in the reverse order.
		SPlacement Place(const SCameraSetting& c_rk)
		{
			return Place(c_rk.fCenterX, c_rk.fCenterY, c_rk.fCenterZ, c_rk.fDistance, c_rk.fPitch, c_rk.fRotation);
		}

		void ExpectAt(const SPlacement& c_rkExpected, const char* c_szWhat)
		{
			const SVector3& e = Camera()->GetEye();
			const SVector3& t = Camera()->GetTarget();
			EXPECT_NEAR(e.x, c_rkExpected.kEye.x, 0.05f) << c_szWhat;
			EXPECT_NEAR(e.y, c_rkExpected.kEye.y, 0.05f) << c_szWhat;
			EXPECT_NEAR(e.z, c_rkExpected.kEye.z, 0.05f) << c_szWhat;
			EXPECT_NEAR(t.x, c_rkExpected.kTarget.x, 0.05f) << c_szWhat;
			EXPECT_NEAR(t.y, c_rkExpected.kTarget.y, 0.05f) << c_szWhat;
			EXPECT_NEAR(t.z, c_rkExpected.kTarget.z, 0.05f) << c_szWhat;
		}

		// Mind the order of the last three values: rotation, pitch, distance. All are floats, so
		// the compiler would not notice a swap.
		static SCameraSetting Setting(float x, float y, float z, float fRotation, float fPitch, float fDistance)
		{
			SCameraSetting k;
			k.fCenterX = x; k.fCenterY = y; k.fCenterZ = z;
			k.fRotation = fRotation; k.fPitch = fPitch; k.fDistance = fDistance;
			return k;
		}

		// Linear in each field: half way from m_kA to m_kB is the centre (700, -400, 100),
		// rotation 60, pitch 25 and distance 1500. Rotation is mixed as a plain number, without a
		// short way round.
		static SCameraSetting Mix(const SCameraSetting& a, const SCameraSetting& b, float f)
		{
			return Setting(a.fCenterX + (b.fCenterX - a.fCenterX) * f, a.fCenterY + (b.fCenterY - a.fCenterY) * f,
				a.fCenterZ + (b.fCenterZ - a.fCenterZ) * f, a.fRotation + (b.fRotation - a.fRotation) * f,
				a.fPitch + (b.fPitch - a.fPitch) * f, a.fDistance + (b.fDistance - a.fDistance) * f);
		}

		// The control is declared after the managers and the graphics object, so it is built when
		// they exist and destroyed before them.
		CTimer             m_kTimer;
		CCameraManager     m_kCameras;
		CStateManager      m_kStates;
		CPythonGraphic     m_kGraphic;
		CApplicationCamera m_kControl;
		float              m_fNow = 10.0f;

		const SCameraSetting m_kA = Setting(500.0f, -600.0f, 50.0f, 30.0f, 10.0f, 1000.0f);
		const SCameraSetting m_kB = Setting(900.0f, -200.0f, 150.0f, 90.0f, 40.0f, 2000.0f);
		const SCameraSetting m_kC = Setting(100.0f, -100.0f, 0.0f, 0.0f, 30.0f, 3000.0f);
	};
}

TEST(Application, InterpolateTable)
{
	struct SCase { float t, fDuration, fFrom, fTo, fExpected; };
	// A time past the duration stays at the end value, and a duration of 0 gives the end value
	// without a division. A negative time is not held at the start: -1 of 2 from 10 to 20 gives 5.
	const SCase c_akCases[] = {{0, 2, 10, 20, 10}, {1, 2, 10, 20, 15}, {2, 2, 10, 20, 20}, {5, 2, 10, 20, 20},
		{0, 0, 10, 20, 20}, {-1, 2, 10, 20, 5}};
	for (const SCase& c : c_akCases)
		EXPECT_FLOAT_EQ(Interpolate(c.t, c.fDuration, c.fFrom, c.fTo), c.fExpected) << c.t << " of " << c.fDuration;
}

TEST_F(CameraControl, BlendWithTimeZeroIsAtTheTargetOnTheFirstFrame)
{
	m_kControl.SetEventCamera(m_kA);
	m_kControl.BlendEventCamera(m_kB, 0.0f);
	m_kControl.UpdateCamera();
	ExpectAt(Place(m_kB), "blend time 0");
	// Place puts back the lock it found, so this still tells whether the event camera was locked
	// before it.
	EXPECT_TRUE(Camera()->IsLocked());
}

TEST_F(CameraControl, BlendWithoutSetCameraStartsFromZeros)
{
	m_kControl.BlendEventCamera(m_kB, 2.0f);
	// Half of the blend's duration, so the mixing factor is 0.5.
	m_fNow += 1.0f;
	m_kControl.UpdateCamera();
	ExpectAt(Place(Mix(SCameraSetting(), m_kB, 0.5f)), "half way from zeros");
}

TEST_F(CameraControl, SecondBlendStartsAgainFromTheSetCameraRecord)
{
	m_kControl.SetEventCamera(m_kA);
	m_kControl.BlendEventCamera(m_kB, 2.0f);
	m_fNow += 1.0f;
	m_kControl.UpdateCamera();
	ExpectAt(Place(Mix(m_kA, m_kB, 0.5f)), "first blend");
	m_kControl.BlendEventCamera(m_kC, 2.0f);
	m_fNow += 1.0f;
	m_kControl.UpdateCamera();
	ExpectAt(Place(Mix(m_kA, m_kC, 0.5f)), "second blend");
	// Together with the step before, 6 of the blend's 2 have passed, well beyond its end.
	m_fNow += 5.0f;
	m_kControl.UpdateCamera();
	ExpectAt(Place(m_kC), "a finished blend stays at its target");
}

TEST_F(CameraControl, RestoreReturnsToTheSettingBeforeTheFirstSetCamera)
{
	float fDistance = 0, fPitch = 0, fRoll = 0, fTargetZ = 0;
	// Read while the game camera is still current; these are the values the restore has to bring
	// back.
	ASSERT_TRUE(GetCurrentCameraValues(&fDistance, &fPitch, &fRoll, &fTargetZ));
	m_kControl.SetEventCamera(m_kA);
	EXPECT_EQ(m_kCameras.GetCurrentCameraNum(), CApplicationCamera::CAMERA_EVENT);
	m_kControl.SetEventCamera(m_kB);	// the camera is the event camera already: the saved record stays
	m_kControl.BlendEventCamera(m_kC, 1.0f);
	// Saving again at the second SetEventCamera would have recorded the event camera at m_kA, and
	// the restore would then miss the values read at the start.
	m_kControl.RestoreEventCamera();
	EXPECT_EQ(m_kCameras.GetCurrentCameraNum(), CApplicationCamera::CAMERA_GAME);
	EXPECT_EQ(m_kControl.GetCameraMode(), CApplicationCamera::CAMERA_MODE_NORMAL);
	EXPECT_FALSE(Camera()->IsLocked());
	float fDistance2 = 0, fPitch2 = 0, fRoll2 = 0;
	ASSERT_TRUE(GetCurrentCameraValues(&fDistance2, &fPitch2, &fRoll2, &fTargetZ));
	EXPECT_NEAR(fDistance2, fDistance, 0.05f);
	EXPECT_NEAR(fPitch2, fPitch, 0.05f);
	EXPECT_NEAR(fRoll2, fRoll, 0.05f);
}

// While the player drags the camera, each placement step holds the render-time samples.
TEST_F(CameraControl, DragHoldsTheRenderTimeSamples)
{
	// Records the holds instead of carrying them out. The stub is not handed to the control
	// anywhere; that it exists is enough for the calls to reach it.
	class CHolds : public k4test::CApplicationStub
	{
	public:
		void SkipRenderTimeSampling(uint32_t dwMilliseconds) override { m_adwHolds.push_back(dwMilliseconds); }
		std::vector<uint32_t> m_adwHolds;
	} kApplication;
	// An update without a drag must ask for no hold, otherwise the counts below would prove
	// nothing about dragging.
	m_kControl.UpdateCamera();
	EXPECT_TRUE(kApplication.m_adwHolds.empty());
	Camera()->BeginDrag(10, 10);
	m_kControl.UpdateCamera();
	m_kControl.UpdateCamera();
	// One hold of 3000 ms for each of the two updates during the drag.
	EXPECT_EQ(kApplication.m_adwHolds, (std::vector<uint32_t>{3000, 3000}));
	Camera()->EndDrag();
	m_kControl.UpdateCamera();
	// The count is still 2, so the update after EndDrag added no hold.
	EXPECT_EQ(kApplication.m_adwHolds.size(), 2u);
}

TEST_F(CameraControl, MoviePitchTargetMovesForwardByGrowingSteps)
{
	m_kControl.SetCenterPosition(300.0f, 400.0f, 20.0f);
	float fDistance = 0, fPitch = 0, fRoll = 0, fTargetZ = 0;
	GetCurrentCameraValues(&fDistance, &fPitch, &fRoll, &fTargetZ);
	// The expected start of the movement: y changes its sign between SetCenterPosition and the
	// graphics object, and the camera's target height is added to z. It is taken before the movie
	// targets are set, so it holds no offset.
	const SPlacement c_kBase = Place(300.0f, -400.0f, 20.0f + Camera()->GetTargetHeight(), fDistance, fPitch, fRoll);
	m_kControl.SetMovieTargets(0.0f, 2.0f, 0.0f);
	// The distance is measured from the fixed base, so these are totals: each update adds another
	// 2 to the offset.
	for (float fExpected : {2.0f, 4.0f, 6.0f, 8.0f})
	{
		m_kControl.UpdateCamera();
		const SVector3& t = Camera()->GetTarget();
		// The straight-line distance, which leaves the direction of the movement open.
		const float c_fMoved = std::sqrt((t.x - c_kBase.kTarget.x) * (t.x - c_kBase.kTarget.x) +
			(t.y - c_kBase.kTarget.y) * (t.y - c_kBase.kTarget.y) + (t.z - c_kBase.kTarget.z) * (t.z - c_kBase.kTarget.z));
		EXPECT_NEAR(c_fMoved, fExpected, 0.05f);
	}
	// With all targets at 0 the next update must add nothing, yet the 8 gathered so far must
	// remain.
	m_kControl.SetMovieTargets(0.0f, 0.0f, 0.0f);
	m_kControl.UpdateCamera();
	const SVector3& t = Camera()->GetTarget();
	EXPECT_NEAR(std::hypot(t.x - c_kBase.kTarget.x, t.y - c_kBase.kTarget.y), 8.0f, 0.05f) << "the offset stays once the target is reset";
}
