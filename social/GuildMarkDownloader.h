#pragma once
// The guild-mark download stream. It only polls its connection (nothing while unconnected): no
// marks are exchanged.
#include "base/Singleton.h"
#include "net/NetworkStream.h"

class CGuildMarkDownloader : public CNetworkStream, public CSingleton<CGuildMarkDownloader>
{
public:
	CGuildMarkDownloader();
	~CGuildMarkDownloader() override;
};
