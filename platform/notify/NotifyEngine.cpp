// The notification module ("libk4notify.so"): the notification thread over libnotify and GIO.
// The client links neither; platform/DesktopNotifications.cpp loads this module with the first
// notification and calls it through its table (platform/notify/NotifyEngine.h).
#include "platform/notify/NotifyEngine.h"

#include <gio/gio.h>
#include <libnotify/notify.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

namespace platform
{
	namespace
	{
		const char c_szBusName[]   = "org.freedesktop.Notifications";
		const char c_szBusPath[]   = "/org/freedesktop/Notifications";
		const char c_szInterface[] = "org.freedesktop.Notifications";

		// One shown notification and the token its caller gave it. The entry owns one reference to
		// the object, which has to stay alive for a click to reach OnDefaultAction; DropKept gives
		// the reference back.
		struct SKeptNotification
		{
			uint32_t            dwToken;
			NotifyNotification* pkNotification;
		};

		// Everything below but the state and the counters belongs to the notification thread.
		struct SNotifier
		{
			std::thread                     kThread;
			// Non-null from StartNotifications to StopNotifications, and so also the test for a
			// running thread. It is set and cleared under s_kControlLock.
			GMainContext*                   pkContext   = nullptr;
			GMainLoop*                      pkLoop      = nullptr;
			// Not owned. It is called on the notification thread, so it must stay valid until
			// StopNotifications returns.
			INotificationSink*              pkSink      = nullptr;
			std::string                     strName;
			std::atomic<int>                iState{NOTIFICATION_STOPPED};
			// Shows posted but not yet begun. Atomic because the notification thread counts down
			// without s_kControlLock.
			std::atomic<int>                iQueuedShows{0};
			bool                            bMarkup     = false;
			bool                            bInitted    = false;
			std::deque<SKeptNotification>   kKept;
		};

		// StopNotifications holds this lock while it joins the thread, so nothing that runs on the
		// notification thread, sink callbacks included, may take it.
		std::mutex s_kControlLock;	// start and stop
		SNotifier  s_kNotifier;

		// Passing the length keeps the whole string in view; each invalid byte becomes U+FFFD, so
		// "a\xFFb" comes back as a, U+FFFD, b.
		std::string ValidUtf8(const std::string& c_strText)
		{
			gchar* szValid = g_utf8_make_valid(c_strText.data(), static_cast<gssize>(c_strText.size()));
			std::string strValid = szValid ? szValid : "";
			g_free(szValid);
			return strValid;
		}

		// Expects valid UTF-8, hence Show calls ValidUtf8 first. For example, "a<b & c" becomes
		// "a&lt;b &amp; c".
		std::string EscapeMarkup(const std::string& c_strText)
		{
			gchar* szEscaped = g_markup_escape_text(c_strText.data(), static_cast<gssize>(c_strText.size()));
			std::string strEscaped = szEscaped ? szEscaped : "";
			g_free(szEscaped);
			return strEscaped;
		}

		using TJob = std::function<void()>;

		gboolean RunJob(gpointer pvJob)
		{
			(*static_cast<TJob*>(pvJob))();
			// Removing the source makes the job run once; GLib then calls DeleteJob to free it.
			return G_SOURCE_REMOVE;
		}

		void DeleteJob(gpointer pvJob) { delete static_cast<TJob*>(pvJob); }

		// Runs the job on the notification thread; false when none runs.
		bool Post(TJob kJob)
		{
			if (!s_kNotifier.pkContext)
				return false;
			// From any other thread this attaches a source to the context. Sources of equal
			// priority run in the order they were attached, and the callers below rely on that.
			g_main_context_invoke_full(s_kNotifier.pkContext, G_PRIORITY_DEFAULT, RunJob, new TJob(std::move(kJob)), DeleteJob);
			return true;
		}

		// A server answers when GetServerInformation comes back in time; its capabilities say
		// whether it reads markup in the body.
		bool AskServer(bool* pbMarkup)
		{
			GError* pkError = nullptr;
			GDBusConnection* pkBus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &pkError);
			if (!pkBus)
			{
				g_clear_error(&pkError);
				return false;
			}
			// The bus may go away before the program does: that ends no program of ours.
			g_dbus_connection_set_exit_on_close(pkBus, FALSE);
			GVariant* pkInfo = g_dbus_connection_call_sync(pkBus, c_szBusName, c_szBusPath, c_szInterface, "GetServerInformation",
				nullptr, G_VARIANT_TYPE("(ssss)"), G_DBUS_CALL_FLAGS_NONE, NOTIFICATION_CALL_TIMEOUT, nullptr, &pkError);
			// A reply of another type than "(ssss)" also counts as a failure. The content is not
			// used, only the fact that an answer came.
			if (!pkInfo)
			{
				g_clear_error(&pkError);
				g_object_unref(pkBus);
				return false;
			}
			g_variant_unref(pkInfo);
			*pbMarkup = false;
			GVariant* pkCaps = g_dbus_connection_call_sync(pkBus, c_szBusName, c_szBusPath, c_szInterface, "GetCapabilities",
				nullptr, G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, NOTIFICATION_CALL_TIMEOUT, nullptr, &pkError);
			// A server that fails this second call still counts as present; its bodies then go out
			// as plain text.
			if (pkCaps)
			{
				GVariantIter* pkIter = nullptr;
				const gchar*  c_szCap = nullptr;
				g_variant_get(pkCaps, "(as)", &pkIter);
				// "&s" borrows each string from pkCaps, so pkCaps may be released only after the
				// loop.
				while (g_variant_iter_next(pkIter, "&s", &c_szCap))
					if (g_strcmp0(c_szCap, "body-markup") == 0)
						*pbMarkup = true;
				g_variant_iter_free(pkIter);
				g_variant_unref(pkCaps);
			}
			g_clear_error(&pkError);
			g_object_unref(pkBus);
			return true;
		}

		// The first job on the thread, so shows queued while the state is still CHECKING run after
		// its verdict. On failure the thread keeps running: later jobs are still taken, Show
		// ignores its own, and a flush returns.
		void CheckServer()
		{
			SNotifier& rkN = s_kNotifier;
			bool bMarkup = false;
			if (!AskServer(&bMarkup))
			{
				rkN.iState = NOTIFICATION_NOT_COMPATIBLE;
				if (rkN.pkSink)
					rkN.pkSink->OnNotificationReport(NOTIFICATION_REPORT_NOT_COMPATIBLE, 0);
				return;
			}
			rkN.bMarkup = bMarkup;
			if (!notify_init(rkN.strName.c_str()))
			{
				rkN.iState = NOTIFICATION_INIT_FAILED;
				if (rkN.pkSink)
					rkN.pkSink->OnNotificationReport(NOTIFICATION_REPORT_INIT_FAILED, 0);
				return;
			}
			rkN.bInitted = true;
			rkN.iState = NOTIFICATION_READY;
		}

		// The token travels inside the user data pointer itself, so there is nothing to allocate
		// or free.
		void OnDefaultAction(NotifyNotification* /*pkNotification*/, char* /*szAction*/, gpointer pvToken)
		{
			if (s_kNotifier.pkSink)
				s_kNotifier.pkSink->OnNotificationClicked(static_cast<uint32_t>(GPOINTER_TO_UINT(pvToken)));
		}

		// The index must be below the size of kKept. Runs on the notification thread only.
		void DropKept(size_t uIndex)
		{
			std::deque<SKeptNotification>& rkKept = s_kNotifier.kKept;
			g_object_unref(rkKept[uIndex].pkNotification);
			rkKept.erase(rkKept.begin() + static_cast<std::ptrdiff_t>(uIndex));
		}

		void Show(uint32_t dwToken, const std::string& c_strApplication, const std::string& c_strSummary, const std::string& c_strBody)
		{
			SNotifier& rkN = s_kNotifier;
			if (rkN.iState != NOTIFICATION_READY)
				return;
			// Escaping is only for servers that read markup; any other would display "&lt;"
			// literally.
			const std::string c_strShownBody = rkN.bMarkup ? EscapeMarkup(ValidUtf8(c_strBody)) : ValidUtf8(c_strBody);
			NotifyNotification* pkNotification = notify_notification_new(ValidUtf8(c_strSummary).c_str(), c_strShownBody.c_str(), nullptr);
			notify_notification_set_app_name(pkNotification, ValidUtf8(c_strApplication).c_str());
			notify_notification_add_action(pkNotification, "default", "default", OnDefaultAction, GUINT_TO_POINTER(dwToken), nullptr);
			GError* pkError = nullptr;
			if (!notify_notification_show(pkNotification, &pkError))
			{
				// The code must be read before the error is cleared; -1 stands for a failure
				// without an error object.
				const int c_iCode = pkError ? pkError->code : -1;
				g_clear_error(&pkError);
				g_object_unref(pkNotification);
				if (rkN.pkSink)
					rkN.pkSink->OnNotificationReport(NOTIFICATION_REPORT_SHOW_FAILED, c_iCode);
				return;
			}
			rkN.kKept.push_back({dwToken, pkNotification});
			// New entries join at the back, so the oldest go first: one push past the limit drops
			// one entry from the front.
			while (rkN.kKept.size() > NOTIFICATION_KEPT_MAX)
				DropKept(0);
		}

		void ThreadMain()
		{
			SNotifier& rkN = s_kNotifier;
			// GIO delivers signals and asynchronous results to the thread-default context, so
			// without this they would go to a context this loop does not run.
			g_main_context_push_thread_default(rkN.pkContext);
			g_main_loop_run(rkN.pkLoop);
			// The kept objects are released while libnotify is still initialised.
			while (!rkN.kKept.empty())
				DropKept(0);
			if (rkN.bInitted)
				notify_uninit();
			rkN.bInitted = false;
			// Jobs posted before the end still run (a waiting flush returns); shows do nothing now.
			rkN.iState = NOTIFICATION_STOPPED;
			while (g_main_context_iteration(rkN.pkContext, FALSE))
			{
			}
			g_main_context_pop_thread_default(rkN.pkContext);
		}
	}

	namespace
	{
		bool StartNotifications(const char* c_szApplicationName, INotificationSink* pkSink)
		{
			std::lock_guard<std::mutex> kGuard(s_kControlLock);
			SNotifier& rkN = s_kNotifier;
			// A second start keeps the first name and sink, and does not ask the server again;
			// that takes a stop in between.
			if (rkN.pkContext)
				return true;
			rkN.pkSink   = pkSink;
			rkN.strName  = c_szApplicationName ? c_szApplicationName : "";
			rkN.bMarkup  = false;
			rkN.iState   = NOTIFICATION_CHECKING;
			rkN.pkContext = g_main_context_new();
			rkN.pkLoop    = g_main_loop_new(rkN.pkContext, FALSE);
			// Posted before the thread exists, so it waits in the context as the first job. The
			// fields above are likewise set before the thread can read them.
			Post(CheckServer);
			rkN.kThread = std::thread(ThreadMain);
			return true;
		}

		ENotificationState GetNotificationState()
		{
			return static_cast<ENotificationState>(s_kNotifier.iState.load());
		}

		// True means the show was queued, not that it appeared; a failed show is reported to the
		// sink later.
		bool QueueNotification(uint32_t dwToken, const std::string& c_strApplication, const std::string& c_strSummary,
		                       const std::string& c_strBody)
		{
			std::lock_guard<std::mutex> kGuard(s_kControlLock);
			SNotifier& rkN = s_kNotifier;
			if (!rkN.pkContext || rkN.iQueuedShows.load() >= NOTIFICATION_QUEUED_MAX)
				return false;
			// Check and increment both happen under the control lock, so concurrent callers cannot
			// pass the limit together.
			++rkN.iQueuedShows;
			// The job captures copies of the strings, since the caller's may be gone when it runs.
			return Post([dwToken, c_strApplication, c_strSummary, c_strBody]()
			{
				--s_kNotifier.iQueuedShows;
				Show(dwToken, c_strApplication, c_strSummary, c_strBody);
			});
		}

		void ForgetNotification(uint32_t dwToken)
		{
			std::lock_guard<std::mutex> kGuard(s_kControlLock);
			// Runs after the shows queued before it, so it finds a notification still waiting at
			// the time of the call. With duplicate tokens only the oldest entry goes; an unknown
			// token does nothing.
			Post([dwToken]()
			{
				std::deque<SKeptNotification>& rkKept = s_kNotifier.kKept;
				for (size_t i = 0; i < rkKept.size(); ++i)
					if (rkKept[i].dwToken == dwToken)
					{
						DropKept(i);
						return;
					}
			});
		}

		bool FlushNotifications()
		{
			std::mutex              kLock;
			std::condition_variable kDone;
			bool                    bDone = false;
			{
				// Held only for posting; waiting under it would block every other call that needs
				// it.
				std::lock_guard<std::mutex> kGuard(s_kControlLock);
				if (!Post([&]()
				{
					// Notifying under kLock keeps the waiter from returning, and so destroying
					// these locals, before the job is done with them.
					std::lock_guard<std::mutex> kInner(kLock);
					bDone = true;
					kDone.notify_one();
				}))
					return false;
			}
			std::unique_lock<std::mutex> kWait(kLock);
			kDone.wait(kWait, [&] { return bDone; });
			return true;
		}

		// Must not be called on the notification thread, which it joins.
		void StopNotifications()
		{
			std::lock_guard<std::mutex> kGuard(s_kControlLock);
			SNotifier& rkN = s_kNotifier;
			if (!rkN.pkContext)
				return;
			GMainLoop* pkLoop = rkN.pkLoop;
			// Quitting as a job means the loop is already running when it happens; a direct quit
			// before g_main_loop_run would be lost. Jobs posted earlier run first.
			Post([pkLoop]() { g_main_loop_quit(pkLoop); });
			rkN.kThread.join();
			g_main_loop_unref(rkN.pkLoop);
			g_main_context_unref(rkN.pkContext);
			rkN.pkLoop    = nullptr;
			// From here Post refuses jobs and StartNotifications can start afresh.
			rkN.pkContext = nullptr;
			rkN.pkSink    = nullptr;
			rkN.iQueuedShows = 0;
			rkN.iState    = NOTIFICATION_STOPPED;
		}

		// Filled by position, so the order must match the fields of SNotifyEngineTable.
		const SNotifyEngineTable c_kTable = {
			NOTIFY_ENGINE_TABLE_VERSION, StartNotifications, GetNotificationState, QueueNotification, ForgetNotification,
			FlushNotifications, StopNotifications, ValidUtf8, EscapeMarkup,
		};
	}
}

// C linkage keeps the symbol name plain for lookup in the loaded module. Versions must match
// exactly, otherwise the caller gets null; the table is static and not the caller's to free.
extern "C" __attribute__((visibility("default"))) const platform::SNotifyEngineTable* k4NotifyEngineTable(uint32_t uVersion)
{
	return uVersion == platform::NOTIFY_ENGINE_TABLE_VERSION ? &platform::c_kTable : nullptr;
}
