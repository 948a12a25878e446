#pragma once
// What the character tests stand on: the actor world (packs with the sample wolf, resources,
// effects, races, cameras, the fixed-step clock), a map seam (height, attributes, the map's
// name, event maps, blocked cells), the character manager's registry, and a harness that runs
// character instances frame by frame and writes one transcript line a frame: per instance its
// motion, place and what it noted (commands, motions, effects, name tag calls, load steps).
#include "game/InstanceBase.h"
#include "game/PythonCharacterManager.h"
#include "game/PythonTextTail.h"
#include "tests/actor/ActorHarness.h"
#include "ui/AbstractBackground.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace chartest
{
	// The map as the characters ask it; published while it lives.
	class CMapSeam : public IBackground
	{
	public:
		bool        IsMapReady() override                 { return true; }
		bool        IsBlock(int iX, int iY) override      { return m_kBlocked.count({iX / 100, iY / 100}) != 0; }
		const char* GetCurrentMapName() override          { return m_strMapName.c_str(); }
		float       GetHeight(float fX, float fY) override { return m_fnHeight ? m_fnHeight(fX, fY) : 0.0f; }
		bool        IsAttrOn(int iX, int iY, uint8_t byFlag) override
		{
			return (byFlag & m_byAttribute) && iX >= m_iAttributeMinX && iX <= m_iAttributeMaxX && iY >= 0;
		}
		bool        IsEventNameMap() override             { return m_isEventMap; }

		std::string                        m_strMapName;
		std::function<float(float, float)> m_fnHeight;
		uint8_t                            m_byAttribute = 0;	// every cell has these flags
		int                                m_iAttributeMinX = 0, m_iAttributeMaxX = 1 << 30;	// between these x
		bool                               m_isEventMap  = false;
		std::set<std::pair<int, int>>      m_kBlocked;			// cells of 100 units (pixel x, |y|)
	};

	// Collects every instance's notes, by VID, until taken.
	class CRecorder : public CInstanceBase::IRecorder
	{
	public:
		CRecorder()  { CInstanceBase::SetRecorder(this); }
		~CRecorder() override { CInstanceBase::SetRecorder(nullptr); }
		void Note(const CInstanceBase& c_rkInstance, const std::string& c_rstrWhat) override { m_kNotes[c_rkInstance.GetVirtualID()].push_back(c_rstrWhat); }
		std::vector<std::string> Take(uint32_t dwVID) { return std::exchange(m_kNotes[dwVID], {}); }
		void Clear() { m_kNotes.clear(); }

	private:
		std::map<uint32_t, std::vector<std::string>> m_kNotes;
	};

	// The world of a character test: the actor world, the map seam, the manager, the recorder,
	// the registered special effects (every type the tests use has an id), races 1 (a player
	// race over the sample wolf) and 101 (the wolf).
	class CCharacterWorld
	{
	public:
		CCharacterWorld();
		~CCharacterWorld();

		bool HasSample() const { return m_kActors.HasSample(); }
		actortest::CActorWorld&  Actors()  { return m_kActors; }
		CMapSeam&                Map()     { return m_kMap; }
		CPythonCharacterManager& Manager() { return m_kManager; }
		CRecorder&               Recorder() { return m_kRecorder; }
		CPythonTextTail&         TextTails() { return m_kTextTails; }	// the name tags, as the client holds them

		// A record of a player of race 1 at the pixel point.
		static CInstanceBase::SCreateRecord Record(uint32_t dwVID, int32_t lX = 0, int32_t lY = 0, uint8_t bType = CActorInstance::TYPE_PC, uint32_t dwRace = 1);
		// A created, registered instance (null when its race can't be set).
		CInstanceBase* Spawn(const CInstanceBase::SCreateRecord& c_rkRecord);
		// The effect type an attached id was made for ("effect 76 #3" notes), 0 when unknown.
		static uint32_t TypeOf(const std::vector<std::string>& c_rvecNotes, uint32_t dwID);

	private:
		actortest::CActorWorld                      m_kActors;
		CMapSeam                                    m_kMap;
		CPythonCharacterManager                     m_kManager;
		CRecorder                                   m_kRecorder;
		CPythonTextTail                             m_kTextTails;
		std::vector<std::unique_ptr<CInstanceBase>> m_vecInstances;
	};

	// Runs the instances on the fixed clock. A frame: the clock and the deform frame counter
	// advance; then for every instance its update (commands, movement, damage) and the actor's
	// steps in the character's order (push physics, turning, attacks, movement, motions,
	// transform, deform).
	class CHarness
	{
	public:
		explicit CHarness(CCharacterWorld& rkWorld) : m_rkWorld(rkWorld) {}
		void Add(const std::string& c_rstrName, CInstanceBase& rkInstance) { m_vecEntries.push_back({c_rstrName, &rkInstance}); }
		// The sample wolf's run carries no root motion: the harness moves a running actor this
		// many units a frame along its advancing rotation, as a run's root bone would.
		void SetRunStep(float fUnits) { m_fRunStep = fUnits; }
		std::string              Step();
		std::vector<std::string> Run(int iFrames);
		uint32_t Frame() const { return m_dwFrame; }

	private:
		struct SEntry
		{
			std::string    strName;
			CInstanceBase* pkInstance;
		};
		CCharacterWorld&    m_rkWorld;
		std::vector<SEntry> m_vecEntries;
		uint32_t            m_dwFrame = 0;
		float               m_fRunStep = 0.0f;
	};

	// The lines (or notes) that contain the text.
	std::vector<std::string> With(const std::vector<std::string>& c_rvec, const std::string& c_rstr);
	std::string Join(const std::vector<std::string>& c_rvec, const char* c_szSeparator = ",");
}

#define K4_NEED_CHARACTER_SAMPLE(world)  \
	if (!(world).HasSample())           \
		GTEST_SKIP() << "no sample data in this build";
