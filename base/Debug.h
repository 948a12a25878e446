#pragma once
// Error and trace output. Error lines ("SYSERR: ") go to standard error, which the start-up
// points at "syserr.txt"; trace lines go to "log.txt" only when the start-up opened it.
#include "base/Singleton.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

#if defined(__GNUC__)
#define K4_PRINTF(f, a) __attribute__((format(printf, f, a)))
#else
#define K4_PRINTF(f, a)
#endif

class CLogFile : public CSingleton<CLogFile>
{
public:
	CLogFile() = default;
	~CLogFile() override;

	void Write(const char* c_szText);	// one prefixed line when the trace log is open
	bool Open(const char* c_szFileName);	// the trace log; false when it cannot be opened

private:
	FILE* m_fp = nullptr;
};

void OpenLogFiles(bool bOpenTraceLog);	// start-up: diagnostics marker, "syserr.txt", optionally "log.txt"

void TraceError(const char* c_szFormat, ...) K4_PRINTF(1, 2);
void TraceDebugError(const char* c_szFormat, ...) K4_PRINTF(1, 2);
void Trace(const char* c_szText);
void Tracen(const char* c_szText);
void Tracef(const char* c_szFormat, ...) K4_PRINTF(1, 2);
void Tracenf(const char* c_szFormat, ...) K4_PRINTF(1, 2);
void SetLogLevel(uint32_t dwThreshold);
void LogLevel(uint32_t dwLevel, const char* c_szText);
void LogLevelf(uint32_t dwLevel, const char* c_szFormat, ...) K4_PRINTF(2, 3);
void LogBox(const char* c_szText, const char* c_szCaption = nullptr, void* pvOwner = nullptr);
void LogBoxf(const char* c_szFormat, ...) K4_PRINTF(1, 2);
void LogFile(const char* c_szText);

// The message box of the foundation: bit 0 top-most, bit 1 error icon. Texts are code page 1254
// bytes, converted at the box.
void ShowMessageBox(const char* c_szText, const char* c_szCaption, void* pvOwner, uint32_t dwFlags);

const char* FormatToStaticBuffer(const char* c_szFormat, ...) K4_PRINTF(1, 2);	// main thread only
int         FormatFixedBuffer(char (&szOut)[1024], const char* c_szFormat, ...) K4_PRINTF(2, 3);	// -1 when it does not fit
void        PrintIndented(FILE* fp, int iDepth, const char* c_szFormat, ...) K4_PRINTF(3, 4);	// main thread only

// The error output's own rules while the log is open (OpenLogFiles turns them on): a block
// equal to the one before is counted, not written again ("... repeated N times" follows at the
// next different block or at the end), and writing stops at the byte limit with a last line.
constexpr uint64_t ERROR_LOG_LIMIT = uint64_t(64) << 20;
void SetErrorLogFolding(bool bOn, uint64_t qwLimit);	// the limit counts from this call
void BeginErrorBlock();		// the calling thread's lines until EndErrorBlock count as one block
void EndErrorBlock();
void WriteErrorText(const char* c_pcText, size_t uSize);	// raw text, written line by line
void FlushErrorText();		// a last raw line without its line end
void FlushErrorRepeats();	// writes a pending repeat count (also done at exit)

// Writes the line prefix "%02d%02d %02d:%02d:%05d :: " and the text; exposed for the tests.
void WritePrefixedLine(FILE* fp, const char* c_szText);

// Times one loading step for the load statistics; inert while load logging is off.
class CLoadTimingScope
{
public:
	CLoadTimingScope(const char* c_szStepName, const char* c_szLoadingLabel);
	~CLoadTimingScope();

	void End();

	CLoadTimingScope(const CLoadTimingScope&)            = delete;
	CLoadTimingScope& operator=(const CLoadTimingScope&) = delete;

private:
	const char* m_c_szStepName    = nullptr;
	const char* m_c_szLoadingLabel;
	uint64_t    m_qwStartNs       = 0;
	double      m_dResourceMsStart = 0.0;
};

// The load statistics the scope feeds; the resource manager installs them (until then, inert).
struct SLoadTimingSink
{
	bool   (*pfnIsEnabled)();
	double (*pfnTotalResourceMs)();
	void   (*pfnAdd)(const char* c_szName, double dMs, uint32_t dwCount);
};
void SetLoadTimingSink(const SLoadTimingSink* c_pkSink);
