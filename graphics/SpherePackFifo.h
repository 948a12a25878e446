#pragma once
// A fixed ring of sphere-tree nodes waiting for integration or recomputation. Each queued node
// knows its cell; a node that leaves the queue early clears its cell to null, and popping skips
// such cells. A full ring is compacted before a push, and doubled when that frees nothing (the
// pool it serves has grown).
#include <cstdint>
#include <memory>

class SpherePack;

class SpherePackFifo
{
public:
	using TSlotMember = SpherePack** SpherePack::*;

	// pmSlot: the node member that records the node's cell in this queue.
	SpherePackFifo(int iCapacity, TSlotMember pmSlot);
	virtual ~SpherePackFifo() = default;

	SpherePackFifo(const SpherePackFifo&)            = delete;
	SpherePackFifo& operator=(const SpherePackFifo&) = delete;

	SpherePack** Push(SpherePack* pkNode);	// the cell now holding the node; null only when out of memory
	SpherePack*  Pop();						// the next cell's node (null for a cleared cell); the caller clears the node's slot
	int          GetCount() const  { return m_iCount; }	// cells, cleared ones included
	bool         IsEmpty() const   { return m_iCount == 0; }

private:
	void __Compact();
	bool __Grow();

	int                           m_iCount    = 0;
	int                           m_iWrite    = 0;
	int                           m_iRead     = 0;
	int                           m_iCapacity = 0;
	std::unique_ptr<SpherePack*[]> m_apkEntry;
	TSlotMember                   m_pmSlot;
};
