#include "app/PythonResource.h"

#include "graphics/GraphicExpandedImageInstance.h"
#include "graphics/GraphicImage.h"
#include "graphics/GraphicImageInstance.h"
#include "graphics/GraphicSubImage.h"
#include "graphics/GraphicText.h"

CPythonResource::CPythonResource()
{
	m_kManager.RegisterResourceFactory("sub", NewGraphicSubImage);
	m_kManager.RegisterResourceFactory("fnt", NewGraphicText);
	for (const char* c_szExtension : {"dds", "jpg", "tga", "png", "gif", "bmp"})
		m_kManager.RegisterResourceFactory(c_szExtension, NewGraphicImage);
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
	m_kManager.BeginShutdown();
	m_kManager.__DestroyResourceMap();
}
