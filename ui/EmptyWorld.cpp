/*
 * Reports each quick slot as empty, zeroing the outputs given.
 */
#include "ui/EmptyWorld.h"

bool CEmptyWorldPlayer::GetLocalQuickSlotData(int, int* piType, int* piPosition)
{
	if (piType)
		*piType = QUICK_SLOT_EMPTY;
	if (piPosition)
		*piPosition = 0;
	return false;
}
