#pragma once
// The account server connection of the login. The stream only polls its connection (nothing
// while unconnected): it runs no login exchange.
#include "base/Singleton.h"
#include "net/NetworkStream.h"

class CAccountConnector : public CNetworkStream, public CSingleton<CAccountConnector>
{
public:
	CAccountConnector();
	~CAccountConnector() override;
};
