/*
 * Counts references and calls OnConstruct and OnSelfDestruct, which derived classes can override,
 * at the first and the last one.
 */
#include "base/ReferenceObject.h"

#include "base/Debug.h"

void CReferenceObject::AddRef()
{
	if (m_iRefCount == 0)
		OnConstruct();
	++m_iRefCount;
}

void CReferenceObject::Release()
{
	if (m_iRefCount > 1)
	{
		--m_iRefCount;
		return;
	}
	if (m_iRefCount <= 0)
	{
		// An unpaired release: a second self-destruction would destroy the object twice.
		TraceError("CReferenceObject::Release: reference count is already %d; release ignored", m_iRefCount);
		return;
	}
	// Zeroed before the call, because OnSelfDestruct may delete this object.
	m_iRefCount = 0;
	OnSelfDestruct();
}

void CReferenceObject::OnConstruct()
{
	m_bDestroying = false;
}

void CReferenceObject::OnSelfDestruct()
{
	m_bDestroying = true;
	delete this;
}
