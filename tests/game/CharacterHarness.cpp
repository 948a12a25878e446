/*
 * Builds a small world for the character tests and drives its instances frame by frame. The world
 * resets the static tables of CInstanceBase when it is made and again when it goes, so one test's
 * settings do not reach the next. Spawn registers, creates and keeps an instance until the world
 * ends. The harness steps its entries through one frame at a time and turns each frame into a line
 * of text with the recorder's notes, which tests can filter and join.
 */
#include "tests/game/CharacterHarness.h"

#include "actor/WeaponTrace.h"
#include "base/TextCodePage.h"
#include "base/Timer.h"
#include "game/CharacterWorkerPool.h"
#include "graphics/GraphicMarkInstance.h"
#include "graphics/GraphicTextInstance.h"

#include <cmath>
#include <cstdio>

namespace chartest
{
	CCharacterWorld::CCharacterWorld()
	{
		m_kActors.Races().RegisterRaceName(1, "wolf");
		CInstanceBase::ClearEffectRegistry();
		CInstanceBase::ResetAppearanceTables();
		CInstanceBase::ClearPVPKeys();
		// Every special effect type has an id of its own (none is loaded: the attached records
		// are what the tests look at).
		for (uint32_t i = 0; i < CInstanceBase::EFFECT_NUM; ++i)
			CInstanceBase::SetRegisteredEffect(i, "", 1000 + i);
	}

	CCharacterWorld::~CCharacterWorld()
	{
		// The manager lets go while the instances it points to still exist; only then are they
		// freed.
		m_kManager.Destroy();
		m_vecInstances.clear();
		// The tags' texts and guild marks went back to their pools as the instances let their
		// tags go; the pools are the program's (the client empties them when its resources go):
		// emptied here, in the client's order, while the resources their texts hold still live.
		m_kTextTails.Clear();
		CWeaponTrace::DestroyPool();	// the weapons' traces went back with their actors
		CGraphicTextInstance::DestroyPool();
		ReleaseDefaultFontResources();
		CGraphicMarkInstance::DestroyPool();
		CInstanceBase::ClearEffectRegistry();
		CInstanceBase::ResetAppearanceTables();
		CInstanceBase::ClearPVPKeys();
	}

	CInstanceBase::SCreateRecord CCharacterWorld::Record(uint32_t dwVID, int32_t lX, int32_t lY, uint8_t bType, uint32_t dwRace)
	{
		CInstanceBase::SCreateRecord kRecord;
		kRecord.m_bType  = bType;
		kRecord.m_dwVID  = dwVID;
		kRecord.m_dwRace = dwRace;
		kRecord.m_lPosX  = lX;
		kRecord.m_lPosY  = lY;
		// VID 7 becomes "vid7", so every record has a name that tells it apart unless the test
		// sets another.
		kRecord.m_stName = "vid" + std::to_string(dwVID);
		kRecord.m_dwEmpireID = 1;
		return kRecord;
	}

	CInstanceBase* CCharacterWorld::Spawn(const CInstanceBase::SCreateRecord& c_rkRecord)
	{
		auto pkInstance = std::make_unique<CInstanceBase>();
		m_kManager.RegisterInstance(c_rkRecord.m_dwVID, pkInstance.get());
		if (!pkInstance->Create(c_rkRecord))
		{
			// The instance is freed on return, so its registration has to go first or the manager
			// would keep a dangling pointer.
			m_kManager.UnregisterInstance(c_rkRecord.m_dwVID);
			return nullptr;
		}
		pkInstance->GetActorInstanceRef().SetAlpha(1.0f);
		m_vecInstances.push_back(std::move(pkInstance));
		// The vector holds owning pointers, so its growth moves those and not the instances; a
		// returned pointer stays good until the world is destroyed.
		return m_vecInstances.back().get();
	}

	uint32_t CCharacterWorld::TypeOf(const std::vector<std::string>& c_rvecNotes, uint32_t dwID)
	{
		// The " #" in front keeps id 5 from matching a note that ends in "#15". For a note "effect
		// 12 ... #5" the number after the seven characters of "effect " is returned, here 12.
		const std::string c_strTail = " #" + std::to_string(dwID);
		for (const std::string& c_rstr : c_rvecNotes)
		{
			if (c_rstr.rfind("effect ", 0) == 0 && c_rstr.size() > c_strTail.size() && c_rstr.compare(c_rstr.size() - c_strTail.size(), c_strTail.size(), c_strTail) == 0)
				return uint32_t(std::stoul(c_rstr.substr(7)));
		}
		return 0;
	}

	std::string CHarness::Step()
	{
		// The clock and the deform counter move once per frame, before the loop, so all entries of
		// a frame see the same time.
		m_rkWorld.Actors().Timer().Advance();
		CCharacterWorkerPool::SetDeformFrameCounter(CCharacterWorkerPool::GetDeformFrameCounter() + 1);
		++m_dwFrame;
		std::string strLine = "f" + std::to_string(m_dwFrame);
		for (SEntry& rk : m_vecEntries)
		{
			CInstanceBase&  i = *rk.pkInstance;
			CActorInstance& a = i.GetActorInstanceRef();
			i.Update();
			a.UpdatePhysics();
			a.RotationProcess();
			a.ProcessAttacking();
			a.MovementProcess();
			if (m_fRunStep > 0.0f && a.IsMoving())
			{
				// Rotation 0 moves the actor by (0, -step) and 90 degrees by (step, 0): y falls
				// when heading forward at 0.
				const float c_fRadian = a.GetAdvancingRotation() * 3.141592f / 180.0f;
				a.AddPositionOffset(std::sin(c_fRadian) * m_fRunStep, -std::cos(c_fRadian) * m_fRunStep, 0.0f);
			}
			a.UpdateAdvancingPointInstance();
			a.MotionProcess(a.IsMain());
			i.Transform();
			i.Deform();
			SVector3 kPosition;
			i.GetPixelPosition(&kPosition);
			char szPlace[96];
			std::snprintf(szPlace, sizeof(szPlace), " m%u (%.0f,%.0f) r%.0f", unsigned(a.GetCurrentMotionIndex()), double(kPosition.x), double(kPosition.y),
			              double(a.GetRotation()));
			// A frame reads like "f1 | hero m1 (100,200) r0 [note,note]"; the brackets are left
			// out when there were no notes.
			strLine += " | " + rk.strName + szPlace;
			const std::vector<std::string> c_vecNotes = m_rkWorld.Recorder().Take(i.GetVirtualID());
			if (!c_vecNotes.empty())
				strLine += " [" + Join(c_vecNotes) + "]";
		}
		return strLine;
	}

	std::vector<std::string> CHarness::Run(int iFrames)
	{
		std::vector<std::string> vec;
		for (int i = 0; i < iFrames; ++i)
			vec.push_back(Step());
		return vec;
	}

	std::vector<std::string> With(const std::vector<std::string>& c_rvec, const std::string& c_rstr)
	{
		std::vector<std::string> vec;
		// The text may stand anywhere in a line, and the lines found keep their order.
		for (const std::string& c_rstrLine : c_rvec)
			if (c_rstrLine.find(c_rstr) != std::string::npos)
				vec.push_back(c_rstrLine);
		return vec;
	}

	std::string Join(const std::vector<std::string>& c_rvec, const char* c_szSeparator)
	{
		std::string str;
		for (size_t i = 0; i < c_rvec.size(); ++i)
			str += (i ? c_szSeparator : "") + c_rvec[i];
		return str;
	}
}
