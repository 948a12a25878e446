#pragma once
// The dynamic position-normal-texture vertex buffer pool of the model level-of-detail control:
// nine size classes, class k holding buffers of (k + 1) x 500 vertices, and one empty buffer
// (no device buffer) for requests of 0 vertices, which is never put into a class. Main thread
// only.
#include <cstdint>

class CGraphicVertexBuffer;

enum
{
	DYNAMIC_PNT_CLASS_COUNT    = 9,
	DYNAMIC_PNT_CLASS_VERTICES = 500,
	DYNAMIC_PNT_FVF            = 0x112,     // position, normal, one texture pair
};

struct SDynamicPNTClassCount
{
	int iClass;
	int iCount;
};

// Adds iCount buffers to each named class; false (with an error line) for a class or count out
// of range, the classes before it added. A pooled buffer is made when it is first taken (a new
// buffer is what a pooled one is before its first use, and most are never taken); one the device
// cannot make is an error line and a null take.
bool                  CreateDynamicPNTBuffers(const SDynamicPNTClassCount* c_pkCounts, int iCount);
// Releases each pooled buffer's device buffer and deletes it, class by class; the empty buffer
// is left alone.
void                  DestroyDynamicPNTBuffers();
// 0 vertices: the empty buffer. Otherwise a buffer of the smallest class that holds the count;
// null when that class has none free or the count is above 4500.
CGraphicVertexBuffer* TakeDynamicPNTBuffer(uint32_t uVertexCount);
// The level-of-detail controllers' way in: 0 vertices the empty buffer; otherwise a free buffer of
// class (n - 1) / 500, or a new one of (class + 1) x 500 vertices when the class has none (any
// class, also beyond 8); null with "NEW_ERROR" when the device cannot make it.
CGraphicVertexBuffer* AcquireDynamicPNTBuffer(uint32_t uVertexCount);
// Back into its class (0 to 8); a buffer of a larger class is destroyed.
void                  ReleaseDynamicPNTBuffer(CGraphicVertexBuffer* pkBuffer);
// Puts a taken buffer back into its class; the empty buffer and null are ignored.
void                  GiveBackDynamicPNTBuffer(CGraphicVertexBuffer* pkBuffer);
CGraphicVertexBuffer& GetEmptyDynamicPNTBuffer();
int                   GetDynamicPNTBufferCount(int iClass);      // free buffers now in the class (made or not); 0 out of range
