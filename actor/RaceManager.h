#pragma once
// The race manager: the motion and model data of each race. The race map is empty.
#include "base/Singleton.h"

class CRaceManager : public CSingleton<CRaceManager>
{
public:
	CRaceManager();
	~CRaceManager() override;

	void ClearRaces();
};
