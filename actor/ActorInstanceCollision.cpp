// How an actor's spheres follow its bones and how it is kept out of other actors and out of
// objects with collision shapes: the advancing sphere placement, the blocking and push-out
// tests between actors, the object-collision test with its enclosure scan, the push-path test
// and the body-range test.
#include "actor/ActorGeometry.h"
#include "actor/ActorInstance.h"
#include "actor/ActorBackground.h"
#include "base/Debug.h"
#include "base/Timer.h"
#include "model/GrannyLODController.h"

#include <cmath>
#include <cstring>

namespace
{
	// Places an actor's collision spheres on its bones and decides whether its pending step may
	// carry it into another actor or into an object's shapes. UpdateAdvancingPointInstance gives a
	// sphere two centres, one at the present pose and one moved on by the root offset, and the
	// tests sweep between them, so placement has to come first. The push-out methods then change
	// m_kPositionOffset and the sphere centres together, capped at a short length. A rider hands
	// its part of the object test and the push-outs down to its mount.
	constexpr float    c_fActorRangeSq        = 640000.0f;	// 800 units
	constexpr float    c_fMaxCorrection       = 5.0f;		// longest offset after a push-out
	constexpr int32_t  c_iObjectLogPeriodMs   = 5000;
	// The scan casts 32 rays, 11.25 degrees apart, with probes at 25, 50 and so on up to 1000
	// units: at most 40 a ray and 1280 for one scan.
	constexpr int      c_iEnclosureDirections = 32;
	constexpr float    c_fEnclosureCell       = 25.0f;
	constexpr float    c_fEnclosureStep       = 25.0f;
	constexpr float    c_fEnclosureReach      = 1000.0f;
	constexpr float    c_fEnclosureProbe      = 10.0f;
	constexpr int      c_iPushPathSteps       = 50;
	const char         c_szOxEventMap[]       = "season1/ruvak2_map_oxevent";

	uint32_t NowMs()
	{
		return CTimer::IsInstance() ? CTimer::Instance().GetMilliseconds() : ElapsedMSec();
	}

	// One clock for all actors; the first line always goes out, and the first on a clock started
	// or set back since (the time kept is of the clock before).
	struct SLogGate
	{
		bool     isUsed       = false;
		uint32_t dwTime       = 0;
		uint32_t dwGeneration = 0;

		bool Pass(uint32_t dwNow, int32_t iPeriod)
		{
			// The difference is taken unsigned and read as signed, so it holds when the clock
			// wraps: from 0xFFFFFF00 to 0x00000100 counts as 512 ms.
			if (isUsed && dwGeneration == CTimer::GetGeneration() && int32_t(dwNow - dwTime) < iPeriod)
				return false;
			isUsed       = true;
			dwTime       = dwNow;
			dwGeneration = CTimer::GetGeneration();
			return true;
		}
	};
	SLogGate              g_kEnclosedLog;
	SLogGate              g_kStuckLog;
	// Serves for comparing addresses and is not dereferenced here, so it may outlive the object.
	const CGraphicObjectInstance* g_c_pkStuckObject = nullptr;

	// The sweep runs from the previous centre to the present one.
	SMovingSphere ToMoving(const SAttachedSphere& c_rk)
	{
		SMovingSphere s;
		s.v3Position     = c_rk.kCenter;
		s.v3LastPosition = c_rk.kPreviousCenter;
		s.fRadius        = c_rk.fRadius;
		return s;
	}

	// Both ends of the sweep are the same point, which turns a swept test into a plain overlap
	// test.
	SMovingSphere Resting(const SVector3& c_rkCenter, float fRadius)
	{
		SMovingSphere s;
		s.v3Position     = c_rkCenter;
		s.v3LastPosition = c_rkCenter;
		s.fRadius        = fRadius;
		return s;
	}

	// Cuts the offset back to the length (a zero offset stays zero).
	void ClampLength(SVector3* pkOffset, float fLength)
	{
		float fCurrent = Vec3Length(*pkOffset);
		if (fCurrent > fLength)
			*pkOffset = *pkOffset * (fLength / fCurrent);
	}
}

bool CActorInstance::TestCollision(const SMovingSphere& c_rkSphere)
{
	for (const SCollisionPointInstance& c_rkSet : m_BodySphereList)
		for (const SAttachedSphere& c_rkSphere2 : c_rkSet.vecSpheres)
			if (TestSweptSpheres(ToMoving(c_rkSphere2), c_rkSphere))
				return true;
	return false;
}

void CActorInstance::UpdateAdvancingPointInstance()
{
	// One call on the rider also places the spheres of its mount, and of whatever that mount rides
	// in turn.
	if (m_pkMount)
		m_pkMount->UpdateAdvancingPointInstance();

	SVector3       kOffset = GetRootPositionOffset();
	const SMatrix& c_rkWorld = GetTransform();
	for (SCollisionPointInstance& rkSet : m_BodySphereList)
	{
		// A set that is not attached to a bone follows the actor's world matrix alone.
		SMatrix kMatrix = c_rkWorld;
		if (rkSet.bAttached)
		{
			// The negative test comes before the cast, because a negative index cast to size_t
			// would become huge. A set skipped here or below keeps the centres it had.
			if (rkSet.iPart < 0 || size_t(rkSet.iPart) >= GetPartCount())
			{
				Tracenf("CActorInstance::UpdateAdvancingPointInstance - rInstance.dwModelIndex=%d >= m_LODControllerVector.size()=%d",
				        rkSet.iPart, int(GetPartCount()));
				continue;
			}
			const CGrannyLODController* c_pkController = GetPart(rkSet.iPart);
			if (!c_pkController)
			{
				Tracenf("CActorInstance::UpdateAdvancingPointInstance - m_LODControllerVector[rInstance.dwModelIndex=%d] is NULL", rkSet.iPart);
				continue;
			}
			SMatrix kBone;
			if (!c_pkController->HasModelInstance() || !GetBoneFrame(*this, rkSet.iPart, rkSet.iBone, &kBone))
				continue;
			// Bone first, then world: the local centre goes through the bone's frame into the
			// actor's and from there into the world.
			MatrixMultiply(&kMatrix, kBone, c_rkWorld);
		}
		for (SAttachedSphere& rkSphere : rkSet.vecSpheres)
		{
			// The previous centre is worked out from the present pose, not copied from the last
			// call, so the sweep covers just the coming step and no animation movement.
			Vec3TransformCoord(&rkSphere.kPreviousCenter, rkSphere.kLocalCenter, kMatrix);
			rkSphere.kCenter = rkSphere.kPreviousCenter + kOffset;
		}
	}
}

// Actor against actor.

bool CActorInstance::IsBlockedByActor(CActorInstance& rkOther)
{
	const char* c_szMapName = ActorBackground().GetCurrentMapName();
	// The terminator is left out of the length, so this is a prefix match: longer map names that
	// begin this way also switch actor blocking off.
	if (c_szMapName && std::strncmp(c_szMapName, c_szOxEventMap, sizeof(c_szOxEventMap) - 1) == 0)
		return false;
	if (rkOther.IsDead() || rkOther.GetRace() == 30000 || rkOther.GetRace() == 5175)
		return false;
	if (Vec3LengthSq(GetPositionVectorRef() - rkOther.GetPositionVectorRef()) > c_fActorRangeSq)
		return false;

	// An attacking or waiting actor is tested with the defending spheres on both sides, otherwise
	// body spheres meet body spheres.
	bool isDefending = __IsAttackingMotion() || IsWaiting();
	const TCollisionPointInstanceList& c_rkMine   = isDefending ? m_DefendingSphereList : m_BodySphereList;
	const TCollisionPointInstanceList& c_rkOthers = isDefending ? rkOther.m_DefendingSphereList : rkOther.m_BodySphereList;
	// The first touching pair decides and later pairs are not looked at. The step is blocked when
	// it leaves the centres horizontally no farther apart: from 100 to 90 units blocks, from 100
	// to 110 passes, and an unchanged distance blocks too.
	for (const SCollisionPointInstance& c_rkMySet : c_rkMine)
		for (const SAttachedSphere& s : c_rkMySet.vecSpheres)
			for (const SCollisionPointInstance& c_rkOtherSet : c_rkOthers)
				for (const SAttachedSphere& o : c_rkOtherSet.vecSpheres)
					if (TestSweptSpheres(ToMoving(s), ToMoving(o)))
						return HorizontalDistanceSq(s.kPreviousCenter, o.kCenter) >= HorizontalDistanceSq(s.kCenter, o.kCenter);
	return false;
}

void CActorInstance::PushOutOfActor(CActorInstance& rkOther)
{
	// The end of the mount chain carries the movement, so its offset and its spheres are the ones
	// corrected.
	CActorInstance* pkMover = __GetMountChainEnd();
	if (pkMover->__IsAttackingMotion())
		return;

	// These block by their shapes, not by pushing.
	if (rkOther.IsActorTypeTwo() || rkOther.IsActorTypeFour() || rkOther.IsBuilding() || rkOther.IsObjectType())
	{
		// The whole pending step is dropped instead of being bent around the other actor.
		pkMover->ClearPositionOffset();
		return;
	}

	SVector3& rkOffset = pkMover->m_kPositionOffset;
	ClampLength(&rkOffset, c_fMaxCorrection);

	for (SCollisionPointInstance& rkSet : pkMover->m_BodySphereList)
	{
		for (SAttachedSphere& p : rkSet.vecSpheres)
		{
			for (const SCollisionPointInstance& c_rkOtherSet : rkOther.m_BodySphereList)
			{
				// The first sphere stands for the whole set, so an empty set has to be skipped
				// before index 0 is read.
				if (c_rkOtherSet.vecSpheres.empty())
					continue;
				CSphereCollisionInstance kShape;
				kShape.m_v3Center = c_rkOtherSet.vecSpheres[0].kCenter;
				kShape.m_fRadius  = c_rkOtherSet.vecSpheres[0].fRadius;
				// The moving sphere is built anew for each set, so a push from an earlier set is
				// already in its centre.
				SVector3 kPush    = kShape.GetCollisionMovementAdjust(ToMoving(p));
				rkOffset += kPush;
				p.kCenter += kPush;
				// When a push makes the offset too long, say 8 units, it is scaled by 0.625 back
				// to 5, and the centre is rebuilt from the previous one so that sphere and offset
				// agree.
				if (kPush != SVector3() && Vec3Length(rkOffset) > c_fMaxCorrection)
				{
					ClampLength(&rkOffset, c_fMaxCorrection);
					p.kCenter = p.kPreviousCenter + rkOffset;
				}
			}
		}
	}
}

// Actor against the collision shapes of an object.

bool CActorInstance::__IsEnclosedBy(const SVector3& c_rkCenter, CGraphicObjectInstance& rkOther)
{
	// The last answer is reused for the same object and the same 25-unit cell. The cast cuts
	// toward zero, so x = 60 gives cell 2, while cell 0 reaches from -25 to 25. Height is not part
	// of the key.
	int iCellX = int(c_rkCenter.x / c_fEnclosureCell), iCellY = int(c_rkCenter.y / c_fEnclosureCell);
	if (m_kEnclosure.isValid && m_kEnclosure.c_pkObject == &rkOther && m_kEnclosure.iCellX == iCellX && m_kEnclosure.iCellY == iCellY)
		return m_kEnclosure.isEnclosed;

	bool isEnclosed = true;
	// One ray that meets nothing is enough to call the place open, and the scan stops there.
	for (int i = 0; i < c_iEnclosureDirections && isEnclosed; ++i)
	{
		float fAngle = float(i) * 2.0f * c_fPi / float(c_iEnclosureDirections);
		SVector3 kDirection(std::cos(fAngle), std::sin(fAngle), 0.0f);
		bool isClosed = false;
		for (float r = c_fEnclosureStep; r <= c_fEnclosureReach && !isClosed; r += c_fEnclosureStep)
			isClosed = rkOther.CollisionDynamicSphere(Resting(c_rkCenter + kDirection * r, c_fEnclosureProbe));
		isEnclosed = isClosed;
	}

	m_kEnclosure.isValid    = true;
	m_kEnclosure.c_pkObject = &rkOther;
	m_kEnclosure.iCellX     = iCellX;
	m_kEnclosure.iCellY     = iCellY;
	m_kEnclosure.isEnclosed = isEnclosed;
	return isEnclosed;
}

bool CActorInstance::TestCollisionWithActor(CGraphicObjectInstance& rkOther, bool isIgnored)
{
	if (&rkOther == this)
		return false;
	// The mount's spheres and offset decide for the rider; isIgnored is passed along and has no
	// effect on the result here.
	if (m_pkMount)
		return m_pkMount->TestCollisionWithActor(rkOther, isIgnored);
	// Without a pending offset there is no step to refuse.
	if (m_isCollisionDisabled || m_kPositionOffset == SVector3())
		return false;

	// An actor's place is its own position; other objects stand where they were placed.
	SVector3 kOther = rkOther.GetType() == ACTOR_TYPE_ID ? static_cast<CActorInstance&>(rkOther).GetPositionVectorRef() : rkOther.GetPosition();
	for (const SCollisionPointInstance& c_rkSet : m_BodySphereList)
	{
		for (const SAttachedSphere& p : c_rkSet.vecSpheres)
		{
			if (!rkOther.CollisionDynamicSphere(ToMoving(p)))
				continue;

			// Half the radius is used at the start point, so a sphere that merely grazes the shape
			// with its outer half still counts as having been outside.
			bool isWasOutside = !rkOther.CollisionDynamicSphere(Resting(p.kPreviousCenter, p.fRadius * 0.5f));
			bool isClosingIn  = HorizontalDistanceSq(p.kCenter, kOther) <= HorizontalDistanceSq(p.kPreviousCenter, kOther);
			// Entering from outside blocks whatever the direction. From inside, going from 50 to
			// 40 units from the object's place blocks, while going from 50 to 60 falls through to
			// the next sphere.
			if (isWasOutside || isClosingIn)
			{
				// Inside a closed shape every step collides: the main actor may walk out.
				if (IsMain() && __IsEnclosedBy(p.kPreviousCenter, rkOther))
				{
					if (g_kEnclosedLog.Pass(NowMs(), c_iObjectLogPeriodMs))
						TraceError("OBJ_ENCLOSED obj(%.0f, %.0f) me(%.0f, %.0f) colcount %u", kOther.x, -kOther.y, m_x, -m_y,
						           unsigned(rkOther.GetCollisionInstanceCount()));
					continue;
				}
				return true;
			}

			// Already inside and moving away: let it out.
			if (IsMain())
			{
				// Another object starts its own period.
				if (g_c_pkStuckObject != &rkOther)
					g_kStuckLog.isUsed = false;
				g_c_pkStuckObject = &rkOther;
				if (g_kStuckLog.Pass(NowMs(), c_iObjectLogPeriodMs))
				{
					TraceError("OBJ_STUCK type %d obj(%.0f, %.0f) me(%.0f, %.0f) colcount %u", int(rkOther.GetType()), kOther.x, -kOther.y, m_x,
					           -m_y, unsigned(rkOther.GetCollisionInstanceCount()));
				}
			}
		}
	}
	return false;
}

void CActorInstance::__PushOutOfObject(CGraphicObjectInstance& rkOther)
{
	CActorInstance* pkMover = __GetMountChainEnd();
	SVector3&       rkOffset = pkMover->m_kPositionOffset;
	if (rkOffset == SVector3())
		return;
	ClampLength(&rkOffset, c_fMaxCorrection);

	for (SCollisionPointInstance& rkSet : pkMover->m_BodySphereList)
	{
		for (SAttachedSphere& p : rkSet.vecSpheres)
		{
			SVector3      kPush;
			// Built once per sphere, which is enough because the loop stops at the first shape
			// that is hit and takes its push alone.
			SMovingSphere kSphere = ToMoving(p);
			for (size_t i = 0; i < rkOther.GetCollisionInstanceCount(); ++i)
			{
				const CBaseCollisionInstance* c_pkShape = rkOther.GetCollisionInstance(i);
				if (c_pkShape && c_pkShape->MovementCollisionDynamicSphere(kSphere))
				{
					kPush = c_pkShape->GetCollisionMovementAdjust(kSphere);
					break;
				}
			}
			rkOffset += kPush;
			p.kCenter += kPush;
			if (kPush != SVector3() && Vec3Length(rkOffset) > c_fMaxCorrection)
			{
				ClampLength(&rkOffset, c_fMaxCorrection);
				p.kCenter = p.kPreviousCenter + rkOffset;
			}
		}
	}
}

// True reports that the step hit something, even though the offset has already been corrected by
// then.
bool CActorInstance::CollideWithActor(CGraphicObjectInstance& rkOther, bool isIgnored)
{
	if (&rkOther == this)
		return false;
	if (!TestCollisionWithActor(rkOther, isIgnored))
		return false;
	__PushOutOfObject(rkOther);
	return true;
}

bool CActorInstance::TestAttackCollision(CActorInstance& rkOther)
{
	if (rkOther.IsDead())
		return false;
	SVector3 kAdvancing = GetAdvancingPosition();
	if (Vec3LengthSq(kAdvancing - rkOther.GetPositionVectorRef()) > c_fActorRangeSq)
		return false;

	bool isDefending = __IsAttackingMotion() || IsWaiting();
	TCollisionPointInstanceList&       rkMine     = isDefending ? m_DefendingSphereList : m_BodySphereList;
	const TCollisionPointInstanceList& c_rkOthers = isDefending ? rkOther.m_DefendingSphereList : rkOther.m_BodySphereList;
	const SVector3&                    c_rkPush   = m_kPhysics.GetLastPosition();

	for (SCollisionPointInstance& rkSet : rkMine)
	{
		for (SAttachedSphere& s : rkSet.vecSpheres)
		{
			// The sphere serves as scratch space for the walk along the push, so each way out of
			// the loops puts this copy back.
			const SAttachedSphere c_kSaved = s;
			const SVector3        c_kStart = s.kCenter;
			s.kPreviousCenter              = c_kStart;
			for (int j = 1; j <= c_iPushPathSteps; ++j)
			{
				// The previous centre stays at the start, so the sweep grows with j: step 25 of 50
				// covers half the push.
				s.kCenter = c_kStart + c_rkPush * (float(j) / float(c_iPushPathSteps));
				for (const SCollisionPointInstance& c_rkOtherSet : c_rkOthers)
				{
					for (const SAttachedSphere& o : c_rkOtherSet.vecSpheres)
					{
						if (!TestSweptSpheres(ToMoving(s), ToMoving(o)))
							continue;
						// Has to be worked out before the restore on the next line, since it reads
						// the moved centre.
						bool isInto = HorizontalDistanceSq(c_kStart, o.kCenter) >= HorizontalDistanceSq(s.kCenter, o.kCenter);
						s           = c_kSaved;
						return isInto;
					}
				}
			}
			s = c_kSaved;
		}
	}
	return false;
}

bool CActorInstance::IsInBodyRange(CActorInstance& rkOther, float fDistance)
{
	SVector3 kPosition = GetPositionVectorRef();
	for (const SCollisionPointInstance& c_rkSet : rkOther.m_DefendingSphereList)
	{
		for (const SAttachedSphere& c_rkSphere : c_rkSet.vecSpheres)
		{
			// Reach is measured from this actor's position to the sphere's surface: distance 100
			// and radius 40 accept centres nearer than 140 units, height included.
			float fReach = fDistance + c_rkSphere.fRadius;
			if (Vec3LengthSq(kPosition - c_rkSphere.kCenter) < fReach * fReach)
				return true;
		}
	}
	return false;
}
