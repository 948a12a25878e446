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
	// The engine's object pools are emptied around these steps by their owners once they exist.
	m_kManager.BeginShutdown();
	m_kManager.__DestroyResourceMap();
}
