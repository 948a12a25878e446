#include "MathTestUtil.h"
#include "TestObject.h"

#include "graphics/Camera.h"
#include "graphics/CullingManager.h"
#include "graphics/RangeTester.h"
#include "graphics/Screen.h"
#include "graphics/ScreenMath.h"
#include "graphics/SpherePackFactory.h"
#include "graphics/StateManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <set>
#include <vector>

namespace
{
	using TObjects = std::vector<std::unique_ptr<CTestObject>>;
	using TSet     = std::set<const CGraphicObjectInstance*>;

	struct FCollect
	{
		TSet kSet;
		int  iCalls = 0;
		void operator()(CGraphicObjectInstance* p) { kSet.insert(p); ++iCalls; }
	};

	// Collects the user data of every report of a factory walk.
	struct SReportCollector : SpherePackCallback
	{
		std::vector<void*> kVisible, kHidden, kRange, kPoint, kRay;
		void VisibilityCallback(const CFrustum&, SpherePack* p, int iState) override
		{
			(iState == CFrustum::VIEW_OUTSIDE ? kHidden : kVisible).push_back(p->GetUserData());
		}
		void RangeTestCallback(const SVector3&, float, SpherePack* p, int iState) override
		{
			if (iState != CFrustum::VIEW_OUTSIDE)
				kRange.push_back(p->GetUserData());
		}
		void PointTest2dCallback(const SVector3&, SpherePack* p, int) override { kPoint.push_back(p->GetUserData()); }
		void RayTraceCallback(const SVector3&, const SVector3&, float, const SVector3&, SpherePack* p) override
		{
			kRay.push_back(p->GetUserData());
		}
	};

	// The plain scans the tree must agree with.
	bool BruteRange(const CTestObject& o, const SVector3& c, float r)
	{
		return !(Vec3Length(c - o.m_kCenter) - r > o.m_fRadius);
	}
	bool BrutePoint(const CTestObject& o, const SVector3& p)
	{
		float dx = p.x - o.m_kCenter.x, dy = p.y - o.m_kCenter.y;
		return dx * dx + dy * dy <= o.m_fRadius * o.m_fRadius;
	}
	bool BruteRay(const CTestObject& o, const SVector3& org, const SVector3& dir)
	{
		float L = Vec3Length(dir);
		SVector3 u = Vec3Normalized(dir);
		SVector3 w = o.m_kCenter - org;
		float e = Vec3LengthSq(w), r2 = o.m_fRadius * o.m_fRadius;
		if (e < r2)
			return true;
		float f = Vec3Dot(w, u), c = r2 - (e - f * f);
		if (c <= 0)
			return false;
		float t = f - std::sqrt(c);
		return t >= 0 && t * t <= L * L;
	}

	class SphereTreeFixture : public testing::Test
	{
	protected:
		CCullingManager kManager;
		TObjects        kObjects;
		std::mt19937    kRandom{1234};

		float Uniform(float a, float b) { return std::uniform_real_distribution<float>(a, b)(kRandom); }
		SVector3 RandomPoint(float fExtent) { return SVector3(Uniform(-fExtent, fExtent), Uniform(-fExtent, fExtent), Uniform(-500, 500)); }

		void AddObjects(int n)
		{
			for (int i = 0; i < n; ++i)
			{
				kObjects.push_back(std::make_unique<CTestObject>(RandomPoint(40000), Uniform(5, 400)));
				kObjects.back()->RegisterCullingSphere();
				ASSERT_NE(kObjects.back()->GetCullingNode(), nullptr);
			}
		}

		TSet Registered(bool (*pfn)(const CTestObject&, const SVector3&, const SVector3&, float), const SVector3& a,
		                const SVector3& b, float f)
		{
			TSet k;
			for (const auto& o : kObjects)
				if (o->GetCullingNode() && pfn(*o, a, b, f))
					k.insert(o.get());
			return k;
		}

		// Every query kind against the plain scan, at many random places.
		void CheckQueries(int iQueries)
		{
			for (int q = 0; q < iQueries; ++q)
			{
				SVector3 c = RandomPoint(42000);
				float r = Uniform(10, 6000);
				auto range = Registered([](const CTestObject& o, const SVector3& a, const SVector3&, float f) { return BruteRange(o, a, f); }, c, c, r);
				const auto& kFound = kManager.FindInRange(c, r);
				ASSERT_EQ(TSet(kFound.begin(), kFound.end()), range) << "range query " << q;
				ASSERT_EQ(kFound.size(), range.size()) << "an object was reported twice";

				FCollect kPoint;
				RangeTester<FCollect> kPointTester(&kPoint);
				kManager.PointTest2d(c, &kPointTester);
				auto point = Registered([](const CTestObject& o, const SVector3& a, const SVector3&, float) { return BrutePoint(o, a); }, c, c, 0);
				ASSERT_EQ(kPoint.kSet, point) << "point query " << q;

				SVector3 dir = RandomPoint(1) * Uniform(100, 60000);
				auto ray = Registered([](const CTestObject& o, const SVector3& a, const SVector3& b, float) { return BruteRay(o, a, b); }, c, dir, 0);
				const auto& kOnRay = kManager.FindOnRay(c, dir);
				ASSERT_EQ(TSet(kOnRay.begin(), kOnRay.end()), ray) << "ray query " << q;
			}
		}

		// The frustum pass shows exactly the objects whose spheres are not outside.
		void CheckFrustum(const SVector3& kEye, const SVector3& kTarget)
		{
			CCamera kCamera;
			kCamera.SetViewParams(kEye, kTarget, SVector3(0, 0, 1));
			SMatrix kProj;
			MatrixPerspectiveFov(&kProj, 40 * c_fDegToRad, 1.333f, 100, 20000);
			CFrustum kFrustum;
			CScreenMath::BuildViewFrustum(&kFrustum, kCamera.GetViewMatrix(), kProj, 40, 1.333f, 100, 20000, kEye, kCamera.GetView());
			kManager.Process(kFrustum);
			int iWrong = 0;
			for (const auto& o : kObjects)
				if (o->GetCullingNode() && o->IsShow() != (kFrustum.ViewVolumeTest(o->m_kCenter, o->m_fRadius) != CFrustum::VIEW_OUTSIDE))
					++iWrong;
			ASSERT_EQ(iWrong, 0);
		}

		void CheckContainment()
		{
			for (const auto& o : kObjects)
			{
				SpherePack* n = o->GetCullingNode();
				if (!n)
					continue;
				for (SpherePack* p = n->GetParent(); p && !p->IsRootNode(); p = p->GetParent())
					ASSERT_LE(Vec3Length(n->GetCenter() - p->GetCenter()) + n->GetRadius(), p->GetRadius() * 1.0001f + 0.01f);
			}
		}
	};
}

TEST_F(SphereTreeFixture, EveryQueryMatchesABruteForceScanThroughInsertMoveAndRemove)
{
	AddObjects(4000);
	CheckQueries(20);	// before integration: the spheres still wait under the leaf root
	kManager.Update();
	EXPECT_EQ(kManager.GetFactory()->GetLooseLeafCount(), 0);
	CheckContainment();
	CheckQueries(150);
	CheckFrustum(SVector3(0, -30000, 2000), SVector3(0, 0, 0));
	CheckFrustum(SVector3(-20000, 0, 3000), SVector3(5000, 1000, 0));

	// Moves: small steps, long jumps and radius changes, over several frames.
	for (int iFrame = 0; iFrame < 5; ++iFrame)
	{
		for (size_t i = 0; i < kObjects.size(); i += 2)
		{
			CTestObject& o = *kObjects[i];
			if (i % 6 == 0)
				o.m_kCenter = RandomPoint(40000);
			else
				o.m_kCenter += SVector3(Uniform(-60, 60), Uniform(-60, 60), 0);
			if (i % 10 == 0)
				o.m_fRadius = Uniform(5, 400);
			o.Update();
		}
		CheckQueries(10);	// moved but not yet processed
		kManager.Update();
		CheckContainment();
		CheckQueries(30);
		CheckFrustum(SVector3(Uniform(-30000, 30000), -30000, 2000), SVector3(0, 0, 0));
	}

	// Removal of a third of them, then more queries; a re-registered object is found again.
	for (size_t i = 0; i < kObjects.size(); i += 3)
		kObjects[i]->UnregisterCullingSphere();
	CheckQueries(50);
	kManager.Update();
	CheckQueries(50);
	CheckFrustum(SVector3(0, 30000, 2000), SVector3(0, 0, 0));
	kObjects[0]->RegisterCullingSphere();
	kManager.Update();
	CheckQueries(20);

	// Every node goes back to the pool with its object.
	for (auto& o : kObjects)
		o->UnregisterCullingSphere();
	kManager.Update();
	EXPECT_EQ(kManager.GetFactory()->GetUsedCount(), 2);	// only the two roots
}

TEST_F(SphereTreeFixture, FrustumReportsOnlyChanges)
{
	AddObjects(500);
	kManager.Update();
	CCamera kCamera;
	kCamera.SetViewParams(SVector3(0, -200000, 0), SVector3(0, 0, 0), SVector3(0, 0, 1));
	SMatrix kProj;
	MatrixPerspectiveFov(&kProj, 90 * c_fDegToRad, 1.0f, 10, 400000);
	CFrustum kFrustum;
	CScreenMath::BuildViewFrustum(&kFrustum, kCamera.GetViewMatrix(), kProj, 90, 1.0f, 10, 400000, kCamera.GetEye(), kCamera.GetView());

	SReportCollector kFirst, kSecond;
	kManager.GetFactory()->FrustumTest(kFrustum, &kFirst);
	EXPECT_EQ(kFirst.kVisible.size(), 500u);	// everything lies well inside
	kManager.GetFactory()->FrustumTest(kFrustum, &kSecond);
	EXPECT_EQ(kSecond.kVisible.size(), 0u);	// nothing changed, nothing reported

	// An object moved far out is re-integrated and hidden once.
	kObjects[0]->m_kCenter = SVector3(0, -250000, 0);	// behind the eye
	kObjects[0]->Update();
	kManager.Update();
	SReportCollector kThird, kFourth;
	kManager.GetFactory()->FrustumTest(kFrustum, &kThird);
	EXPECT_EQ(std::count(kThird.kHidden.begin(), kThird.kHidden.end(), kObjects[0].get()), 1);
	kManager.GetFactory()->FrustumTest(kFrustum, &kFourth);
	EXPECT_TRUE(kFourth.kHidden.empty());
}

// The culling pass of the game frame works from the current camera and the stored projection
// even when the interface drawing has left identity transforms behind, and the frustum it
// tests with is the screen's (the one particles and picking use afterwards).
TEST_F(SphereTreeFixture, ManagerProcessUsesTheCurrentCameraAndTheStoredProjection)
{
	AddObjects(200);
	kManager.Update();
	kManager.Process();	// no camera manager, no state cache: nothing happens
	for (const auto& o : kObjects)
		EXPECT_TRUE(o->IsShow());

	CStateManager   kState;
	CCameraManager  kCameras;
	CScreen         kScreen;
	kScreen.SetPerspective(40, 1.333f, 100, 20000);
	kCameras.GetCurrentCamera()->SetViewParams(SVector3(0, -30000, 1000), SVector3(0, 0, 0), SVector3(0, 0, 1));
	const SMatrix c_kIdentity;
	kState.SetTransform(D3DTS_VIEW, &c_kIdentity);		// as the interface state leaves them
	kState.SetTransform(D3DTS_PROJECTION, &c_kIdentity);
	kManager.Process();

	SMatrix kView, kProjection;
	kState.GetTransform(D3DTS_VIEW, &kView);
	kState.GetTransform(D3DTS_PROJECTION, &kProjection);
	for (int r = 0; r < 4; ++r)
		for (int c = 0; c < 4; ++c)
		{
			EXPECT_EQ(kView.m[r][c], kCameras.GetCurrentCamera()->GetViewMatrix().m[r][c]);
			EXPECT_EQ(kProjection.m[r][c], CGraphicBase::ms_kProjection.m[r][c]);
		}
	int iHidden = 0;
	for (const auto& o : kObjects)
	{
		const bool c_bVisible = CScreen::GetFrustum().ViewVolumeTest(o->m_kCenter, o->m_fRadius) != CFrustum::VIEW_OUTSIDE;
		EXPECT_EQ(kManager.GetFrustum().ViewVolumeTest(o->m_kCenter, o->m_fRadius) != CFrustum::VIEW_OUTSIDE, c_bVisible);
		EXPECT_EQ(o->IsShow(), c_bVisible);
		iHidden += !c_bVisible;
	}
	EXPECT_GT(iHidden, 0);
	EXPECT_LT(iHidden, 200);

	// A camera turned away hides every object; the projection is the one stored, not a default.
	kCameras.GetCurrentCamera()->SetViewParams(SVector3(0, 0, 30000), SVector3(0, 0, 60000), SVector3(0, 1, 0));	// up, away
	kManager.Process();
	for (const auto& o : kObjects)
		EXPECT_FALSE(o->IsShow());

	kCameras.SetCurrentCamera(77);	// a script may select a camera that does not exist
	kManager.Process();
	SUCCEED();
}

TEST(SphereTree, BindingDistanceDecidesReintegration)
{
	SpherePackFactory kFactory(100, 6400, 1600, 400);
	SpherePack* a = kFactory.AddSphere(SVector3(0, 0, 0), 50, nullptr, false, SPF_LEAF_TREE);
	SpherePack* b = kFactory.AddSphere(SVector3(100, 0, 0), 50, nullptr, false, SPF_LEAF_TREE);
	kFactory.Process();
	ASSERT_NE(a->GetParent(), kFactory.GetLeafTreeRoot());
	SpherePack* pkParent = a->GetParent();
	EXPECT_EQ(b->GetParent(), pkParent);	// placed inside the first one's super-sphere
	EXPECT_TRUE(pkParent->IsLink());

	// A short move stays; NewPos leaves the parent alone, NewPosRadius queues it.
	a->NewPos(SVector3(10, 0, 0));
	EXPECT_EQ(a->GetParent(), pkParent);
	EXPECT_FALSE(pkParent->HasFlag(SPF_RECOMPUTE));
	a->NewPosRadius(SVector3(10, 0, 0), 40);
	EXPECT_EQ(a->GetParent(), pkParent);
	EXPECT_TRUE(pkParent->HasFlag(SPF_RECOMPUTE));
	kFactory.Process();

	// A jump beyond the binding distance goes under the root, queued, and is placed next frame.
	a->NewPos(SVector3(50000, 0, 0));
	EXPECT_EQ(a->GetParent(), kFactory.GetLeafTreeRoot());
	EXPECT_TRUE(a->HasFlag(SPF_INTEGRATE));
	int iUsed = kFactory.GetUsedCount();
	kFactory.Process();
	EXPECT_NE(a->GetParent(), kFactory.GetLeafTreeRoot());
	EXPECT_NE(a->GetParent(), pkParent);
	EXPECT_EQ(kFactory.GetUsedCount(), iUsed + 2);	// a new leaf super-sphere and its link

	// The super-sphere that loses its last child goes, with its link.
	kFactory.Remove(a);
	EXPECT_EQ(kFactory.GetUsedCount(), iUsed - 1);
	kFactory.Remove(kFactory.GetRootTreeRoot());	// roots stay
	EXPECT_EQ(kFactory.GetRootTreeRoot()->GetRadius(), 6553600.0f);
	EXPECT_EQ(kFactory.GetLeafTreeRoot()->GetRadius(), 1638400.0f);
}

TEST(SphereTree, PoolGrowsPastItsBudget)
{
	// Budget 2: a first pool of 8 nodes, two of them the roots; every sphere still gets a node,
	// is placed and is found, and a sphere removed at the end gives all nodes back.
	SpherePackFactory kFactory(2, 6400, 1600, 400);
	EXPECT_EQ(kFactory.GetPoolSize(), 8);
	int aiData[40];
	std::vector<SpherePack*> kNodes;
	for (int i = 0; i < 40; ++i)
	{
		kNodes.push_back(kFactory.AddSphere(SVector3(float(i % 8) * 10000.0f, float(i / 8) * 300.0f, 0), 10, &aiData[i], false, SPF_LEAF_TREE));
		ASSERT_NE(kNodes.back(), nullptr) << i;
	}
	kFactory.Process();
	EXPECT_GT(kFactory.GetPoolSize(), 8);
	EXPECT_EQ(kFactory.GetLooseLeafCount(), 0);
	for (SpherePack* p : kNodes)
		EXPECT_NE(p->GetParent(), kFactory.GetLeafTreeRoot());
	SReportCollector kReports;
	kFactory.RangeTest(SVector3(35000, 0, 0), 100000, &kReports);
	EXPECT_EQ(kReports.kRange.size(), 40u);
	for (SpherePack* p : kNodes)
		kFactory.Remove(p);
	EXPECT_EQ(kFactory.GetUsedCount(), 2);
	EXPECT_EQ(kFactory.GetFreeCount(), kFactory.GetPoolSize() - 2);
}

// The manager's budget is 10000 spheres (a first pool of 40000 nodes, super-spheres and links
// included): objects far past it are registered, placed, culled and found like the first ones.
TEST_F(SphereTreeFixture, ObjectsPastTheFirstPoolGetNodes)
{
	const int c_iFirstPool = kManager.GetFactory()->GetPoolSize();
	EXPECT_EQ(c_iFirstPool, 4 * CCullingManager::MAX_SPHERES);
	AddObjects(42000);	// asserts a node for each
	kManager.Update();
	EXPECT_EQ(kManager.GetFactory()->GetLooseLeafCount(), 0);
	EXPECT_GT(kManager.GetFactory()->GetUsedCount(), c_iFirstPool);
	CheckContainment();
	CheckQueries(10);
	CheckFrustum(SVector3(0, -30000, 2000), SVector3(0, 0, 0));
	const CTestObject& c_rkLast = *kObjects.back();
	const auto& kFound = kManager.FindInRange(c_rkLast.m_kCenter, 1);
	EXPECT_NE(std::find(kFound.begin(), kFound.end(), &c_rkLast), kFound.end());
}

TEST(SphereTree, RecomputeOnlyShrinks)
{
	SpherePackFactory kFactory(100, 6400, 1600, 400);
	SpherePack* a = kFactory.AddSphere(SVector3(0, 0, 0), 100, nullptr, false, SPF_LEAF_TREE);
	kFactory.Process();
	SpherePack* pkSuper = a->GetParent();
	SVector3 kCentre = pkSuper->GetCenter();
	float fRadius = pkSuper->GetRadius();
	EXPECT_FLOAT_EQ(fRadius, 500.0f);	// the sphere plus the gravy
	EXPECT_FALSE(pkSuper->Recompute(400));	// would need 500 again: unchanged
	EXPECT_EQ(pkSuper->GetCenter(), kCentre);
	EXPECT_EQ(pkSuper->GetRadius(), fRadius);
	a->NewPosRadius(SVector3(0, 0, 0), 50);
	kFactory.Process();
	EXPECT_FLOAT_EQ(pkSuper->GetRadius(), 450.0f);	// shrunk around the smaller child
	EXPECT_FLOAT_EQ(static_cast<SpherePack*>(pkSuper->GetUserData())->GetRadius(), 450.0f);	// the link follows
}

TEST(SphereTree, RayIntersections)
{
	SpherePackFactory kFactory(10, 6400, 1600, 400);
	SpherePack* s = kFactory.AddSphere(SVector3(0, 0, 0), 10, nullptr, false, SPF_LEAF_TREE);
	SVector3 kHit;
	struct SCase { const char* c_szName; SVector3 kOrigin, kDir; bool bRay, bFront; SVector3 kHit; };
	const SCase aCases[] = {
		{"from outside", {-50, 0, 0}, {1, 0, 0}, true, true, {-10, 0, 0}},
		{"from inside: the exit ahead", {0, 0, 0}, {1, 0, 0}, true, true, {10, 0, 0}},
		{"wholly behind", {50, 0, 0}, {1, 0, 0}, true, false, {-10, 0, 0}},
		{"passing by", {-50, 20, 0}, {1, 0, 0}, false, false, {0, 0, 0}},
	};
	for (const SCase& c : aCases)
	{
		SCOPED_TRACE(c.c_szName);
		EXPECT_EQ(s->RayIntersection(c.kOrigin, c.kDir, &kHit), c.bRay);
		if (c.bRay)
			ExpectNear(kHit, c.kHit);
		EXPECT_EQ(s->RayIntersectionInFront(c.kOrigin, c.kDir, &kHit), c.bFront);
	}
	(void)kHit;

	// A zero direction walks with length 0 and finds the spheres holding the origin.
	kFactory.Process();
	SReportCollector kReports;
	kFactory.RayTrace(SVector3(1, 1, 1), SVector3(0, 0, 0), &kReports);
	EXPECT_EQ(kReports.kRay.size(), 1u);
	SReportCollector kShort;
	kFactory.RayTrace(SVector3(-50, 0, 0), SVector3(30, 0, 0), &kShort);	// ends before the sphere
	EXPECT_TRUE(kShort.kRay.empty());
}

TEST(SphereTree, PointTestIsAVerticalColumn)
{
	SpherePackFactory kFactory(10, 6400, 1600, 400);
	int iData = 0;
	kFactory.AddSphere(SVector3(100, 100, 0), 10, &iData, false, SPF_LEAF_TREE);
	kFactory.Process();
	struct SCase { SVector3 kPoint; size_t uFound; };
	for (const SCase& c : {SCase{{100, 100, 99999}, 1}, SCase{{109, 100, -500}, 1}, SCase{{110.5f, 100, 0}, 0}})
	{
		SReportCollector k;
		kFactory.PointTest2d(c.kPoint, &k);
		EXPECT_EQ(k.kPoint.size(), c.uFound) << c.kPoint.x;
	}
}

TEST_F(SphereTreeFixture, HeightFunctorTakesTheHighestAnsweringObject)
{
	CTestObject a(SVector3(0, 0, 0), 100), b(SVector3(10, 0, 0), 100), c(SVector3(5000, 0, 0), 100), d(SVector3(20, 0, 0), 100);
	a.m_bHasHeight = true;
	a.m_fHeight    = 30;
	c.m_bHasHeight = true;
	c.m_fHeight    = 99;
	d.m_bHasHeight = true;
	d.m_fHeight    = -40;
	for (CTestObject* p : {&a, &b, &c, &d})
		p->RegisterCullingSphere();
	kManager.Update();
	FGetObjectHeight kHeight(0, 0);
	RangeTester<FGetObjectHeight> kTester(&kHeight);
	kManager.PointTest2d(SVector3(0, 0, 0), &kTester);
	EXPECT_TRUE(kHeight.m_bHeightFound);
	EXPECT_FLOAT_EQ(kHeight.m_fReturnHeight, 30);
	FGetObjectHeight kNone(2000, 0);
	RangeTester<FGetObjectHeight> kNoneTester(&kNone);
	kManager.PointTest2d(SVector3(2000, 0, 0), &kNoneTester);
	EXPECT_FALSE(kNone.m_bHeightFound);
}

TEST(SphereTree, RangeInsideAWholeSuperSphereReportsItsLeavesAsInside)
{
	SpherePackFactory kFactory(100, 6400, 1600, 400);
	int aiData[3];
	for (int i = 0; i < 3; ++i)
		kFactory.AddSphere(SVector3(float(i) * 50, 0, 0), 10, &aiData[i], false, SPF_LEAF_TREE);
	kFactory.Process();
	struct SStates : SpherePackCallback
	{
		std::vector<int> kState;
		void RangeTestCallback(const SVector3&, float, SpherePack*, int iState) override { kState.push_back(iState); }
	} kAll, kSome;
	kFactory.RangeTest(SVector3(0, 0, 0), 100000, &kAll);
	EXPECT_EQ(kAll.kState, std::vector<int>(3, int(CFrustum::VIEW_INSIDE)));
	kFactory.RangeTest(SVector3(-15, 0, 0), 10, &kSome);	// touches only the first, partly
	EXPECT_EQ(kSome.kState, std::vector<int>(1, int(CFrustum::VIEW_PARTIAL)));
}

TEST(SphereTree, RootsKeepTheirRadiiAndQueuesSurviveChurn)
{
	// Budget 2: a pool and rings of 8; two nodes are the roots.
	SpherePackFactory kFactory(2, 100, 50, 10);
	EXPECT_EQ(kFactory.GetRootTreeRoot()->GetRadius(), 6553600.0f);
	EXPECT_EQ(kFactory.GetLeafTreeRoot()->GetRadius(), 1638400.0f);
	// Each removal leaves a cleared cell in the integration ring; a full ring is compacted.
	for (int i = 0; i < 100; ++i)
		kFactory.Remove(kFactory.AddSphere(SVector3(0, 0, 0), 1, nullptr, false, SPF_LEAF_TREE));
	SpherePack* p = kFactory.AddSphere(SVector3(0, 0, 0), 1, nullptr, false, SPF_LEAF_TREE);
	ASSERT_NE(p, nullptr);
	EXPECT_TRUE(p->HasFlag(SPF_INTEGRATE));
	kFactory.Process();
	EXPECT_FALSE(p->HasFlag(SPF_INTEGRATE));
	EXPECT_NE(p->GetParent(), kFactory.GetLeafTreeRoot());	// placed under a new super-sphere
	// Roots, the sphere, its super-sphere, the link and (cleared cells do not count against the
	// pass, so the link was placed in the same one) the link's root-tree super-sphere.
	EXPECT_EQ(kFactory.GetUsedCount(), 6);
	EXPECT_EQ(kFactory.GetFreeCount(), 2);
}

TEST_F(SphereTreeFixture, RayDistanceLimitComparesTheRayLength)
{
	CTestObject kTarget(SVector3(300, 0, 0), 50);
	kTarget.RegisterCullingSphere();
	kManager.Update();
	const SVector3 kOrigin(0, 0, 0), kDir(1000, 0, 0);
	EXPECT_EQ(kManager.FindOnRay(kOrigin, kDir).size(), 1u);
	EXPECT_EQ(kManager.FindOnRay(kOrigin, kDir, 2000).size(), 1u);
	EXPECT_TRUE(kManager.FindOnRay(kOrigin, kDir, 500).empty());	// a 1000-unit ray is over the limit

	FCollect kFound;
	RangeTester<FCollect> kLimited(&kFound, 500);
	kManager.RayTrace(kOrigin, kDir, &kLimited);
	EXPECT_EQ(kFound.iCalls, 0);
	RangeTester<FCollect> kUnlimited(&kFound);
	kManager.RayTrace(kOrigin, kDir, &kUnlimited);
	EXPECT_EQ(kFound.iCalls, 1);
	kManager.RayTrace(kOrigin, SVector3(200, 0, 0), &kUnlimited);	// ends before the sphere
	EXPECT_EQ(kFound.iCalls, 1);
}
