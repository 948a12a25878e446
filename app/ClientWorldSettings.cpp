/*
 * Forwards the world's settings questions to the application's singletons, testing that they exist
 * first, and to the global locale function.
 */
#include "app/ClientWorldSettings.h"

#include "base/Locale.h"
#include "app/PythonApplication.h"
#include "app/PythonSystem.h"

bool CClientWorldSettings::GetUserShadowLevel(int* piLevel)
{
	if (!CPythonApplication::InstancePtr())
		return false;
	*piLevel = CPythonSystem::IsInstance() ? int(CPythonSystem::Instance().GetConfig().iShadowLevel) : 0;
	return true;
}

void CClientWorldSettings::StoreSoftwareTiling(bool bEnable)
{
	if (CPythonSystem::IsInstance())
		CPythonSystem::Instance().SetSoftwareTiling(bEnable);
}

// The leading :: picks the global function; without it the method would call itself without end.
const char* CClientWorldSettings::GetLocalePath() { return ::GetLocalePath(); }
