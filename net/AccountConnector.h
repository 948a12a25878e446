#pragma once
// The account server connection of the login. The login exchange is not built yet: the stream
// only polls its connection (nothing while unconnected).
#include "base/Singleton.h"
#include "net/NetworkStream.h"

class CAccountConnector : public CNetworkStream, public CSingleton<CAccountConnector>
{
public:
	CAccountConnector();
	~CAccountConnector() override;
};
