#pragma once
// Desktop notifications of the scripts (app.CreateToastNotification, app.PopToastClick) over the
// notification thread of platform/DesktopNotifications.h. Each notification gets an id the toast
// queue maps to its argument; the queue keeps the 256 most recent, and a click on an id it no
// longer keeps records nothing. A click is handed to the main thread through the click slot and
// an event that brings the game window to the front.
#include <cstddef>
#include <cstdint>
#include <string>

enum
{
	TOAST_QUEUE_MAX = 256,
};

// Shows a notification: application name = c_strApplicationTitle (the window's title, code page
// text), summary = the title, body = the message. The bus round trip happens on the notification
// thread; false when no server can answer (known already) or the thread takes no more.
bool           ShowToastNotification(const std::string& c_strApplicationTitle, const std::u16string& c_strTitle,
                                     const std::u16string& c_strMessage, const std::string& c_strArgument);
// Starts the notification thread under "QRV Client"; false once it is known no server answers.
bool           InitializeToast();
bool           IsToastInitialized();		// a server answered
// A click on the notification of that id (any thread): recorded when the queue still holds it.
void           RecordToastClick(uint32_t dwToastId);
// The argument of the last click since the last pop, once; false when none is pending.
bool           PopToastClick(std::string& rstrArgument);
void           ShutdownToast();				// ends the thread and forgets the queue and the click
size_t         GetToastQueueSize();
uint32_t       GetLastToastId();			// the id of the last notification shown (0 before any)

std::u16string ToWideFromAnsi(const char* c_szText);		// code page 0; null or empty: ""
std::u16string ToWideFromUtf8(const std::string& c_strText);	// a bad sequence gives U+FFFD
std::string    ToUtf8FromWide(const std::u16string& c_strText);	// an unpaired surrogate gives U+FFFD
