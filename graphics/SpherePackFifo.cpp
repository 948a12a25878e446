/*
 * A ring queue whose entries can be cancelled in place: each queued node points back at its cell,
 * so every step that moves entries rewrites that pointer through m_pmSlot. Push returns the cell
 * without storing it in the node, and Pop hands back whatever the cell holds. Cleared cells still
 * count, so a full ring is squeezed first and enlarged only if that gains no room.
 */
#include "graphics/SpherePackFifo.h"

#include "graphics/SpherePack.h"

#include <new>

SpherePackFifo::SpherePackFifo(int iCapacity, TSlotMember pmSlot)
	: m_iCapacity(iCapacity > 0 ? iCapacity : 1), m_apkEntry(new SpherePack*[m_iCapacity]()), m_pmSlot(pmSlot)
{
}

SpherePack** SpherePackFifo::Push(SpherePack* pkNode)
{
	if (m_iCount == m_iCapacity)
		__Compact();
	if (m_iCount == m_iCapacity && !__Grow())
		return nullptr;
	SpherePack** ppkCell = &m_apkEntry[m_iWrite];
	*ppkCell = pkNode;
	m_iWrite = (m_iWrite + 1) % m_iCapacity;
	++m_iCount;
	return ppkCell;
}

SpherePack* SpherePackFifo::Pop()
{
	if (m_iCount == 0)
		return nullptr;
	SpherePack* pkNode = m_apkEntry[m_iRead];
	m_apkEntry[m_iRead] = nullptr;
	m_iRead = (m_iRead + 1) % m_iCapacity;
	--m_iCount;
	return pkNode;
}

void SpherePackFifo::__Compact()
{
	// In ring order, the kept cells move toward the read index; a write never passes a read.
	int iKept = 0;
	for (int i = 0; i < m_iCount; ++i)
	{
		int iFrom = (m_iRead + i) % m_iCapacity;
		SpherePack* pkNode = m_apkEntry[iFrom];
		if (!pkNode)
			continue;
		// Capacity 4, read index 2, ring order A, null, B, C: B moves from cell 0 to 3, C from 1
		// to 0, and the write index ends at 1.
		int iTo = (m_iRead + iKept) % m_iCapacity;
		// Cleared before the store: until the first gap iFrom equals iTo, and the other order
		// would erase the node.
		m_apkEntry[iFrom] = nullptr;
		m_apkEntry[iTo]   = pkNode;
		pkNode->*m_pmSlot = &m_apkEntry[iTo];
		++iKept;
	}
	m_iCount = iKept;
	m_iWrite = (m_iRead + iKept) % m_iCapacity;
}

bool SpherePackFifo::__Grow()
{
	// The cells move to a ring twice the size, in ring order from the read index.
	int iCapacity = m_iCapacity * 2;
	std::unique_ptr<SpherePack*[]> apkEntry(new (std::nothrow) SpherePack*[size_t(iCapacity)]());
	if (!apkEntry)
		return false;
	for (int i = 0; i < m_iCount; ++i)
	{
		SpherePack* pkNode = m_apkEntry[(m_iRead + i) % m_iCapacity];
		apkEntry[i] = pkNode;
		if (pkNode)
			pkNode->*m_pmSlot = &apkEntry[i];
	}
	m_apkEntry  = std::move(apkEntry);
	m_iCapacity = iCapacity;
	m_iRead     = 0;
	m_iWrite    = m_iCount;
	return true;
}
