#pragma once
// The `textTail` script module over the text tail manager (the client registers it at start-up).

void InitTextTailModule();
