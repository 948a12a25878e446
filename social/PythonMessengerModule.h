#pragma once
// The `messenger` script module over the one CPythonMessenger.
void InitMessengerModule();
