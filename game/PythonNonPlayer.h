#pragma once
// The monster and non-player table. It is not read: the table stays empty.
#include "base/Singleton.h"

class CPythonNonPlayer : public CSingleton<CPythonNonPlayer>
{
public:
	CPythonNonPlayer();
	~CPythonNonPlayer() override;

	void Clear();
	bool LoadNonPlayerData(const char* c_szFileName);  // false: not read
};
