#include "ClientTestSupport.h"

#include "base/ImageFile.h"
#include "graphics/Camera.h"
#include "platform/Env.h"
#include "platform/Spawn.h"
#include "ui/WindowManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>


namespace client_test
{
	namespace
	{
		// The shared launcher; null before the first use and after a case finalised the interpreter.
		std::unique_ptr<CPythonLauncher>& SharedLauncher()
		{
			static std::unique_ptr<CPythonLauncher> s_pkLauncher;
			return s_pkLauncher;
		}

		unsigned s_uInterpreterStarts = 0;

		// Every case starts with the environment the one before it started with: a case that
		// switches the video driver or a folder for its own run leaves no trace in the next.
		// The camera's farthest distance is the process's own, set by the game's map script:
		// a case that entered a game puts it back as well.
		class CEnvironmentRestore : public testing::EmptyTestEventListener
		{
		public:
			void OnTestStart(const testing::TestInfo&) override
			{
				m_kSaved = platform::ListEnv();
				m_fCameraMaxDistance = GetCameraMaxDistance();
			}
			void OnTestEnd(const testing::TestInfo&) override
			{
				SetCameraMaxDistance(m_fCameraMaxDistance);
				for (const auto& c_rkNow : platform::ListEnv())
					if (m_kSaved.find(c_rkNow.first) == m_kSaved.end())
						platform::SetEnv(c_rkNow.first.c_str(), nullptr);
				for (const auto& c_rkWas : m_kSaved)
					platform::SetEnv(c_rkWas.first.c_str(), c_rkWas.second.c_str());
			}

		private:
			std::map<std::string, std::string> m_kSaved;
			float m_fCameraMaxDistance = 0.0f;
		};
		const bool s_bEnvironmentRestore = []()
		{
			testing::UnitTest::GetInstance()->listeners().Append(new CEnvironmentRestore);
			return true;
		}();

		class CInterpreterEnvironment : public testing::Environment
		{
		public:
			void TearDown() override { ReleaseInterpreter(); }
		};
		testing::Environment* const s_pkInterpreterEnv = testing::AddGlobalTestEnvironment(new CInterpreterEnvironment);
	}

	CPythonLauncher& Interpreter()
	{
		// Kept from case to case: the interpreter outlives every object holding a script object.
		// A case that ran a whole program finalised it; the next use starts a fresh one.
		// The mark in sys tells whether the running interpreter is the one this launcher set up
		// (another case may have finalised it and started one of its own).
		static const char c_szMark[] = "k4_client_test_launcher";
		std::unique_ptr<CPythonLauncher>& rpkLauncher = SharedLauncher();
		if (rpkLauncher && (!Py_IsInitialized() || !PySys_GetObject(c_szMark)))
		{
			if (Py_IsInitialized())
				(void)rpkLauncher.release();	// its end would finalise the interpreter another set up
			else
				rpkLauncher.reset();
		}
		if (!rpkLauncher)
		{
			rpkLauncher = std::make_unique<CPythonLauncher>();
			if (rpkLauncher->Create(""))
				PySys_SetObject(c_szMark, Py_True);
			++s_uInterpreterStarts;
		}
		return *rpkLauncher;
	}

	unsigned InterpreterStarts()
	{
		return s_uInterpreterStarts;
	}

	void ReleaseInterpreter()
	{
		// Script objects the windows still hold go while their interpreter runs.
		if (Py_IsInitialized() && UI::CWindowManager::IsInstance())
			UI::CWindowManager::Instance().ReleaseScriptObjects();
		SharedLauncher().reset();
		FinalizeScriptInterpreter();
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

	std::string SavedShotNamed(const std::string& c_strPrefix)
	{
		for (const auto& c_rkEntry : std::filesystem::directory_iterator("."))
			if (c_rkEntry.path().filename().string().rfind(c_strPrefix, 0) == 0 && c_rkEntry.path().extension() == ".jpg")
				return c_rkEntry.path().string();
		return "";
	}

	bool Exists(const std::string& c_strName)
	{
		std::error_code ec;
		return std::filesystem::exists(std::filesystem::symlink_status(c_strName, ec));
	}

	int RunCommand(const std::string& c_strCommand)
	{
		return platform::ExitCodeOfCommandStatus(std::system((c_strCommand + " < /dev/null >> run.out 2>&1").c_str()));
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
		const std::filesystem::path c_kFolder = std::filesystem::path(K4_SOURCE_DIR) / "tests/app" / "scripts";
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
		const bool c_bBuilt = RunCommand(std::string(K4_PACKTOOL) + " build --keys " + K4_PACK_KEYS + " pack/root.pck src/root") == 0;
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

	bool QuarterShot(const std::string& c_strShotPath, std::vector<uint8_t>* pvecSmall, std::string* pstrWhy)
	{
		const std::string c_strJpeg = ReadText(c_strShotPath);
		SDecodedImage kShot;
		const char* c_szReason = nullptr;
		if (!DecodeImage(c_strJpeg.data(), uint32_t(c_strJpeg.size()), 0, &kShot, &c_szReason))
		{
			*pstrWhy = std::string("the shot does not decode: ") + (c_szReason ? c_szReason : "");
			return false;
		}
		if (kShot.uWidth < 1024 || kShot.uHeight < 768)
		{
			*pstrWhy = "the shot is " + std::to_string(kShot.uWidth) + "x" + std::to_string(kShot.uHeight);
			return false;
		}
		pvecSmall->assign(size_t(kShotW) * kShotH * 4, 0);
		for (uint32_t y = 0; y < kShotH; ++y)
			for (uint32_t x = 0; x < kShotW; ++x)
				for (uint32_t c = 0; c < 4; ++c)
				{
					uint32_t uSum = 0;
					for (uint32_t dy = 0; dy < 4; ++dy)
						for (uint32_t dx = 0; dx < 4; ++dx)
							uSum += kShot.vecLevels[0][(size_t(y * 4 + dy) * kShot.uWidth + x * 4 + dx) * 4 + c];
					(*pvecSmall)[(size_t(y) * kShotW + x) * 4 + c] = uint8_t(uSum / 16);
				}
		return true;
	}

	bool GoldenOf(const char* c_szName, const std::vector<uint8_t>& c_rvecSmall, std::vector<uint8_t>* pvecGolden, bool* pbWritten,
	              std::string* pstrWhy)
	{
		const std::string c_strGolden = std::string(K4_SOURCE_DIR) + "/tests/app/golden/" + c_szName + ".png";
		const char* c_szUpdate = std::getenv("K4_UPDATE_GOLDEN");
		*pbWritten = c_szUpdate && c_szUpdate[0] == '1';
		if (*pbWritten)
		{
			std::vector<uint8_t> vecRGBA(c_rvecSmall), vecPng;
			for (size_t i = 0; i < vecRGBA.size(); i += 4)
				std::swap(vecRGBA[i], vecRGBA[i + 2]);
			EncodePicture(IMAGE_FILE_PNG, vecRGBA.data(), kShotW, kShotH, 4, 0, &vecPng);
			WriteText(c_strGolden, std::string(vecPng.begin(), vecPng.end()));
			return true;
		}
		const std::string c_strPng = ReadText(c_strGolden);
		SDecodedImage kGolden;
		const char* c_szReason = nullptr;
		if (!DecodeImage(c_strPng.data(), uint32_t(c_strPng.size()), 0, &kGolden, &c_szReason))
		{
			*pstrWhy = "no golden " + c_strGolden + " (run with K4_UPDATE_GOLDEN=1)";
			return false;
		}
		if (kGolden.uWidth != kShotW || kGolden.uHeight != kShotH)
		{
			*pstrWhy = "the golden is " + std::to_string(kGolden.uWidth) + "x" + std::to_string(kGolden.uHeight);
			return false;
		}
		*pvecGolden = std::move(kGolden.vecLevels[0]);
		return true;
	}

	::testing::AssertionResult QuarterShotMatchesGolden(const std::string& c_strShotPath, const char* c_szName, int iTolerance)
	{
		std::vector<uint8_t> vecSmall, vecGolden;
		std::string strWhy;
		bool bWritten = false;
		if (!QuarterShot(c_strShotPath, &vecSmall, &strWhy) || !GoldenOf(c_szName, vecSmall, &vecGolden, &bWritten, &strWhy))
			return ::testing::AssertionFailure() << strWhy;
		if (bWritten)
			return ::testing::AssertionSuccess();
		size_t uBad = 0, uFirst = 0;
		int iWorst = 0;
		for (size_t i = 0; i < vecSmall.size(); ++i)
		{
			if (i % 4 == 3)
				continue;
			const int c_iDiff = std::abs(int(vecSmall[i]) - int(vecGolden[i]));
			if (c_iDiff > iTolerance && uBad++ == 0)
				uFirst = i / 4;
			iWorst = std::max(iWorst, c_iDiff);
		}
		if (uBad != 0)
			return ::testing::AssertionFailure() << uBad << " channel values of " << c_szName << " differ by more than " << iTolerance
			                                     << " (up to " << iWorst << "), the first at (" << uFirst % kShotW << ", "
			                                     << uFirst / kShotW << ")";
		return ::testing::AssertionSuccess();
	}

	::testing::AssertionResult ShotRectMatchesGolden(const std::string& c_strShotPath, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
	                                                 const char* c_szName, int iTolerance)
	{
		const std::string c_strJpeg = ReadText(c_strShotPath);
		SDecodedImage kShot;
		const char* c_szReason = nullptr;
		if (c_strJpeg.empty() || !DecodeImage(c_strJpeg.data(), uint32_t(c_strJpeg.size()), 0, &kShot, &c_szReason))
			return ::testing::AssertionFailure() << c_strShotPath << " does not decode";
		if (kShot.uWidth < x + w || kShot.uHeight < y + h)
			return ::testing::AssertionFailure() << "the shot is " << kShot.uWidth << "x" << kShot.uHeight;
		std::vector<uint8_t> vecCut(size_t(w) * h * 4);
		for (uint32_t uRow = 0; uRow < h; ++uRow)
			std::copy_n(kShot.vecLevels[0].begin() + std::ptrdiff_t((size_t(y + uRow) * kShot.uWidth + x) * 4), size_t(w) * 4,
			            vecCut.begin() + std::ptrdiff_t(size_t(uRow) * w * 4));
		const std::string c_strGolden = std::string(K4_SOURCE_DIR) + "/tests/app/golden/" + c_szName + ".png";
		const char* c_szUpdate = std::getenv("K4_UPDATE_GOLDEN");
		if (c_szUpdate && c_szUpdate[0] == '1')
		{
			std::vector<uint8_t> vecRGBA(vecCut), vecPng;
			for (size_t i = 0; i < vecRGBA.size(); i += 4)
				std::swap(vecRGBA[i], vecRGBA[i + 2]);
			EncodePicture(IMAGE_FILE_PNG, vecRGBA.data(), w, h, 4, 0, &vecPng);
			WriteText(c_strGolden, std::string(vecPng.begin(), vecPng.end()));
			return ::testing::AssertionSuccess();
		}
		const std::string c_strPng = ReadText(c_strGolden);
		SDecodedImage kGolden;
		if (!DecodeImage(c_strPng.data(), uint32_t(c_strPng.size()), 0, &kGolden, &c_szReason))
			return ::testing::AssertionFailure() << "no golden " << c_strGolden << " (run with K4_UPDATE_GOLDEN=1)";
		if (kGolden.uWidth != w || kGolden.uHeight != h)
			return ::testing::AssertionFailure() << "the golden is " << kGolden.uWidth << "x" << kGolden.uHeight;
		size_t uBad = 0, uFirst = 0;
		int iWorst = 0;
		for (size_t i = 0; i < vecCut.size(); ++i)
		{
			if (i % 4 == 3)
				continue;
			const int c_iDiff = std::abs(int(vecCut[i]) - int(kGolden.vecLevels[0][i]));
			if (c_iDiff > iTolerance && uBad++ == 0)
				uFirst = i / 4;
			iWorst = std::max(iWorst, c_iDiff);
		}
		if (uBad != 0)
			return ::testing::AssertionFailure() << uBad << " channel values of " << c_szName << " differ by more than " << iTolerance
			                                     << " (up to " << iWorst << "), the first at (" << uFirst % w << ", " << uFirst / w << ")";
		return ::testing::AssertionSuccess();
	}
}

#if defined(K4_TESTSERVER_PROGRAM) && defined(K4_PACK_KEYS)
namespace client_test
{
	namespace fs = std::filesystem;

	namespace
	{
		// Takes the lock folder at that path for this process: true when it was free, or left by
		// a run that ended or is older than ten minutes (then taken over).
		bool TakeAccountLock(const fs::path& c_rkLock, const std::string& c_rstrSelf)
		{
			std::error_code kError;
			for (int iTry = 0; iTry < 2; ++iTry)
			{
				if (fs::create_directory(c_rkLock, kError))
				{
					std::ofstream(c_rkLock / "owner") << c_rstrSelf;
					return true;
				}
				const std::string c_strOwner = ReadText((c_rkLock / "owner").string());
				const auto        c_kWritten = fs::last_write_time(c_rkLock, kError);
				const bool c_bOwnerGone = !c_strOwner.empty() && !fs::exists(fs::path("/proc") / c_strOwner, kError);
				if (!c_bOwnerGone && (kError || fs::file_time_type::clock::now() - c_kWritten <= std::chrono::minutes(10)))
					return false;
				fs::remove_all(c_rkLock, kError);
			}
			return false;
		}
	}

	CLoginFlowServer::CLoginFlowServer(const char* c_szScenario, EAddress eAddress)
	{
		std::error_code   kError;
		const std::string c_strSelf = fs::read_symlink("/proc/self", kError).string();
		if (eAddress == ADDRESS_OWN)
		{
			// The first address of 127.0.1.1 .. 127.0.4.250 that no other run holds.
			for (int i = 0; i < 1000 && !m_bHeld; ++i)
			{
				m_strAddress = "127.0." + std::to_string(1 + i / 250) + "." + std::to_string(1 + i % 250);
				m_strLock    = (fs::temp_directory_path() / ("k4_account_" + m_strAddress + ".lock")).string();
				m_bHeld      = TakeAccountLock(m_strLock, c_strSelf);
			}
		}
		else
		{
			// Until the run that holds the port ends (or its lock grows stale): no deadline of the
			// wall clock, which a busy machine would overrun; the test's own bound ends a hang.
			m_strLock = (fs::temp_directory_path() / "k4_account_port_12142.lock").string();
			while (!(m_bHeld = TakeAccountLock(m_strLock, c_strSelf)))
				std::this_thread::sleep_for(std::chrono::milliseconds(100));
		}
		// The server and the client started after it keep in step by the client's frames
		// (platform/FrameLockstep.h): the server's answers come in the same frames on a busy
		// machine as on an idle one. The socket lies in a private folder named after this
		// process and address (the server makes it mode 0700; one left by an ended run goes).
		m_strLockstepFolder = (fs::temp_directory_path() / ("k4_frames_" + c_strSelf + "_" + m_strAddress)).string();
		fs::remove_all(m_strLockstepFolder, kError);
		m_strLockstep = m_strLockstepFolder + "/lockstep.sock";
		platform::SetEnv("K4_FRAME_LOCKSTEP", m_strLockstep.c_str());
		// The account server listens on the build's account port; the game server on one of the
		// system's choosing, which the client is told, both at the address.
		const std::string c_strScenario = (fs::path(K4_SOURCE_DIR) / "tools/testserver/scenarios" / c_szScenario).string() + ".scenario";
		for (int iTry = 0; iTry < 30 && m_strMarkPort.empty(); ++iTry)
		{
			if (m_kThread.joinable())
			{
				m_kThread.join();
				std::this_thread::sleep_for(std::chrono::seconds(2));
			}
			m_bEnded = false;
			fs::remove("server.out", kError);
			m_kThread = std::thread([this, c_strScenario] {
				m_iExit = platform::ExitCodeOfCommandStatus(std::system((std::string(K4_TESTSERVER_PROGRAM) + " --login-flow " + K4_PACK_KEYS +
				                                                         " --game-scenario " + c_strScenario +
				                                                         " --account-port 12142 --address " + m_strAddress +
				                                                         " --timeout-ms 540000 > server.out 2>&1").c_str()));
				m_bEnded = true;
			});
			// The game server's port, then the mark server's: waited for until the server prints
			// them or ends (its own time limit ends it at the latest), never for a time of the wall
			// clock, which a busy machine overruns before the server has started.
			while (m_strMarkPort.empty() && !m_bEnded)
			{
				const std::string c_strOut = ReadText("server.out");
				const size_t uAt = c_strOut.find("GAME "), uMark = c_strOut.find("MARK ");
				if (uAt != std::string::npos && uMark != std::string::npos && c_strOut.find('\n', uMark) != std::string::npos)
				{
					m_strGamePort = c_strOut.substr(uAt + 5, c_strOut.find('\n', uAt) - uAt - 5);
					m_strMarkPort = c_strOut.substr(uMark + 5, c_strOut.find('\n', uMark) - uMark - 5);
				}
				else
					std::this_thread::sleep_for(std::chrono::milliseconds(10));
			}
			if (!m_bEnded)
				break;	// the port, or neither a port nor an end (the run fails on its own)
		}
	}

	int CLoginFlowServer::Wait()
	{
		if (m_kThread.joinable())
			m_kThread.join();
		return m_iExit;
	}

	CLoginFlowServer::~CLoginFlowServer()
	{
		Wait();
		platform::SetEnv("K4_FRAME_LOCKSTEP", nullptr);
		std::error_code kError;
		fs::remove_all(m_strLockstepFolder, kError);
		if (m_bHeld)
			fs::remove_all(m_strLock, kError);
	}
}
#endif
