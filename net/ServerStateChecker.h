#pragma once
// The server list's state checker. Server queries are not built yet: its update does nothing.
#include "base/Singleton.h"

class CServerStateChecker : public CSingleton<CServerStateChecker>
{
public:
	CServerStateChecker();
	~CServerStateChecker() override;

	void Update();
};
