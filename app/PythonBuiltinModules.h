#pragma once
// The client's 37 built-in script modules, registered in the client's fixed order; the ones whose
// subsystems are not built yet are created empty, so that importing them works.
void RegisterBuiltinModules();
