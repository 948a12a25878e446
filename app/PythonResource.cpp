#include "app/PythonResource.h"

#include "base/TextCodePage.h"

#include "graphics/GraphicExpandedImageInstance.h"
#include "graphics/GraphicImage.h"
#include "graphics/GraphicImageInstance.h"
#include "graphics/GraphicMarkInstance.h"
#include "graphics/GraphicSubImage.h"
#include "graphics/GraphicText.h"
#include "graphics/GraphicTextInstance.h"
#include "model/GraphicThing.h"
#include "model/GraphicThingInstance.h"

CPythonResource::CPythonResource()
{
	m_kManager.RegisterResourceFactory("sub", NewGraphicSubImage);
	m_kManager.RegisterResourceFactory("fnt", NewGraphicText);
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
	// The instance pools first: their images and fonts go on the delayed list, which the shutdown
	// step clears. Texts hold inline image instances, so they go before the image pools; the
	// default fonts' references go with them.
	CGraphicTextInstance::DestroyPool();
	ReleaseDefaultFontResources();
	CGraphicMarkInstance::DestroyPool();	// the name tags' guild marks (their images are the marks')
	CGraphicImageInstance::DestroyPool();
	CGraphicExpandedImageInstance::DestroyPool();
	DestroyModelInstancePools();
	m_kManager.BeginShutdown();
	m_kManager.__DestroyResourceMap();
}
