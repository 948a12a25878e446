#pragma once
// The `event` script module over the dialog engine (game/PythonEventManager.h): 25 methods in
// table order and the four box constants. A missing or mistyped argument returns None without
// raising, except SetInterfaceWindow, which raises the bad-argument error.
void InitEventModule();
