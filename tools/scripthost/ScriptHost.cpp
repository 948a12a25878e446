// The headless script host: the client's start-up without a window. In the working folder it
// opens "syserr.txt", creates the compressed-object support and the pack manager, mounts the
// packs of "pack/Index" (when the folder has one; loose files are read otherwise), starts the
// interpreter and runs "system" with the rest of the command line as the client's.
//
// usage: k4_scripthost [--pack-keys KEYFILE] [client arguments...]
//   --pack-keys reads the pack keys from a key file (tests and tools) instead of the build's.
// Exit code 0 when "system" ended normally; 1 when any step failed.
#include "script/PythonExceptionSender.h"
#include "script/PythonLauncher.h"
#include "script/PythonModules.h"
#include "base/Debug.h"
#include "base/LZObject.h"
#include "base/PackKeys.h"
#include "base/Timer.h"
#include "base/UldaPackManager.h"
#include "platform/CommandLine.h"
#include "platform/File.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
	int Run(const std::string& strCommandLine)
	{
		CTimer timer;
		CLZO   lzo;
		auto packs = std::make_unique<CUldaPackManager>();
		if (platform::FileExists("pack/Index") && !ReadPackIndexFile("pack"))
		{
			TraceError("k4_scripthost: the packs of pack/Index could not be mounted");
			return 1;
		}

		auto launcher = std::make_unique<CPythonLauncher>();
		auto sender   = std::make_unique<CPythonExceptionSender>();
		SetExceptionSender(sender.get());

		int code = 0;
		if (!launcher->Create(""))
		{
			TraceError("CPythonLauncher::Create Error");
			code = 1;
		}
		else if (!RunMain(strCommandLine.c_str(), RegisterScriptHostModules))
			code = 1;

		FinalizeScriptInterpreter();
		SetExceptionSender(nullptr);
		sender.reset();
		launcher.reset();
		packs.reset();
		return code;
	}
}

int main(int argc, char** argv)
{
	OpenLogFiles(false);
	SetLogLevel(1);

	std::vector<const char*> args(argv, argv + argc);
	if (args.size() >= 3 && std::strcmp(args[1], "--pack-keys") == 0)
	{
		if (!LoadPackKeySource(args[2]))
			return 1;
		args.erase(args.begin() + 1, args.begin() + 3);
	}
	return Run(platform::JoinCommandLine(static_cast<int>(args.size()), args.data()));
}
