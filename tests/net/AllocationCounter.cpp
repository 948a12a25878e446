// Counts the program's heap allocations, so that tests can show a path allocates nothing.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

std::atomic<uint64_t> g_qwAllocations{0};

void* operator new(std::size_t uSize)
{
	g_qwAllocations.fetch_add(1, std::memory_order_relaxed);
	if (void* pv = std::malloc(uSize ? uSize : 1))
		return pv;
	throw std::bad_alloc();
}

void* operator new[](std::size_t uSize)
{
	return operator new(uSize);
}

void operator delete(void* pv) noexcept { std::free(pv); }
void operator delete[](void* pv) noexcept { std::free(pv); }
void operator delete(void* pv, std::size_t) noexcept { std::free(pv); }
void operator delete[](void* pv, std::size_t) noexcept { std::free(pv); }
