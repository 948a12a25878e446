/*
 * Steps actors through frames and turns each frame into one line of text that a test can search.
 * CActorWorld holds the clock, packs, resources and races, and NewWolf makes actors from them. A
 * test adds its actors to CHarness, which advances the clock once per Step, runs every actor
 * through its update calls and then writes down its motion state. Calls noted by the recording
 * handlers and the recording world are appended in brackets to the entry of the actor just
 * stepped.
 */
#include "tests/actor/ActorHarness.h"

#include "actor/RaceData.h"
#include "base/ResourceManager.h"
#include "base/TextFileLoader.h"
#include "effect/EffectMesh.h"
#include "graphics/CollisionInstance.h"
#include "graphics/GraphicImageInstance.h"
#include "graphics/GraphicImage.h"
#include "model/GraphicThing.h"
#include "model/DynamicPNTBuffers.h"
#include "model/GraphicThingInstance.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

namespace actortest
{
	namespace
	{
		// Values closer to zero than 0.05 are written as plain 0, so that -0.04 gives "0.0" and
		// not "-0.0". Without this, tiny differences in sign would change the text.
		std::string Number(float f)
		{
			char sz[32];
			std::snprintf(sz, sizeof(sz), "%.1f", double(std::fabs(f) < 0.05f ? 0.0f : f));
			return sz;
		}
	}

	std::string Join(const std::vector<std::string>& c_rvec, const char* c_szSeparator)
	{
		std::string str;
		for (size_t i = 0; i < c_rvec.size(); ++i)
			str += (i ? c_szSeparator : "") + c_rvec[i];
		return str;
	}

	void CRecordingHandler::__Add(const std::string& c_rstrName, const SState& c_rk)
	{
		m_kLast = c_rk;
		m_vecCalls.push_back(c_rstrName + " (" + Number(c_rk.fX) + " " + Number(c_rk.fY) + " " + Number(c_rk.fZ) + " r" + Number(c_rk.fRotation) + ")");
	}

	// Cells are 100 units wide and y is negated before the division, so the point (150, -250) lies
	// in cell (1, 2). floor keeps negative values apart from cell 0: x = -50 is cell -1, where a
	// plain cast would give 0.
	bool CRecordingWorld::TestBlockAt(const SVector3& c_rk)
	{
		const bool c_isBlocked = m_kBlocked.count({int(std::floor(c_rk.x / 100.0f)), int(std::floor(-c_rk.y / 100.0f))}) != 0;
		m_vecCalls.push_back("testblock " + Number(c_rk.x) + " " + Number(c_rk.y) + (c_isBlocked ? " blocked" : ""));
		return c_isBlocked;
	}

	// Looks in the same cells as TestBlockAt but takes y without negating it, so (150, 250) is
	// cell (1, 2) here.
	bool CRecordingWorld::IsBlock(int iX, int iY)
	{
		const bool c_isBlocked = m_kBlocked.count({int(std::floor(float(iX) / 100.0f)), int(std::floor(float(iY) / 100.0f))}) != 0;
		m_vecCalls.push_back("isblock " + std::to_string(iX) + " " + std::to_string(iY) + (c_isBlocked ? " blocked" : ""));
		return c_isBlocked;
	}

	// Only notes the call and leaves the actor where it is; a null actor is written as vid 0.
	void CRecordingWorld::AdjustCollisionWithOtherObjects(CActorInstance* pkActor)
	{
		m_vecCalls.push_back("adjust vid " + std::to_string(pkActor ? pkActor->GetVirtualID() : 0));
	}

	// Objects drawn from these pools have to be gone before this runs.
	SWorldPools::~SWorldPools()
	{
		DestroyModelInstancePools();
		DestroyDynamicPNTBuffers();
		DestroyCollisionInstancePools();
		DestroyEffectPools();
		DestroyEffectDataPools();
		DestroyEffectMeshDataPool();
		CGraphicImageInstance::DestroyPool();
	}

	CActorWorld::CActorWorld()
	{
		m_kTimer.SetFixedStep();
		m_pkResources = std::make_unique<CResourceManager>();
		RegisterGraphicThingFactory(*m_pkResources);
		for (const char* c_szExtension : {"dds", "tga", "jpg", "png", "bmp"})
			m_pkResources->RegisterResourceFactory(c_szExtension, NewGraphicImage);
		m_kPacks.SetSearchMode(PACK_SEARCH_PACK_FIRST);
		const std::string c_strKey = std::string(K4_BINARY_DIR) + "/data/pack/monster";
		const std::string c_strEffects = std::string(K4_BINARY_DIR) + "/data/pack/effect";
		// The file is looked for first, so RegisterPack is not called for a missing pack. The
		// sample counts as present only if the monster pack also registers; the effect pack is
		// optional and its result is not checked.
		m_bSample = std::filesystem::exists(c_strKey + ".pck") && m_kPacks.RegisterPack(c_strKey.c_str(), "*");
		if (m_bSample && std::filesystem::exists(c_strEffects + ".pck"))
			m_kPacks.RegisterPack(c_strEffects.c_str(), "*");
		m_kRaces.RegisterRaceName(101, "wolf");
		if (CCamera* pkCamera = m_kCameras.GetCurrentCamera())
			pkCamera->SetViewParams(SVector3(0.0f, 500.0f, 300.0f), SVector3(0.0f, 0.0f, 100.0f), SVector3(0.0f, 0.0f, 1.0f));
	}

	// Runs while the members still exist: first the flight and effect instances go, then the
	// races, and the resource map last. The text file cache is not part of this object, so it is
	// cleared here rather than left for the next world.
	CActorWorld::~CActorWorld()
	{
		DestroyModelInstancePools();	// the test's actors are gone by now
		DestroyDynamicPNTBuffers();
		m_kFlights.DeleteAllInstances();
		m_kEffects.DeleteAllInstances();
		m_kRaces.ClearRaces();
		m_pkResources->BeginShutdown();
		m_pkResources->__DestroyResourceMap();
		ClearTextFileLoaderCache();
	}

	// Returns null when the race cannot be set, and the half-made actor is freed with its
	// unique_ptr. The caller owns the wolf and must drop it before the world.
	std::unique_ptr<CActorInstance> CActorWorld::NewWolf(uint32_t dwVID, float fX, float fY, uint32_t eType)
	{
		auto pkActor = std::make_unique<CActorInstance>();
		pkActor->SetActorType(eType);
		pkActor->SetVirtualID(dwVID);
		pkActor->SetEventHandler(IActorEventHandler::GetEmptyPtr());
		if (!pkActor->SetRace(101))
			return nullptr;
		pkActor->SetShape(0);
		pkActor->RefreshActorInstance();
		pkActor->SetPosition(fX, fY, 0.0f);
		pkActor->SetAlpha(1.0f);
		pkActor->SetWaitMotion(0.0f);
		return pkActor;
	}

	// A null handler leaves the one the actor already has. The pointers are not owned, so actors
	// and handlers must outlive the last Step. Actors are stepped and printed in the order they
	// were added.
	void CHarness::Add(const std::string& c_rstrName, CActorInstance& rkActor, CRecordingHandler* pkHandler, CRecordingFlyHandler* pkFly)
	{
		if (pkHandler)
			rkActor.SetEventHandler(pkHandler);
		if (pkFly)
			rkActor.SetFlyEventHandler(pkFly);
		m_vecEntries.push_back({c_rstrName, &rkActor, pkHandler, pkFly});
	}

	std::string CHarness::Step()
	{
		// Advanced once for the whole frame, so all actors are stepped at the same time value. One
		// actor finishes all its steps before the next begins, so a later actor meets the earlier
		// one already moved.
		m_rkWorld.Timer().Advance();
		++m_dwFrame;
		std::string strLine = "f" + std::to_string(m_dwFrame);
		for (SEntry& rk : m_vecEntries)
		{
			CActorInstance& a = *rk.pkActor;
			// Counted before the actor's steps and compared afterwards. Only a net change is
			// reported: one effect created and another removed in the same pass leave no trace.
			const size_t c_uEffects = m_rkWorld.Effects().GetInstanceCount();
			const size_t c_uFlights = m_rkWorld.Flights().GetInstanceCount();
			// The character's order: push physics, turning, attacks, movement, the body spheres,
			// the steps a test adds, then the motions.
			a.UpdatePhysics();
			a.RotationProcess();
			a.ProcessAttacking();
			a.MovementProcess();
			a.UpdateAdvancingPointInstance();
			// These run before MotionProcess, so an attack event that fires there is first seen by
			// a test's attack step in the next frame.
			for (auto& fnStep : m_vecSteps)
				fnStep(a);
			a.MotionProcess(a.IsMain());
			if (m_isParallelTrio)
			{
				a.UpdateLODAndTimeParallel();
				a.TransformParallel();
				a.TransformFinish();
			}
			else
				a.Transform();
			a.Deform();

			const CActorInstance::SCurrentMotionNode& c_rkMotion = a.GetCurrentMotion();
			// Tests search for pieces of this text, such as "a m13 fr20 ", so labels, order and
			// spaces matter. The frame is read after the motions have run.
			strLine += " | " + rk.strName + " m" + std::to_string(a.GetCurrentMotionIndex()) + " fr" + std::to_string(c_rkMotion.dwcurFrame) + " t" +
			           std::to_string(c_rkMotion.iMotionType) + " q" + std::to_string(a.GetMotionQueue().size()) + " rm" + std::to_string(a.GetRenderMode()) +
			           " a" + Number(a.GetAlpha());
			std::vector<std::string> vecSeams;
			if (rk.pkHandler)
				for (const std::string& c_rstr : rk.pkHandler->Take())
					vecSeams.push_back(c_rstr);
			if (rk.pkFly)
				for (const std::string& c_rstr : rk.pkFly->Take())
					vecSeams.push_back(c_rstr);
			if (m_pkWorld)
				for (const std::string& c_rstr : m_pkWorld->Take())
					vecSeams.push_back(c_rstr);
			if (m_rkWorld.Effects().GetInstanceCount() != c_uEffects)
				vecSeams.push_back("effects " + std::to_string(m_rkWorld.Effects().GetInstanceCount()));
			if (m_rkWorld.Flights().GetInstanceCount() != c_uFlights)
				vecSeams.push_back("flights " + std::to_string(m_rkWorld.Flights().GetInstanceCount()));
			if (!vecSeams.empty())
				strLine += " [" + Join(vecSeams) + "]";
		}
		return strLine;
	}

	// The index counts steps of this call, while the frame number carries on: after Run(2), entry
	// 0 of the next Run is the third step.
	std::vector<std::string> CHarness::Run(int iFrames)
	{
		std::vector<std::string> vec;
		for (int i = 0; i < iFrames; ++i)
			vec.push_back(Step());
		return vec;
	}
}
