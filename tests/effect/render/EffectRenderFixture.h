#pragma once
// The effect drawing tests' fixture: a headless device, the effect world of a test, and ring
// effects whose instances are drawn merged, one by one, or through the manager's frame.
#include "effect/EffectInstance.h"
#include "effect/EffectManager.h"
#include "effect/EffectMeshInstance.h"
#include "effect/LightManager.h"
#include "tests/effect/EffectTestEnvironment.h"
#include "tests/graphics/RenderFixture.h"
#include "tools/k4effect/EffectWriter.h"

#include <memory>
#include <string>
#include <vector>

namespace effectrendertest
{
	class CEffectRenderTest : public rendertest::CSceneRenderTest
	{
	protected:
		void SetUp() override;
		void TearDown() override;

		// An effect of one ring mesh of iSegments segments (2 * (iSegments + 1) vertices) with a
		// texture of four coloured quadrants, drawn with the given element and path.
		uint32_t RegisterRing(const std::string& c_rstrName, int iSegments, float fInner, float fOuter,
		                      const EffectWriter::SMeshElement& c_rkElement = DefaultElement(),
		                      const std::vector<EffectWriter::SPositionEvent>& c_rvecPath = {});
		static EffectWriter::SMeshElement DefaultElement();

		// Creates the instances and steps them once so their meshes have started.
		std::vector<CEffectMeshInstance*> Create(uint32_t dwID, const std::vector<SVector3>& c_rvecPositions);
		// One frame of the meshes, merged or one by one, in the interface view; the draws the
		// state cache recorded.
		rendertest::SRGBImage Draw(const std::vector<CEffectMeshInstance*>& c_rvecMeshes, bool bMerged, uint32_t* pdwDraws);

		std::string                               m_strIniExtra;	// more "bgfx.ini" lines, set before SetUp
		std::unique_ptr<effecttest::CEnvironment> m_pkEnvironment;
		std::unique_ptr<CEffectManager>           m_pkManager;
		std::unique_ptr<CLightManager>            m_pkLights;
	};

	int MaxDifference(const rendertest::SRGBImage& a, const rendertest::SRGBImage& b);
}
