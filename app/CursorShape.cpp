/*
 * Decides which cursor shape a request really sets; the caller owns the remembered shape, so
 * nothing is stored here.
 */
#include "app/CursorShape.h"

#include "platform/CursorImages.h"

bool IsPersistentCursorShape(int iShape)
{
	switch (iShape)
	{
	case CURSOR_SHAPE_NORMAL:
	case CURSOR_SHAPE_ATTACK:
	case CURSOR_SHAPE_TARGET:
	case CURSOR_SHAPE_MAGIC:
	case CURSOR_SHAPE_BUY:
	case CURSOR_SHAPE_SELL:
		return true;
	default:
		return false;
	}
}

int ResolveCursorShape(int iRequested, int iCurrent, int& riRemembered)
{
	const bool bPersistent = IsPersistentCursorShape(iCurrent);
	// With ATTACK shown, a request for TALK stores ATTACK; NORMAL asked while TALK is shown then
	// gives ATTACK back, while NORMAL asked during ATTACK stays NORMAL.
	if (iRequested != CURSOR_SHAPE_NORMAL && bPersistent)
		riRemembered = iCurrent;
	else if (iRequested == CURSOR_SHAPE_NORMAL && !bPersistent)
		return riRemembered;
	return iRequested;
}
