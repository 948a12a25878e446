#pragma once
// The guild-mark upload stream. It only polls its connection (nothing while unconnected): no
// marks are exchanged.
#include "base/Singleton.h"
#include "net/NetworkStream.h"

class CGuildMarkUploader : public CNetworkStream, public CSingleton<CGuildMarkUploader>
{
public:
	CGuildMarkUploader();
	~CGuildMarkUploader() override;
};
