// The web engine module: the embedded page over WebKitGTK (X11 only), loaded by the client's web
// view with the first page (platform/webview/WebEngine.h). An undecorated GTK window that skips
// the taskbar, transient for the game's X11 window, kept over a rectangle of its client area;
// one web context and one view, made on the first show and reused across hide and show.
#include "platform/webview/WebEngine.h"
#include "platform/webview/WebView.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>

namespace platform
{
	namespace
	{
		enum
		{
			PUMP_DISPATCH_MAX = 64,		// toolkit events handled per frame at most
		};

		struct SWebView
		{
			bool              bToolkitStarted = false;
			bool              bToolkitFailed  = false;
			GtkWidget*        pkWindow        = nullptr;
			WebKitWebContext* pkContext       = nullptr;
			WebKitWebView*    pkView          = nullptr;
			IWebViewSink*     pkSink          = nullptr;
			bool              bShown          = false;
			bool              bParentMinimised = false;
			unsigned long     ulParent        = 0;		// the game's X11 window
			int               iX = 0, iY = 0, iWidth = 0, iHeight = 0;	// client pixels of the game window
			int               iParentX = 0, iParentY = 0;
		};

		SWebView s_kWeb;

		enum
		{
			SNAPSHOT_WAIT_STEPS   = 600,		// times SNAPSHOT_WAIT_STEP_US: three seconds at most
			SNAPSHOT_WAIT_STEP_US = 5000,
		};

		struct SSnapshotJob
		{
			std::string strPath;
			bool        bDone      = false;
			bool        bSaved     = false;
			bool        bAbandoned = false;		// the caller stopped waiting: the answer frees the job
		};

		void OnSnapshot(GObject* pkSource, GAsyncResult* pkResult, gpointer pvJob)
		{
			SSnapshotJob* pkJob = static_cast<SSnapshotJob*>(pvJob);
			GError* pkError = nullptr;
			cairo_surface_t* pkSurface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(pkSource), pkResult, &pkError);
			if (pkSurface)
			{
				// A temporary name first: a reader never sees half a file.
				const std::string c_strTemp = pkJob->strPath + ".tmp";
				pkJob->bSaved = cairo_surface_write_to_png(pkSurface, c_strTemp.c_str()) == CAIRO_STATUS_SUCCESS &&
				                std::rename(c_strTemp.c_str(), pkJob->strPath.c_str()) == 0;
				cairo_surface_destroy(pkSurface);
			}
			if (pkError)
				g_error_free(pkError);
			pkJob->bDone = true;
			if (pkJob->bAbandoned)
				delete pkJob;
		}

		bool StartToolkit(std::string* pstrWhy)
		{
			if (s_kWeb.bToolkitStarted)
				return true;
			if (s_kWeb.bToolkitFailed)
			{
				*pstrWhy = "the toolkit could not start before";
				return false;
			}
			// The process keeps the C locale: numbers and case rules of the game do not change.
			gtk_disable_setlocale();
			gdk_set_allowed_backends("x11");
			if (!gtk_init_check(nullptr, nullptr))
			{
				s_kWeb.bToolkitFailed = true;
				*pstrWhy = "GTK cannot open the X11 display";
				return false;
			}
			s_kWeb.bToolkitStarted = true;
			return true;
		}

		std::string UriOfDecision(WebKitPolicyDecision* pkDecision)
		{
			WebKitNavigationAction* pkAction = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(pkDecision));
			WebKitURIRequest* pkRequest = pkAction ? webkit_navigation_action_get_request(pkAction) : nullptr;
			const gchar* c_szUri = pkRequest ? webkit_uri_request_get_uri(pkRequest) : nullptr;
			return c_szUri ? c_szUri : "";
		}

		bool Allowed(const std::string& c_strUri)
		{
			if (!s_kWeb.pkSink || s_kWeb.pkSink->IsNavigationAllowed(c_strUri))
				return true;
			s_kWeb.pkSink->OnNavigationRefused(c_strUri);
			return false;
		}

		gboolean OnDecidePolicy(WebKitWebView* pkView, WebKitPolicyDecision* pkDecision, WebKitPolicyDecisionType eType, gpointer)
		{
			switch (eType)
			{
				case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
					// Redirects come here as well, with their new address.
					if (!Allowed(UriOfDecision(pkDecision)))
					{
						webkit_policy_decision_ignore(pkDecision);
						return TRUE;
					}
					return FALSE;
				case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
				{
					// No second window: the address loads in this view (and is judged there).
					const std::string c_strUri = UriOfDecision(pkDecision);
					webkit_policy_decision_ignore(pkDecision);
					if (!c_strUri.empty() && Allowed(c_strUri))
						webkit_web_view_load_uri(pkView, c_strUri.c_str());
					return TRUE;
				}
				case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
				{
					WebKitResponsePolicyDecision* pkResponse = WEBKIT_RESPONSE_POLICY_DECISION(pkDecision);
					if (!webkit_response_policy_decision_is_mime_type_supported(pkResponse))
					{
						webkit_policy_decision_ignore(pkDecision);	// it would be a download
						if (s_kWeb.pkSink)
							s_kWeb.pkSink->OnDownloadRefused();
						return TRUE;
					}
					return FALSE;
				}
				default:
					return FALSE;
			}
		}

		void OnDownloadStarted(WebKitWebContext*, WebKitDownload* pkDownload, gpointer)
		{
			webkit_download_cancel(pkDownload);
			if (s_kWeb.pkSink)
				s_kWeb.pkSink->OnDownloadRefused();
		}

		void OnLoadChanged(WebKitWebView* pkView, WebKitLoadEvent eEvent, gpointer)
		{
			if (eEvent != WEBKIT_LOAD_FINISHED || !s_kWeb.pkSink)
				return;
			const gchar* c_szUri = webkit_web_view_get_uri(pkView);
			s_kWeb.pkSink->OnPageLoaded(c_szUri ? c_szUri : "");
		}

		// A load that is stopped on purpose (a refused navigation, a cancelled download, a new
		// load) is no failure of the page.
		gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* szFailingUri, GError* pkError, gpointer)
		{
			if (!s_kWeb.pkSink || !pkError)
				return FALSE;
			if (pkError->domain == WEBKIT_POLICY_ERROR || g_error_matches(pkError, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
			    g_error_matches(pkError, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER))
				return FALSE;
			s_kWeb.pkSink->OnPageFailed(szFailingUri ? szFailingUri : "", pkError->message ? pkError->message : "");
			return FALSE;
		}

		gboolean OnContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer)
		{
			return TRUE;	// no context menu
		}

		void PlaceWindow()
		{
			if (!s_kWeb.pkWindow)
				return;
			gtk_window_move(GTK_WINDOW(s_kWeb.pkWindow), s_kWeb.iParentX + s_kWeb.iX, s_kWeb.iParentY + s_kWeb.iY);
			gtk_window_resize(GTK_WINDOW(s_kWeb.pkWindow), s_kWeb.iWidth > 0 ? s_kWeb.iWidth : 1, s_kWeb.iHeight > 0 ? s_kWeb.iHeight : 1);
		}

		void ReadParentPosition(const SWebEngineParent& c_rkParent)
		{
			if (c_rkParent.bHasPosition)
			{
				s_kWeb.iParentX = c_rkParent.iX;
				s_kWeb.iParentY = c_rkParent.iY;
			}
		}

		void SetTransientFor(unsigned long ulParent)
		{
			GdkWindow* pkOwn = gtk_widget_get_window(s_kWeb.pkWindow);
			GdkDisplay* pkDisplay = gdk_display_get_default();
			if (!pkOwn || !pkDisplay || !GDK_IS_X11_DISPLAY(pkDisplay))
				return;
			GdkWindow* pkForeign = gdk_x11_window_foreign_new_for_display(pkDisplay, ulParent);
			if (pkForeign)
			{
				gdk_window_set_transient_for(pkOwn, pkForeign);
				g_object_unref(pkForeign);
			}
		}

		// A press on the page gives it the keyboard; the press itself goes on to the page.
		gboolean OnPagePressed(GtkWidget*, GdkEvent*, gpointer)
		{
			if (s_kWeb.pkWindow && !gtk_window_has_toplevel_focus(GTK_WINDOW(s_kWeb.pkWindow)))
			{
				gtk_window_present(GTK_WINDOW(s_kWeb.pkWindow));
				gtk_widget_grab_focus(GTK_WIDGET(s_kWeb.pkView));
			}
			return FALSE;
		}

		void FocusParent()
		{
			GdkDisplay* pkDisplay = gdk_display_get_default();
			if (!s_kWeb.ulParent || !pkDisplay || !GDK_IS_X11_DISPLAY(pkDisplay))
				return;
			GdkWindow* pkForeign = gdk_x11_window_foreign_new_for_display(pkDisplay, s_kWeb.ulParent);
			if (!pkForeign)
				return;
			gdk_window_focus(pkForeign, GDK_CURRENT_TIME);
			gdk_display_flush(pkDisplay);
			g_object_unref(pkForeign);
		}

		bool CreateView(const std::string& c_strFolder)
		{
			WebKitWebsiteDataManager* pkData = nullptr;
			if (!c_strFolder.empty())
				pkData = webkit_website_data_manager_new("base-data-directory", c_strFolder.c_str(), "base-cache-directory",
				                                         c_strFolder.c_str(), nullptr);
			else
				pkData = webkit_website_data_manager_new_ephemeral();	// nothing kept on disk
			s_kWeb.pkContext = webkit_web_context_new_with_website_data_manager(pkData);
			g_object_unref(pkData);
			g_signal_connect(s_kWeb.pkContext, "download-started", G_CALLBACK(OnDownloadStarted), nullptr);

			s_kWeb.pkView = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(s_kWeb.pkContext));
			WebKitSettings* pkSettings = webkit_web_view_get_settings(s_kWeb.pkView);
			webkit_settings_set_enable_developer_extras(pkSettings, FALSE);
			webkit_settings_set_javascript_can_open_windows_automatically(pkSettings, FALSE);
			g_signal_connect(s_kWeb.pkView, "decide-policy", G_CALLBACK(OnDecidePolicy), nullptr);
			g_signal_connect(s_kWeb.pkView, "context-menu", G_CALLBACK(OnContextMenu), nullptr);
			g_signal_connect(s_kWeb.pkView, "load-changed", G_CALLBACK(OnLoadChanged), nullptr);
			g_signal_connect(s_kWeb.pkView, "load-failed", G_CALLBACK(OnLoadFailed), nullptr);

			s_kWeb.pkWindow = gtk_window_new(GTK_WINDOW_TOPLEVEL);
			gtk_window_set_title(GTK_WINDOW(s_kWeb.pkWindow), "k4WebBrowser");
			gtk_window_set_decorated(GTK_WINDOW(s_kWeb.pkWindow), FALSE);
			gtk_window_set_skip_taskbar_hint(GTK_WINDOW(s_kWeb.pkWindow), TRUE);
			gtk_window_set_skip_pager_hint(GTK_WINDOW(s_kWeb.pkWindow), TRUE);
			gtk_window_set_type_hint(GTK_WINDOW(s_kWeb.pkWindow), GDK_WINDOW_TYPE_HINT_UTILITY);
			gtk_window_set_focus_on_map(GTK_WINDOW(s_kWeb.pkWindow), FALSE);
			g_signal_connect(s_kWeb.pkView, "button-press-event", G_CALLBACK(OnPagePressed), nullptr);
			gtk_container_add(GTK_CONTAINER(s_kWeb.pkWindow), GTK_WIDGET(s_kWeb.pkView));
			gtk_widget_realize(s_kWeb.pkWindow);
			return true;
		}
	}

	bool Show(const SWebEngineParent& c_rkParent, const std::string& c_strUri, int iX, int iY, int iWidth, int iHeight,
	          const std::string& c_strDataFolder, IWebViewSink* pkSink, std::string* pstrWhy)
	{
		std::string strWhy;
		if (!StartToolkit(&strWhy))
		{
			if (pstrWhy)
				*pstrWhy = strWhy;
			return false;
		}
		s_kWeb.pkSink = pkSink;
		if (!s_kWeb.pkView && !CreateView(c_strDataFolder))
		{
			if (pstrWhy)
				*pstrWhy = "the web view cannot be made";
			return false;
		}
		if (s_kWeb.ulParent != c_rkParent.ulWindow)
		{
			s_kWeb.ulParent = c_rkParent.ulWindow;
			SetTransientFor(c_rkParent.ulWindow);
		}
		s_kWeb.iX = iX;
		s_kWeb.iY = iY;
		s_kWeb.iWidth = iWidth;
		s_kWeb.iHeight = iHeight;
		ReadParentPosition(c_rkParent);
		PlaceWindow();
		gtk_widget_show_all(s_kWeb.pkWindow);
		s_kWeb.bShown = true;
		if (!c_strUri.empty())
			webkit_web_view_load_uri(s_kWeb.pkView, c_strUri.c_str());
		// The page is shown beside the game's own lines: it takes the keyboard only when a person
		// presses on it (OnPagePressed), never by its showing.
		return true;
	}

	void Move(int iX, int iY, int iWidth, int iHeight)
	{
		if (!s_kWeb.pkWindow)
			return;
		s_kWeb.iX = iX;
		s_kWeb.iY = iY;
		s_kWeb.iWidth = iWidth;
		s_kWeb.iHeight = iHeight;
		PlaceWindow();
	}

	void Hide()
	{
		if (!s_kWeb.pkWindow)
			return;
		const bool c_bHadFocus = s_kWeb.bShown && gtk_window_has_toplevel_focus(GTK_WINDOW(s_kWeb.pkWindow));
		gtk_widget_hide(s_kWeb.pkWindow);
		s_kWeb.bShown = false;
		// The keyboard goes back to the game window (the X server would give it to the root).
		if (c_bHadFocus)
			FocusParent();
	}

	bool IsShown() { return s_kWeb.bShown; }
	bool Exists()  { return s_kWeb.pkView != nullptr; }

	void Pump(const SWebEngineParent& c_rkParent)
	{
		if (!s_kWeb.pkView)
			return;
		for (int i = 0; i < PUMP_DISPATCH_MAX && g_main_context_iteration(nullptr, FALSE); ++i)
		{
		}
		if (!s_kWeb.bShown)
			return;
		// The page follows the game window: moved with it, away while it is minimised.
		const bool c_bMinimised = c_rkParent.bMinimised;
		if (c_bMinimised != s_kWeb.bParentMinimised)
		{
			s_kWeb.bParentMinimised = c_bMinimised;
			if (c_bMinimised)
				gtk_widget_hide(s_kWeb.pkWindow);
			else
				gtk_widget_show_all(s_kWeb.pkWindow);
		}
		const int c_iOldX = s_kWeb.iParentX, c_iOldY = s_kWeb.iParentY;
		ReadParentPosition(c_rkParent);
		if (c_iOldX != s_kWeb.iParentX || c_iOldY != s_kWeb.iParentY)
			PlaceWindow();
	}

	bool HasFocus()
	{
		return s_kWeb.pkWindow && gtk_window_has_toplevel_focus(GTK_WINDOW(s_kWeb.pkWindow));
	}

	bool SaveSnapshot(const std::string& c_strPath)
	{
		if (!s_kWeb.bShown || !s_kWeb.pkView)
			return false;
		// The engine draws the visible part of the page itself (a read-back of the window could
		// come before its first paint). Its answer comes through the main context: wait for it,
		// a bounded while; a late answer still writes the file and frees its job.
		SSnapshotJob* pkJob = new SSnapshotJob;
		pkJob->strPath = c_strPath;
		webkit_web_view_get_snapshot(s_kWeb.pkView, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr, OnSnapshot, pkJob);
		for (int i = 0; i < SNAPSHOT_WAIT_STEPS && !pkJob->bDone; ++i)
			if (!g_main_context_iteration(nullptr, FALSE))
				g_usleep(SNAPSHOT_WAIT_STEP_US);
		if (!pkJob->bDone)
		{
			pkJob->bAbandoned = true;
			return false;
		}
		const bool c_bSaved = pkJob->bSaved;
		delete pkJob;
		return c_bSaved;
	}

	void Destroy()
	{
		if (s_kWeb.pkWindow)
			gtk_widget_destroy(s_kWeb.pkWindow);	// takes the view with it
		s_kWeb.pkWindow = nullptr;
		s_kWeb.pkView = nullptr;
		if (s_kWeb.pkContext)
			g_object_unref(s_kWeb.pkContext);
		s_kWeb.pkContext = nullptr;
		s_kWeb.bShown = false;
		s_kWeb.ulParent = 0;
		s_kWeb.pkSink = nullptr;
		// The web processes end with the context; what they still send is taken here.
		if (s_kWeb.bToolkitStarted)
			for (int i = 0; i < PUMP_DISPATCH_MAX && g_main_context_iteration(nullptr, FALSE); ++i)
			{
			}
	}

	const SWebEngineTable c_kTable = {WEB_ENGINE_TABLE_VERSION, Show, Move, Hide, IsShown, Exists, Pump, HasFocus, SaveSnapshot, Destroy};
}

extern "C" __attribute__((visibility("default"))) const platform::SWebEngineTable* k4WebEngineTable(uint32_t uVersion)
{
	return uVersion == platform::WEB_ENGINE_TABLE_VERSION ? &platform::c_kTable : nullptr;
}
