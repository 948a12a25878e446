#pragma once
// Desktop notifications over libnotify (the org.freedesktop.Notifications service of the session
// bus), on a notification thread of their own with its own GLib main context: every bus call and
// every signal of the service happens there, so the caller's frames never wait on the bus. Each
// notification carries the caller's token; a click on it comes back with that token.
//
// Texts are made valid UTF-8 before they go on the bus (D-Bus takes no other), and the body is
// escaped when the server reads markup in it.
#include <cstdint>
#include <string>

namespace platform
{
	enum ENotificationState : int
	{
		NOTIFICATION_STOPPED,			// no thread
		NOTIFICATION_CHECKING,			// the thread asks whether a server answers
		NOTIFICATION_READY,				// a server answered; notifications go out
		NOTIFICATION_NOT_COMPATIBLE,	// no server answers on the session bus (or no bus)
		NOTIFICATION_INIT_FAILED,		// libnotify refused to start
	};

	enum ENotificationReport : int
	{
		NOTIFICATION_REPORT_NOT_COMPATIBLE,	// iCode 0
		NOTIFICATION_REPORT_INIT_FAILED,	// iCode 0
		NOTIFICATION_REPORT_SHOW_FAILED,	// iCode: the bus error's code
	};

	// Called on the notification thread.
	class INotificationSink
	{
	public:
		virtual ~INotificationSink() = default;
		virtual void OnNotificationClicked(uint32_t dwToken) = 0;				// the "default" action
		virtual void OnNotificationReport(ENotificationReport eReport, int iCode) = 0;
	};

	enum
	{
		NOTIFICATION_KEPT_MAX     = 256,	// notifications whose clicks still come back
		NOTIFICATION_QUEUED_MAX   = 256,	// shows waiting for the thread; more are dropped
		NOTIFICATION_CALL_TIMEOUT = 3000,	// ms the server has to answer the start-up questions
	};

	// Starts the thread (once; true while it runs) and the question whether a server answers.
	// c_szApplicationName names the program to libnotify. The sink outlives StopNotifications.
	bool               StartNotifications(const char* c_szApplicationName, INotificationSink* pkSink);
	ENotificationState GetNotificationState();
	// Hands a notification to the thread, which shows it once a server answered (waiting there for
	// the server's id) and drops it when none does. False without a thread or with a full queue.
	bool               QueueNotification(uint32_t dwToken, const std::string& c_strApplication, const std::string& c_strSummary,
	                                     const std::string& c_strBody);
	void               ForgetNotification(uint32_t dwToken);	// a later click on it reports nothing
	// Waits until the thread has done everything handed to it before this call; false without a
	// thread.
	bool               FlushNotifications();
	// Ends the thread; what it keeps is closed. A later StartNotifications starts it again.
	void               StopNotifications();

	// Text as the bus takes it: invalid UTF-8 sequences become U+FFFD.
	std::string        MakeValidUtf8(const std::string& c_strText);
	// Text shown literally by a server that reads markup in a body.
	std::string        EscapeNotificationMarkup(const std::string& c_strText);
}
