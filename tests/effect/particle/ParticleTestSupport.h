#pragma once
// One particle group written by the effect writer and read back into particle system data, as
// an effect script's "particle" group is.
#include "effect/ParticleSystemData.h"
#include "base/TextFileLoader.h"
#include "tools/k4effect/EffectWriter.h"

#include <gtest/gtest.h>

#include <string>

namespace particletest
{
	inline testing::AssertionResult LoadParticleGroup(const EffectWriter::SParticleGroup& c_rkGroup, CParticleSystemData* pkData)
	{
		EffectWriter::SScript kScript;
		kScript.vecParticles.push_back(c_rkGroup);
		const std::string c_strText = EffectWriter::WriteScript(kScript);
		CTextFileLoader   kLoader;
		if (!kLoader.LoadFromMemory("d:/fx/t.mse", c_strText.data(), uint32_t(c_strText.size())))
			return testing::AssertionFailure() << "the script does not read";
		kLoader.SetTopNode();
		if (!kLoader.SetChildNode("particle"))
			return testing::AssertionFailure() << "no particle group";
		pkData->Clear();
		if (!pkData->LoadScript(kLoader))
			return testing::AssertionFailure() << "the particle group does not load";
		return testing::AssertionSuccess();
	}
}
