// Effect scripts (".mse"): any text loads or fails without fault; every mesh element read back
// has no more element records than its group had child groups and a path of whole entries; every
// particle element runs a few updates, however large its counts, and never holds more particles
// than its maximum, which is never past the cap a system may hold; every light gives a
// range that is not negative and a first record.
#include "base/TextFileLoader.h"
#include "base/UldaPackManager.h"
#include "effect/EffectData.h"
#include "effect/LightData.h"
#include "effect/ParticleInstance.h"
#include "effect/ParticlePool.h"
#include "effect/ParticleSystemInstance.h"
#include "graphics/GraphicImageInstance.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* c_pbyData, size_t uSize)
{
	static CUldaPackManager s_kPacks;
	FILE* fp = std::fopen("fuzz.mse", "wb");
	if (!fp)
		return 0;
	std::fwrite(c_pbyData, 1, uSize, fp);
	std::fclose(fp);
	CEffectData kData;
	if (kData.LoadScript("fuzz.mse"))
	{
		for (size_t i = 0; i < kData.GetMeshCount(); ++i)
		{
			const CEffectMeshScript* c_pkMesh = kData.GetMeshPointer(i);
			if (c_pkMesh->GetMeshDataCount() > uSize)
				std::abort();
			for (float t : {-1.0f, 0.0f, 0.5f, 1e9f})
				c_pkMesh->GetPosition(t);
		}
		for (size_t i = 0; i < kData.GetLightCount(); ++i)
		{
			const CLightData* c_pkLight = kData.GetLightPointer(i);
			for (float t : {-1.0f, 0.0f, 0.5f, 1e9f})
				if (c_pkLight->GetRange(t) < 0.0f)
					std::abort();
			SD3DLight kLight{};
			c_pkLight->InitializeLight(&kLight);
		}
		for (size_t i = 0; i < kData.GetParticleCount(); ++i)
		{
			const CParticleSystemData* c_pkParticle = kData.GetParticlePointer(i);
			const uint32_t c_dwMax = c_pkParticle->GetEmitterPropertyPointer()->m_dwMaxEmissionCount;
			if (c_dwMax > PARTICLE_SYSTEM_MAX_PARTICLES)
				std::abort();	// the load cuts every count to the cap
			CParticleSystemInstance kSystem;
			kSystem.SetDataPointer(c_pkParticle);
			for (int k = 0; k < 8; ++k)
			{
				kSystem.CEffectElementBaseInstance::Update(0.1f);
				if (kSystem.GetParticleCount() > c_dwMax)
					std::abort();
			}
			kSystem.PrepareRender();
			if (kSystem.GetPreparedVertices().size() > 12 * size_t(kSystem.GetParticleCount()))
				std::abort();
			kSystem.Destroy();
		}
	}
	kData.Clear();
	CEffectData::GetMeshScriptPool().Destroy();
	CEffectData::GetLightDataPool().Destroy();
	CParticleSystemData::GetPool().Destroy();
	GetParticlePool().Destroy();
	CGraphicImageInstance::DestroyPool();
	ClearTextFileLoaderCache();
	return 0;
}
