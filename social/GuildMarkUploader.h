#pragma once
// The guild-mark upload stream. The mark exchange is not built yet: the stream only polls its
// connection (nothing while unconnected).
#include "base/Singleton.h"
#include "net/NetworkStream.h"

class CGuildMarkUploader : public CNetworkStream, public CSingleton<CGuildMarkUploader>
{
public:
	CGuildMarkUploader();
	~CGuildMarkUploader() override;
};
