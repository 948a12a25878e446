// The client's tests run with every built-in module, as the client registers them.
#include "ScriptTestEnvironment.h"
#include "app/PythonBuiltinModules.h"

void k4test::RegisterTestModules()
{
	RegisterBuiltinModules();
}
