#pragma once
// The systemSetting script module over the settings object (CPythonSystem): creates the module
// with its methods and the WINDOW_* constants. Registered right after "app".
void initsystemSetting();
