#include "app/PythonResource.h"

CPythonResource::CPythonResource() = default;

CPythonResource::~CPythonResource()
{
	Destroy();
}

void CPythonResource::Destroy()
{
	if (m_bDestroyed)
		return;
	m_bDestroyed = true;
	m_kManager.BeginShutdown();
	m_kManager.__DestroyResourceMap();
}
