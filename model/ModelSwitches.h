#pragma once
// The model switches the app module sets: the maximum level-of-detail mode (off at start), read
// by the level-of-detail control.

void SetMaxLODMode(bool bMax);
bool IsMaxLODMode();
