#include "app/ProgramEntry.h"

#include "app/FrameLimiter.h"
#include "base/Locale.h"
#include "app/ObsoleteFiles.h"
#include "app/ProcessControl.h"
#include "app/PythonApplication.h"
#include "app/PythonSystem.h"
#include "ui/TouchControls.h"
#include "ui/WindowManager.h"
#include "app/ToastNotification.h"
#include "app/WebBrowser.h"
#include "app/PythonApplicationModule.h"
#include "app/PythonBuiltinModules.h"
#include "game/GameSwitches.h"
#include "script/PythonExceptionSender.h"
#include "script/PythonLauncher.h"
#include "base/BgfxIni.h"
#include "base/Debug.h"
#include "base/LZObject.h"
#include "base/MappedFile.h"
#include "base/Random.h"
#include "base/UldaPackManager.h"
#include "graphics/AsyncTextureLoader.h"
#include "graphics/GraphicDevice.h"
#include "net/DeviceInfo.h"
#include "platform/CommandLine.h"
#include "platform/CrashHandler.h"
#include "platform/File.h"
#include "platform/MessageBox.h"
#include "platform/ProgramPath.h"
#include "platform/StopSignals.h"
#include "platform/UserFolders.h"
#include "platform/Spawn.h"
#include "platform/Time.h"
#include "platform/Window.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

// The banner's build stamp and build tool version are build settings.
#ifndef K4_BUILD_STAMP
#define K4_BUILD_STAMP "Wed Dec  9 11:14:01 2026"
#endif
#ifndef K4_BUILD_TOOL_VERSION
#define K4_BUILD_TOOL_VERSION 1944
#endif

namespace
{
	bool IsSeparator(char c)
	{
		return c == ' ' || c == '\t' || c == '\r' || c == '\n';
	}

	bool WriteTextFile(const std::string& c_strName, const std::string& c_strText)
	{
		return platform::WriteFileAtomic(c_strName.c_str(), c_strText.data(), c_strText.size());
	}
}

namespace
{
	// How long a stop request waits for the scripts and the teardown before the process ends.
	constexpr uint32_t STOP_GRACE_MS = 5000;

	void OnStopRequest(int iSignal)
	{
		InterruptScript(iSignal);
		platform::PostQuitEventFromAnyThread();
	}

	// The development switch: scripts may then come from the working folder when the root
	// archive is missing or lacks them. Without it they come only from the signed root archive.
	constexpr const char c_szLooseScriptsSwitch[] = "--loose-scripts";

	// True when the main script may run: the root archive is mounted and holds "system", or the
	// development switch was given. Otherwise the reason is shown and the start stops.
	bool CheckMainScriptSource(const std::string& c_strCommandLine)
	{
		std::vector<std::string> kArgs;
		SplitCommandLine(c_strCommandLine.c_str(), &kArgs);
		for (const std::string& c_rstrArg : kArgs)
			if (c_rstrArg == c_szLooseScriptsSwitch)
			{
				TraceError("%s: scripts missing from the archives are read from the working folder", c_szLooseScriptsSwitch);
				return true;
			}
		CUldaPackManager& rkPacks = CUldaPackManager::Instance();
		if (!rkPacks.HasRootPack())
		{
			// Without a pack list (missing or empty) the root archive is not looked for: the
			// list's own line says why the start stops.
			uint64_t qwIndexSize = 0;
			const platform::EFileKind c_eIndex = platform::GetFileKind("pack/Index", &qwIndexSize);
			if (c_eIndex == platform::FILE_KIND_MISSING || (c_eIndex == platform::FILE_KIND_REGULAR && qwIndexSize == 0))
				return false;
			LogBox("pack/root.pck is missing or cannot be loaded: the client starts only from its signed archives; reinstall the game");
			return false;
		}
		if (!rkPacks.IsExistInPack("system"))
		{
			LogBox("pack/root.pck holds no main script \"system\"; reinstall the game");
			return false;
		}
		// An empty main script would run nothing and end with no word of why.
		CMappedFile kMain;
		const void* pvMain = nullptr;
		if (rkPacks.GetFromPack(kMain, "system", &pvMain) && kMain.Size() == 0)
		{
			LogBox("pack/root.pck holds an empty main script \"system\"; reinstall the game");
			return false;
		}
		return true;
	}

	void OnStopOverdue(int iSignal)
	{
		TraceError("signal %d: the client did not stop within %u ms and ends now", iSignal, static_cast<unsigned>(STOP_GRACE_MS));
		FlushErrorRepeats();
	}
}

int SplitCommandLine(const char* c_szCommandLine, std::vector<std::string>* pkArgs)
{
	pkArgs->clear();
	const char* p = c_szCommandLine ? c_szCommandLine : "";
	while (*p)
	{
		while (IsSeparator(*p))
			++p;
		if (!*p)
			break;
		std::string strArg;
		bool bQuoted = false;
		for (; *p && (bQuoted || !IsSeparator(*p)); ++p)
		{
			if (*p == '"')
				bQuoted = !bQuoted;
			else
				strArg.push_back(*p);
		}
		pkArgs->push_back(std::move(strArg));
	}
	return static_cast<int>(pkArgs->size());
}

int GetBuildRevision()
{
	return BUILD_REVISION;
}

void PrintVersionBanner()
{
	LogBoxf("RUVAK2 BINARY DISTRIBUTE VERSION %s (build tool %d)", K4_BUILD_STAMP, K4_BUILD_TOOL_VERSION);
}

bool HandOverToPatcher(const std::string& c_strProgramFolder, int* piExitCode)
{
	if (c_strProgramFolder.empty() ||
		platform::GetEntryKind((c_strProgramFolder + "/newpatch.exe").c_str()) == platform::ENTRY_MISSING)
		return false;
	const std::string c_strPatcher = c_strProgramFolder + "/patchupdater.exe";
	int iError = 0;
	const int c_iProcess = platform::SpawnProgram(c_strPatcher, {c_strPatcher}, &iError);
	if (c_iProcess < 0)
	{
		std::fprintf(stderr, "SYSERR: %s cannot be started (error %d)\n", c_strPatcher.c_str(), iError);
		*piExitCode = 1;
		return true;
	}
	platform::WaitProgram(c_iProcess);
	*piExitCode = 0;
	return true;
}

int RunApplication(const std::string& c_strCommandLine)
{
	// The test switch moves the calendar clock too, so the seed is the same in every such run.
	ApplyFixedFrameSwitch();
	SetRandomSeed(static_cast<int32_t>(platform::GetCalendarSeconds()));
	std::srand(static_cast<unsigned>(ParkMillerRandom()));
	SetLogLevel(1);
	if (platform::FileExists("perf_game_update.txt"))
		platform::RemoveFile("perf_game_update.txt");

	const std::string c_strProgramFolder = platform::GetProgramFolder();
	int iPatcherExit = 0;
	if (HandOverToPatcher(c_strProgramFolder, &iPatcherExit))
		return iPatcherExit;

	// The system timer needs no raised resolution here.
	OpenLogFiles(false);
	platform::InstallCrashHandler(platform::GetStandardErrorDescriptor());
	if (!platform::InstallStopSignals(OnStopRequest, OnStopOverdue, STOP_GRACE_MS))
		TraceError("the stop signals cannot be handled");

	CLZO kLZO;
	auto pkPacks = std::make_unique<CUldaPackManager>();
	if (!c_strProgramFolder.empty())
	{
		RemoveObsoletePackFiles(c_strProgramFolder + "/pack");
		RemoveObsoleteClientFiles(c_strProgramFolder);
	}
	if (!ReadPackIndexFile("pack"))
	{
		LogBox("Pack Initialization failed. Check syserr.txt file..");
		return 1;
	}
	if (!CheckMainScriptSource(c_strCommandLine))
		return 1;
	// Only a start in the client's own folder (its root archive found) tidies what its saves left.
	if (CUldaPackManager::Instance().HasRootPack())
	{
		const std::string c_strDocuments = platform::GetDocumentsFolder();
		RemoveStaleSaveFiles(c_strDocuments.empty() ? std::string() : c_strDocuments + "/RUVAK2");
	}

	// The device text is built when the loading phase first reports it, after the device has
	// started: its adapter entry is the one the renderer runs on.
	SDeviceInfoSources kDeviceSources;
	kDeviceSources.fnAdapterName = [] { return CGraphicDevice::GetAdapterName(); };
	SetDeviceInfoSources(kDeviceSources);

	auto pkApp      = std::make_unique<CPythonApplication>();
	auto pkLauncher = std::make_unique<CPythonLauncher>();
	auto pkSender   = std::make_unique<CPythonExceptionSender>();
	SetExceptionSender(pkSender.get());

	bool bResult = false;
	if (pkLauncher->Create("ulda.python"))
		bResult = RunMain(c_strCommandLine.c_str(), RegisterBuiltinModules);
	else
		TraceError("CPythonLauncher::Create Error");

	CPythonSystem::Instance().DestroyInterfaceHandler();
	UI::CWindowManager::Instance().ReleaseScriptObjects();	// windows hold handlers until here
	if (CTouchControls::IsInstance())
		CTouchControls::Instance().ReleaseScriptObjects();	// the touch callables too
	FinalizeScriptInterpreter();
	SetExceptionSender(nullptr);
	pkSender.reset();
	pkLauncher.reset();

	pkApp->Destroy();
	const bool c_bCreateFailed = pkApp->HasCreateFailed();
	pkApp.reset();
	// No notification is shown or clicked after the client: the notification thread ends here;
	// no web process outlives the client either.
	ShutdownToast();
	WebBrowser_Shutdown();
	// The texture workers read through the pack manager: they stop before it goes.
	CAsyncTextureLoader::Get().Shutdown();
	pkPacks.reset();
	// An orderly end, however early: only a crash or a kill leaves the start-up marker.
	CPythonSystem::RemoveCrashGuard();
	if (platform::GetStopSignal() != 0)
	{
		TraceError("signal %d: the client stopped on request", platform::GetStopSignal());
		return 128 + platform::GetStopSignal();
	}
	return bResult && !c_bCreateFailed && !IsAbortPosted() ? 0 : 1;
}

int ProgramMain(int argc, const char* const* argv)
{
	// Every file the client reads or writes lies in its working folder: a folder whose path the
	// system cannot give (too long, or removed while the client starts) stops the start here,
	// before the log or the interpreter could fail on it in a less telling way.
	if (platform::GetCurrentDirectory().empty())
	{
		std::fprintf(stderr, "SYSERR: the working folder's path cannot be read (longer than 4096 characters, or the folder was "
		                     "removed); start the client from a folder with a shorter path\n");
		return 1;
	}
	Bgfx::ReadIniFilesOnce();
	RemoveStaleMilesFilter(platform::GetProgramFolder());
	LoadLocaleConfig("locale.cfg");
	LoadLastGameConfig("lastgame.cfg");
	SetTextCodePageDeferred(GetDefaultCodePage());	// the installed fonts are searched when a face is first asked for
	SetVeskServiceSwitch(IsVeskService());
	SetDefaultCodePageSwitch(GetDefaultCodePage());
	// The system has split the arguments already; joined and split again, the entry's quoting
	// rules hold for what the scripts see as one command line.
	const std::string c_strCommandLine = platform::JoinCommandLine(argc, argv);
	std::vector<std::string> kArgs;
	SplitCommandLine(c_strCommandLine.c_str(), &kArgs);

	bool bInformation = false;
	for (size_t i = 0; i < kArgs.size(); ++i)
	{
		const std::string& c_rstrArg = kArgs[i];
		if (c_rstrArg == "--perforce-revision")
		{
			char szText[32];
			std::snprintf(szText, sizeof(szText), "r%d\n", GetBuildRevision());
			const std::string c_strProgram = platform::GetExecutablePath();
			if (!c_strProgram.empty())
				WriteTextFile(c_strProgram + ".version", szText);
			bInformation = true;
		}
		else if (c_rstrArg == "--locale")
		{
			char szText[256];
			std::snprintf(szText, sizeof(szText), "service[%s] code_page[%u]", GetLocaleServiceName(),
				static_cast<unsigned>(GetDefaultCodePage()));
			WriteTextFile("locale.txt", szText);
			bInformation = true;
		}
		else if (c_rstrArg.compare(0, 10, "/timestamp") == 0)
		{
			PrintVersionBanner();
			bInformation = true;
		}
		else if (c_rstrArg == "--force-set-locale")
		{
			if (i + 2 >= kArgs.size())
			{
				platform::ShowMessageBox(GetLocaleText(1, "APP_NAME"), "Invalid arguments", platform::MESSAGEBOX_ERROR, nullptr);
				return 1;
			}
			SetLocale(kArgs[i + 1].c_str(), kArgs[i + 2].c_str());
			i += 2;
		}
	}
	if (bInformation)
		return 0;

	// The web view needs no preparation: its toolkit starts with the first page.
	return RunApplication(c_strCommandLine);
}
