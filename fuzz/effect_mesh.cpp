// Effect mesh files (".mde"): any bytes load or are refused without fault; a loaded file's frames
// index only their own vertices.
#include "effect/EffectMesh.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* c_pbyData, size_t uSize)
{
	CEffectMesh kMesh("fuzz.mde");
	if (kMesh.LoadMDE(uint32_t(uSize), c_pbyData))
	{
		for (uint32_t m = 0; m < kMesh.GetMeshCount(); ++m)
			for (const CEffectMesh::SEffectFrameData& c_rkFrame : kMesh.GetMeshDataPointer(m)->EffectFrameDataVector)
			{
				if (!c_rkFrame.pkIndex)
					std::abort();
				for (uint16_t i : c_rkFrame.pkIndex->m_vecIndices16)
					if (i >= c_rkFrame.vecVertices.size())
						std::abort();
				for (uint32_t i : c_rkFrame.pkIndex->m_vecIndices32)
					if (i >= c_rkFrame.vecVertices.size())
						std::abort();
			}
	}
	kMesh.Clear();
	DestroyEffectMeshDataPool();
	return 0;
}
