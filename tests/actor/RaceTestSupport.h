#pragma once
// The world a race test needs: the effect test environment (packs of the test's files under
// their asset names, resources, the effect manager), the model factory, the pack-first search,
// a recorder of the names the loaders ask the packs for, and small writer shortcuts.
#include "actor/RaceManager.h"
#include "effect/EffectManager.h"
#include "tests/effect/EffectTestEnvironment.h"
#include "tools/k4actor/ActorWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace racetest
{
	class CRaceWorld
	{
	public:
		CRaceWorld();
		~CRaceWorld();

		void AddFile(const std::string& c_rstrName, const std::string& c_rstrBytes) { m_kEnvironment.AddFile(c_rstrName, c_rstrBytes); }
		void AddModel(const std::string& c_rstrName);	// a two-bone model with its motion
		void AddEffect(const std::string& c_rstrName);	// an effect script that loads
		// A motion data file naming c_rstrMotionFile (added as a model) with the duration.
		void AddMotion(const std::string& c_rstrName, const std::string& c_rstrMotionFile, float fDuration = 1.0f);
		bool Seal() { return m_kEnvironment.Seal(); }

		void StartRecording();
		const std::vector<std::string>& GetLookups() const { return m_vecLookups; }

		CRaceManager& Races() { return *m_pkRaces; }

	private:
		static void __Record(void* pvContext, const char* c_szFileName);

		effecttest::CEnvironment      m_kEnvironment;
		CEffectManager                m_kEffects;
		std::unique_ptr<CRaceManager> m_pkRaces;
		std::vector<std::string>      m_vecLookups;
		std::set<std::string>         m_kModels;
	};

	// Error lines written while the function runs.
	template <typename F>
	std::string ErrorsOf(F&& f)
	{
		testing::internal::CaptureStderr();
		f();
		return testing::internal::GetCapturedStderr();
	}
}
