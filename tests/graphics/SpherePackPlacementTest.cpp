// The tree places spheres through a grid over the super-spheres; the tree it replaced scanned
// every super-sphere under the root. The same seeded scenes run through both, and after every
// frame the two trees must be the same node for node (centres, radii, flags, sibling order): a
// placement that picked another super-sphere anywhere would show as a different tree. Every
// query must then report the same spheres in the same order.
#include "reference/SphereTreeReference.h"

#include "graphics/Camera.h"
#include "graphics/ScreenMath.h"
#include "graphics/SpherePackFactory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace
{
	struct SObject
	{
		SVector3               kCenter;
		float                  fRadius = 1.0f;
		SpherePack*            pkNode  = nullptr;
		reference::SpherePack* pkRef   = nullptr;
	};

	// The reports of one walk, in order.
	template <typename TNode, typename TCallback>
	struct TReports : TCallback
	{
		std::vector<const void*> kVec_pvReport;
		std::vector<int>         kVec_iState;
		void VisibilityCallback(const CFrustum&, TNode* p, int iState) override { __Add(p, iState); }
		void RayTraceCallback(const SVector3&, const SVector3&, float, const SVector3&, TNode* p) override { __Add(p, -1); }
		void RangeTestCallback(const SVector3&, float, TNode* p, int iState) override { __Add(p, iState); }
		void PointTest2dCallback(const SVector3&, TNode* p, int iState) override { __Add(p, iState); }
		void __Add(TNode* p, int iState)
		{
			kVec_pvReport.push_back(p->GetUserData());
			kVec_iState.push_back(iState);
		}
	};
	using TProductReports   = TReports<SpherePack, SpherePackCallback>;
	using TReferenceReports = TReports<reference::SpherePack, reference::SpherePackCallback>;

	bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof(float)) == 0; }

	struct SScene
	{
		const char* c_szName;
		unsigned    uSeed;
		int         iBudget;		// both trees' pools and rings hold four times this
		int         iObjects;
		float       fExtent;		// objects lie within +-extent in x and y
		float       fMinRadius, fMaxRadius;
		float       fRootSize, fLeafSize, fGravy;
		float       fLattice = 0.0f;	// when set, centres sit on this lattice (exact ties) at height 0
	};

	class CTwinTrees
	{
	public:
		explicit CTwinTrees(const SScene& c_rkScene)
			: m_rkScene(c_rkScene), m_kRandom(c_rkScene.uSeed),
			  m_kProduct(c_rkScene.iBudget, c_rkScene.fRootSize, c_rkScene.fLeafSize, c_rkScene.fGravy),
			  // The old tree's pool is fixed: large enough that it never runs out here.
			  m_kReference(c_rkScene.iObjects * 2 + 64, c_rkScene.fRootSize, c_rkScene.fLeafSize, c_rkScene.fGravy),
			  m_kVec_kObject(size_t(c_rkScene.iObjects))
		{
		}

		float Uniform(float a, float b) { return std::uniform_real_distribution<float>(a, b)(m_kRandom); }
		SVector3 RandomPoint()
		{
			SVector3 k(Uniform(-m_rkScene.fExtent, m_rkScene.fExtent), Uniform(-m_rkScene.fExtent, m_rkScene.fExtent),
			           Uniform(-300, 300));
			return __OnLattice(k);
		}

		void Add(SObject& o)
		{
			o.pkNode = m_kProduct.AddSphere(o.kCenter, o.fRadius, &o, false, SPF_LEAF_TREE);
			o.pkRef  = m_kReference.AddSphere(o.kCenter, o.fRadius, &o, false, reference::SPF_LEAF_TREE);
			ASSERT_NE(o.pkNode, nullptr);
			ASSERT_NE(o.pkRef, nullptr);
		}
		void Remove(SObject& o)
		{
			m_kProduct.Remove(o.pkNode);
			m_kReference.Remove(o.pkRef);
			o.pkNode = nullptr;
			o.pkRef  = nullptr;
		}

		void AddAll()
		{
			for (SObject& o : m_kVec_kObject)
			{
				o.kCenter = RandomPoint();
				o.fRadius = Uniform(m_rkScene.fMinRadius, m_rkScene.fMaxRadius);
				Add(o);
			}
		}

		// One frame of movement: most movers walk, some jump across the map, some change size,
		// a few leave and come back elsewhere.
		void MoveSome(int iMovers)
		{
			for (int k = 0; k < iMovers; ++k)
			{
				SObject& o = m_kVec_kObject[size_t(m_kRandom() % m_kVec_kObject.size())];
				unsigned uKind = m_kRandom() % 20;
				if (!o.pkNode || uKind == 0)
				{
					if (o.pkNode)
						Remove(o);
					o.kCenter = RandomPoint();
					Add(o);
					continue;
				}
				if (uKind < 4)
					o.kCenter = RandomPoint();
				else
				{
					float fStep = m_rkScene.fLeafSize * 0.3f;
					o.kCenter = __OnLattice(o.kCenter + SVector3(Uniform(-fStep, fStep), Uniform(-fStep, fStep), Uniform(-20, 20)));
				}
				if (uKind < 7)
				{
					o.fRadius = Uniform(m_rkScene.fMinRadius, m_rkScene.fMaxRadius);
					o.pkNode->NewPosRadius(o.kCenter, o.fRadius);
					o.pkRef->NewPosRadius(o.kCenter, o.fRadius);
				}
				else
				{
					o.pkNode->NewPos(o.kCenter);
					o.pkRef->NewPos(o.kCenter);
				}
			}
		}

		void Process()
		{
			m_kProduct.Process();
			m_kReference.Process();
		}

		// Both trees walked in step from both roots; a difference names the first node it finds.
		void ExpectSameTrees()
		{
			m_kMap.clear();
			std::string strWhere = "leaf tree";
			__Compare(m_kProduct.GetLeafTreeRoot(), m_kReference.GetLeafTreeRoot(), &strWhere, false);
			strWhere = "root tree";
			__Compare(m_kProduct.GetRootTreeRoot(), m_kReference.GetRootTreeRoot(), &strWhere, true);
			EXPECT_EQ(m_kProduct.GetUsedCount(), m_kReference.GetUsedCount());
			EXPECT_EQ(m_kProduct.GetLooseLeafCount(), m_kReference.GetLooseLeafCount());
		}

		// Every query kind at random places, and two frustum passes, report alike.
		void ExpectSameQueries(int iQueries)
		{
			for (int q = 0; q < iQueries; ++q)
			{
				SVector3 c = RandomPoint();
				float r = Uniform(1, m_rkScene.fLeafSize * 3);
				SVector3 dir = SVector3(Uniform(-1, 1), Uniform(-1, 1), Uniform(-0.2f, 0.2f)) * Uniform(10, m_rkScene.fExtent * 2);
				TProductReports kRange, kPoint, kRay;
				TReferenceReports kRefRange, kRefPoint, kRefRay;
				m_kProduct.RangeTest(c, r, &kRange);
				m_kReference.RangeTest(c, r, &kRefRange);
				m_kProduct.PointTest2d(c, &kPoint);
				m_kReference.PointTest2d(c, &kRefPoint);
				m_kProduct.RayTrace(c, dir, &kRay);
				m_kReference.RayTrace(c, dir, &kRefRay);
				ASSERT_EQ(kRange.kVec_pvReport, kRefRange.kVec_pvReport) << "range query " << q;
				ASSERT_EQ(kRange.kVec_iState, kRefRange.kVec_iState) << "range query " << q;
				ASSERT_EQ(kPoint.kVec_pvReport, kRefPoint.kVec_pvReport) << "point query " << q;
				ASSERT_EQ(kRay.kVec_pvReport, kRefRay.kVec_pvReport) << "ray query " << q;
			}
			for (int f = 0; f < 2; ++f)
			{
				CCamera kCamera;
				SVector3 kEye = RandomPoint() + SVector3(0, 0, 2000);
				kCamera.SetViewParams(kEye, RandomPoint(), SVector3(0, 0, 1));
				SMatrix kProj;
				const float c_fFar = m_rkScene.fExtent;
				MatrixPerspectiveFov(&kProj, 50 * c_fDegToRad, 1.333f, 10, c_fFar);
				CFrustum kFrustum;
				CScreenMath::BuildViewFrustum(&kFrustum, kCamera.GetViewMatrix(), kProj, 50, 1.333f, 10, c_fFar, kEye, kCamera.GetView());
				TProductReports kSeen;
				TReferenceReports kRefSeen;
				m_kProduct.FrustumTest(kFrustum, &kSeen);
				m_kReference.FrustumTest(kFrustum, &kRefSeen);
				ASSERT_EQ(kSeen.kVec_pvReport, kRefSeen.kVec_pvReport) << "frustum pass " << f;
				ASSERT_EQ(kSeen.kVec_iState, kRefSeen.kVec_iState) << "frustum pass " << f;
			}
		}

		// Frames of a camera turning on the spot, then of one jumping about, with a few movers
		// placed between frames: each pass reports the same spheres with the same states in the
		// same order as the old tree's plain walk, and afterwards every object's last reported
		// state is what a plain frustum test of its sphere says.
		void ExpectSameViewPasses(int iFrames, int iMovers)
		{
			// A near plane far enough out to cut spheres; cameras below and above the spheres,
			// looking up and down, so that every plane turns some away.
			SMatrix kProj;
			const float c_fNear = m_rkScene.fExtent * 0.02f, c_fFar = m_rkScene.fExtent;
			MatrixPerspectiveFov(&kProj, 40 * c_fDegToRad, 1.333f, c_fNear, c_fFar);
			const SVector3 c_kEye = RandomPoint() * 0.5f + SVector3(0, 0, 2000);
			std::map<const void*, int> kLastState;
			for (int iFrame = 0; iFrame < iFrames && !testing::Test::HasFailure(); ++iFrame)
			{
				const bool c_bJump = iFrame >= iFrames / 2;
				const SVector3 c_kAt = c_bJump ? RandomPoint() + SVector3(0, 0, Uniform(-2500, 2500)) : c_kEye;
				const float c_fAngle = float(iFrame) * (c_bJump ? 2.4f : 0.05f);
				const float c_fRise  = c_bJump ? Uniform(-1500, 1500) : -300.0f;
				CCamera kCamera;
				kCamera.SetViewParams(c_kAt, c_kAt + SVector3(std::cos(c_fAngle) * 1000, std::sin(c_fAngle) * 1000, c_fRise),
				                      SVector3(0, 0, 1));
				CFrustum kFrustum;
				CScreenMath::BuildViewFrustum(&kFrustum, kCamera.GetViewMatrix(), kProj, 40, 1.333f, c_fNear, c_fFar, c_kAt,
				                              kCamera.GetView());
				TProductReports kSeen;
				TReferenceReports kRefSeen;
				m_kProduct.FrustumTest(kFrustum, &kSeen);
				m_kReference.FrustumTest(kFrustum, &kRefSeen);
				ASSERT_EQ(kSeen.kVec_pvReport, kRefSeen.kVec_pvReport) << "frame " << iFrame;
				ASSERT_EQ(kSeen.kVec_iState, kRefSeen.kVec_iState) << "frame " << iFrame;
				for (size_t i = 0; i < kSeen.kVec_pvReport.size(); ++i)
					kLastState[kSeen.kVec_pvReport[i]] = kSeen.kVec_iState[i];
				int iWrong = 0;
				for (const SObject& o : m_kVec_kObject)
				{
					auto it = kLastState.find(&o);
					const bool c_bSeen = it != kLastState.end() && it->second != CFrustum::VIEW_OUTSIDE;
					if (o.pkNode && c_bSeen != (kFrustum.ViewVolumeTest(o.kCenter, o.fRadius) != CFrustum::VIEW_OUTSIDE))
						++iWrong;
				}
				ASSERT_EQ(iWrong, 0) << "frame " << iFrame;
				MoveSome(iMovers);
				Process();
			}
			ExpectSameTrees();	// the frustum states included
		}

	private:
		SVector3 __OnLattice(const SVector3& c_rk) const
		{
			const float c_f = m_rkScene.fLattice;
			if (c_f <= 0.0f)
				return c_rk;
			return SVector3(std::round(c_rk.x / c_f) * c_f, std::round(c_rk.y / c_f) * c_f, 0.0f);
		}

		void __Compare(const SpherePack* p, const reference::SpherePack* r, std::string* pstrWhere, bool bRootTree)
		{
			auto fail = [&](const char* c_szWhat) { ADD_FAILURE() << c_szWhat << " differs at " << *pstrWhere; };
			if (!SameBits(p->GetCenter().x, r->GetCenter().x) || !SameBits(p->GetCenter().y, r->GetCenter().y) ||
			    !SameBits(p->GetCenter().z, r->GetCenter().z))
				return fail("centre");
			if (!SameBits(p->GetRadius(), r->GetRadius()))
				return fail("radius");
			if (!SameBits(p->GetBindingDistance2(), r->GetBindingDistance2()))
				return fail("binding distance");
			if (p->GetFlags() != r->GetFlags() || p->IsLink() != r->IsLink())
				return fail("flags");
			if (p->GetChildCount() != r->GetChildCount())
				return fail("child count");
			if (!p->IsSuperSphere() && !p->IsLink() && p->GetUserData() != r->GetUserData())
				return fail("object");
			if (bRootTree && p->IsLink())
			{
				// The link must stand for the leaf-tree super-sphere that matched the reference's.
				auto it = m_kMap.find(r->GetUserData());
				if (it == m_kMap.end() || it->second != p->GetUserData())
					return fail("link target");
			}
			if (!bRootTree && p->IsSuperSphere() && !p->IsRootNode())
				m_kMap[r] = p;
			const SpherePack* pc = p->GetChildren();
			const reference::SpherePack* rc = r->GetChildren();
			for (int i = 0; pc && rc; ++i, pc = pc->GetNextSibling(), rc = rc->GetNextSibling())
			{
				size_t uLength = pstrWhere->size();
				*pstrWhere += "/" + std::to_string(i);
				__Compare(pc, rc, pstrWhere, bRootTree);
				pstrWhere->resize(uLength);
				if (testing::Test::HasFailure())
					return;
			}
			if (pc || rc)
				fail("child list");
		}

		const SScene&                              m_rkScene;
		std::mt19937                               m_kRandom;
		SpherePackFactory                          m_kProduct;
		reference::SpherePackFactory               m_kReference;
		std::vector<SObject>                       m_kVec_kObject;
		std::map<const void*, const void*>         m_kMap;	// reference leaf super-sphere -> product's
	};
}

TEST(SpherePackPlacement, GridPlacesEverySphereWhereTheFullScanWould)
{
	const SScene c_akScene[] = {
		// name, seed, budget, objects, extent, radii, root size, leaf size, gravy
		{"the game's sizes, a spread-out map", 7, 3000, 3000, 40000, 5, 400, 6400, 1600, 400},
		{"a crowded town", 11, 2000, 2000, 3000, 5, 150, 6400, 1600, 400},
		{"objects bigger than the leaf size", 13, 800, 800, 20000, 50, 3000, 6400, 1600, 400},
		{"small sizes and a thin gravy", 17, 1500, 1500, 2000, 0.5f, 30, 100, 50, 10},
		{"no gravy", 19, 1000, 1000, 10000, 1, 200, 6400, 1600, 0},
		{"a ring small enough to be compacted", 23, 300, 700, 8000, 5, 300, 6400, 1600, 400},
		{"a lattice of spheres, where distances tie", 29, 2500, 2500, 30000, 50, 50, 6400, 1600, 400, 500},
		{"a lattice of two sizes", 31, 2500, 2500, 20000, 100, 400, 6400, 1600, 400, 800},
	};
	for (const SScene& c_rkScene : c_akScene)
	{
		SCOPED_TRACE(c_rkScene.c_szName);
		CTwinTrees kTrees(c_rkScene);
		kTrees.AddAll();
		ASSERT_FALSE(testing::Test::HasFailure());
		kTrees.Process();
		kTrees.ExpectSameTrees();
		ASSERT_FALSE(testing::Test::HasFailure()) << "after placing them all";
		kTrees.ExpectSameQueries(20);
		for (int iFrame = 0; iFrame < 12 && !testing::Test::HasFailure(); ++iFrame)
		{
			kTrees.MoveSome(c_rkScene.iObjects / 5);
			kTrees.ExpectSameQueries(3);	// moved, not yet placed
			kTrees.Process();
			kTrees.ExpectSameTrees();
			kTrees.ExpectSameQueries(5);
		}
		if (testing::Test::HasFailure())
			return;
	}
}

// Hand-placed scenes at the edges of the choice: spheres are placed one frame each, then the
// probe; the probe must end under the super-sphere of the named sphere (or a new one, -1) in
// both trees.
TEST(SpherePackPlacement, ChoiceAtItsEdges)
{
	struct SSphere { SVector3 kCenter; float fRadius; };
	struct SCase
	{
		const char*          c_szName;
		std::vector<SSphere> kVec_kPlaced;
		SSphere              kProbe;
		int                  iJoins;
	};
	const SCase c_akCase[] = {
		{"held by the only super-sphere", {{{0, 0, 0}, 10}}, {{100, 0, 0}, 10}, 0},
		{"the nearer of two holding ones, though placed earlier", {{{0, 0, 0}, 300}, {{1000, 0, 0}, 300}}, {{400, 0, 0}, 10}, 0},
		{"the nearer of two holding ones, placed later", {{{0, 0, 0}, 300}, {{1000, 0, 0}, 300}}, {{600, 0, 0}, 10}, 1},
		{"grown when it stays within the leaf size", {{{0, 0, 0}, 10}}, {{1000, 0, 0}, 10}, 0},
		{"a new one when growth would pass the leaf size", {{{0, 0, 0}, 10}}, {{1300, 0, 0}, 10}, -1},
		// The wide one far off grows least (2300 + 10 - 1600 = 710 against 1180 + 10 - 410 = 780)
		// but could not grow within the size, so no super-sphere is grown at all.
		{"the least growth decides even when it cannot grow", {{{2300, 0, 0}, 1200}, {{-1180, 0, 0}, 10}}, {{0, 0, 0}, 10}, -1},
		{"the same with the wide one off the axis", {{{1626.4f, 1626.4f, 0}, 1200}, {{-1180, 0, 0}, 10}}, {{0, 0, 0}, 10}, -1},
		{"the same without the wide one: the narrow one grows", {{{-1180, 0, 0}, 10}}, {{0, 0, 0}, 10}, 0},
		{"equal growth keeps the earlier sibling (the later placed)", {{{-1000, 0, 0}, 10}, {{1000, 0, 0}, 10}}, {{0, 0, 0}, 10}, 1},
		{"a sphere wider than the leaf size is found from afar", {{{0, 0, 0}, 4000}}, {{3000, 0, 0}, 10}, 0},
	};
	for (const SCase& c : c_akCase)
	{
		SCOPED_TRACE(c.c_szName);
		SpherePackFactory            kProduct(256, 6400, 1600, 400);
		reference::SpherePackFactory kReference(256, 6400, 1600, 400);
		std::vector<SpherePack*>            kNodes;
		std::vector<reference::SpherePack*> kRefNodes;
		// Far-off spheres, each under a super-sphere of its own, so that the search goes through
		// the grid rather than the short child list.
		for (int i = 0; i < 200; ++i)
		{
			kProduct.AddSphere(SVector3(100000.0f + float(i) * 5000.0f, 0, 0), 10, nullptr, false, SPF_LEAF_TREE);
			kReference.AddSphere(SVector3(100000.0f + float(i) * 5000.0f, 0, 0), 10, nullptr, false, reference::SPF_LEAF_TREE);
		}
		kProduct.Process();
		kReference.Process();
		for (const SSphere& s : c.kVec_kPlaced)
		{
			kNodes.push_back(kProduct.AddSphere(s.kCenter, s.fRadius, nullptr, false, SPF_LEAF_TREE));
			kRefNodes.push_back(kReference.AddSphere(s.kCenter, s.fRadius, nullptr, false, reference::SPF_LEAF_TREE));
			kProduct.Process();
			kReference.Process();
		}
		SpherePack* pkProbe = kProduct.AddSphere(c.kProbe.kCenter, c.kProbe.fRadius, nullptr, false, SPF_LEAF_TREE);
		reference::SpherePack* pkRefProbe = kReference.AddSphere(c.kProbe.kCenter, c.kProbe.fRadius, nullptr, false, reference::SPF_LEAF_TREE);
		kProduct.Process();
		kReference.Process();
		auto joined = [](auto* pkProbeNode, const auto& c_rkPlaced)
		{
			for (size_t i = 0; i < c_rkPlaced.size(); ++i)
				if (c_rkPlaced[i]->GetParent() == pkProbeNode->GetParent())
					return int(i);
			return -1;
		};
		EXPECT_EQ(joined(pkRefProbe, kRefNodes), c.iJoins) << "the full scan";
		EXPECT_EQ(joined(pkProbe, kNodes), c.iJoins) << "the grid";
		EXPECT_EQ(kProduct.GetUsedCount(), kReference.GetUsedCount());
	}
}

// A super-sphere whose children join on one side and leave on the other walks away from where
// it was made; it must still be found where it now is.
TEST(SpherePackPlacement, SuperSphereThatWalkedAwayIsFoundWhereItIs)
{
	SpherePackFactory            kProduct(256, 6400, 1600, 400);
	reference::SpherePackFactory kReference(256, 6400, 1600, 400);
	for (int i = 0; i < 200; ++i)	// far off, so that the search goes through the grid
	{
		kProduct.AddSphere(SVector3(-100000.0f - float(i) * 5000.0f, 0, 0), 10, nullptr, false, SPF_LEAF_TREE);
		kReference.AddSphere(SVector3(-100000.0f - float(i) * 5000.0f, 0, 0), 10, nullptr, false, reference::SPF_LEAF_TREE);
	}
	std::map<float, std::pair<SpherePack*, reference::SpherePack*>> kAt;
	auto place = [&](float x)
	{
		kAt[x] = {kProduct.AddSphere(SVector3(x, 0, 0), 10, nullptr, false, SPF_LEAF_TREE),
		          kReference.AddSphere(SVector3(x, 0, 0), 10, nullptr, false, reference::SPF_LEAF_TREE)};
		kProduct.Process();
		kReference.Process();
	};
	auto leave = [&](float x)	// far away: the old parent is recomputed without it
	{
		kAt[x].first->NewPos(SVector3(x, 300000, 0));
		kAt[x].second->NewPos(SVector3(x, 300000, 0));
		kProduct.Process();
		kReference.Process();
	};
	place(0);
	place(1100);
	place(1650);
	leave(0);
	place(2400);
	leave(1100);
	place(3100);
	leave(1650);
	place(3500);
	leave(2400);
	leave(3100);
	ASSERT_FLOAT_EQ(kAt[3500].second->GetParent()->GetCenter().x, 3500);	// it walked all the way
	place(3700);
	EXPECT_EQ(kAt[3700].second->GetParent(), kAt[3500].second->GetParent()) << "the full scan";
	EXPECT_EQ(kAt[3700].first->GetParent(), kAt[3500].first->GetParent()) << "the grid";
}

// The view pass tests each sphere against the whole frustum at once and passes over unchanged
// subtrees without a call; none of that may change a report.
TEST(SpherePackPlacement, ViewPassesReportAsThePlainWalk)
{
	const SScene c_akScene[] = {
		{"the game's sizes, a spread-out map", 41, 4000, 4000, 40000, 20, 300, 6400, 1600, 400},
		{"a crowded town", 43, 2000, 2000, 3000, 5, 150, 6400, 1600, 400},
		{"objects bigger than the leaf size", 47, 800, 800, 20000, 50, 3000, 6400, 1600, 400},
		{"a lattice of spheres, where distances tie", 53, 2500, 2500, 30000, 50, 50, 6400, 1600, 400, 500},
	};
	for (const SScene& c_rkScene : c_akScene)
	{
		SCOPED_TRACE(c_rkScene.c_szName);
		CTwinTrees kTrees(c_rkScene);
		kTrees.AddAll();
		ASSERT_FALSE(testing::Test::HasFailure());
		kTrees.Process();
		kTrees.ExpectSameViewPasses(48, c_rkScene.iObjects / 50);
		if (testing::Test::HasFailure())
			return;
	}
}
