#pragma once
// What the desktop tests start for themselves and end by process id: a private session bus (so
// no test ever reaches the developer's desktop), the fake notification service on it, and a
// virtual X display. Child programs run without a shell; their standard input and output are
// pipes of the test.
#include <string>
#include <vector>

namespace desktop_test
{
	class CChild
	{
	public:
		CChild() = default;
		~CChild();
		CChild(const CChild&)            = delete;
		CChild& operator=(const CChild&) = delete;

		// Starts the program (argv[0] included) with pipes on its standard input and output.
		bool        Start(const std::vector<std::string>& c_rkArgs);
		// The next line of its output, without the line end; false at its end or after
		// c_iTimeoutMs (a bound for a stuck child, not a measurement).
		bool        ReadLine(std::string& rstrLine, int iTimeoutMs = 20000);
		// Reads lines until one starts with c_strPrefix (returned in *pstrLine); false at the end.
		bool        WaitForLine(const std::string& c_strPrefix, std::string* pstrLine = nullptr, int iTimeoutMs = 20000);
		bool        WriteLine(const std::string& c_strLine);
		void        CloseInput();
		int         Stop();				// closes its input, ends it (SIGTERM after a grace) and waits; its exit code
		// Waits for it to end by itself; its exit code, or -1 when it still runs after
		// c_iTimeoutMs (a bound for a stuck child; Stop ends it then).
		int         WaitForExit(int iTimeoutMs = 30000);
		int         GetPid() const { return m_iPid; }
		bool        IsRunning() const { return m_iPid > 0; }

	private:
		int         m_iPid   = -1;
		int         m_iIn    = -1;
		int         m_iOut   = -1;
		std::string m_strBuffer;
	};

	// A session bus of the test's own (a configuration without service files: nothing is
	// started on demand). Sets DBUS_SESSION_BUS_ADDRESS in this process while it runs.
	class CPrivateBus
	{
	public:
		~CPrivateBus() { Stop(); }
		bool               Start();
		void               Stop();
		const std::string& GetAddress() const { return m_strAddress; }

	private:
		CChild      m_kDaemon;
		std::string m_strAddress;
		std::string m_strConfig;
	};

	// Xvfb on the first display number whose lock this test could take (never a fixed one).
	// Sets DISPLAY in this process while it runs.
	class CVirtualDisplay
	{
	public:
		~CVirtualDisplay() { Stop(); }
		bool               Start(int iWidth = 1024, int iHeight = 768);
		void               Stop();
		const std::string& GetName() const { return m_strName; }	// ":N"

	private:
		CChild      m_kServer;
		std::string m_strName;
		std::string m_strLock;
	};

	// Runs a program to its end; its standard output, or false when it could not start.
	bool RunForOutput(const std::vector<std::string>& c_rkArgs, std::string& rstrOut, int* piExit = nullptr);
	bool ProgramExists(const char* c_szPath);
}
