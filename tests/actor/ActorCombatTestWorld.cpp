/*
 * Sets up a one-race world for combat tests and the actors that fight in it. Motions are first
 * written as files and queued, beginning with the reaction motions from the constructor. Build
 * then seals the files and registers the queue with the race, and Prepare gives that race to an
 * actor. AddMotion therefore comes before Build, and Build before Prepare. Attack events,
 * hand-placed spheres and a recording handler supply the rest of a hit test.
 */
#include "tests/actor/ActorCombatTestWorld.h"

#include "actor/RaceData.h"
#include "actor/RaceManager.h"
#include "actor/RaceMotionTable.h"
#include "graphics/CollisionInstance.h"
#include "model/GraphicThingInstance.h"

#include <cstdio>

namespace combattest
{
	namespace
	{
		const char c_szFolder[] = "d:/vesk work/pc/fighter/";

		std::string Format(const char* c_szFormat, float a, float b, float c, float d, int e)
		{
			char szLine[160];
			std::snprintf(szLine, sizeof(szLine), c_szFormat, a, b, c, d, e);
			return szLine;
		}
	}

	// One value other than 0 turns the combo input on, and then all three are stored, zeros
	// included: (0, 0.5, 0) gives the windows 0, 0.5 and 0.
	ActorWriter::SMotionData ComboMotion(float fPre, float fDirect, float fLimit, float fDuration)
	{
		ActorWriter::SMotionData kData;
		kData.fDuration = fDuration;
		if (fPre != 0.0f || fDirect != 0.0f || fLimit != 0.0f)
		{
			kData.bComboInput     = true;
			kData.afComboInput[0] = fPre;
			kData.afComboInput[1] = fDirect;
			kData.afComboInput[2] = fLimit;
		}
		return kData;
	}

	std::shared_ptr<NMotionEvent::SMotionEventDataAttack> AttackEvent(float fStart, float fDuring, const NRaceData::SAttackData& c_rkData,
	                                                                  const std::vector<std::pair<SVector3, float>>& c_rvecSpheres)
	{
		auto pkEvent            = std::make_shared<NMotionEvent::SMotionEventDataAttack>();
		pkEvent->iType          = NMotionEvent::MOTION_EVENT_TYPE_SPECIAL_ATTACKING;
		pkEvent->fStartingTime  = fStart;
		// Derived from the same time as the line above, so that the frame and the time agree.
		pkEvent->iStartingFrame = NMotionEvent::StartingFrameOfTime(fStart);
		pkEvent->fDuringTime    = fDuring;
		pkEvent->AttackData     = c_rkData;
		pkEvent->CollisionData.iCollisionType = NRaceData::COLLISION_TYPE_ATTACKING;
		for (const auto& [c_rkCenter, fRadius] : c_rvecSpheres)
		{
			CSphereCollisionInstance kSphere;
			kSphere.m_v3Center = c_rkCenter;
			kSphere.m_fRadius  = fRadius;
			pkEvent->CollisionData.SphereDataVector.push_back(kSphere);
		}
		return pkEvent;
	}

	void CTestActor::__AddSphere(TCollisionPointInstanceList& rkList, const SVector3& c_rkLocal, float fRadius)
	{
		SCollisionPointInstance kSet;
		SAttachedSphere         kSphere;
		kSphere.kLocalCenter = c_rkLocal;
		kSphere.fRadius      = fRadius;
		kSet.vecSpheres.push_back(kSphere);
		rkList.push_back(kSet);
	}

	// The local point is added as it is, without turning it by the actor's rotation. Equal
	// previous and current centres mean the spheres have not moved in this frame.
	void CTestActor::PlaceSpheres()
	{
		SVector3 kPosition = GetPositionVectorRef();
		for (TCollisionPointInstanceList* pkList : {&m_BodySphereList, &m_DefendingSphereList})
			for (SCollisionPointInstance& rkSet : *pkList)
				for (SAttachedSphere& rkSphere : rkSet.vecSpheres)
					rkSphere.kCenter = rkSphere.kPreviousCenter = kPosition + rkSphere.kLocalCenter;
	}

	// Measures from the previous centre, not the current one, so a second call replaces the first
	// offset instead of adding to it: 10 and then 30 ends at 30. The defending spheres stay where
	// they are.
	void CTestActor::MoveBodySpheres(const SVector3& c_rkOffset)
	{
		for (SCollisionPointInstance& rkSet : m_BodySphereList)
			for (SAttachedSphere& rkSphere : rkSet.vecSpheres)
				rkSphere.kCenter = rkSphere.kPreviousCenter + c_rkOffset;
	}

	void CRecordingHandler::OnAttack(const SState& c_rkState, uint16_t wMotionIndex)
	{
		m_vecLines.push_back(Format("attack at (%.0f, %.0f, %.0f) rot %.1f motion %d", c_rkState.fX, c_rkState.fY, c_rkState.fZ,
		                            c_rkState.fRotation, int(wMotionIndex)));
	}

	void CRecordingHandler::OnHit(uint32_t dwSkillIndex, CActorInstance& rkVictim, bool isSendPacket)
	{
		char szLine[96];
		std::snprintf(szLine, sizeof(szLine), "hit skill %u vid %u send %d", unsigned(dwSkillIndex), unsigned(rkVictim.GetVirtualID()),
		              isSendPacket ? 1 : 0);
		m_vecLines.push_back(szLine);
		// A plain pointer, good only while the victim lives. OnAttack adds a line but no victim,
		// so the indexes of the two lists can differ.
		m_vecVictims.push_back(&rkVictim);
	}

	// The function must hold a callable, since calling an empty std::function throws at the first
	// TestBlockAt.
	CGridWorld::CGridWorld(std::function<bool(const SVector3&)> fnBlock) : m_fnBlock(std::move(fnBlock)) {}

	CCombatWorld::CCombatWorld()
	{
		m_kTimer.SetFixedStep();
		// The reactions every victim may play.
		for (uint16_t wIndex : {MOTION_WAIT, MOTION_RUN, MOTION_DAMAGE, MOTION_DAMAGE_BACK, MOTION_DAMAGE_FLYING, MOTION_DAMAGE_FLYING_BACK,
		                        MOTION_STAND_UP, MOTION_STAND_UP_BACK, MOTION_DEAD})
			AddMotion(MOTION_MODE_GENERAL, wIndex, ComboMotion(0, 0, 0));
	}

	CCombatWorld::~CCombatWorld()
	{
		// Every actor of the test is gone by now; their parts and shapes went back to the pools.
		DestroyModelInstancePools();
		DestroyCollisionInstancePools();
	}

	void CCombatWorld::AddMotion(uint16_t wMode, uint16_t wIndex, const ActorWriter::SMotionData& c_rkData)
	{
		ActorWriter::SMotionData kData = c_rkData;
		// The counter gives each motion its own pair of files. The constructor's nine motions take
		// m0 to m8, so the first one a test adds is m9.
		const std::string c_strBase = std::string(c_szFolder) + "m" + std::to_string(m_iFile++);
		kData.strMotionFile = c_strBase + ".msa";
		m_kWorld.AddModel(kData.strMotionFile);
		m_kWorld.AddFile(c_strBase + ".msd", ActorWriter::WriteMotionData(kData));
		m_vecPending.push_back({wMode, wIndex, c_strBase + ".msd"});
	}

	void CCombatWorld::Build()
	{
		// A failed ASSERT leaves only this function. The calling test runs on, and Race() is still
		// null if the failure came before the race was selected.
		ASSERT_TRUE(m_kWorld.Seal());
		CRaceManager& rkRaces = m_kWorld.Races();
		rkRaces.CreateRace(RACE);
		rkRaces.SelectRace(RACE);
		m_pkRace = rkRaces.GetSelectedRaceDataPointer();
		ASSERT_NE(m_pkRace, nullptr);
		for (const SPending& c_rk : m_vecPending)
		{
			m_pkRace->RegisterMotionMode(c_rk.wMode);
			ASSERT_NE(m_pkRace->RegisterMotionData(c_rk.wMode, c_rk.wIndex, c_rk.strFile.c_str()), nullptr) << c_rk.strFile;
		}
	}

	void CCombatWorld::Prepare(CTestActor& rkActor, const SVector3& c_rkPosition, float fRotation)
	{
		rkActor.SetEventHandler(IActorEventHandler::GetEmptyPtr());
		ASSERT_TRUE(rkActor.SetRace(RACE));
		rkActor.SetPosition(c_rkPosition);
		rkActor.SetRotation(fRotation);
		rkActor.SetAdvancingRotation(fRotation);
		rkActor.SetWaitMotion(0.0f);
		// Comes after SetPosition, whose result it reads. Spheres added after Prepare need another
		// PlaceSpheres call.
		rkActor.PlaceSpheres();
	}
}
