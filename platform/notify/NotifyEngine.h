#pragma once
// The table between the desktop notifications (platform/DesktopNotifications.cpp, in the client)
// and the notification module (NotifyEngine.cpp, built as its own shared module: it alone links
// libnotify and GIO, so the client starts without them and loads them with the first
// notification). Both sides are built from this tree with the same compiler and library; the
// version guards against a module of another build. Each entry does what the function of the
// same name in platform/DesktopNotifications.h says.
#include "platform/DesktopNotifications.h"

#include <cstdint>
#include <string>

namespace platform
{
	enum : uint32_t
	{
		NOTIFY_ENGINE_TABLE_VERSION = 1,
	};

	struct SNotifyEngineTable
	{
		uint32_t uVersion;
		bool (*Start)(const char* c_szApplicationName, INotificationSink* pkSink);
		ENotificationState (*GetState)();
		bool (*Queue)(uint32_t dwToken, const std::string& c_strApplication, const std::string& c_strSummary, const std::string& c_strBody);
		void (*Forget)(uint32_t dwToken);
		bool (*Flush)();
		void (*Stop)();
		std::string (*MakeValidUtf8)(const std::string& c_strText);
		std::string (*EscapeMarkup)(const std::string& c_strText);
	};
}

// The module's one export: its table, or null for a table version it was not built with.
#define K4_NOTIFY_ENGINE_ENTRY "k4NotifyEngineTable"
extern "C" const platform::SNotifyEngineTable* k4NotifyEngineTable(uint32_t uVersion);
