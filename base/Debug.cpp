#include "base/Debug.h"
#include "base/CodePage1254.h"
#include "base/Timer.h"
#include "platform/MessageBox.h"
#include "platform/Time.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstring>
#include <string>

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
		size_t len = std::min<size_t>(static_cast<size_t>(n), std::min(uMaxText, uCapacity - 1));
		szOut[len] = 0;
		return len;
	}

	// One formatted trace line: at most 1023 characters, then the line end.
	void TraceLineV(const char* c_szFormat, va_list args)
	{
		char buf[1025];
		size_t len = FormatCut(buf, sizeof(buf), 1023, c_szFormat, args);
		buf[len]     = '\n';
		buf[len + 1] = 0;
		CLogFile::Instance().Write(buf);
	}
}

void WritePrefixedLine(FILE* fp, const char* c_szText)
{
	platform::SLocalTime t;
	platform::GetLocalTime(t);
	fprintf(fp, "%02d%02d %02d:%02d:%05d :: %s", t.iMonth, t.iDay, t.iHour, t.iMinute,
	        static_cast<int>(ElapsedMSec() % 60000u), c_szText);
	fflush(fp);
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
	m_fp = fopen(c_szFileName, "w");
	return m_fp != nullptr;
}

void CLogFile::Write(const char* c_szText)
{
	if (m_fp)
		WritePrefixedLine(m_fp, c_szText);
}

void OpenLogFiles(bool bOpenTraceLog)
{
	if (FILE* fp = fopen(c_szDiagnosticsMarker, "rb"))
	{
		s_bDiagnostics = true;
		fclose(fp);
	}
	freopen("syserr.txt", "w", stderr);
	if (bOpenTraceLog)
	{
		s_bTraceEnabled = true;
		CLogFile::Instance().Open("log.txt");
	}
}

bool IsDiagnosticsEnabled()
{
	return s_bDiagnostics;
}

void LogFile(const char* c_szText)
{
	CLogFile::Instance().Write(c_szText);
}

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
	WritePrefixedLine(stderr, buf);
	if (s_bTraceEnabled)
		LogFile(buf);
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
	return s_szStaticBuffer;
}

int FormatFixedBuffer(char (&szOut)[1024], const char* c_szFormat, ...)
{
	va_list args;
	va_start(args, c_szFormat);
	int n = vsnprintf(szOut, sizeof(szOut), c_szFormat, args);
	va_end(args);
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

void SetLoadTimingSink(const SLoadTimingSink* c_pkSink)
{
	s_pkLoadSink = c_pkSink;
}

CLoadTimingScope::CLoadTimingScope(const char* c_szStepName, const char* c_szLoadingLabel)
	: m_c_szLoadingLabel(c_szLoadingLabel)
{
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
	double nested  = s_pkLoadSink->pfnTotalResourceMs() - m_dResourceMsStart;
	double elapsed = static_cast<double>(platform::QueryPerformanceCounter() - m_qwStartNs) / 1000000.0;
	s_pkLoadSink->pfnAdd(m_c_szStepName, elapsed - nested, 1);
	s_pkLoadSink->pfnAdd(m_c_szLoadingLabel, nested, 0);
	m_c_szStepName = nullptr;
}
