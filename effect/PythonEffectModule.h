#pragma once
// The `effect` script module: registering and placing effects, the per-frame update and drawing,
// and flying-object data for the fly system.
void initeffect();
