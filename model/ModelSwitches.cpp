/*
 * Holds one program-wide flag behind a plain setter and getter.
 */
#include "model/ModelSwitches.h"

namespace
{
	bool s_isMaxLODMode = false;
}

void SetMaxLODMode(bool bMax) { s_isMaxLODMode = bMax; }
bool IsMaxLODMode() { return s_isMaxLODMode; }
