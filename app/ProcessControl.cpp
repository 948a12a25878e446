#include "app/ProcessControl.h"

#include "base/Debug.h"
#include "platform/File.h"
#include "platform/Spawn.h"
#include "platform/Window.h"

#include <string>
#include <vector>

void PostQuit()
{
	platform::PostQuitEvent();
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
	platform::ExitProcessNow(0);
}
