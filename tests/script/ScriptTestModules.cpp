// The script host's tests run with the host's own modules.
#include "ScriptTestEnvironment.h"
#include "script/PythonModules.h"

void k4test::RegisterTestModules()
{
	RegisterScriptHostModules();
}
