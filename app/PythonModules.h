#pragma once
// Init functions of the built-in script modules. Each creates its module (K4Py_InitModule) and
// adds its constants; the ones whose subsystems are not built yet create an empty module, so
// that importing them works.
void initdbg();
void initpack();
void initprofiler();
void InitEmptyScriptModule(const char* c_szName);
