#pragma once
// The `chrmgr` script module: what every character shares (race definitions, their motions and
// combos, effect files, titles and name colours, point effects) and a few queries and
// game-master tools of the character manager. The client registers it at start-up.

void InitCharacterManagerModule();

// The module's direction-line toggle back to its start (true), for a new run of the tests.
void ResetCharacterManagerModuleState();
