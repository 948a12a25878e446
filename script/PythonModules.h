#pragma once
// Init functions of the script host's own built-in modules. Each creates its module
// (K4Py_InitModule) and adds its constants.
void initdbg();
void initpack();
void initprofiler();
void RegisterScriptHostModules();					// pack, dbg and profiler: the headless host's set
