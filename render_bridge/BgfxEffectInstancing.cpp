// Merged effect meshes: one user-pointer draw carrying an array of 48-byte instance records (the
// first three columns of each copy's world transform), drawn with vs_pt_inst in as many
// instanced submits as the layer's instance memory allows.
#include "render_bridge/BgfxBridgeState.h"
#include "render_bridge/BgfxInstancingState.h"

#include <cstring>

namespace Bgfx
{
	bool IsEffectProgramReady() { return bgfx::isValid(Translator().m_kPrograms.ahVertex[VS_PT_INST]); }

	bool SubmitEffectInstances(const SXlatDrawCommand& c, bgfx::ProgramHandle hProgram)
	{
		SInstancingCounters& k = InstancingFrameCounters();
		const uint32_t n = c.uInstanceCount;
		const uint8_t* c_pRecords = static_cast<const uint8_t*>(c.pInstanceData);
		uint32_t uDone = 0;
		while (uDone < n)
		{
			const uint32_t uAvail = AvailableInstanceSpace(n - uDone, kEffectInstanceBytes);
			if (uAvail == 0 || uAvail > n - uDone)
				break;
			bgfx::InstanceDataBuffer idb;
			bgfx::allocInstanceDataBuffer(&idb, uAvail, kEffectInstanceBytes);
			if (!idb.data)
				break;
			for (uint32_t i = 0; i < uAvail; ++i)
				std::memcpy(idb.data + size_t(i) * idb.stride, c_pRecords + (size_t(uDone) + i) * kEffectInstanceBytes, kEffectInstanceBytes);
			Enc().setInstanceDataBuffer(&idb);
			uDone += uAvail;
			// An earlier chunk keeps geometry, textures, uniforms and state for the next one.
			const bool bLast = uDone == n || AvailableInstanceSpace(1, kEffectInstanceBytes) == 0;
			Enc().submit(Pass().uViewId, hProgram, 0, bLast ? BGFX_DISCARD_ALL : BGFX_DISCARD_INSTANCE_DATA);
			k.uEffectSubmits++;
			if (bLast)
				break;
		}
		k.uEffectDropped += n - uDone;
		k.uEffectInstances += uDone;
		if (uDone == 0)
			Enc().discard(BGFX_DISCARD_ALL);
		return uDone > 0;
	}
}

void Bgfx::SetInstanceSpaceSource(TInstanceSpace pfnSpace) { Bridge().m_pfnInstanceSpace = pfnSpace; }
uint32_t Bgfx::AvailableInstanceSpace(uint32_t uNum, uint16_t wStride)
{
	const TInstanceSpace c_pfnSpace = Bridge().m_pfnInstanceSpace;
	return c_pfnSpace ? c_pfnSpace(uNum, wStride) : bgfx::getAvailInstanceDataBuffer(uNum, wStride);
}

bool Bgfx::IsEffectInstancingEnabled() { return IsUsable() && IsEffectProgramReady(); }
