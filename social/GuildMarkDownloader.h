#pragma once
// The guild-mark download stream. The mark exchange is not built yet: the stream only polls its
// connection (nothing while unconnected).
#include "base/Singleton.h"
#include "net/NetworkStream.h"

class CGuildMarkDownloader : public CNetworkStream, public CSingleton<CGuildMarkDownloader>
{
public:
	CGuildMarkDownloader();
	~CGuildMarkDownloader() override;
};
