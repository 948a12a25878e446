// The client program under hostile and unlucky conditions: damaged and special files, oversized
// settings, logs that cannot be written, misbehaving scripts, bad window sizes, displays that
// cannot be opened and signals. Each case runs the real program in a fresh folder of its own.
#include "ClientTestSupport.h"
#include "base/PackKeyFile.h"
#include "platform/File.h"
#include "platform/Socket.h"
#include "tools/k4image/ImageWriter.h"
#include "tools/k4proto/SampleLocale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace client_test;
namespace fs = std::filesystem;

namespace
{
	// A main script that notes that it ran, opens the window and ends after a few drawn frames
	// (or, should nothing be drawn, after many updates).
	// The update count ends a run whose frames never come; 0 leaves only the frame count, for runs
	// that count something per frame (a slow machine runs several updates per frame).
	std::string FramesScript(int iFrames, const std::string& c_strBeforeLoop = "", const std::string& c_strRender = "",
	                         int iUpdateLimit = 3000)
	{
		return "import app\n"
			"open('ran.txt', 'w').write('signed')\n"
			"class Handler:\n"
			"\tdef __init__(self):\n"
			"\t\tself.updates = 0\n"
			"\t\tself.renders = 0\n"
			"\tdef Update(self, x, y):\n"
			"\t\tself.updates += 1\n"
			"\t\tif self.updates == " + std::to_string(iUpdateLimit) + ":\n"
			"\t\t\tapp.Exit()\n"
			"\tdef Render(self):\n"
			"\t\tself.renders += 1\n" +
			c_strRender +
			"\t\tif self.renders == " + std::to_string(iFrames) + ":\n"
			"\t\t\tapp.Exit()\n"
			"\tdef OnPressExitKey(self):\n"
			"\t\tapp.Exit()\n"
			"app.Create('test', 800, 600, 1)\n"
			"handler = Handler()\n"
			"app.SetMouseHandler(handler)\n" +
			c_strBeforeLoop +
			"app.Loop()\n";
	}

	void Flip(const std::string& c_strName, size_t uOffset)
	{
		std::string strBytes = ReadText(c_strName);
		ASSERT_LT(uOffset, strBytes.size());
		strBytes[uOffset] = static_cast<char>(strBytes[uOffset] ^ 0x40);
		WriteText(c_strName, strBytes);
	}

	void MakeFifo(const std::string& c_strName)
	{
		fs::remove(c_strName);
		ASSERT_EQ(mkfifo(c_strName.c_str(), 0644), 0) << c_strName;
	}

	void MakeSparse(const std::string& c_strName, uintmax_t uSize)
	{
		WriteText(c_strName, "");
		fs::resize_file(c_strName, uSize);
	}

	size_t Count(const std::string& c_strText, const std::string& c_strPart)
	{
		size_t uCount = 0;
		for (size_t uPos = c_strText.find(c_strPart); uPos != std::string::npos; uPos = c_strText.find(c_strPart, uPos + 1))
			++uCount;
		return uCount;
	}

	const char c_szSettings[] = "WIDTH 800\nHEIGHT 600\n";
	constexpr int EXIT_NONZERO = -1;	// any failure code

	// Noise of a fixed seed.
	std::string Noise(size_t uSize, uint32_t dwSeed)
	{
		std::string strNoise;
		for (size_t i = 0; i < uSize; ++i)
		{
			dwSeed = dwSeed * 1103515245u + 12345u;
			strNoise.push_back(char(dwSeed >> 24));
		}
		return strNoise;
	}

	// The root archive with the main script, and the sample locale's tables (the table writer, with
	// the build's keys) in an archive "locale" of its own, c_rkFiles written over them first
	// ((path below the archive's root, content) pairs).
	void LocalePacks(const std::string& c_strScript, const std::vector<std::pair<std::string, std::string>>& c_rkFiles)
	{
		ASSERT_TRUE(BuildPacks(c_strScript)) << ReadText("run.out");
		std::vector<uint8_t> kKeyText;
		SPackKeySet kKeys;
		std::string strError;
		ASSERT_TRUE(platform::ReadWholeFile(K4_PACK_KEYS, kKeyText));
		ASSERT_TRUE(ParsePackKeyFile(reinterpret_cast<const char*>(kKeyText.data()), kKeyText.size(), kKeys, &strError)) << strError;
		const bool c_bWritten = ProtoWriter::WriteSampleLocale("localesrc", kKeys, &strError);
		WipePackKeySet(kKeys);
		ASSERT_TRUE(c_bWritten) << strError;
		for (const auto& c_rkFile : c_rkFiles)
			WriteText("localesrc/" + c_rkFile.first, c_rkFile.second);
		ASSERT_EQ(RunCommand(std::string(K4_PACKTOOL) + " build --keys " + K4_PACK_KEYS + " pack/locale.pck localesrc"), 0) << ReadText("run.out");
		WriteText("pack/Index", "PACK\n*\nlocale\n");
		WriteText("ruvak2.cfg", c_szSettings);
		fs::remove("run.out");
	}

	// The sample's own locale step (its "system" script from the skill indices to the step's
	// class), run once more over the same tables: it must neither raise nor end the client.
	std::string SampleLocaleStep()
	{
		const std::string c_strSystem = ReadText(std::string(K4_SOURCE_DIR) + "/data/packsrc/root/system");
		const size_t c_uFrom = c_strSystem.find("SAMPLE_RACES = ");
		const size_t c_uTo   = c_strSystem.find("# The locale's tables load when");
		EXPECT_TRUE(c_uFrom != std::string::npos && c_uTo != std::string::npos && c_uFrom < c_uTo);
		if (c_uFrom == std::string::npos || c_uTo == std::string::npos || c_uTo < c_uFrom)
			return "";
		return "import dbg, item, nonplayer, pack\n" + c_strSystem.substr(c_uFrom, c_uTo - c_uFrom) + "LoadLocale()\n";
	}

	struct SRunCase
	{
		const char*                       c_szName;
		std::function<void()>             fnSetUp;		// builds the folder's files
		std::string                       strCommand;	// what runs; "$P" stands for the program
		int                               iExit;			// the exit code, or EXIT_NONZERO
		std::vector<std::string>          kOutput;		// each must appear in the log or the program's output
		std::vector<std::string>          kAbsent;		// none of these may
		std::vector<std::pair<std::string, std::string>> kUntouched;	// files and the content they keep
		std::vector<std::string>          kMissing;		// files that must not exist afterwards
		std::function<void(const std::string&)> fnCheck;	// further checks over the output, or null
	};

	void RunCases(const std::vector<SRunCase>& c_rkCases)
	{
		const fs::path c_kTop = fs::current_path();
		int iCase = 0;
		for (const SRunCase& c : c_rkCases)
		{
			SCOPED_TRACE(c.c_szName);
			const fs::path c_kFolder = c_kTop / ("case" + std::to_string(iCase++));
			fs::create_directories(c_kFolder);
			fs::current_path(c_kFolder);
			c.fnSetUp();
			std::string strCommand = c.strCommand;
			const size_t c_uAt = strCommand.find("$P");
			if (c_uAt != std::string::npos)
				strCommand.replace(c_uAt, 2, K4_CLIENT_PROGRAM);
			const int c_iExit = RunCommand("timeout -s KILL 120 " + strCommand);
			const std::string c_strOutput = ReadText("run.out") + (fs::is_regular_file("syserr.txt") ? ReadText("syserr.txt") : "");
			if (c.iExit == EXIT_NONZERO)
			{
				EXPECT_NE(c_iExit, 0) << c_strOutput;
				EXPECT_LT(c_iExit, 128) << "ended by a signal or the time limit: " << c_strOutput;
			}
			else
			{
				EXPECT_EQ(c_iExit, c.iExit) << c_strOutput;
			}
			for (const std::string& c_rstrText : c.kOutput)
				EXPECT_NE(c_strOutput.find(c_rstrText), std::string::npos) << c_rstrText << "\n" << c_strOutput;
			for (const std::string& c_rstrText : c.kAbsent)
				EXPECT_EQ(c_strOutput.find(c_rstrText), std::string::npos) << c_rstrText << "\n" << c_strOutput;
			for (const auto& c_rkFile : c.kUntouched)
				EXPECT_EQ(ReadText(c_rkFile.first), c_rkFile.second) << c_rkFile.first;
			for (const std::string& c_rstrName : c.kMissing)
				EXPECT_FALSE(Exists(c_rstrName)) << c_rstrName;
			if (c.fnCheck)
				c.fnCheck(c_strOutput);
			fs::current_path(c_kTop);
		}
	}
}

TEST(HostileRun, DamagedAndSpecialFiles)
{
	const std::string c_strScript = FramesScript(3);
	auto packs = [c_strScript]()
	{
		ASSERT_TRUE(BuildPacks(c_strScript)) << ReadText("run.out");
		WriteText("ruvak2.cfg", c_szSettings);
		fs::remove("run.out");
	};
	auto looseSystem = [packs]()
	{
		packs();
		WriteText("system", "open('ran.txt', 'w').write('loose')\n");
	};
	const std::vector<SRunCase> c_akCases = {
		{"bit-flipped root archive beside a loose main script",
			[looseSystem]() { looseSystem(); Flip("pack/root.pck", fs::file_size("pack/root.pck") / 2); },
			"$P", EXIT_NONZERO, {"pack/root.pck is damaged; reinstall the game"}, {"Pack file does not exist"},
			{{"ruvak2.cfg", c_szSettings}}, {"ran.txt", "grafik_kontrol.tmp"}, nullptr},
		{"truncated root archive beside a loose main script",
			[looseSystem]() { looseSystem(); fs::resize_file("pack/root.pck", 40); },
			"$P", EXIT_NONZERO, {"pack/root.pck is damaged; reinstall the game", "CPackFile::Load",
			                     "pack/root.pck: Pack file cannot be loaded (damaged or unreadable)"}, {"Pack file does not exist"},
			{{"ruvak2.cfg", c_szSettings}}, {"ran.txt"}, nullptr},
		{"listed archive that is not there (a development layout)",
			[packs]() { packs(); WriteText("pack/Index", "PACK\n*\nnothere\n"); },
			"$P", 0, {"pack/nothere.pck: Pack file does not exist (listed in pack/Index)"}, {"damaged", "nothere_texcache"}, {}, {"grafik_kontrol.tmp"},
			[](const std::string&) { EXPECT_EQ(ReadText("ran.txt"), "signed"); }},
		{"pack list with blank lines between the pairs",
			[]()
			{
				ASSERT_TRUE(BuildPacks("import pack\nopen('ran.txt', 'w').write(repr(pack.Exist('etc/x.txt')))\n"));
				fs::create_directories("src/etc");
				WriteText("src/etc/x.txt", "x");
				ASSERT_EQ(RunCommand(std::string(K4_PACKTOOL) + " build --keys " + K4_PACK_KEYS + " pack/etc.pck src"), 0);
				WriteText("pack/Index", "PACK\n\n*\n\nnothere\n \n*\r\n\netc\n\n");
				fs::remove("run.out");
			},
			"$P", 0, {}, {"damaged"}, {}, {},
			[](const std::string&) { EXPECT_EQ(ReadText("ran.txt"), "1"); }},
		// The main script comes only from the signed root archive: a list or root archive that is
		// missing stops the start, whatever lies loose in the working folder.
		{"empty pack list beside a loose main script",
			[looseSystem]() { looseSystem(); WriteText("pack/Index", ""); },
			"$P", EXIT_NONZERO, {"FATAL ERROR! File is empty: pack/Index"}, {"File not exist", "root.pck"},
			{{"ruvak2.cfg", c_szSettings}, {"system", "open('ran.txt', 'w').write('loose')\n"}}, {"ran.txt", "grafik_kontrol.tmp"}, nullptr},
		{"no pack list beside a loose main script",
			[looseSystem]() { looseSystem(); fs::remove("pack/Index"); },
			"$P", EXIT_NONZERO, {"FATAL ERROR! File not exist: pack/Index"}, {"root.pck"},
			{{"ruvak2.cfg", c_szSettings}}, {"ran.txt", "grafik_kontrol.tmp"}, nullptr},
		{"pack folder moved away",
			[looseSystem]() { looseSystem(); fs::rename("pack", "pack.old"); },
			"$P", EXIT_NONZERO, {"FATAL ERROR! File not exist: pack/Index"}, {"root.pck"},
			{{"ruvak2.cfg", c_szSettings}}, {"ran.txt"}, nullptr},
		{"no root archive beside a loose main script",
			[looseSystem]() { looseSystem(); fs::remove("pack/root.pck"); },
			"$P", EXIT_NONZERO, {"pack/root.pck: Pack file does not exist", "pack/root.pck is missing or cannot be loaded"}, {},
			{{"ruvak2.cfg", c_szSettings}}, {"ran.txt"}, nullptr},
		{"a root archive without the main script beside a loose one",
			[looseSystem]()
			{
				looseSystem();
				fs::create_directories("src/root");
				WriteText("src/root/other.txt", "x");
				ASSERT_EQ(RunCommand(std::string(K4_PACKTOOL) + " build --keys " + K4_PACK_KEYS + " pack/root.pck src/root"), 0);
				fs::remove_all("src");
				fs::remove("run.out");
			},
			"$P", EXIT_NONZERO, {"pack/root.pck holds no main script \"system\""}, {"RunMain Error"}, {{"ruvak2.cfg", c_szSettings}}, {"ran.txt"}, nullptr},
		{"root archive cut short while the client runs",
			[]()
			{
				// Bytes that do not compress, so that the entry reaches pages past the cut.
				std::string strLate(300000, ' ');
				uint32_t    dwSeed = 12345;
				for (char& c : strLate)
					c = char('a' + ((dwSeed = dwSeed * 1103515245u + 12345u) >> 16) % 26);
				ASSERT_TRUE(BuildPacks(FramesScript(3, "import pack\n"
					"open('pack/root.pck', 'r+b').truncate(128)\n"
					"open('cut.txt', 'w').write('cut %r' % (pack.Get('late.txt'),))\n"), {{"late.txt", strLate}}))
					<< ReadText("run.out");
				WriteText("ruvak2.cfg", c_szSettings);
				fs::remove("run.out");
			},
			"$P", 0, {"CPackFile::Get - eslenemedi: late.txt"}, {}, {}, {},
			[](const std::string&) { EXPECT_EQ(ReadText("cut.txt"), "cut None"); }},
		{"a signed empty main script",
			[packs]()
			{
				packs();
				fs::create_directories("src/root");
				WriteText("src/root/system", "");
				ASSERT_EQ(RunCommand(std::string(K4_PACKTOOL) + " build --keys " + K4_PACK_KEYS + " pack/root.pck src/root"), 0);
				fs::remove_all("src");
				fs::remove("run.out");
			},
			"$P", EXIT_NONZERO, {"pack/root.pck holds an empty main script \"system\""}, {"RunMain Error"}, {{"ruvak2.cfg", c_szSettings}}, {"ran.txt"}, nullptr},
		{"the development switch lets a loose main script run",
			[looseSystem]() { looseSystem(); fs::remove("pack/root.pck"); },
			"$P --loose-scripts", 0, {"--loose-scripts: scripts missing from the archives are read from the working folder"}, {}, {}, {},
			[](const std::string&) { EXPECT_EQ(ReadText("ran.txt"), "loose"); }},
		{"100 GB sparse pack list",
			[looseSystem]() { looseSystem(); MakeSparse("pack/Index", uintmax_t(100) << 30); },
			"$P", EXIT_NONZERO, {"FATAL ERROR! pack/Index is larger than 1048576 bytes", "Pack Initialization failed. Check syserr.txt file.."},
			{"File not exist", "log.txt"}, {{"ruvak2.cfg", c_szSettings}}, {"ran.txt"}, nullptr},
		{"FIFO for the pack list",
			[looseSystem]() { looseSystem(); MakeFifo("pack/Index"); },
			"$P", EXIT_NONZERO, {"pack/Index is not a regular file"}, {}, {{"ruvak2.cfg", c_szSettings}}, {"ran.txt"}, nullptr},
		{"FIFO for a listed archive",
			[looseSystem]() { looseSystem(); WriteText("pack/Index", "PACK\n*\netc\n"); MakeFifo("pack/etc.pck"); },
			"$P", EXIT_NONZERO, {"pack/etc.pck is damaged; reinstall the game"}, {}, {{"ruvak2.cfg", c_szSettings}}, {"ran.txt"}, nullptr},
		{"FIFO for a loose music file",
			[]()
			{
				ASSERT_TRUE(BuildPacks(FramesScript(3, "import snd\nsnd.PlayMusic('bgm/fifo.ogg')\n"))) << ReadText("run.out");
				WriteText("ruvak2.cfg", c_szSettings);
				fs::create_directories("bgm");
				MakeFifo("bgm/fifo.ogg");
				fs::remove("run.out");
			},
			"$P", 0, {"Failed to load stream sound : bgm/fifo.ogg"}, {}, {}, {},
			[](const std::string&) { EXPECT_EQ(ReadText("ran.txt"), "signed"); }},
		{"FIFO for the settings file",
			[packs]() { packs(); MakeFifo("ruvak2.cfg"); },
			"$P", 0, {"ruvak2.cfg is not a regular file: ignored"}, {}, {}, {},
			[](const std::string&) { EXPECT_EQ(ReadText("ran.txt"), "signed"); }},
		{"100 GB sparse settings, switch, locale and marker files",
			[packs]()
			{
				packs();
				for (const char* c_szName : {"ruvak2.cfg", "bgfx.ini", "locale.cfg", "lastgame.cfg", "grafik_kontrol.tmp"})
					MakeSparse(c_szName, uintmax_t(100) << 30);
			},
			"$P", 0,
			{"ruvak2.cfg is larger than 1048576 bytes: ignored", "locale.cfg is larger than 1048576 bytes: ignored",
			 "lastgame.cfg is larger than 1048576 bytes: ignored", "grafik_kontrol.tmp is larger than 1048576 bytes: ignored"},
			{"Grafik ayarlari guvenli"}, {}, {"grafik_kontrol.tmp"},
			[](const std::string& c_rstrOutput)
			{
				EXPECT_EQ(ReadText("ran.txt"), "signed");
				// Read once for the whole run, however many switches are asked for.
				EXPECT_EQ(Count(c_rstrOutput, "bgfx.ini is larger than 1048576 bytes: ignored"), 1u) << c_rstrOutput;
				EXPECT_EQ(fs::file_size("bgfx.ini"), uintmax_t(100) << 30);
			}},
	};
	RunCases(c_akCases);
}

TEST(HostileRun, EndingsAndSizes)
{
	auto packs = [](const std::string& c_strScript, const std::string& c_strSettings)
	{
		return [c_strScript, c_strSettings]()
		{
			ASSERT_TRUE(BuildPacks(c_strScript)) << ReadText("run.out");
			WriteText("ruvak2.cfg", c_strSettings);
			fs::remove("run.out");
		};
	};
	const std::vector<SRunCase> c_akCases = {
		{"app.Abort ends the process with a failure",
			packs("import app\napp.Abort()\napp.Loop()\nopen('ran.txt', 'w').write('after')\n", c_szSettings),
			"$P", EXIT_NONZERO, {"Abort!!!!"}, {}, {}, {}, nullptr},
		{"an early clean exit leaves no start-up marker",
			packs(FramesScript(3), "WIDTH 800\nHEIGHT 600\nANTI_ALIAS 2\n"),
			"$P && $P", 0, {}, {"Grafik ayarlari guvenli"}, {}, {"grafik_kontrol.tmp"},
			[](const std::string&)
			{
				const std::string c_strSaved = ReadText("ruvak2.cfg");
				EXPECT_EQ(c_strSaved.rfind("WIDTH\t\t\t\t\t\t800\nHEIGHT\t\t\t\t\t\t600\n", 0), 0u) << c_strSaved;
				EXPECT_NE(c_strSaved.find("ANTI_ALIAS\t\t\t2\n"), std::string::npos) << c_strSaved;
			}},
		{"a window too large for the layer is clamped at load",
			packs(FramesScript(3), "WIDTH 100000\nHEIGHT 100000\nWINDOWED 1\n"),
			"$P", 0, {"ruvak2.cfg: WIDTH 100000 is larger than a window can be", "ruvak2.cfg: HEIGHT 100000 is larger than a window can be"},
			{"CreateDevice:"}, {}, {},
			[](const std::string&)
			{
				const std::string c_strSaved = ReadText("ruvak2.cfg");
				EXPECT_EQ(c_strSaved.find("100000"), std::string::npos) << c_strSaved;
			}},
		{"settings outside their ranges are replaced, each with a line",
			packs(FramesScript(3), "WIDTH 800\nHEIGHT 600\nVOICE_VOLUME 300\nGAMMA -2147483648\nVISIBILITY 2147483647\nSHADOW_LEVEL 99999\n"
			                       "BPP -32\nTEX_QUALITY 99\n"),
			"$P", 0,
			{"ruvak2.cfg: VOICE_VOLUME 300 is outside 0..5: 5 used", "ruvak2.cfg: GAMMA -2147483648 is outside 0..4: 0 used",
			 "ruvak2.cfg: VISIBILITY 2147483647 is outside 0..5: 5 used", "ruvak2.cfg: SHADOW_LEVEL 99999 is outside 0..5: 5 used",
			 "ruvak2.cfg: BPP -32 is neither 16 nor 32: 32 used", "ruvak2.cfg: TEX_QUALITY 99 is outside 0..2: 2 used"},
			{}, {}, {},
			[](const std::string&)
			{
				const std::string c_strSaved = ReadText("ruvak2.cfg");
				for (const char* c_szLine : {"VOICE_VOLUME\t\t\t\t5\n", "GAMMA\t\t\t\t\t\t0\n", "VISIBILITY\t\t\t\t\t5\n", "BPP\t\t\t\t\t\t32\n",
				                             "SHADOW_LEVEL\t\t\t5\n", "TEX_QUALITY\t\t\t2\n"})
					EXPECT_NE(c_strSaved.find(c_szLine), std::string::npos) << c_szLine << "\n" << c_strSaved;
			}},
		{"a music volume that is not a number",
			packs(FramesScript(3), "WIDTH 800\nHEIGHT 600\nMUSIC_VOLUME nan\n"),
			"$P", 0, {"ruvak2.cfg: MUSIC_VOLUME nan is not a number: 0.000 used"}, {}, {}, {},
			[](const std::string&)
			{
				const std::string c_strSaved = ReadText("ruvak2.cfg");
				EXPECT_EQ(c_strSaved.find("nan"), std::string::npos) << c_strSaved;
			}},
		{"values a key cannot take as written are replaced, each with a line",
			packs(FramesScript(3), std::string("WIDTH 800\nHEIGHT 600\nTOAST_MASK -1\nANTI_ALIAS -7\nOUTLINE 1e999\nGAMMA 0x10\n"
			                                   "PICKUP 2\nTOAST_MASK_VER 4\nSAVE_ID hero") + std::string("\0secret\n", 8)),
			"$P", 0,
			{"ruvak2.cfg: TOAST_MASK -1 is outside 0..4095: 4095 used", "ruvak2.cfg: ANTI_ALIAS -7 is not 0, 2 or 4: 0 used",
			 "ruvak2.cfg: OUTLINE 1e999 is not a whole number: 1 used", "ruvak2.cfg: GAMMA 0x10 is not a whole number: 0 used",
			 "ruvak2.cfg: PICKUP 2 is neither 0 nor 1: 0 used", "ruvak2.cfg: SAVE_ID is cut at a NUL byte: hero used"},
			{"TOAST_MASK_VER", "WIDTH 800", "HEIGHT 600"}, {}, {},
			[](const std::string&)
			{
				const std::string c_strSaved = ReadText("ruvak2.cfg");
				for (const char* c_szLine : {"TOAST_MASK\t\t\t4095\n", "ANTI_ALIAS\t\t\t0\n", "OUTLINE\t\t\t\t1\n", "GAMMA\t\t\t\t\t\t0\n",
				                             "PICKUP\t\t\t\t0\n", "SAVE_ID\t\t\t\t\thero\n"})
					EXPECT_NE(c_strSaved.find(c_szLine), std::string::npos) << c_szLine << "\n" << c_strSaved;
				EXPECT_EQ(c_strSaved.find("secret"), std::string::npos) << c_strSaved;
			}},
		{"random bytes for the settings file",
			[packs]()
			{
				std::string strNoise;
				uint32_t dwSeed = 99;
				for (int i = 0; i < 65536; ++i)
				{
					dwSeed = dwSeed * 1103515245u + 12345u;
					strNoise.push_back(char(dwSeed >> 24));
				}
				packs(FramesScript(3), strNoise)();
			},
			"$P", 0, {"ruvak2.cfg holds no setting this client knows"}, {}, {}, {}, nullptr},
		// Nested folders of 200 characters each, entered one at a time: the path passes 4096.
		{"a working folder whose path is over 4096 characters",
			[]()
			{
				ASSERT_EQ(RunCommand("bash -c 'n=$(printf \"%0200d\" 0); for i in $(seq 1 22); do mkdir $n && cd $n || exit 1; done'"), 0);
				fs::remove("run.out");
			},
			"bash -c 'n=$(printf \"%0200d\" 0); for i in $(seq 1 22); do cd $n || exit 99; done; $P'", EXIT_NONZERO,
			{"SYSERR: the working folder's path cannot be read (longer than 4096 characters"},
			{"Traceback", "Fatal Python error", "SYSERR: SYSERR:"}, {}, {},
			[](const std::string&)
			{
				// The standard library's removal stops at the path limit; rm walks any depth.
				EXPECT_EQ(RunCommand("rm -rf " + std::string(200, '0')), 0);
			}},
		// A display name without the colon of a display number names no display on any machine,
		// whatever X servers run beside the test.
		{"a display that cannot be opened",
			packs(FramesScript(3), c_szSettings),
			"env -u SDL_VIDEODRIVER -u K4_HEADLESS -u WAYLAND_DISPLAY DISPLAY=k4-no-such-display $P", EXIT_NONZERO,
			{"the display cannot be opened (DISPLAY=k4-no-such-display)"}, {}, {{"ruvak2.cfg", c_szSettings}}, {"grafik_kontrol.tmp"}, nullptr},
	};
	RunCases(c_akCases);
}

TEST(HostileRun, MessagesAlwaysReachSomeone)
{
	auto packs = [](const std::string& c_strScript)
	{
		return [c_strScript]()
		{
			ASSERT_TRUE(BuildPacks(c_strScript)) << ReadText("run.out");
			WriteText("ruvak2.cfg", c_szSettings);
			fs::remove("run.out");
		};
	};
	const std::string c_strRaising = "raise ValueError('stop')\n";
	const std::vector<SRunCase> c_akCases = {
		{"a log that cannot be opened and a settings file that cannot be saved",
			[packs, c_strRaising]()
			{
				packs(c_strRaising)();
				fs::create_directory("syserr.txt");
				fs::remove("ruvak2.cfg");
				fs::create_directory("ruvak2.cfg");
			},
			"$P", EXIT_NONZERO,
			{"syserr.txt cannot be opened", "ValueError: stop", "ruvak2.cfg is not a regular file: ignored", "ruvak2.cfg cannot be saved"},
			{}, {}, {}, [](const std::string&) { EXPECT_TRUE(fs::is_directory("syserr.txt")); }},
		{"a log that is a link",
			[packs]()
			{
				packs(FramesScript(3))();
				WriteText("precious.txt", "precious");
				fs::create_symlink("precious.txt", "syserr.txt");
			},
			"$P", 0, {"syserr.txt cannot be opened"}, {}, {{"precious.txt", "precious"}}, {},
			[](const std::string&) { EXPECT_TRUE(fs::is_symlink("syserr.txt")); }},
		// The log's file may grow to 16 KB only; the lines past that, the saves that fail at the end
		// among them, reach the standard error the client was started with (a pipe here).
		{"a log that becomes full",
			[packs]()
			{
				packs(FramesScript(3, "import dbg\nfor i in range(400):\n\tdbg.TraceError('filler %d %s' % (i, 'x' * 60))\n"))();
				fs::remove("ruvak2.cfg");
				fs::create_directory("ruvak2.cfg");
			},
			"bash -c 'set -o pipefail; (ulimit -f 16; trap \"\" XFSZ; exec $P) 2>&1 | cat'", 0,
			{"filler 0 ", "filler 399 ", "ruvak2.cfg cannot be saved"}, {}, {}, {},
			[](const std::string& c_rstrOutput)
			{
				EXPECT_EQ(Count(c_rstrOutput, "SYSERR: syserr.txt is full or cannot be written (error 27): the messages go to standard error\n"), 1u)
					<< c_rstrOutput;
				EXPECT_LE(fs::file_size("syserr.txt"), 16384u);
				EXPECT_EQ(Count(ReadText("run.out"), "filler 399 "), 1u);
			}},
		{"a handler raising every frame",
			packs(FramesScript(600, "", "\t\tif self.renders == 600:\n\t\t\tapp.Exit()\n\t\t1 / 0\n", 0)),
			"$P", 0, {"ZeroDivisionError: division by zero\n", "SYSERR: ... the message above repeated 599 times\n"}, {}, {}, {},
			[](const std::string& c_rstrOutput)
			{
				EXPECT_EQ(Count(c_rstrOutput, "ZeroDivisionError"), 1u) << c_rstrOutput;
				EXPECT_LT(fs::file_size("syserr.txt"), 4096u);
			}},
	};
	RunCases(c_akCases);
}

// The signal comes once the handler loops: the run waits for the marker file the handler writes.
TEST(HostileRun, StopSignalsEndAHungScript)
{
	auto packs = [](const std::string& c_strRender)
	{
		return [c_strRender]()
		{
			ASSERT_TRUE(BuildPacks(FramesScript(100000, "", c_strRender))) << ReadText("run.out");
			WriteText("ruvak2.cfg", c_szSettings);
			fs::remove("run.out");
		};
	};
	auto signalled = [](const char* c_szSignal)
	{
		return std::string("bash -c '$P & pid=$!; n=0; while [ ! -f looping.txt ] && [ $n -lt 600 ]; do sleep 0.1; n=$((n+1)); done; ") +
			"kill -" + c_szSignal + " $pid; wait $pid'";
	};
	auto pkSilent = std::make_shared<platform::TSocket>(platform::INVALID_SOCKET_HANDLE);
	const std::string c_strLoop = "\t\tif self.renders == 5:\n\t\t\topen('looping.txt', 'w').write('1')\n\t\t\twhile True:\n\t\t\t\tpass\n";
	const std::string c_strDeaf =
		"\t\tif self.renders == 5:\n\t\t\topen('looping.txt', 'w').write('1')\n"
		"\t\t\twhile True:\n\t\t\t\ttry:\n\t\t\t\t\twhile True:\n\t\t\t\t\t\tpass\n"
		"\t\t\t\texcept KeyboardInterrupt:\n\t\t\t\t\topen('interrupted.txt', 'w').write('1')\n";
	const std::vector<SRunCase> c_akCases = {
		// An asked-for stop ends in order: one line, no traceback, no error box, the marker gone.
		{"SIGTERM in an endless handler loop", packs(c_strLoop), signalled("TERM"), 143, {"signal 15: the client stopped on request"},
			{"did not stop", "KeyboardInterrupt", "Traceback", "RunMain Error"}, {}, {"grafik_kontrol.tmp"},
			[](const std::string& c_rstrOutput)
			{
				EXPECT_TRUE(Exists("ruvak2.cfg"));
				EXPECT_EQ(Count(c_rstrOutput, "signal 15"), 1u) << c_rstrOutput;
			}},
		{"SIGINT in an endless handler loop", packs(c_strLoop), signalled("INT"), 130, {"signal 2: the client stopped on request"},
			{"did not stop", "KeyboardInterrupt", "Traceback", "RunMain Error"}, {}, {"grafik_kontrol.tmp"}, nullptr},
		{"SIGHUP in an endless handler loop", packs(c_strLoop), signalled("HUP"), 129, {"signal 1: the client stopped on request"},
			{"did not stop", "KeyboardInterrupt", "Traceback"}, {}, {"grafik_kontrol.tmp"},
			[](const std::string&) { EXPECT_TRUE(Exists("ruvak2.cfg")); }},
		{"SIGTERM while the main script runs before the loop",
			[]()
			{
				ASSERT_TRUE(BuildPacks("import app\nopen('looping.txt', 'w').write('1')\nwhile True:\n\tpass\n")) << ReadText("run.out");
				WriteText("ruvak2.cfg", c_szSettings);
				fs::remove("run.out");
			},
			signalled("TERM"), 143, {"signal 15: the client stopped on request"}, {"KeyboardInterrupt", "Traceback", "RunMain Error"}, {},
			{"grafik_kontrol.tmp"}, nullptr},
		// A lockstep partner that took the connection and never answers: the frame's wait ends at
		// the stop, in order, well before the watcher's grace.
		{"SIGTERM while the frame lockstep waits for a partner that never answers",
			[pkSilent]()
			{
				ASSERT_TRUE(BuildPacks(FramesScript(100000, "open('looping.txt', 'w').write('1')\n"))) << ReadText("run.out");
				WriteText("ruvak2.cfg", c_szSettings);
				ASSERT_TRUE(platform::MakePrivateFolder("lock"));
				*pkSilent = platform::ListenLocalSocket("lock/silent.sock");	// never accepts
				ASSERT_NE(*pkSilent, platform::INVALID_SOCKET_HANDLE);
				fs::remove("run.out");
			},
			"bash -c 'K4_FIXED_FRAME_MS=16 K4_FRAME_LOCKSTEP=lock/silent.sock $P & pid=$!; n=0; "
			"while [ ! -f looping.txt ] && [ $n -lt 600 ]; do sleep 0.1; n=$((n+1)); done; sleep 0.5; kill -TERM $pid; wait $pid'",
			143, {"signal 15: the client stopped on request", "a stop was asked for while the answer was awaited"},
			{"did not stop", "Traceback"}, {}, {"grafik_kontrol.tmp"},
			[pkSilent](const std::string&) { platform::RemoveLocalSocket(*pkSilent, "lock/silent.sock"); }},
		{"a handler that swallows the interrupt is ended by the watcher", packs(c_strDeaf), signalled("TERM"), 143,
			{"signal 15: the client did not stop within 5000 ms and ends now"}, {}, {}, {},
			[](const std::string&)
			{
				EXPECT_TRUE(Exists("interrupted.txt"));
				EXPECT_TRUE(Exists("grafik_kontrol.tmp"));	// not an orderly end
			}},
	};
	RunCases(c_akCases);
}

// A game server that takes the connection, the channel's handshake and the login packet and
// then says nothing: the login's own deadline closes the link and the login window's failure
// handler hears of it, with a line. The test server waits for the client to close.
TEST(HostileRun, ALoginThatIsNeverAnswered)
{
	const std::string c_strScript =
		"import app\n"
		"import net\n"
		"class Window:\n"
		"\tdef __getattr__(self, name):\n"
		"\t\tif name.startswith('__'):\n"
		"\t\t\traise AttributeError(name)\n"
		"\t\treturn lambda *args: None\n"
		"\tdef OnLoginStart(self):\n"
		"\t\topen('login.txt', 'w').write('sent')\n"
		"\tdef OnConnectFailure(self):\n"
		"\t\topen('failure.txt', 'w').write('connect failure')\n"
		"\t\tapp.Exit()\n"
		"class Handler:\n"
		"\tdef Update(self, x, y):\n"
		"\t\tpass\n"
		"\tdef Render(self):\n"
		"\t\tpass\n"
		"\tdef OnPressExitKey(self):\n"
		"\t\tapp.Exit()\n"
		"words = __COMMAND_LINE__.replace('\"', ' ').split()\n"
		"port = int(words[words.index('--game-port') + 1])\n"
		"app.Create('test', 800, 600, 1)\n"
		"handler = Handler()\n"
		"app.SetMouseHandler(handler)\n"
		"login = Window()\n"
		"net.SetHandler(Window())\n"
		"net.SetPhaseWindow(net.PHASE_WINDOW_LOGIN, login)\n"
		"net.SetTCPRecvBufferSize(128 * 1024)\n"
		"net.SetTCPSendBufferSize(4096)\n"
		"net.SetLoginInfo('hero_id', 'secret', '')\n"
		"net.ConnectTCP('127.0.0.1', port)\n"
		"app.Loop()\n";
	const std::string c_strServer = std::string(K4_TESTSERVER_PROGRAM) + " --login-flow " + K4_PACK_KEYS +
		" --account-port 0 --silent-login game --timeout-ms 60000 > server.out 2>&1";
	const std::vector<SRunCase> c_akCases = {
		{"a game server that never answers the login",
			[c_strScript]()
			{
				ASSERT_TRUE(BuildPacks(c_strScript)) << ReadText("run.out");
				WriteText("ruvak2.cfg", c_szSettings);
				fs::remove("run.out");
			},
			"bash -c '" + c_strServer + " & s=$!; n=0; while ! grep -q \"^GAME \" server.out && [ $n -lt 300 ]; do sleep 0.1; n=$((n+1)); done; "
			"$P --game-port $(sed -n \"s/^GAME //p\" server.out); r=$?; wait $s; exit $r'",
			0, {"CPythonNetworkStream: the game server did not answer the login within 15 s; closing"}, {"Traceback"}, {}, {},
			[](const std::string&)
			{
				EXPECT_EQ(ReadText("login.txt"), "sent");
				EXPECT_EQ(ReadText("failure.txt"), "connect failure");
				const std::string c_strServerOut = ReadText("server.out");
				EXPECT_NE(c_strServerOut.find("game 1 (not answered)"), std::string::npos) << c_strServerOut;
				EXPECT_NE(c_strServerOut.find("game link closed by the client\nPASS"), std::string::npos) << c_strServerOut;
			}},
	};
	RunCases(c_akCases);
}

// Damaged and empty pictures in the root archive: each is refused with a line naming the file (asking
// for its width loads it), the ones beside them are still drawn, and the script runs on. The fixtures come from the image writer
// (cut, or one bit flipped, here); the GIF and the run-length bitmap are written out byte by byte.
TEST(HostileRun, DamagedPicturesAreNamedAndTheRestIsDrawn)
{
	SRGBAImage kPicture(16, 16);
	for (uint32_t y = 0; y < 16; ++y)
		for (uint32_t x = 0; x < 16; ++x)
			kPicture.Set(x, y, 0xFF000000u | ((x * 16) << 16) | (y * 16));
	auto Bytes = [](const std::vector<uint8_t>& c_rk, size_t uSize) { return std::string(c_rk.begin(), c_rk.begin() + std::ptrdiff_t(std::min(uSize, c_rk.size()))); };
	const std::vector<uint8_t> c_kTga = WriteImage(kPicture, IMAGE_WRITE_TGA);
	std::vector<uint8_t> kFlipped = WriteImage(kPicture, IMAGE_WRITE_DDS_DXT5);
	ASSERT_GT(kFlipped.size(), 4u);
	kFlipped[13] ^= 0x40;	// one bit of the height: 16 becomes 16400
	const std::vector<uint8_t> c_kGif = {0x47, 0x49, 0x46, 0x38, 0x37, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0xFF, 0x00, 0x00,
		0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};
	// A 2 x 1 run-length bitmap of 8 bits: one run of two palette entries 1, then the end.
	const std::vector<uint8_t> c_kRle8 = {'B', 'M', 66, 0, 0, 0, 0, 0, 0, 0, 62, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 8, 0,
		1, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0, 2, 1, 0, 1};
	const std::string c_strScript = FramesScript(3,
		"import grpImage\n"
		"drawn = []\n"
		"for name in ('whole.tga', 'cut.tga', 'empty.tga', 'cut.gif', 'whole.gif', 'flipped.dds', 'rle8.bmp'):\n"
		"\ttry:\n"
		"\t\tif grpImage.GetWidth(grpImage.Generate(name)) > 0:\n"
		"\t\t\tdrawn.append(name)\n"
		"\texcept RuntimeError:\n"
		"\t\tpass\n"
		"open('drawn.txt', 'w').write(' '.join(drawn))\n");
	const std::vector<std::pair<std::string, std::string>> c_kFiles = {
		{"whole.tga", Bytes(c_kTga, c_kTga.size())}, {"cut.tga", Bytes(c_kTga, 30)}, {"empty.tga", ""}, {"cut.gif", Bytes(c_kGif, 20)},
		{"whole.gif", Bytes(c_kGif, c_kGif.size())}, {"flipped.dds", Bytes(kFlipped, kFlipped.size())},
		{"rle8.bmp", Bytes(c_kRle8, c_kRle8.size())},
	};
	const std::vector<SRunCase> c_akCases = {
		{"damaged pictures beside whole ones",
			[c_strScript, c_kFiles]()
			{
				ASSERT_TRUE(BuildPacks(c_strScript, c_kFiles)) << ReadText("run.out");
				WriteText("ruvak2.cfg", c_szSettings);
				fs::remove("run.out");
			},
			"$P", 0,
			{"cut.tga (TGA verisi eksik)", "empty.tga is empty or cannot be read; nothing is drawn for it", "cut.gif (GIF karesi eksik)", "CreateDDSTexture: gecersiz boyut 16x16400 (flipped.dds)"},
			{"whole.tga", "whole.gif", "rle8.bmp", "Traceback"}, {}, {},
			[](const std::string&)
			{
				EXPECT_EQ(ReadText("ran.txt"), "signed");
				EXPECT_EQ(ReadText("drawn.txt"), "whole.tga whole.gif rle8.bmp");
			}},
	};
	RunCases(c_akCases);
}

// The locale's tables damaged or very long: a skill description file of noise loads no skill,
// with its line, and the locale load goes on to the insult list; the game goes on without skills
// (asking for one answers an error the script catches, as the sample's start does); an item list
// of 200000 lines loads and the frames come.
TEST(HostileRun, DamagedAndLongLocaleTables)
{
	const std::string c_strSkills = FramesScript(3,
		"import skill\n"
		"import net\n"
		"loaded = app.LoadLocaleData('locale/vesk')\n"
		"def known(index):\n"
		"\ttry:\n"
		"\t\treturn bool(skill.GetSkillName(index))\n"
		"\texcept Exception:\n"
		"\t\treturn False\n"
		"skills = [index for index in (1, 3, 94, 121) if known(index)]\n"
		"open('locale.txt', 'w').write('%d %d %d' % (loaded, len(skills), net.IsInsultIn('kufurlu soz')))\n" +
		SampleLocaleStep());
	const std::string c_strItems = FramesScript(3,
		"import item\n"
		"loaded = app.LoadLocaleData('locale/vesk')\n"
		"for vnum in (100000, 199999, 299999, 27001):\n"
		"\titem.SelectItem(vnum)\n"
		"open('locale.txt', 'w').write('%d %d' % (loaded, len(item.GetItemNameMap())))\n");
	std::string strLongList;
	for (uint32_t i = 0; i < 200000; ++i)
	{
		// Shuffled: every line a new number, in no order.
		const uint32_t c_dwVnum = 100000 + (i * 7919u) % 200000;
		strLongList += std::to_string(c_dwVnum) + "\tETC\ticon/item/" + std::to_string(c_dwVnum) + ".tga\n";
	}
	const std::string c_strSkillDesc = ReadText(std::string(K4_SOURCE_DIR) + "/data/locale/vesk/SkillDesc.txt");
	const std::string c_strSkillTable = ReadText(std::string(K4_SOURCE_DIR) + "/data/locale/vesk/SkillTable.txt");
	const std::vector<SRunCase> c_akCases = {
		{"5000 random bytes for the skill descriptions",
			[c_strSkills, c_strSkillTable]()
			{
				LocalePacks(c_strSkills, {{"locale/vesk/skilldesc.txt", Noise(5000, 68)}, {"locale/vesk/skilltable.txt", c_strSkillTable},
				                          {"locale/vesk/insult.txt", "kufurlu\n"}});
			},
			"$P", 0,
			{"CPythonSkill::RegisterSkillDesc(locale/vesk/SkillDesc.txt) - no line of its", "holds a skill; no skill is loaded"},
			{"Traceback", "LoadLocaleData - RegisterSkillDesc"}, {}, {},
			[](const std::string&)
			{
				// The load went on past the skills: the insult list filters the chat; the sample's
				// step says what it found.
				EXPECT_EQ(ReadText("locale.txt"), "1 0 1");
				EXPECT_NE(ReadText("run.out").find("monsters, 0 skills\n"), std::string::npos) << ReadText("run.out");
				EXPECT_EQ(ReadText("ran.txt"), "signed");
			}},
		{"an item list of 200000 lines",
			[c_strItems, strLongList, c_strSkillDesc, c_strSkillTable]()
			{
				LocalePacks(c_strItems, {{"locale/vesk/item_list.txt", strLongList}, {"locale/vesk/skilldesc.txt", c_strSkillDesc},
				                         {"locale/vesk/skilltable.txt", c_strSkillTable}});
			},
			"$P", 0, {}, {"Cannot find item by", "Traceback", "LoadItemList"}, {}, {},
			[](const std::string&)
			{
				const std::string c_strLocale = ReadText("locale.txt");
				EXPECT_EQ(c_strLocale.substr(0, 2), "1 ") << c_strLocale;
				EXPECT_EQ(ReadText("ran.txt"), "signed");
			}},
	};
	RunCases(c_akCases);
}

// What saves leave and name. A save's temporary file ("NAME.tmpPID") of one of the client's own
// files that a run ended before its rename left behind goes at the next start (no process has a
// number above the system's limit, 99999999 here); one of a process that still runs (this
// test's), one a writer holds locked (a save under way in another PID namespace), a link, a
// folder, and every other program's name stay; and a start that finds no packs removes nothing.
// Thirty screen shots in a row (some of them in the same second) are thirty files; two in one
// frame are two, beside another client's shot of that second, which stays.
TEST(HostileRun, WhatSavesLeaveAndName)
{
	const std::string c_strRunning = std::to_string(getpid());
	const std::string c_strShot(300000, 'j');
	const std::vector<std::string> c_kStale = {"ruvak2.cfg.tmp99999999", "touch.cfg.tmp99999999", "interface.cfg.tmp99999999",
		"grafik_kontrol.tmp.tmp99999999", "mark/10/001.jpg.tmp99999999", "mark/guild_0.tga.tmp99999999",
		"home/Documents/RUVAK2/0101_000000.jpg.tmp99999999", "home/Documents/RUVAK2/0101_000000_3.jpg.tmp99999999"};
	const std::vector<std::pair<std::string, std::string>> c_kKept = {{"ruvak2.cfg.tmp" + c_strRunning, "running"},
		{"notes.tmp", "notes"}, {"notes.tmp12ab", "notes"}, {"home/Documents/RUVAK2/0101_000000.jpg", "shot"},
		{"camera.txt.tmp99999999", "another program's"}, {"notes.txt.tmp99999999", "another program's"},
		{"mark/notes.tga.tmp99999999", "another program's"}, {"mark/10/notes.jpg.tmp99999999", "another program's"},
		{"home/Documents/RUVAK2/holiday.jpg.tmp99999999", "another program's"}, {"target.txt", "a link's target"},
		{"interface.cfg.tmp99999998", "a save under way elsewhere"}};
	auto fnStaleFolder = [c_kStale, c_kKept, c_strShot]()
	{
		WriteText("ruvak2.cfg", c_szSettings);
		fs::create_directories("mark/10");
		fs::create_directories("home/Documents/RUVAK2");
		for (const std::string& c_rstrName : c_kStale)
			WriteText(c_rstrName, c_strShot);
		for (const auto& c_rkFile : c_kKept)
			WriteText(c_rkFile.first, c_rkFile.second);
		fs::create_symlink("target.txt", "touch.cfg.tmp99999997");
		fs::create_directories("ruvak2.cfg.tmp99999996");
	};
	// The lock a writer of another PID namespace would hold on its temporary file.
	auto pkLocked = std::make_shared<int>(-1);
	const std::string c_strTwoShots = FramesScript(6, "import grp\n",
		"\t\tif self.renders == 2:\n"
		"\t\t\ta = grp.SaveScreenShot()\n"
		"\t\t\tother = a[1][:-4] + '_1.jpg'\n"
		"\t\t\topen(other, 'w').write('another client')\n"
		"\t\t\tb = grp.SaveScreenShot()\n"
		"\t\t\tc = grp.SaveScreenShotToPath('shots/')\n"
		"\t\t\td = grp.SaveScreenShotToPath('shots/')\n"
		"\t\t\topen('paths.txt', 'w').write('\\n'.join(['%d %s' % x for x in (a, b, c, d)] + [other]))\n");
	const std::string c_strShots = FramesScript(70, "import grp\npaths = []\n",
		"\t\tif self.renders % 2 == 0 and len(paths) < 30:\n"
		"\t\t\tok, path = grp.SaveScreenShotToPath('shots/')\n"
		"\t\t\tpaths.append('%d %s' % (ok, path))\n"
		"\t\t\topen('paths.txt', 'w').write('\\n'.join(paths))\n");
	const std::vector<SRunCase> c_akCases = {
		{"temporary files of ended saves",
			[fnStaleFolder, pkLocked]()
			{
				ASSERT_TRUE(BuildPacks(FramesScript(3))) << ReadText("run.out");
				fnStaleFolder();
				*pkLocked = open("interface.cfg.tmp99999998", O_RDONLY | O_CLOEXEC);
				ASSERT_EQ(flock(*pkLocked, LOCK_EX), 0);
				fs::remove("run.out");
			},
			"bash -c 'HOME=$(pwd)/home XDG_CONFIG_HOME= exec $P'", 0, {}, {}, c_kKept, c_kStale,
			[pkLocked](const std::string&)
			{
				close(*pkLocked);
				EXPECT_EQ(ReadText("ran.txt"), "signed");
				EXPECT_TRUE(fs::is_symlink("touch.cfg.tmp99999997"));
				EXPECT_TRUE(fs::is_directory("ruvak2.cfg.tmp99999996"));
			}},
		{"temporary files beside a start without packs",
			[fnStaleFolder]()
			{
				fnStaleFolder();
				fs::remove("run.out");
			},
			"bash -c 'HOME=$(pwd)/home XDG_CONFIG_HOME= exec $P'", EXIT_NONZERO, {}, {}, c_kKept, {},
			[c_kStale](const std::string&)
			{
				for (const std::string& c_rstrName : c_kStale)
					EXPECT_TRUE(fs::exists(c_rstrName)) << c_rstrName;
			}},
		{"two shots in one frame beside another client's",
			[c_strTwoShots]()
			{
				ASSERT_TRUE(BuildPacks(c_strTwoShots)) << ReadText("run.out");
				WriteText("ruvak2.cfg", c_szSettings);
				fs::create_directories("shots");
				fs::create_directories("home");
				fs::remove("run.out");
			},
			"bash -c 'HOME=$(pwd)/home XDG_CONFIG_HOME= K4_FIXED_FRAME_MS=16 exec $P'", 0, {}, {"Failed to save JPEG file"}, {}, {},
			[](const std::string&)
			{
				std::vector<std::string> kLines;
				const std::string c_strPaths = ReadText("paths.txt") + "\n";
				for (size_t uAt = 0, uEnd; (uEnd = c_strPaths.find('\n', uAt)) != std::string::npos; uAt = uEnd + 1)
					kLines.push_back(c_strPaths.substr(uAt, uEnd - uAt));
				ASSERT_EQ(kLines.size(), 5u) << c_strPaths;
				const std::string c_strOther = kLines[4];
				EXPECT_EQ(ReadText(c_strOther), "another client");
				std::set<std::string> kNames;
				for (size_t i = 0; i < 4; ++i)
				{
					ASSERT_EQ(kLines[i].rfind("1 ", 0), 0u) << c_strPaths;
					const std::string c_strPath = kLines[i].substr(2);
					kNames.insert(c_strPath);
					EXPECT_NE(c_strPath, c_strOther);
					const std::string c_strJpeg = ReadText(c_strPath);
					EXPECT_EQ(c_strJpeg.substr(0, 2), "\xFF\xD8") << c_strPath << " (" << c_strJpeg.size() << " bytes)";
				}
				EXPECT_EQ(kNames.size(), 4u) << c_strPaths;
				// The second shot of the documents folder skips the name the other client took.
				EXPECT_EQ(kLines[1].substr(2), kLines[0].substr(2, kLines[0].size() - 6) + "_2.jpg") << c_strPaths;
				EXPECT_EQ(kLines[3].substr(kLines[3].size() - 6), "_1.jpg") << c_strPaths;
			}},
		{"thirty screen shots in a row",
			[c_strShots]()
			{
				ASSERT_TRUE(BuildPacks(c_strShots)) << ReadText("run.out");
				WriteText("ruvak2.cfg", c_szSettings);
				fs::create_directories("shots");
				fs::remove("run.out");
			},
			"$P", 0, {}, {"Failed to save JPEG file"}, {}, {},
			[](const std::string&)
			{
				std::vector<std::string> kPaths;
				const std::string c_strPaths = ReadText("paths.txt") + "\n";
				for (size_t uAt = 0, uEnd; (uEnd = c_strPaths.find('\n', uAt)) != std::string::npos; uAt = uEnd + 1)
					kPaths.push_back(c_strPaths.substr(uAt, uEnd - uAt));
				ASSERT_EQ(kPaths.size(), 30u) << c_strPaths;
				for (const std::string& c_rstrPath : kPaths)
					EXPECT_EQ(c_rstrPath.rfind("1 shots/", 0), 0u) << c_rstrPath;
				EXPECT_EQ(std::set<std::string>(kPaths.begin(), kPaths.end()).size(), 30u) << "names shared:\n" << c_strPaths;
				size_t uFiles = 0;
				for (const auto& c_rkEntry : fs::directory_iterator("shots"))
					uFiles += c_rkEntry.path().extension() == ".jpg" ? 1 : 0;
				EXPECT_EQ(uFiles, 30u) << c_strPaths;
			}},
	};
	RunCases(c_akCases);
}

#ifdef K4_SAMPLE_PACKS
namespace
{
	// The bundled sample's packs and locale, its root archive rebuilt (signed with the build's keys)
	// with c_rkRootFiles written over its sources first.
	void SampleWithRootFiles(const std::vector<std::pair<std::string, std::string>>& c_rkRootFiles)
	{
		fs::copy(K4_SAMPLE_PACKS, "pack", fs::copy_options::recursive);
		fs::copy_file(K4_SAMPLE_LOCALE, "locale.cfg");
		fs::copy(std::string(K4_SOURCE_DIR) + "/data/packsrc/root", "rootsrc", fs::copy_options::recursive);
		for (const auto& c_rkFile : c_rkRootFiles)
			WriteText("rootsrc/" + c_rkFile.first, c_rkFile.second);
		ASSERT_EQ(RunCommand(std::string(K4_PACKTOOL) + " build --keys " + K4_PACK_KEYS + " pack/root.pck rootsrc"), 0) << ReadText("run.out");
		fs::remove_all("rootsrc");
		fs::remove("run.out");
	}
}

// The sample itself over damaged data: each run ends by itself with its lines.
TEST(HostileRun, TheSampleOverDamagedData)
{
	const std::vector<SRunCase> c_akCases = {
		// Its parts raise every frame: the frame limit still ends the run.
		{"a signed empty login part",
			[]() { SampleWithRootFiles({{"login.py", ""}}); },
			"$P --frames 90", EXIT_NONZERO, {"AttributeError: module 'login' has no attribute"}, {}, {}, {}, nullptr},
		// A stop signal in the game frame: the tails the shutdown cleared are not missed.
		{"a stop signal in the game frame",
			[]()
			{
				const std::string c_strPart = ReadText(std::string(K4_SOURCE_DIR) + "/data/packsrc/root/framerate.py");
				SampleWithRootFiles({{"framerate.py", c_strPart + "\nimport os\nstopFrames = 0\nrenderShown = Render\n"
				                                                  "def Render():\n\tglobal stopFrames\n\tstopFrames += 1\n"
				                                                  "\tif stopFrames == 150:\n\t\tos.kill(os.getpid(), 15)\n\trenderShown()\n"}});
			},
			"$P --frames 200", 128 + 15, {"items screen shot: game-items-", "signal 15: the client stopped on request"},
			{"DeleteCharacterTextTail", "DeleteItemTextTail"}, {}, {}, nullptr},
		// The locale's archive is listed but gone: the start says so, the tables stay empty.
		{"no locale archive",
			[]() { SampleWithRootFiles({}); fs::remove("pack/locale.pck"); },
			"$P --frames 90", 0, {"pack/locale.pck: Pack file does not exist (listed in pack/Index)",
			                     "locale: locale/vesk: no game tables in the packs; the locale is not loaded"}, {}, {}, {}, nullptr},
	};
	RunCases(c_akCases);
}
#endif
