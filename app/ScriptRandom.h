#pragma once
// The scripts' random integers.

// A value from iMin to iMax, both included; the bounds may come in either order, and the whole
// integer range is allowed.
int GetScriptRandom(int iMin, int iMax);
