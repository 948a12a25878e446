#include "ClientTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace client_test
{
	namespace
	{
		class CInterpreterEnvironment : public testing::Environment
		{
		public:
			void TearDown() override { FinalizeScriptInterpreter(); }
		};
		testing::Environment* const s_pkInterpreterEnv = testing::AddGlobalTestEnvironment(new CInterpreterEnvironment);
	}

	CPythonLauncher& Interpreter()
	{
		// Kept for the whole run: the interpreter outlives every object holding a script object.
		static CPythonLauncher* s_pkLauncher = []()
		{
			CPythonLauncher* pkLauncher = new CPythonLauncher;
			pkLauncher->Create("");
			return pkLauncher;
		}();
		return *s_pkLauncher;
	}

	void WriteText(const std::string& c_strName, const std::string& c_strText)
	{
		std::ofstream(c_strName, std::ios::binary) << c_strText;
	}

	std::string ReadText(const std::string& c_strName)
	{
		std::ifstream in(c_strName, std::ios::binary);
		std::stringstream ss;
		ss << in.rdbuf();
		return ss.str();
	}

	bool Exists(const std::string& c_strName)
	{
		std::error_code ec;
		return std::filesystem::exists(std::filesystem::symlink_status(c_strName, ec));
	}

	int RunCommand(const std::string& c_strCommand)
	{
		const int c_iStatus = std::system((c_strCommand + " < /dev/null >> run.out 2>&1").c_str());
		if (WIFEXITED(c_iStatus))
			return WEXITSTATUS(c_iStatus);
		return WIFSIGNALED(c_iStatus) ? 128 + WTERMSIG(c_iStatus) : -1;
	}

	std::string PlaceProgram(const std::string& c_strFolder)
	{
		namespace fs = std::filesystem;
		fs::create_directories(c_strFolder);
		const fs::path c_kTarget = fs::absolute(fs::path(c_strFolder) / "ruvak2");
		std::error_code ec;
		fs::create_hard_link(K4_CLIENT_PROGRAM, c_kTarget, ec);
		if (ec)
			fs::copy_file(K4_CLIENT_PROGRAM, c_kTarget, fs::copy_options::overwrite_existing);
		return c_kTarget.string();
	}

	std::string ReadSuiteScript(const std::string& c_strName)
	{
		const std::filesystem::path c_kFolder = std::filesystem::path(__FILE__).parent_path() / "scripts";
		return ReadText((c_kFolder / "suite_checks.py").string()) + ReadText((c_kFolder / c_strName).string());
	}

	bool BuildPacks(const std::string& c_strSystemScript)
	{
		return BuildPacks(c_strSystemScript, {});
	}

	bool BuildPacks(const std::string& c_strSystemScript, const std::vector<std::pair<std::string, std::string>>& c_rkFiles)
	{
		std::filesystem::create_directories("src/root");
		std::filesystem::create_directories("pack");
		WriteText("src/root/system", c_strSystemScript);
		for (const auto& c_rkFile : c_rkFiles)
			WriteText("src/root/" + c_rkFile.first, c_rkFile.second);
		const bool c_bBuilt = RunCommand(std::string(K4_PACKTOOL) + " build --keys " K4_PACK_KEYS " pack/root.pck src/root") == 0;
		WriteText("pack/Index", "PACK\n");
		std::filesystem::remove_all("src");
		return c_bBuilt;
	}

	std::string OtherErrorLines(const std::string& c_strLog)
	{
		std::string strOut;
		size_t uPos = 0;
		while (uPos < c_strLog.size())
		{
			size_t uEnd = c_strLog.find('\n', uPos);
			if (uEnd == std::string::npos)
				uEnd = c_strLog.size();
			const std::string c_strLine = c_strLog.substr(uPos, uEnd - uPos);
			if (c_strLine.find("SYSERR") != std::string::npos && c_strLine.find("[BGFX] ekran karti") == std::string::npos)
				strOut += c_strLine + "\n";
			uPos = uEnd + 1;
		}
		return strOut;
	}
}
