#include "app/PythonResource.h"

#include "graphics/GraphicExpandedImageInstance.h"
#include "graphics/GraphicImage.h"
#include "graphics/GraphicImageInstance.h"
#include "graphics/GraphicSubImage.h"
#include "model/GraphicThing.h"
#include "model/GraphicThingInstance.h"

CPythonResource::CPythonResource()
{
	m_kManager.RegisterResourceFactory("sub", NewGraphicSubImage);
	for (const char* c_szExtension : {"dds", "jpg", "tga", "png", "gif", "bmp"})
		m_kManager.RegisterResourceFactory(c_szExtension, NewGraphicImage);
	RegisterGraphicThingFactory(m_kManager);
}

CPythonResource::~CPythonResource()
{
	Destroy();
}

void CPythonResource::Destroy()
{
	if (m_bDestroyed)
		return;
	m_bDestroyed = true;
	// The instance pools first: their images go on the delayed list, which the shutdown step clears.
	CGraphicImageInstance::DestroyPool();
	CGraphicExpandedImageInstance::DestroyPool();
	DestroyModelInstancePools();
	m_kManager.BeginShutdown();
	m_kManager.__DestroyResourceMap();
}
