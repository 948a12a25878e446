#pragma once
// The tree forest of the map: the main trees by the CRC of their file and the placed tree
// instances. Until the tree kit is built it makes no tree: CreateInstance answers null, so an
// area's tree objects keep no instance and nothing is drawn for them.
#include "base/Singleton.h"

#include <cstdint>

class CSpeedTreeWrapper;

class CSpeedTreeForest : public CSingleton<CSpeedTreeForest>
{
public:
	CSpeedTreeForest() = default;
	~CSpeedTreeForest() override = default;

	// A tree of the file (dwTreeCRC = GetCaseCRC32 of the name) at (x, y, z); null here.
	CSpeedTreeWrapper* CreateInstance(float fx, float fy, float fz, uint32_t dwTreeCRC, const char* c_szTreeFileName);
	void               DeleteInstance(uint32_t dwTreeCRC, CSpeedTreeWrapper* pkInstance);	// null ignored
	void               Clear();
	void               SetWindStrength(float fStrength) { m_fWindStrength = fStrength; }
	float              GetWindStrength() const          { return m_fWindStrength; }

private:
	float m_fWindStrength = 0.0f;
};
