/*
 * Sends script notifications to the desktop and brings clicks back to the main thread. Showing one
 * assigns an id, stores the script's argument under it and passes the texts on as UTF-8. A click
 * returns through the sink with that id, and its argument is copied into a single slot that
 * PopToastClick empties. The queue and the id counter belong to the toast mutex, the slot to the
 * click mutex. The text conversions at the top serve other code as well.
 */
#include "app/ToastNotification.h"

#include "base/Debug.h"
#include "base/TextCodePage.h"
#include "platform/DesktopNotifications.h"
#include "platform/Window.h"

#include <cstring>
#include <deque>
#include <mutex>

namespace
{
	struct SToastEntry
	{
		uint32_t    dwId;
		std::string strArgument;
	};

	// Toast mutex first, click mutex second (a click holds both), as the notification thread does.
	std::mutex              s_kToastLock;
	std::deque<SToastEntry> s_kToastQueue;
	uint32_t                s_dwNextToastId = 1;

	std::mutex              s_kClickLock;
	bool                    s_bClickPending = false;
	std::string             s_strClickArgument;

	class CToastSink : public platform::INotificationSink
	{
	public:
		void OnNotificationClicked(uint32_t dwToken) override { RecordToastClick(dwToken); }

		void OnNotificationReport(platform::ENotificationReport eReport, int iCode) override
		{
			switch (eReport)
			{
				case platform::NOTIFICATION_REPORT_NOT_COMPATIBLE:
					Tracen("Toast Notification not compatible with the system.");
					break;
				case platform::NOTIFICATION_REPORT_INIT_FAILED:
					Tracenf("Couldn't initialize WinToast | Error: %d", iCode);
					break;
				case platform::NOTIFICATION_REPORT_SHOW_FAILED:
					TraceError("Couldn't create the toast notification! Error-code: %d", iCode);
					break;
			}
		}
	};

	// The notification code keeps calling this object from its own thread, so it has static
	// lifetime.
	CToastSink s_kSink;
}

std::u16string ToWideFromAnsi(const char* c_szText)
{
	std::u16string strWide;
	// A failed conversion clears the result, so callers get either the whole text or nothing.
	if (!c_szText || !*c_szText || !ConvertCodePageToWide(0, c_szText, std::strlen(c_szText), strWide))
		strWide.clear();
	return strWide;
}

std::u16string ToWideFromUtf8(const std::string& c_strText)
{
	std::u16string strWide;
	if (!ConvertCodePageToWide(CP_UTF8_TEXT, c_strText.data(), c_strText.size(), strWide))
		strWide.clear();
	return strWide;
}

std::string ToUtf8FromWide(const std::u16string& c_strText)
{
	std::string strUtf8;
	for (size_t i = 0; i < c_strText.size(); ++i)
	{
		uint32_t dwCode = c_strText[i];
		// A high surrogate joins with the low one after it, and the extra step skips that second
		// unit. D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
		if (dwCode >= 0xD800 && dwCode <= 0xDBFF && i + 1 < c_strText.size() && c_strText[i + 1] >= 0xDC00 && c_strText[i + 1] <= 0xDFFF)
		{
			dwCode = 0x10000 + ((dwCode - 0xD800) << 10) + (c_strText[i + 1] - 0xDC00);
			++i;
		}
		else if (dwCode >= 0xD800 && dwCode <= 0xDFFF)
			dwCode = 0xFFFD;
		// The code point's size picks one to four bytes: the lead byte carries the length mark and
		// the top bits, each later byte six more. U+20AC becomes E2 82 AC, and 0x1F600 becomes F0
		// 9F 98 80.
		if (dwCode < 0x80)
			strUtf8.push_back(static_cast<char>(dwCode));
		else if (dwCode < 0x800)
		{
			strUtf8.push_back(static_cast<char>(0xC0 | (dwCode >> 6)));
			strUtf8.push_back(static_cast<char>(0x80 | (dwCode & 0x3F)));
		}
		else if (dwCode < 0x10000)
		{
			strUtf8.push_back(static_cast<char>(0xE0 | (dwCode >> 12)));
			strUtf8.push_back(static_cast<char>(0x80 | ((dwCode >> 6) & 0x3F)));
			strUtf8.push_back(static_cast<char>(0x80 | (dwCode & 0x3F)));
		}
		else
		{
			strUtf8.push_back(static_cast<char>(0xF0 | (dwCode >> 18)));
			strUtf8.push_back(static_cast<char>(0x80 | ((dwCode >> 12) & 0x3F)));
			strUtf8.push_back(static_cast<char>(0x80 | ((dwCode >> 6) & 0x3F)));
			strUtf8.push_back(static_cast<char>(0x80 | (dwCode & 0x3F)));
		}
	}
	return strUtf8;
}

bool InitializeToast()
{
	std::lock_guard<std::mutex> kGuard(s_kToastLock);
	const platform::ENotificationState c_eState = platform::GetNotificationState();
	// Both states are final answers here, so no further start is tried.
	if (c_eState == platform::NOTIFICATION_NOT_COMPATIBLE || c_eState == platform::NOTIFICATION_INIT_FAILED)
		return false;
	return platform::StartNotifications("QRV Client", &s_kSink);
}

bool IsToastInitialized()
{
	return platform::GetNotificationState() == platform::NOTIFICATION_READY;
}

bool ShowToastNotification(const std::string& c_strApplicationTitle, const std::u16string& c_strTitle,
                           const std::u16string& c_strMessage, const std::string& c_strArgument)
{
	// InitializeToast takes the toast mutex itself, so this check must stay outside the guarded
	// block below; std::mutex cannot be locked twice by one thread.
	if (!IsToastInitialized() && !InitializeToast())
		return false;
	uint32_t dwDropped = 0;
	uint32_t dwId = 0;
	{
		std::lock_guard<std::mutex> kGuard(s_kToastLock);
		dwId = s_dwNextToastId++;
		// Id 0 is skipped on wraparound because it means "nothing dropped" below and "none" in
		// GetLastToastId.
		if (s_dwNextToastId == 0)
			s_dwNextToastId = 1;
		// The argument is stored before the notification is queued, so even an immediate click
		// finds it.
		s_kToastQueue.push_back({dwId, c_strArgument});
		// Each call adds one entry, so removing one is enough to keep the limit: the 257th pushes
		// out the first.
		if (s_kToastQueue.size() > TOAST_QUEUE_MAX)
		{
			dwDropped = s_kToastQueue.front().dwId;
			s_kToastQueue.pop_front();
		}
	}
	// The platform is told after the mutex is released; the entry has already left the queue, so a
	// late click on it records nothing.
	if (dwDropped)
		platform::ForgetNotification(dwDropped);
	// The window's title is code page text like every script text.
	return platform::QueueNotification(dwId, ToUtf8FromWide(ToWideFromAnsi(c_strApplicationTitle.c_str())),
	                                   ToUtf8FromWide(c_strTitle), ToUtf8FromWide(c_strMessage));
}

void RecordToastClick(uint32_t dwToastId)
{
	{
		std::lock_guard<std::mutex> kToastGuard(s_kToastLock);
		const SToastEntry* c_pkEntry = nullptr;
		for (const SToastEntry& c_rkEntry : s_kToastQueue)
			if (c_rkEntry.dwId == dwToastId)
				c_pkEntry = &c_rkEntry;
		if (!c_pkEntry)
			return;
		// The toast mutex stays held while the argument is copied, because the pointer leads into
		// the queue and another thread could pop that entry.
		std::lock_guard<std::mutex> kClickGuard(s_kClickLock);
		// There is one slot, so a second click before the next pop replaces the first.
		s_bClickPending    = true;
		s_strClickArgument = c_pkEntry->strArgument;
	}
	// Posted after both mutexes are released and the slot is filled, so the main thread can pop
	// the click as soon as it wakes.
	platform::PostBringToFrontEventFromAnyThread();
}

bool PopToastClick(std::string& rstrArgument)
{
	std::lock_guard<std::mutex> kGuard(s_kClickLock);
	if (!s_bClickPending)
		return false;
	s_bClickPending = false;
	rstrArgument = s_strClickArgument;
	s_strClickArgument.clear();
	return true;
}

void ShutdownToast()
{
	// Stopped before any mutex is taken: a click being delivered needs the toast mutex, and
	// holding it here could leave both threads waiting.
	platform::StopNotifications();
	std::lock_guard<std::mutex> kToastGuard(s_kToastLock);
	s_kToastQueue.clear();
	std::lock_guard<std::mutex> kClickGuard(s_kClickLock);
	s_bClickPending = false;
	s_strClickArgument.clear();
}

size_t GetToastQueueSize()
{
	std::lock_guard<std::mutex> kGuard(s_kToastLock);
	return s_kToastQueue.size();
}

uint32_t GetLastToastId()
{
	std::lock_guard<std::mutex> kGuard(s_kToastLock);
	return s_kToastQueue.empty() ? 0 : s_kToastQueue.back().dwId;
}
