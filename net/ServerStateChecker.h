#pragma once
// The server list's state checker. It sends no query: its update does nothing.
#include "base/Singleton.h"

class CServerStateChecker : public CSingleton<CServerStateChecker>
{
public:
	CServerStateChecker();
	~CServerStateChecker() override;

	void Update();
};
