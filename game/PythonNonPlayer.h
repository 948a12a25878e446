#pragma once
// The monster and non-player table. Its reader is not built yet: the table stays empty.
#include "base/Singleton.h"

class CPythonNonPlayer : public CSingleton<CPythonNonPlayer>
{
public:
	CPythonNonPlayer();
	~CPythonNonPlayer() override;

	void Clear();
	bool LoadNonPlayerData(const char* c_szFileName);  // false: no reader yet
};
