#include "app/ProcessControl.h"

#include "app/PythonSystem.h"

#include "base/Debug.h"
#include "platform/File.h"
#include "platform/Spawn.h"
#include "platform/Window.h"

#include <string>
#include <vector>

namespace
{
	bool s_bAbortPosted = false;
}

void PostQuit()
{
	platform::PostQuitEvent();
}

void PostAbort()
{
	s_bAbortPosted = true;
	PostQuit();
}

bool IsAbortPosted()
{
	return s_bAbortPosted;
}

void RestartApp()
{
	const std::string c_strProgram = platform::GetExecutablePath();
	const std::string c_strFolder  = platform::GetCurrentDirectory();
	std::vector<std::string> kArgs;
	if (c_strProgram.empty() || c_strFolder.empty() || !platform::GetOwnArguments(kArgs))
	{
		TraceError("RestartApp: exe / klasor adi alinamadi (%lu)", static_cast<unsigned long>(platform::GetLastErrorCode()));
		return;
	}
	// The new process inherits this working folder and environment.
	int iError = 0;
	if (platform::SpawnProgram(c_strProgram, kArgs, &iError) < 0)
	{
		TraceError("RestartApp: yeni surec acilamadi (CreateProcess hata %lu)", static_cast<unsigned long>(iError));
		return;
	}
	// No teardown runs on this path; the start-up marker goes all the same, or the new process
	// would take this planned exit for a crash and fall back to safe graphics settings.
	CPythonSystem::RemoveCrashGuard();
	platform::ExitProcessNow(0);
}
