/*
 * Stands in for a desktop's notification service, so that a test can see each Notify call as a
 * printed line and trigger clicks itself. RunNotificationService connects to the session bus,
 * registers the object, claims the name and runs a GLib main loop. Bus calls arrive in OnMethod,
 * and a reader thread passes input lines to OnCommand as idle callbacks, so both run on the loop's
 * thread and share s_kService without a lock. Click serves both of them. End of input is queued
 * like a command and ends the loop, after which the calls still held are answered.
 */
#include "tools/testserver/NotificationService.h"

#include <gio/gio.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace
{
	// GDBus checks incoming arguments and returned values against these signatures, so they must
	// agree with the GVariant format strings in OnMethod. A new method needs an entry here and a
	// branch there.
	const char c_szIntrospection[] =
		"<node><interface name='org.freedesktop.Notifications'>"
		"<method name='GetCapabilities'><arg type='as' direction='out'/></method>"
		"<method name='Notify'><arg type='s' direction='in'/><arg type='u' direction='in'/><arg type='s' direction='in'/>"
		"<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='as' direction='in'/>"
		"<arg type='a{sv}' direction='in'/><arg type='i' direction='in'/><arg type='u' direction='out'/></method>"
		"<method name='CloseNotification'><arg type='u' direction='in'/></method>"
		"<method name='GetServerInformation'><arg type='s' direction='out'/><arg type='s' direction='out'/>"
		"<arg type='s' direction='out'/><arg type='s' direction='out'/></method>"
		"<signal name='NotificationClosed'><arg type='u'/><arg type='u'/></signal>"
		"<signal name='ActionInvoked'><arg type='u'/><arg type='s'/></signal>"
		"</interface></node>";

	// The mode, bus and loop are set before the loop runs; after that the callbacks change just
	// the last id and the held calls. The reader thread must keep away from all of it.
	struct SService
	{
		std::string                         strMode;
		GDBusConnection*                    pkBus   = nullptr;
		GMainLoop*                          pkLoop  = nullptr;
		guint                               uLastId = 0;
		std::vector<GDBusMethodInvocation*> kHeld;	// the silent mode's unanswered calls
	};

	SService s_kService;

	// Standard output is block-buffered when it is a pipe, so without the flush a test waiting for
	// a line would not see it in time.
	void Print(const std::string& c_strLine)
	{
		std::printf("%s\n", c_strLine.c_str());
		std::fflush(stdout);
	}

	// Emits the action first and the closing second, so that a client which forgets a notification
	// once it is closed has already seen the click. The id is not checked against those handed
	// out.
	void Click(guint uId)
	{
		if (!s_kService.pkBus)
			return;
		g_dbus_connection_emit_signal(s_kService.pkBus, nullptr, "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
			"ActionInvoked", g_variant_new("(us)", uId, "default"), nullptr);
		g_dbus_connection_emit_signal(s_kService.pkBus, nullptr, "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
			"NotificationClosed", g_variant_new("(uu)", uId, 2u), nullptr);
		// Pushes the queued messages out before the CLICK line is printed, so a reader of that
		// line knows the signals have left this process.
		g_dbus_connection_flush_sync(s_kService.pkBus, nullptr, nullptr);
		Print("CLICK " + std::to_string(uId));
	}

	void OnMethod(GDBusConnection* /*pkBus*/, const gchar* /*c_szSender*/, const gchar* /*c_szPath*/, const gchar* /*c_szInterface*/,
	              const gchar* c_szMethod, GVariant* pkParameters, GDBusMethodInvocation* pkInvocation, gpointer /*pvUser*/)
	{
		// Comes before the dispatch by name, so the silent mode holds back every method,
		// GetCapabilities included. The invocation stays owned by the list until it is answered at
		// the end of the run.
		if (s_kService.strMode == "silent")
		{
			s_kService.kHeld.push_back(pkInvocation);	// never answered while the service runs
			return;
		}
		if (std::strcmp(c_szMethod, "GetCapabilities") == 0)
		{
			const gchar* c_aszCaps[] = {"body", "body-markup", "actions", nullptr};
			g_dbus_method_invocation_return_value(pkInvocation, g_variant_new("(^as)", c_aszCaps));
		}
		else if (std::strcmp(c_szMethod, "GetServerInformation") == 0)
			g_dbus_method_invocation_return_value(pkInvocation, g_variant_new("(ssss)", "k4_testserver", "k4", "1", "1.2"));
		else if (std::strcmp(c_szMethod, "CloseNotification") == 0)
			g_dbus_method_invocation_return_value(pkInvocation, nullptr);
		else if (std::strcmp(c_szMethod, "Notify") == 0)
		{
			const gchar*  c_szApp = nullptr;
			guint         uReplaces = 0;
			const gchar*  c_szIcon = nullptr;
			const gchar*  c_szSummary = nullptr;
			const gchar*  c_szBody = nullptr;
			GVariantIter* pkActions = nullptr;
			GVariant*     pkHints = nullptr;
			gint          iTimeout = 0;
			// The &s strings point into pkParameters and must not be freed. The action iterator
			// and the hints are handed over to us, hence the free and the unref below.
			g_variant_get(pkParameters, "(&su&s&s&sas@a{sv}i)", &c_szApp, &uReplaces, &c_szIcon, &c_szSummary, &c_szBody, &pkActions,
			              &pkHints, &iTimeout);
			std::string strActions;
			const gchar* c_szAction = nullptr;
			// Actions come as key and label in turn, so the even positions are the keys:
			// "default", "Open", "later", "Later" prints as "default,later".
			int iIndex = 0;
			while (g_variant_iter_next(pkActions, "&s", &c_szAction))
				if (iIndex++ % 2 == 0)
					strActions += (strActions.empty() ? "" : ",") + std::string(c_szAction);
			g_variant_iter_free(pkActions);
			g_variant_unref(pkHints);
			// A replacement keeps its id and leaves the counter alone. Two new notifications get 1
			// and 2, one that replaces 1 gets 1 again, and the next new one gets 3. Ids start at
			// 1, as 0 in the request means nothing is replaced.
			const guint c_uId = uReplaces ? uReplaces : ++s_kService.uLastId;
			g_dbus_method_invocation_return_value(pkInvocation, g_variant_new("(u)", c_uId));
			Print("NOTIFY " + std::to_string(c_uId) + " app=" + c_szApp + " summary=" + c_szSummary + " body=" + c_szBody +
			      " actions=" + strActions);
			// Comes after the reply, so the caller learns the id before a signal names it, and the
			// CLICK line follows its NOTIFY line.
			if (s_kService.strMode == "click")
				Click(c_uId);
		}
		else
			g_dbus_method_invocation_return_dbus_error(pkInvocation, "org.freedesktop.DBus.Error.UnknownMethod", c_szMethod);
	}

	// The interface declares no properties, so the get and set handlers stay null.
	const GDBusInterfaceVTable c_kVTable = {OnMethod, nullptr, nullptr, {}};

	void OnNameAcquired(GDBusConnection* /*pkBus*/, const gchar* /*c_szName*/, gpointer /*pvUser*/)
	{
		Print("READY");
	}

	void OnNameLost(GDBusConnection* /*pkBus*/, const gchar* /*c_szName*/, gpointer /*pvUser*/)
	{
		// GLib also calls this when the name could not be taken at all, which the do-not-queue
		// flag reports at once instead of waiting for the present owner.
		Print("FAIL the bus name is taken or the bus is gone");
		g_main_loop_quit(s_kService.pkLoop);
	}

	// One command line from standard input, on the main loop's thread.
	gboolean OnCommand(gpointer pvLine)
	{
		// Takes ownership of the heap string the reader thread made; null stands for end of input.
		// "click 12" is read from its seventh character on and clicks 12; a line that matches no
		// command is dropped.
		std::string* pstrLine = static_cast<std::string*>(pvLine);
		if (!pstrLine)
			g_main_loop_quit(s_kService.pkLoop);
		else if (*pstrLine == "click-last")
			Click(s_kService.uLastId);
		else if (pstrLine->compare(0, 6, "click ") == 0)
			Click(static_cast<guint>(std::strtoul(pstrLine->c_str() + 6, nullptr, 10)));
		delete pstrLine;
		// Each line has its own idle source, which must run once and go.
		return G_SOURCE_REMOVE;
	}
}

int RunNotificationService(const std::string& c_strMode)
{
	if (c_strMode != "answer" && c_strMode != "click" && c_strMode != "silent" && c_strMode != "absent")
		return 2;
	s_kService.strMode = c_strMode;
	GError* pkError = nullptr;
	s_kService.pkBus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &pkError);
	if (!s_kService.pkBus)
	{
		std::fprintf(stderr, "no session bus: %s\n", pkError ? pkError->message : "");
		g_clear_error(&pkError);
		return 1;
	}
	// The shared bus connection ends the whole process by default when the bus closes. With that
	// off, OnNameLost can report it and stop the loop.
	g_dbus_connection_set_exit_on_close(s_kService.pkBus, FALSE);
	s_kService.pkLoop = g_main_loop_new(nullptr, FALSE);
	guint uOwner = 0;
	// No name callback comes in this mode, so READY is printed here, and uOwner stays 0 so that
	// nothing is given up at the end.
	if (c_strMode == "absent")
		Print("READY");
	else
	{
		GDBusNodeInfo* pkNode = g_dbus_node_info_new_for_xml(c_szIntrospection, nullptr);
		// Registered before the name is claimed, so a client that sees the name finds the object
		// already there. The registration keeps its own reference to the interface, which lets the
		// node be released next.
		g_dbus_connection_register_object(s_kService.pkBus, "/org/freedesktop/Notifications", pkNode->interfaces[0], &c_kVTable,
		                                  nullptr, nullptr, nullptr);
		g_dbus_node_info_unref(pkNode);
		uOwner = g_bus_own_name_on_connection(s_kService.pkBus, "org.freedesktop.Notifications", G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
		                                      OnNameAcquired, OnNameLost, nullptr, nullptr);
	}
	// std::getline blocks, so it needs a thread of its own. g_idle_add may be called from any
	// thread and keeps the order of the lines, so the closing null is handled after every command
	// before it.
	std::thread kReader([]()
	{
		std::string strLine;
		while (std::getline(std::cin, strLine))
			g_idle_add(OnCommand, new std::string(strLine));
		g_idle_add(OnCommand, nullptr);
	});
	g_main_loop_run(s_kService.pkLoop);
	kReader.join();
	if (uOwner)
		g_bus_unown_name(uOwner);
	// Returning an error also consumes the invocation, so this is what releases the held calls. It
	// has to come before the bus is released.
	for (GDBusMethodInvocation* pkHeld : s_kService.kHeld)
		g_dbus_method_invocation_return_dbus_error(pkHeld, "org.freedesktop.DBus.Error.NoReply", "the service ends");
	g_main_loop_unref(s_kService.pkLoop);
	g_object_unref(s_kService.pkBus);
	return 0;
}
