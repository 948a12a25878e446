#pragma once
// The world an area test needs: packs of the test's files (block folders, properties, models,
// effects), the resource manager with the model and attribute factories, the property manager,
// the effect manager, and writers of the five property kinds and of small models.
#include "base/PropertyManager.h"
#include "effect/EffectManager.h"
#include "tests/effect/EffectTestEnvironment.h"
#include "tools/k4map/AreaWriter.h"
#include "tools/k4model/ModelWriter.h"
#include "world/Area.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace areatest
{
	class CAreaWorld
	{
	public:
		CAreaWorld();
		~CAreaWorld();

		// Stored under the name as the packs keep it (lower case, '/'); the client asks as it likes.
		void AddFile(const std::string& c_rstrName, const std::string& c_rstrBytes) { m_kEnvironment.AddFile(PackName(c_rstrName), c_rstrBytes); }
		void AddFile(const std::string& c_rstrName, const std::vector<uint8_t>& c_rvecBytes) { m_kEnvironment.AddFile(PackName(c_rstrName), c_rvecBytes); }
		static std::string PackName(std::string str);
		// A property file "property/<crc>.prp" of the kind with its extra key lines.
		void AddProperty(uint32_t dwCRC, const std::string& c_rstrType, const std::vector<std::string>& c_rvecLines);
		void AddBuilding(uint32_t dwCRC, const std::string& c_rstrModel, bool bShadow = false);
		void AddDungeonBlock(uint32_t dwCRC, const std::string& c_rstrModel);
		void AddEffect(uint32_t dwCRC, const std::string& c_rstrEffectFile);	// with a looping ring effect script that loads
		void Step(float fSeconds) { m_kEnvironment.Step(fSeconds); }	// the effect clock
		void AddAmbience(uint32_t dwCRC, const std::string& c_rstrPlayType, float fInterval, const std::string& c_rstrSound);
		void AddTree(uint32_t dwCRC, const std::string& c_rstrTreeFile);
		// A model of one rigid mesh whose bound box runs from afMin to afMax.
		void AddBoxModel(const std::string& c_rstrName, const float (&c_afMin)[3], const float (&c_afMax)[3], int iModels = 1,
		                 uint32_t dwBaseVertices = 4);
		// Seals the pack and registers every property added.
		bool Seal();

		CPropertyManager& Properties() { return m_kProperties; }

	private:
		effecttest::CEnvironment m_kEnvironment;
		CPropertyManager         m_kProperties;
		CEffectManager           m_kEffects;
		std::vector<std::string> m_vecPropertyFiles;
		bool                     m_bRingAdded = false;
	};

	// A box model container of iModels models, the first the largest: model i has
	// dwBaseVertices + (iModels - 1 - i) vertices.
	K4Model::SContainer BoxContainer(const float (&c_afMin)[3], const float (&c_afMax)[3], int iModels, uint32_t dwBaseVertices);

	template <typename F>
	std::string ErrorsOf(F&& f)
	{
		testing::internal::CaptureStderr();
		f();
		return testing::internal::GetCapturedStderr();
	}
}
