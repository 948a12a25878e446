#pragma once
// The `skill` script module over the skill records and their formulas.
#include <cstdint>

void InitSkillModule();

// Returns a script's icon instance (an image-instance handle) to its pool and makes the handle
// stale; false, nothing freed, for 0 and for a stale, forged or other-kind handle. The item
// module's DeleteIconInstance shares it.
bool DeleteScriptIconInstance(uint64_t qwHandle);
