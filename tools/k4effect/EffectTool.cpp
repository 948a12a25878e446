// k4effect: writes the effect files the sample data and the hand checks need.
//   k4effect ring OUT.mde TEXTURE [SEGMENTS [FRAMES [effectdata|mdedata002]]]
//   k4effect ifl OUT.ifl NAME...
//   k4effect mse OUT.mse MESHFILE [BILLBOARD [RADIUS]] [--particle TEXTURE] [--light MAXRANGE]
//     (--particle adds an endless fountain of sparks rising from the ring, fading as they go;
//     --light adds an endlessly looping light whose range swells and falls once a second)
//   k4effect burst OUT.mse TEXTURE COUNT LIFETIME SIZE RISE SPREAD [--color R G B] [--loop]
//     (COUNT particles of SIZE units at once, rising RISE units a second and drifting up to SPREAD
//     units a second sideways, fading over LIFETIME seconds; --loop emits them every second)
#include "tools/k4effect/EffectWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
	bool WriteFile(const std::string& c_rstrPath, const void* c_pvData, size_t uSize)
	{
		const std::string c_strTemp = c_rstrPath + ".tmp";
		FILE* fp = std::fopen(c_strTemp.c_str(), "wb");
		if (!fp)
			return false;
		const bool c_bOk = std::fwrite(c_pvData, 1, uSize, fp) == uSize;
		if (std::fclose(fp) != 0 || !c_bOk)
		{
			std::remove(c_strTemp.c_str());
			return false;
		}
		return std::rename(c_strTemp.c_str(), c_rstrPath.c_str()) == 0;
	}

	int Usage()
	{
		std::fprintf(stderr,
		             "usage: k4effect ring OUT.mde TEXTURE [SEGMENTS [FRAMES [effectdata|mdedata002]]]\n"
		             "       k4effect ifl OUT.ifl NAME...\n"
		             "       k4effect mse OUT.mse MESHFILE [BILLBOARD [RADIUS]] [--particle TEXTURE] [--light MAXRANGE]\n"
		             "       k4effect burst OUT.mse TEXTURE COUNT LIFETIME SIZE RISE SPREAD [--color R G B] [--loop]\n");
		return 2;
	}
}

int main(int argc, char** argv)
{
	if (argc < 4)
		return Usage();
	const std::string c_strCommand = argv[1];
	const std::string c_strOut     = argv[2];
	bool              bOk          = false;
	if (c_strCommand == "ring")
	{
		const int c_iSegments = argc > 4 ? std::atoi(argv[4]) : 32;
		const int c_iFrames   = argc > 5 ? std::atoi(argv[5]) : 8;
		const bool c_bOld     = argc > 6 && std::strcmp(argv[6], "effectdata") == 0;
		if (c_iFrames < 1 || c_iSegments < 3 || c_iSegments > 10000)
			return Usage();
		const EffectWriter::SMesh c_kRing = EffectWriter::MakeRingMesh(argv[3], c_iSegments, 60.0f, 100.0f, c_iFrames, 0.1f);
		const std::vector<uint8_t> c_vecBytes =
			EffectWriter::WriteMesh({c_kRing}, c_bOld ? EffectWriter::MESH_LAYOUT_EFFECTDATA : EffectWriter::MESH_LAYOUT_MDEDATA002);
		bOk = !c_vecBytes.empty() && WriteFile(c_strOut, c_vecBytes.data(), c_vecBytes.size());
	}
	else if (c_strCommand == "ifl")
	{
		const std::string c_strList = EffectWriter::WriteImageFileList(std::vector<std::string>(argv + 3, argv + argc));
		bOk = WriteFile(c_strOut, c_strList.data(), c_strList.size());
	}
	else if (c_strCommand == "mse")
	{
		// The options follow the positional arguments.
		int         iPositional = argc;
		std::string strParticleTexture;
		float       fLightRange = 0.0f;
		for (int i = 4; i < argc; ++i)
		{
			if (std::strcmp(argv[i], "--particle") == 0)
			{
				if (i + 1 >= argc || !*argv[i + 1])
					return Usage();
				strParticleTexture = argv[i + 1];
			}
			else if (std::strcmp(argv[i], "--light") == 0)
			{
				if (i + 1 >= argc || (fLightRange = float(std::atof(argv[i + 1]))) <= 0.0f)
					return Usage();
			}
			else
				continue;
			iPositional = std::min(iPositional, i);
		}
		argc = iPositional;
		EffectWriter::SScript     kScript;
		EffectWriter::SMeshGroup  kMesh;
		EffectWriter::SMeshElement kElement;
		kMesh.strMeshFileName    = argv[3];
		kMesh.iLoopEnable        = 1;
		kMesh.iLoopCount         = 0;
		kElement.iBillboardType  = argc > 4 ? std::atoi(argv[4]) : 0;
		kScript.fRadius          = argc > 5 ? float(std::atof(argv[5])) : 150.0f;
		kMesh.vecElements.push_back(kElement);
		kScript.vecMeshes.push_back(kMesh);
		if (!strParticleTexture.empty())
		{
			EffectWriter::SParticleGroup kParticle;
			EffectWriter::SEmitterProperty& e = kParticle.kEmitter;
			e.dwMaxEmissionCount     = 64;
			e.fCycleLength           = 1.0f;
			e.iCycleLoopEnable       = 1;
			e.iLoopCount             = 0;
			e.iEmitterShape          = 1;	// the ring's circle
			e.fEmittingRadius        = 80.0f;
			e.iEmitFromEdge          = 1;
			e.afEmittingDirection    = {0.002f, 0.002f, 0.0f};	// up to 1 sideways per unit up
			e.DirectionZ             = {{0.0f, 1.0f}};
			e.Velocity               = {{0.0f, 60.0f}};
			e.EmissionCountPerSecond = {{0.0f, 40.0f}};
			e.LifeTime               = {{0.0f, 1.5f}};
			e.SizeX                  = {{0.0f, 10.0f}};
			e.SizeY                  = {{0.0f, 10.0f}};
			EffectWriter::SParticleProperty& p = kParticle.kParticle;
			p.iDestBlend     = 2;	// additive
			p.iRotationType  = 2;
			p.fRotationSpeed = 90.0f;
			p.Red            = {{0.0f, 1.0f}};
			p.Green          = {{0.0f, 0.9f}, {1.0f, 0.3f}};
			p.Blue           = {{0.0f, 0.4f}, {1.0f, 0.0f}};
			p.Alpha          = {{0.0f, 1.0f}, {1.0f, 0.0f}};
			p.ScaleX         = {{0.0f, 1.0f}, {1.0f, 0.4f}};
			p.ScaleY         = {{0.0f, 1.0f}, {1.0f, 0.4f}};
			p.vecTextures    = {strParticleTexture};
			kScript.vecParticles.push_back(kParticle);
		}
		if (fLightRange > 0.0f)
		{
			EffectWriter::SLightGroup kLight;
			kLight.fMaxRange      = fLightRange;
			kLight.iLoopFlag      = 1;
			kLight.iLoopCount     = 0;
			kLight.vecDiffuse     = {1.0f, 0.8f, 0.5f, 1.0f};
			kLight.vecRangeEvents = {0.0f, 0.5f, 0.5f, 1.0f, 1.0f, 0.5f};
			kScript.vecLights.push_back(kLight);
		}
		const std::string c_strText = EffectWriter::WriteScript(kScript);
		bOk = WriteFile(c_strOut, c_strText.data(), c_strText.size());
	}
	else if (c_strCommand == "burst")
	{
		if (argc < 9)
			return Usage();
		const int   c_iCount  = std::atoi(argv[4]);
		const float c_fLife   = float(std::atof(argv[5]));
		const float c_fSize   = float(std::atof(argv[6]));
		const float c_fRise   = float(std::atof(argv[7]));
		const float c_fSpread = float(std::atof(argv[8]));
		float       afColor[3] = {1.0f, 1.0f, 1.0f};
		bool        bLoop = false;
		for (int i = 9; i < argc; ++i)
		{
			if (std::strcmp(argv[i], "--color") == 0 && i + 3 < argc)
			{
				for (int c = 0; c < 3; ++c)
					afColor[c] = std::clamp(float(std::atof(argv[i + 1 + c])), 0.0f, 1.0f);
				i += 3;
			}
			else if (std::strcmp(argv[i], "--loop") == 0)
				bLoop = true;
			else
				return Usage();
		}
		if (!*argv[3] || c_iCount < 1 || c_iCount > 1000 || !(c_fLife > 0.0f) || !(c_fSize > 0.0f) || c_fSpread < 0.0f)
			return Usage();
		// Every particle of a cycle leaves in its first tenth of a second. A single burst emits
		// at a rate far above its count and is held to the count by the emission maximum, so
		// the first update of any frame length brings every particle out (at count × 10 per
		// second the carried fractions of a few frames can stay short of the count: a burst of
		// one then showed nothing).
		EffectWriter::SScript        kScript;
		EffectWriter::SParticleGroup kParticle;
		EffectWriter::SEmitterProperty& e = kParticle.kEmitter;
		e.dwMaxEmissionCount     = uint32_t(c_iCount) * (bLoop ? uint32_t(c_fLife + 1.0f) : 1u);
		e.fCycleLength           = bLoop ? 1.0f : c_fLife;
		e.iCycleLoopEnable       = 1;
		e.iLoopCount             = bLoop ? 0 : 1;	// endless, or the one cycle
		e.afEmittingDirection    = {c_fSpread, c_fSpread, 0.0f};
		e.DirectionZ             = {{0.0f, 1.0f}};
		e.Velocity               = {{0.0f, c_fRise}};
		const float c_fRate      = float(c_iCount) * (bLoop ? 10.0f : 1000.0f);
		e.EmissionCountPerSecond = {{0.0f, c_fRate}, {0.099f, c_fRate}, {0.1f, 0.0f}};
		e.LifeTime               = {{0.0f, c_fLife}};
		e.SizeX                  = {{0.0f, c_fSize}};
		e.SizeY                  = {{0.0f, c_fSize}};
		EffectWriter::SParticleProperty& p = kParticle.kParticle;
		p.iDestBlend  = 2;	// added to the scene, weighted by the texture's alpha
		p.Red         = {{0.0f, afColor[0]}};
		p.Green       = {{0.0f, afColor[1]}};
		p.Blue        = {{0.0f, afColor[2]}};
		p.Alpha       = {{0.0f, 1.0f}, {0.7f, 1.0f}, {1.0f, 0.0f}};
		p.vecTextures = {argv[3]};
		kScript.fRadius = c_fSize + c_fRise * c_fLife;
		kScript.vecParticles.push_back(kParticle);
		const std::string c_strText = EffectWriter::WriteScript(kScript);
		bOk = WriteFile(c_strOut, c_strText.data(), c_strText.size());
	}
	else
		return Usage();
	if (!bOk)
	{
		std::fprintf(stderr, "k4effect: cannot write %s\n", c_strOut.c_str());
		return 1;
	}
	return 0;
}
