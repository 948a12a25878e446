#pragma once
// Object pools. Freed objects are kept for reuse, not destroyed: each owner resets an object
// before freeing it. Destroy deletes every object the pool ever made; it runs only when no
// pooled object is in use.
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

template <typename T>
class CDynamicPool
{
public:
	CDynamicPool() = default;
	virtual ~CDynamicPool() = default;	// releases the lists only; Destroy deletes the objects

	CDynamicPool(const CDynamicPool&)            = delete;
	CDynamicPool& operator=(const CDynamicPool&) = delete;

	void Create(uint32_t dwCapacity)
	{
		m_dwCapacity = dwCapacity;
		m_kFree.reserve(dwCapacity);
		m_kAll.reserve(dwCapacity);
	}

	T* Alloc()	// the most recently freed object, or a new one
	{
		if (!m_kFree.empty())
		{
			T* p = m_kFree.back();
			m_kFree.pop_back();
			return p;
		}
		T* p = new T;
		m_kAll.push_back(p);
		++m_dwCreated;
		return p;
	}

	void Free(T* p)	// null is ignored
	{
		if (p)
			m_kFree.push_back(p);
	}

	void Destroy()
	{
		for (T* p : m_kAll)
			delete p;
		m_kAll.clear();
		m_kFree.clear();
	}

	uint32_t GetCreatedCount() const { return m_dwCreated; }
	size_t   GetFreeCount() const    { return m_kFree.size(); }
	size_t   GetInUseCount() const   { return m_kAll.size() - m_kFree.size(); }	// taken and not given back
	uint32_t GetCapacity() const     { return m_dwCapacity; }

private:
	std::vector<T*> m_kFree;
	std::vector<T*> m_kAll;
	uint32_t        m_dwCreated  = 0;
	uint32_t        m_dwCapacity = 0;
};

// The pool of polymorphic objects: T's storage comes from raw blocks, constructed as T by Alloc;
// Destroy (and the destructor) ends every object's life and frees every block.
template <typename T>
class CDynamicPoolEx
{
public:
	CDynamicPoolEx() = default;
	virtual ~CDynamicPoolEx() { Destroy(); }

	CDynamicPoolEx(const CDynamicPoolEx&)            = delete;
	CDynamicPoolEx& operator=(const CDynamicPoolEx&) = delete;

	T* Alloc()
	{
		if (!m_kFree.empty())
		{
			T* p = m_kFree.back();
			m_kFree.pop_back();
			return p;
		}
		// Raw storage aligned for T (a step class may ask for more than malloc's alignment).
		void* pv = ::operator new(sizeof(T), std::align_val_t(alignof(T)));
		T* p;
		try
		{
			p = new (pv) T;
		}
		catch (...)
		{
			::operator delete(pv, std::align_val_t(alignof(T)));
			throw;
		}
		m_kAll.push_back(p);
		return p;
	}

	void Free(T* p)	// null is ignored
	{
		if (p)
			m_kFree.push_back(p);
	}

	void Destroy()
	{
		// Every object ever made is still constructed (Free keeps them): end each one's life
		// before its block goes back, so members that own memory release it.
		for (T* p : m_kAll)
		{
			p->~T();
			::operator delete(static_cast<void*>(p), std::align_val_t(alignof(T)));
		}
		m_kAll.clear();
		m_kFree.clear();
	}

	size_t GetAllCount() const { return m_kAll.size(); }

private:
	std::vector<T*> m_kFree;
	std::vector<T*> m_kAll;
};
