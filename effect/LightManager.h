#pragma once
// The light manager: the scene's dynamic lights by id. Ids given back are handed out again, the
// most recently freed first; the light objects come from a pool and live until Destroy. Id 0
// stands for "no light" and is never handed out, so device light 0 (the map's directional
// light) is never one of these. Main thread only.
#include "base/Pool.h"
#include "base/Singleton.h"
#include "effect/Light.h"

#include <cstdint>
#include <deque>
#include <map>

class CLightManager : public CGraphicBase, public CLightBase, public CSingleton<CLightManager>
{
public:
	CLightManager();
	~CLightManager() override;

	void Initialize();	// no lights, no freed ids
	void Destroy();		// every light cleared, the pool emptied (at shutdown)

	uint32_t CreateLight(const SD3DLight& c_rkLight);	// the new light's id, from 1 on
	void     DeleteLight(uint32_t dwID);				// an id not in use is ignored
	CLight*  GetLight(uint32_t dwID) const;				// null for an id not in use

	size_t   GetLightCount() const     { return m_kLightMap.size(); }
	size_t   GetFreedIDCount() const   { return m_kReservedIDQueue.size(); }
	uint32_t GetCreatedLightCount() const { return m_kLightPool.GetCreatedCount(); }

private:
	std::deque<uint32_t>          m_kReservedIDQueue;
	std::map<uint32_t, CLight*>   m_kLightMap;
	CDynamicPool<CLight>          m_kLightPool;
};
