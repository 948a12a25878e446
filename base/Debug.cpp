/*
 * Formats and writes error and trace lines, shows message boxes and times loading steps. Error
 * text, whether formatted or raw, passes through one shared CErrorOutput, which gathers blocks per
 * thread, folds repeats, keeps a byte limit and turns to the original standard error when the log
 * refuses a write. Trace functions write through the CLogFile singleton once OpenLogFiles has
 * switched tracing on, and TraceError copies its line there too. The timing scope is separate: it
 * reports to whatever sink is installed.
 */
#include "base/Debug.h"
#include "base/LogText.h"
#include "base/CodePage1254.h"
#include "base/Timer.h"
#include "platform/File.h"
#include "platform/MessageBox.h"
#include "platform/Time.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace
{
	// The diagnostics marker: its presence in the working folder at start turns "[BGFX] " lines on.
	const char c_szDiagnosticsMarker[] = "k4diag.flag";

	bool     s_bTraceEnabled = false;
	bool     s_bDiagnostics  = false;
	uint32_t s_dwLogLevel    = 0;

	char s_szStaticBuffer[256];
	char s_szIndentBuffer[1024];

	const SLoadTimingSink*   s_pkLoadSink      = nullptr;

	CLogFile s_kLogFile;	// the trace log exists for the whole run

	// vsnprintf into a buffer of uCapacity bytes, keeping at most uMaxText characters.
	size_t FormatCut(char* szOut, size_t uCapacity, size_t uMaxText, const char* c_szFormat, va_list args)
	{
		int n = vsnprintf(szOut, uCapacity, c_szFormat, args);
		if (n < 0)
		{
			szOut[0] = 0;
			return 0;
		}
		// vsnprintf returns the length the whole text would have had, so a cut text needs this
		// clamp: with n 5000, capacity 1025 and a maximum of 1023, len is 1023. Callers index the
		// buffer with the result.
		size_t len = std::min<size_t>(static_cast<size_t>(n), std::min(uMaxText, uCapacity - 1));
		szOut[len] = 0;
		return len;
	}

	// One formatted trace line: at most 1023 characters, then the line end.
	void TraceLineV(const char* c_szFormat, va_list args)
	{
		// Room for 1023 characters, the line end and the terminator, which is why FormatCut is
		// held to 1023 and not to the capacity.
		char buf[1025];
		size_t len = FormatCut(buf, sizeof(buf), 1023, c_szFormat, args);
		buf[len]     = '\n';
		buf[len + 1] = 0;
		CLogFile::Instance().Write(buf);
	}
}

namespace
{
	std::string LinePrefix()
	{
		platform::SLocalTime t;
		platform::GetLocalTime(t);
		char szPrefix[64];
		// The last field is not taken from the local time: it is the elapsed millisecond count
		// within a 60000 ms cycle, so 125000 prints as 05000.
		std::snprintf(szPrefix, sizeof(szPrefix), "%02d%02d %02d:%02d:%05d :: ", t.iMonth, t.iDay, t.iHour, t.iMinute,
		              static_cast<int>(ElapsedMSec() % 60000u));
		return szPrefix;
	}

	// Everything bound for the error output passes here. While folding is on (the client's log),
	// a block of lines equal to the one before (compared without their time prefixes) is only
	// counted, and the count is written before the next different block or at the end; and the
	// output stops at its byte limit with one line saying so.
	class CErrorOutput
	{
	public:
		void SetFolding(bool bOn, uint64_t qwLimit)
		{
			std::lock_guard<std::mutex> kGuard(m_kLock);
			// A pending count belongs to the old settings, so it is written before the limit, the
			// byte count and the last key are replaced. m_bLogFull is left as it was.
			__FlushRepeats();
			m_bFolding = bOn;
			m_qwLimit  = qwLimit;
			m_qwWritten = 0;
			m_bCapped  = false;
			m_strLastKey.clear();
		}

		// c_strKey: the block's text without prefixes; c_strText: what is written.
		void Emit(const std::string& c_strKey, const std::string& c_strText)
		{
			if (s_iBlockDepth > 0)
			{
				// The buffers are thread-local, so no lock is taken; nothing reaches the log or
				// the repeat test until the outermost EndBlock.
				s_strBlockKey += c_strKey;
				s_strBlockText += c_strText;
				return;
			}
			std::lock_guard<std::mutex> kGuard(m_kLock);
			if (!m_bFolding)
			{
				__Write(c_strText);
				return;
			}
			// The key leaves out the time prefix, which would make equal messages differ. The same
			// line sent four times is written once and leaves m_qwRepeats at 3.
			if (c_strKey == m_strLastKey)
			{
				++m_qwRepeats;
				return;
			}
			// The count line must precede the new text, because it speaks of "the message above".
			// It can also clear m_strLastKey, so the new key is stored last.
			__FlushRepeats();
			__Write(c_strText);
			m_strLastKey = c_strKey;
		}

		// Raw text (the interpreter's error stream): whole lines are emitted, the rest waits.
		void EmitRaw(const char* c_pcText, size_t uSize)
		{
			std::vector<std::string> kLines;
			{
				// The lock is needed only for the shared m_strPartial; inside a block the thread
				// appends to its own partial text.
				std::unique_lock<std::mutex> kGuard(m_kLock, std::defer_lock);
				if (s_iBlockDepth == 0)
					kGuard.lock();
				std::string& rstrPartial = s_iBlockDepth > 0 ? s_strBlockPartial : m_strPartial;
				rstrPartial.append(c_pcText, uSize);
				size_t uStart = 0, uEnd;
				while ((uEnd = rstrPartial.find('\n', uStart)) != std::string::npos)
				{
					// The line end stays with its line. After "ab\ncd" the line "ab\n" is taken
					// and "cd" waits; a later "ef\n" completes it as "cdef\n".
					kLines.push_back(rstrPartial.substr(uStart, uEnd + 1 - uStart));
					uStart = uEnd + 1;
				}
				rstrPartial.erase(0, uStart);
			}
			// Done after the lock is released: Emit takes m_kLock itself, and a std::mutex must
			// not be locked twice by one thread.
			for (const std::string& c_rstrLine : kLines)
				Emit(c_rstrLine, c_rstrLine);
		}

		void FlushRaw()
		{
			std::string strLine;
			{
				std::lock_guard<std::mutex> kGuard(m_kLock);
				strLine.swap(m_strPartial);
			}
			if (!strLine.empty())
				Emit(strLine, strLine);
		}

		void BeginBlock()
		{
			++s_iBlockDepth;
		}

		void EndBlock()
		{
			// Only the outermost end goes on, and an end without a begin does nothing. The depth
			// has to be 0 by the time Emit is called, or the text would be collected again.
			if (s_iBlockDepth == 0 || --s_iBlockDepth > 0)
				return;
			if (!s_strBlockPartial.empty())
			{
				s_strBlockKey += s_strBlockPartial;
				s_strBlockText += s_strBlockPartial;
				s_strBlockPartial.clear();
			}
			std::string strKey, strText;
			strKey.swap(s_strBlockKey);
			strText.swap(s_strBlockText);
			if (!strText.empty())
				Emit(strKey, strText);
		}

		void FlushRepeats()
		{
			std::lock_guard<std::mutex> kGuard(m_kLock);
			__FlushRepeats();
		}

	private:
		// The caller holds m_kLock. Once a count has been written the last key is forgotten, so
		// the same message coming again is written in full and starts a new count.
		void __FlushRepeats()
		{
			if (m_qwRepeats == 0)
				return;
			char szLine[96];
			std::snprintf(szLine, sizeof(szLine), "SYSERR: ... the message above repeated %llu times\n",
			              static_cast<unsigned long long>(m_qwRepeats));
			m_qwRepeats = 0;
			m_strLastKey.clear();
			__Write(LinePrefix() + szLine);
		}

		void __Write(const std::string& c_strText)
		{
			if (m_bCapped)
				return;
			// A block that would cross the limit is left out whole: with a limit of 100 and 90
			// written, a block of 20 brings only the closing line. That line is not counted, and
			// without folding no limit applies.
			if (m_bFolding && m_qwWritten + c_strText.size() > m_qwLimit)
			{
				m_bCapped = true;
				char szLine[128];
				std::snprintf(szLine, sizeof(szLine), "SYSERR: the error log reached its limit of %llu bytes; nothing more is written\n",
				              static_cast<unsigned long long>(m_qwLimit));
				const std::string c_strLast = LinePrefix() + szLine;
				if (m_bLogFull)
					platform::WriteOriginalStandardError(c_strLast.data(), c_strLast.size());
				else
				{
					fwrite(c_strLast.data(), 1, c_strLast.size(), stderr);
					fflush(stderr);
				}
				return;
			}
			// Counted before the write is tried, so text sent to the original standard error uses
			// up the limit too.
			m_qwWritten += c_strText.size();
			if (m_bLogFull)
			{
				platform::WriteOriginalStandardError(c_strText.data(), c_strText.size());
				return;
			}
			// Cleared so that the number reported below comes from this write. The flush is part
			// of the test because buffered text may fail only when it is handed to the system.
			errno = 0;
			const bool c_bWritten = fwrite(c_strText.data(), 1, c_strText.size(), stderr) == c_strText.size() && fflush(stderr) == 0;
			if (c_bWritten)
				return;
			// The log takes no more (a full disk, a size limit): this line and every later one go
			// to what standard error was before the log, after one line saying why.
			const int c_iError = errno;
			clearerr(stderr);
			char szLine[160];
			std::snprintf(szLine, sizeof(szLine), "SYSERR: syserr.txt is full or cannot be written (error %d): the messages go to standard error\n",
			              c_iError);
			const std::string c_strFull = LinePrefix() + szLine;
			if (!platform::WriteOriginalStandardError(c_strFull.data(), c_strFull.size()))
				return;	// the log is standard error itself: nowhere else to go
			// Set only after the original stream has taken the notice; until then each later
			// message tries the log again.
			m_bLogFull = true;
			platform::WriteOriginalStandardError(c_strText.data(), c_strText.size());
		}

		std::mutex  m_kLock;
		bool        m_bFolding  = false;
		bool        m_bCapped   = false;
		bool        m_bLogFull  = false;	// writes go to the original standard error
		uint64_t    m_qwLimit   = ERROR_LOG_LIMIT;
		uint64_t    m_qwWritten = 0;
		uint64_t    m_qwRepeats = 0;
		std::string m_strLastKey;
		std::string m_strPartial;

		// A block belongs to the thread that opened it; other threads' lines go out meanwhile.
		static thread_local int         s_iBlockDepth;
		static thread_local std::string s_strBlockKey;
		static thread_local std::string s_strBlockText;
		static thread_local std::string s_strBlockPartial;
	};

	thread_local int         CErrorOutput::s_iBlockDepth = 0;
	thread_local std::string CErrorOutput::s_strBlockKey;
	thread_local std::string CErrorOutput::s_strBlockText;
	thread_local std::string CErrorOutput::s_strBlockPartial;

	CErrorOutput& ErrorOutput()
	{
		// Allocated and not deleted, so that the exit handler and destructors of static objects
		// can still report errors, whatever order they run in.
		static CErrorOutput* s_pkOutput = new CErrorOutput;	// kept to the very end of the process
		return *s_pkOutput;
	}

	void FlushErrorRepeatsAtExit()
	{
		// The unfinished raw line goes first, since it may itself be a repeat and raise the count
		// written next.
		ErrorOutput().FlushRaw();
		ErrorOutput().FlushRepeats();
	}
}

void WritePrefixedLine(FILE* fp, const char* c_szText)
{
	const std::string c_strPrefix = LinePrefix();
	fprintf(fp, "%s%s", c_strPrefix.c_str(), c_szText);
	// Flushed line by line, so that what was written is not left in the stream's buffer if the
	// process ends abruptly.
	fflush(fp);
}

void WriteErrorText(const char* c_pcText, size_t uSize)
{
	if (c_pcText && uSize)
		ErrorOutput().EmitRaw(c_pcText, uSize);
}

void FlushErrorText()
{
	ErrorOutput().FlushRaw();
}

void BeginErrorBlock()
{
	ErrorOutput().BeginBlock();
}

void EndErrorBlock()
{
	ErrorOutput().EndBlock();
}

void FlushErrorRepeats()
{
	FlushErrorRepeatsAtExit();
}

void SetErrorLogFolding(bool bOn, uint64_t qwLimit)
{
	ErrorOutput().SetFolding(bOn, qwLimit);
}

CLogFile::~CLogFile()
{
	if (m_fp)
		fclose(m_fp);
	m_fp = nullptr;
}

bool CLogFile::Open(const char* c_szFileName)
{
	if (m_fp)
		fclose(m_fp);
	m_fp = platform::OpenFileStream(c_szFileName, true);
	return m_fp != nullptr;
}

void CLogFile::Write(const char* c_szText)
{
	if (m_fp)
		WritePrefixedLine(m_fp, c_szText);
}

void OpenLogFiles(bool bOpenTraceLog)
{
	// The marker of this start's working folder decides: a folder without it has no diagnostic lines.
	s_bDiagnostics = false;
	if (FILE* fp = platform::OpenFileStream(c_szDiagnosticsMarker, false))
	{
		s_bDiagnostics = true;
		fclose(fp);
	}
	// A log that cannot be opened (or is a link) leaves standard error where it was, so that the
	// messages still reach someone.
	fflush(stderr);
	// Comes before folding is switched on, which sets the byte count to 0, so a failure message
	// here does not use up the new limit.
	if (!platform::RedirectStandardError("syserr.txt"))
		TraceError("syserr.txt cannot be opened (error %d): messages go to standard error", platform::GetLastErrorCode());
	SetErrorLogFolding(true, ERROR_LOG_LIMIT);
	static bool s_bFlushAtExit = false;
	// Registers the handler once however often the logs are opened; a failed registration is tried
	// again at the next call.
	if (!s_bFlushAtExit)
		s_bFlushAtExit = std::atexit(FlushErrorRepeatsAtExit) == 0;
	if (bOpenTraceLog)
	{
		s_bTraceEnabled = true;
		CLogFile::Instance().Open("log.txt");
	}
}

void LogFile(const char* c_szText)
{
	CLogFile::Instance().Write(c_szText);
}

// A control byte in an error line (but a tab) is written \xNN: the log stays text.
void TraceError(const char* c_szFormat, ...)
{
	// "SYSERR: " (8) + at most 1016 characters + "\n" + terminator = 1026.
	char buf[1026];
	memcpy(buf, "SYSERR: ", 8);
	va_list args;
	va_start(args, c_szFormat);
	size_t len = FormatCut(buf + 8, sizeof(buf) - 8, 1016, c_szFormat, args);
	va_end(args);
	buf[8 + len]     = '\n';
	buf[8 + len + 1] = 0;
	const char* c_szLine = buf;
	std::string strEscaped;
	// Looks for the first control byte; a line without one is sent straight from buf. Otherwise
	// the whole line is rebuilt as a string, since each escaped byte grows to four characters
	// (0x1B becomes \x1B) and could overrun the array. Line ends inside the text are kept, like
	// tabs.
	for (size_t i = 8; i < 8 + len; ++i)
	{
		const unsigned char c = static_cast<unsigned char>(buf[i]);
		if ((c < 0x20 && c != '\t' && c != '\n') || c == 0x7F)
		{
			strEscaped.assign(buf, 8);
			for (size_t j = 8; j < 8 + len; ++j)
			{
				const unsigned char b = static_cast<unsigned char>(buf[j]);
				if ((b < 0x20 && b != '\t' && b != '\n') || b == 0x7F)
				{
					char szHex[5];
					std::snprintf(szHex, sizeof(szHex), "\\x%02X", b);
					strEscaped += szHex;
				}
				else
					strEscaped.push_back(char(b));
			}
			strEscaped.push_back('\n');
			c_szLine = strEscaped.c_str();
			break;
		}
	}
	ErrorOutput().Emit(c_szLine, LinePrefix() + c_szLine);
	if (s_bTraceEnabled)
		LogFile(c_szLine);
}

// Makes bytes printable for a log line. uMax limits the input bytes shown, not the length of the
// result: the bytes 0x41 0x0A out of 5, with uMax 2, give "A\x0A... (5 bytes)". Null gives an
// empty string.
std::string QuoteOutsideText(const char* c_pcText, size_t uSize, size_t uMax)
{
	std::string strOut;
	if (!c_pcText)
		return strOut;
	const size_t c_uShown = std::min(uSize, uMax);
	for (size_t i = 0; i < c_uShown; ++i)
	{
		const unsigned char c = static_cast<unsigned char>(c_pcText[i]);
		if (c >= 0x20 && c < 0x7F)
			strOut.push_back(char(c));
		else
		{
			char szHex[5];
			std::snprintf(szHex, sizeof(szHex), "\\x%02X", c);
			strOut += szHex;
		}
	}
	if (uSize > c_uShown)
		strOut += "... (" + std::to_string(uSize) + " bytes)";
	return strOut;
}

void TraceDebugError(const char* c_szFormat, ...)
{
	if (!s_bDiagnostics)
		return;
	char buf[1025];
	va_list args;
	va_start(args, c_szFormat);
	FormatCut(buf, sizeof(buf), 1024, c_szFormat, args);
	va_end(args);
	// Passed as an argument, so that percent signs in the finished text are not read as a format
	// again.
	TraceError("%s", buf);
}

void Trace(const char* c_szText)
{
	if (s_bTraceEnabled)
		LogFile(c_szText);
}

void Tracen(const char* c_szText)
{
	if (!s_bTraceEnabled)
		return;
	std::string line = c_szText ? c_szText : "";
	line += '\n';
	LogFile(line.c_str());
}

void Tracef(const char* c_szFormat, ...)
{
	if (!s_bTraceEnabled)
		return;
	char buf[1025];
	va_list args;
	va_start(args, c_szFormat);
	FormatCut(buf, sizeof(buf), 1024, c_szFormat, args);
	va_end(args);
	LogFile(buf);
}

void Tracenf(const char* c_szFormat, ...)
{
	if (!s_bTraceEnabled)
		return;
	va_list args;
	va_start(args, c_szFormat);
	TraceLineV(c_szFormat, args);
	va_end(args);
}

void SetLogLevel(uint32_t dwThreshold)
{
	s_dwLogLevel = dwThreshold;
}

void LogLevel(uint32_t dwLevel, const char* c_szText)
{
	// A threshold of 0 lets each level through; a higher threshold drops the levels below it.
	if (dwLevel >= s_dwLogLevel)
		Tracen(c_szText);
}

void LogLevelf(uint32_t dwLevel, const char* c_szFormat, ...)
{
	if (!s_bTraceEnabled || dwLevel < s_dwLogLevel)
		return;
	va_list args;
	va_start(args, c_szFormat);
	TraceLineV(c_szFormat, args);
	va_end(args);
}

void ShowMessageBox(const char* c_szText, const char* c_szCaption, void* pvOwner, uint32_t dwFlags)
{
	const std::string text    = Cp1254ToUtf8(c_szText);
	const std::string caption = Cp1254ToUtf8(c_szCaption);
	platform::ShowMessageBox(caption.c_str(), text.c_str(), dwFlags, pvOwner);
}

void LogBox(const char* c_szText, const char* c_szCaption, void* pvOwner)
{
	ShowMessageBox(c_szText, c_szCaption ? c_szCaption : "LOG", pvOwner, 0);
	Tracen(c_szText);
}

void LogBoxf(const char* c_szFormat, ...)
{
	char buf[2048];
	va_list args;
	va_start(args, c_szFormat);
	FormatCut(buf, sizeof(buf), 2047, c_szFormat, args);
	va_end(args);
	LogBox(buf);
}

const char* FormatToStaticBuffer(const char* c_szFormat, ...)
{
	va_list args;
	va_start(args, c_szFormat);
	FormatCut(s_szStaticBuffer, sizeof(s_szStaticBuffer), 255, c_szFormat, args);
	va_end(args);
	// The buffer is shared, so the text is good only until the next call; it is cut at 255
	// characters.
	return s_szStaticBuffer;
}

int FormatFixedBuffer(char (&szOut)[1024], const char* c_szFormat, ...)
{
	va_list args;
	va_start(args, c_szFormat);
	int n = vsnprintf(szOut, sizeof(szOut), c_szFormat, args);
	va_end(args);
	// A length of 1024 is already too long, because the terminator needs a byte; 1023 is the most
	// that fits. On overflow szOut still holds the cut text.
	if (n < 0 || n >= static_cast<int>(sizeof(szOut)))
		return -1;
	return n;
}

void PrintIndented(FILE* fp, int iDepth, const char* c_szFormat, ...)
{
	va_list args;
	va_start(args, c_szFormat);
	FormatCut(s_szIndentBuffer, sizeof(s_szIndentBuffer), 1023, c_szFormat, args);
	va_end(args);
	for (int i = 0; i < iDepth; ++i)
		fputs("    ", fp);
	fputs(s_szIndentBuffer, fp);
}

// The pointer is kept, not a copy, so the sink must outlive its use; null makes the scopes inert.
void SetLoadTimingSink(const SLoadTimingSink* c_pkSink)
{
	s_pkLoadSink = c_pkSink;
}

CLoadTimingScope::CLoadTimingScope(const char* c_szStepName, const char* c_szLoadingLabel)
	: m_c_szLoadingLabel(c_szLoadingLabel)
{
	// Leaves m_c_szStepName null, which End takes as "not started": a scope opened while logging
	// is off stays inert even if logging is switched on before it ends.
	if (!s_pkLoadSink || !s_pkLoadSink->pfnIsEnabled())
		return;
	m_c_szStepName     = c_szStepName;
	m_qwStartNs        = platform::QueryPerformanceCounter();
	m_dResourceMsStart = s_pkLoadSink->pfnTotalResourceMs();
}

CLoadTimingScope::~CLoadTimingScope()
{
	End();
}

void CLoadTimingScope::End()
{
	if (!m_c_szStepName || !s_pkLoadSink)
		return;
	// Splits the time so that resource loading is not charged to the step: if 50 ms passed and the
	// resource total grew by 30, the step gets 20 ms with count 1 and the loading label 30 ms with
	// count 0.
	double nested  = s_pkLoadSink->pfnTotalResourceMs() - m_dResourceMsStart;
	double elapsed = static_cast<double>(platform::QueryPerformanceCounter() - m_qwStartNs) / 1000000.0;
	s_pkLoadSink->pfnAdd(m_c_szStepName, elapsed - nested, 1);
	s_pkLoadSink->pfnAdd(m_c_szLoadingLabel, nested, 0);
	// Marks the scope as finished, so the destructor does not report a second time after an
	// explicit End.
	m_c_szStepName = nullptr;
}
