#pragma once
// The application's resource owner: creates the resource manager and registers the image types
// ("sub", and "dds", "jpg", "tga", "png", "gif", "bmp") and the model things ("gr2", "msa"), and shuts both down in the client's
// order. Resource types whose loaders are not part of this build register when they join.
#include "base/ResourceManager.h"
#include "base/Singleton.h"

class CPythonResource : public CSingleton<CPythonResource>
{
public:
	CPythonResource();
	~CPythonResource() override;

	// Once, when the application is destroyed: the image and model instance pools are emptied, the shutdown step (queued and cached resources are
	// cleared; later releases clear at once), then every resource is deleted.
	void Destroy();

	CResourceManager& GetManager() { return m_kManager; }

private:
	CResourceManager m_kManager;
	bool             m_bDestroyed = false;
};
