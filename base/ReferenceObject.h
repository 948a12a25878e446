#pragma once
// The reference-counted base of shared objects (resources and a few others). Counts are plain
// integers: references are taken and released on the main thread only.
#include <cstdint>

class CReferenceObject
{
public:
	CReferenceObject() = default;
	virtual ~CReferenceObject() = default;

	void    AddRef();		// the first reference calls OnConstruct
	void    Release();		// the last one calls OnSelfDestruct; a release at 0 is refused with an error line
	int32_t GetReferenceCount() const { return m_iRefCount; }

	CReferenceObject(const CReferenceObject&)            = delete;
	CReferenceObject& operator=(const CReferenceObject&) = delete;

protected:
	virtual void OnConstruct();		// clears the destroying flag
	virtual void OnSelfDestruct();	// sets the destroying flag and deletes the object

private:
	int32_t m_iRefCount   = 0;
	bool    m_bDestroying = false;
};

// Releases what the variable holds, if anything, and empties it.
template <typename T>
void ReleaseReference(T*& rpkObject)
{
	if (rpkObject)
	{
		rpkObject->Release();
		rpkObject = nullptr;
	}
}
