#pragma once
// The `safebox` script module over the one CPythonSafeBox.
void InitSafeBoxModule();
