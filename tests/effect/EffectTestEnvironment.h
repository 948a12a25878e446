#pragma once
// The world an effect test needs: a pack of the test's files under their script names (names
// such as "d:/vesk work/effect/a.mse" only exist in packs), the resource manager with the mesh
// and image factories, and a clock the test steps exactly.
#include "base/PackKeys.h"
#include "base/ResourceManager.h"
#include "base/UldaPackManager.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace effecttest
{
	class CEnvironment
	{
	public:
		CEnvironment();
		~CEnvironment();

		void AddFile(const std::string& c_rstrName, const std::string& c_rstrBytes);
		void AddFile(const std::string& c_rstrName, const std::vector<uint8_t>& c_rvecBytes);
		bool Seal();	// writes and registers the pack of every file added so far

		void  Step(float fSeconds) { m_fElapsed = fSeconds; m_fNow += fSeconds; }
		float Now() const          { return m_fNow; }

	private:
		SPackKeySet                                      m_kKeys;
		std::unique_ptr<CUldaPackManager>                m_pkPacks;
		std::unique_ptr<CResourceManager>                m_pkResources;
		std::vector<std::pair<std::string, std::string>> m_vecFiles;
		int                                              m_iPack = 0;
		float                                            m_fNow = 0.0f, m_fElapsed = 0.0f;
	};

	// A mesh effect: a ring mesh of iFrames frames (frame delay fDelay) with one texture.
	std::string RingScript(float fDelay, bool bLoop, float fRadius = 100.0f);
	void        AddRingFiles(CEnvironment& rkEnvironment, const std::string& c_rstrDirectory, int iFrames = 4);

	// The effect manager's statistics line as a case sees it. Its pool figures count every object
	// a pool ever made, over the whole program; the line of a case is those at its start plus what
	// the case made. The constructor gives the pools' free objects back first (asserting that none
	// is in use), so that every object the case takes is a new one.
	struct SPoolFigures
	{
		int iParticleSystems = 0, iMeshes = 0, iLights = 0, iParticles = 0, iInstances = 0, iData = 0, iParticleData = 0,
		    iMeshScripts = 0, iLightData = 0;
	};
	class CInfoStart
	{
	public:
		CInfoStart();
		// The line for the manager's iData data and iInstances instances and the figures grown by
		// c_rkMade.
		std::string Line(int iData, int iInstances, const SPoolFigures& c_rkMade) const;
		std::string Pools(const SPoolFigures& c_rkMade) const;	// "Pool - PSI ..., LD n" alone
		const SPoolFigures& Start() const { return m_kStart; }

	private:
		SPoolFigures m_kStart;
	};
}
