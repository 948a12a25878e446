#pragma once
// The client's 37 built-in script modules, registered in the client's fixed order; the ones with
// no methods of their own are created empty, so that importing them works.
void RegisterBuiltinModules();
