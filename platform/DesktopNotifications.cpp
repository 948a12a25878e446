// The desktop notifications' side in the client: the notification thread, libnotify and GIO are
// in the notification module (platform/notify/), loaded with the first notification or text
// check, so the client starts without them. Without the module a start fails with the reason in
// one line on standard error, the state says the start failed, and the text checks give "".
#include "platform/DesktopNotifications.h"

#include "platform/DynamicLibrary.h"
#include "platform/ProgramPath.h"
#include "platform/notify/NotifyEngine.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <mutex>

namespace platform
{
	namespace
	{
		constexpr const char* NOTIFY_ENGINE_FILE = "libk4notify.so";

		std::mutex                              s_kLoadLock;
		std::atomic<const SNotifyEngineTable*>  s_pkEngine{nullptr};
		std::atomic<bool>                       s_bLoadFailed{false};	// a start found no module

		// The module next to the program first (an installed client), else where the system's
		// loader finds it (the build tree's programs carry its folder in their run path).
		void* OpenEngineFile(std::string* pstrWhy)
		{
			const std::string c_strFolder = GetProgramFolder();
			if (!c_strFolder.empty())
			{
				const std::string c_strBeside = c_strFolder + "/" + NOTIFY_ENGINE_FILE;
				struct stat kStat;
				if (stat(c_strBeside.c_str(), &kStat) == 0 && S_ISREG(kStat.st_mode))
					return LoadDynamicLibrary(c_strBeside, pstrWhy);
			}
			return LoadDynamicLibrary(NOTIFY_ENGINE_FILE, pstrWhy);
		}

		// The module's table, loaded once; null with the reason in *pstrWhy.
		const SNotifyEngineTable* LoadEngine(std::string* pstrWhy)
		{
			if (const SNotifyEngineTable* c_pkLoaded = s_pkEngine.load(std::memory_order_acquire))
				return c_pkLoaded;
			std::lock_guard<std::mutex> kGuard(s_kLoadLock);
			if (const SNotifyEngineTable* c_pkLoaded = s_pkEngine.load(std::memory_order_acquire))
				return c_pkLoaded;
			std::string strWhy;
			void* pvModule = OpenEngineFile(&strWhy);
			using FEntry = const SNotifyEngineTable* (*)(uint32_t);
			FEntry pfnEntry = pvModule ? reinterpret_cast<FEntry>(FindDynamicSymbol(pvModule, K4_NOTIFY_ENGINE_ENTRY, &strWhy)) : nullptr;
			const SNotifyEngineTable* c_pkTable = pfnEntry ? pfnEntry(NOTIFY_ENGINE_TABLE_VERSION) : nullptr;
			if (pfnEntry && !c_pkTable)
				strWhy = "the module is of another build";
			if (!c_pkTable)
			{
				if (pstrWhy)
					*pstrWhy = std::string("the notification module cannot be loaded: ") + strWhy;
				return nullptr;
			}
			s_pkEngine.store(c_pkTable, std::memory_order_release);
			return c_pkTable;
		}

		// The table when the module is loaded already (no call but a start or a text check loads it).
		const SNotifyEngineTable* LoadedEngine()
		{
			return s_pkEngine.load(std::memory_order_acquire);
		}
	}

	bool StartNotifications(const char* c_szApplicationName, INotificationSink* pkSink)
	{
		std::string strWhy;
		const SNotifyEngineTable* c_pkEngine = LoadEngine(&strWhy);
		if (!c_pkEngine)
		{
			std::fprintf(stderr, "SYSERR: StartNotifications - %s\n", strWhy.c_str());
			s_bLoadFailed = true;
			return false;
		}
		return c_pkEngine->Start(c_szApplicationName, pkSink);
	}

	ENotificationState GetNotificationState()
	{
		if (const SNotifyEngineTable* c_pkEngine = LoadedEngine())
			return c_pkEngine->GetState();
		return s_bLoadFailed ? NOTIFICATION_INIT_FAILED : NOTIFICATION_STOPPED;
	}

	bool QueueNotification(uint32_t dwToken, const std::string& c_strApplication, const std::string& c_strSummary,
	                       const std::string& c_strBody)
	{
		const SNotifyEngineTable* c_pkEngine = LoadedEngine();
		return c_pkEngine && c_pkEngine->Queue(dwToken, c_strApplication, c_strSummary, c_strBody);
	}

	void ForgetNotification(uint32_t dwToken)
	{
		if (const SNotifyEngineTable* c_pkEngine = LoadedEngine())
			c_pkEngine->Forget(dwToken);
	}

	bool FlushNotifications()
	{
		const SNotifyEngineTable* c_pkEngine = LoadedEngine();
		return c_pkEngine && c_pkEngine->Flush();
	}

	void StopNotifications()
	{
		if (const SNotifyEngineTable* c_pkEngine = LoadedEngine())
			c_pkEngine->Stop();
	}

	std::string MakeValidUtf8(const std::string& c_strText)
	{
		const SNotifyEngineTable* c_pkEngine = LoadEngine(nullptr);
		return c_pkEngine ? c_pkEngine->MakeValidUtf8(c_strText) : std::string();
	}

	std::string EscapeNotificationMarkup(const std::string& c_strText)
	{
		const SNotifyEngineTable* c_pkEngine = LoadEngine(nullptr);
		return c_pkEngine ? c_pkEngine->EscapeMarkup(c_strText) : std::string();
	}
}
