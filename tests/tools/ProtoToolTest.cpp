// The table tool end to end: its usage, a key file written before the game table keys (refused
// until k4_keygen ensure adds them, its other keys unchanged), the sample locale's tables under
// their lower-case names, and the dump that reads them back through the client's readers, which
// refuse a table under another key set's key.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#ifndef K4PROTO_PATH
#error "K4PROTO_PATH names the tool under test"
#endif

namespace
{
	int RunTool(const std::string& c_rstrTool, const std::string& c_rstrArgs)
	{
		const std::string c_strCommand = c_rstrTool + " " + c_rstrArgs + " >out.txt 2>err.txt";
		const int c_iStatus = std::system(c_strCommand.c_str());
		return WIFEXITED(c_iStatus) ? WEXITSTATUS(c_iStatus) : -1;
	}

	std::string Read(const std::string& c_rstrName)
	{
		std::ifstream kIn(c_rstrName, std::ios::binary);
		return std::string(std::istreambuf_iterator<char>(kIn), std::istreambuf_iterator<char>());
	}

	// The key file without its game table lines, as one written before them.
	std::string WithoutTableKeys(const std::string& c_rstrText)
	{
		std::string strOut;
		for (size_t uPos = 0; uPos < c_rstrText.size();)
		{
			size_t uEnd = c_rstrText.find('\n', uPos);
			uEnd = uEnd == std::string::npos ? c_rstrText.size() : uEnd + 1;
			const std::string c_strLine = c_rstrText.substr(uPos, uEnd - uPos);
			if (c_strLine.rfind("itemproto ", 0) != 0 && c_strLine.rfind("mobproto ", 0) != 0)
				strOut += c_strLine;
			uPos = uEnd;
		}
		return strOut;
	}
}

TEST(ProtoTool, UsageAndKeyFilesWithoutTheTableKeys)
{
	EXPECT_EQ(RunTool(K4PROTO_PATH, ""), 2);
	EXPECT_EQ(RunTool(K4PROTO_PATH, "sample out"), 2);
	EXPECT_EQ(RunTool(K4PROTO_PATH, "sample --keys missing.keys out"), 1);

	ASSERT_EQ(RunTool(K4PACK_PATH, "keygen new.keys"), 0);
	const std::string c_strNew = Read("new.keys");
	ASSERT_NE(c_strNew.find("itemproto "), std::string::npos);
	ASSERT_NE(c_strNew.find("mobproto "), std::string::npos);
	const std::string c_strOld = WithoutTableKeys(c_strNew);
	{
		std::ofstream("old.keys", std::ios::binary) << c_strOld;
	}
	EXPECT_EQ(RunTool(K4PROTO_PATH, "sample --keys old.keys out"), 1);
	EXPECT_NE(Read("err.txt").find("no game table keys"), std::string::npos) << Read("err.txt");

	// The generator adds the two keys (and the test servers' key pair such a file lacks too) and
	// keeps every line the file had.
	ASSERT_EQ(RunTool(K4_KEYGEN_PATH, "ensure old.keys"), 0) << Read("err.txt");
	const std::string c_strAdded = Read("old.keys");
	EXPECT_NE(c_strAdded.find("itemproto "), std::string::npos);
	EXPECT_NE(c_strAdded.find("mobproto "), std::string::npos);
	for (size_t uPos = 0; uPos < c_strOld.size();)
	{
		const size_t c_uEnd = c_strOld.find('\n', uPos) + 1;
		EXPECT_NE(c_strAdded.find(c_strOld.substr(uPos, c_uEnd - uPos)), std::string::npos) << c_strOld.substr(uPos, c_uEnd - uPos);
		uPos = c_uEnd;
	}
	EXPECT_EQ(RunTool(K4_KEYGEN_PATH, "ensure old.keys"), 0);
	EXPECT_EQ(Read("old.keys"), c_strAdded);	// a complete file is left alone
	EXPECT_EQ(RunTool(K4PROTO_PATH, "sample --keys old.keys out"), 0) << Read("err.txt");
}

TEST(ProtoTool, TheSampleTablesDumpThroughTheClientsReaders)
{
	ASSERT_EQ(RunTool(K4PACK_PATH, "keygen keys.txt"), 0);
	ASSERT_EQ(RunTool(K4PACK_PATH, "keygen other.txt"), 0);
	ASSERT_EQ(RunTool(K4PROTO_PATH, "sample --keys keys.txt src"), 0) << Read("err.txt");
	for (const char* c_szFile : {"locale/vesk/item_list.txt", "locale/vesk/item_proto", "locale/vesk/itemdesc.txt", "locale/vesk/mob_proto",
	                             "locale/vesk/insult.txt", "locale/vesk/lang1.cvt", "locale/vesk/lang3.cvt", "locale/item_list.txt",
	                             "locale/item_proto", "locale/itemdesc.txt", "locale/shiningtable.txt", "locale/mob_proto",
	                             "locale/mob_specular.txt"})
		EXPECT_TRUE(std::filesystem::exists(std::string("src/") + c_szFile)) << c_szFile;
	for (const auto& c_rkEntry : std::filesystem::recursive_directory_iterator("src"))
		for (char c : c_rkEntry.path().filename().string())
			EXPECT_FALSE(c >= 'A' && c <= 'Z') << c_rkEntry.path();
	EXPECT_EQ(std::filesystem::file_size("src/locale/vesk/lang2.cvt"), 4752u);

	ASSERT_EQ(RunTool(K4PROTO_PATH, "dump --keys keys.txt src/locale/vesk/item_proto"), 0) << Read("err.txt");
	const std::string c_strItems = Read("out.txt");
	for (const char* c_szLine : {"10\tsword\tKilic\ttype 1/0", "2000\tbow\tYay\ttype 1/2", "11200\tarmour\tZirh\ttype 2/0\trange 0\tsize 2\tvalue3 1\tspecular 50",
	                             "73001\thair", "41001\tcostume", "19\tsword+9"})
		EXPECT_NE(c_strItems.find(c_szLine), std::string::npos) << c_szLine << "\n" << c_strItems;
	ASSERT_EQ(RunTool(K4PROTO_PATH, "dump --keys keys.txt src/locale/item_proto"), 0) << Read("err.txt");
	EXPECT_NE(Read("out.txt").find("27001\tpotion\tIksir\ttype 3/0\trange 10"), std::string::npos) << Read("out.txt");
	ASSERT_EQ(RunTool(K4PROTO_PATH, "dump --keys keys.txt src/locale/vesk/mob_proto"), 0) << Read("err.txt");
	EXPECT_NE(Read("out.txt").find("101\tKurt\ttype 0\trank 0\tlevel 5\tclick 1\tcolor ff8080c0"), std::string::npos) << Read("out.txt");

	EXPECT_EQ(RunTool(K4PROTO_PATH, "dump --keys other.txt src/locale/vesk/item_proto"), 1);
	EXPECT_NE(Read("err.txt").find("CPythonItem::LoadItemTable: invalid item_proto[item_proto] compressed block"), std::string::npos)
	    << Read("err.txt");
	EXPECT_EQ(RunTool(K4PROTO_PATH, "dump --keys other.txt src/locale/mob_proto"), 1);
	EXPECT_EQ(RunTool(K4PROTO_PATH, "dump --keys keys.txt src/locale/missing"), 1);
}

// The sample skill tables read back through the skill table's readers: the descriptions alone,
// then the balance table over them (its damage formula rewritten into minimum and maximum forms,
// its cool time, costs and range); a balance table without descriptions beside it is refused.
TEST(ProtoTool, TheSampleSkillTablesDumpThroughTheSkillReaders)
{
	ASSERT_EQ(RunTool(K4PACK_PATH, "keygen keys.txt"), 0);
	std::filesystem::create_directories("skills");
	std::filesystem::create_directories("lone");
	const std::string c_strSample = std::string(K4_SOURCE_DIR) + "/data/locale/vesk/";
	for (const char* c_szFile : {"SkillDesc.txt", "SkillTable.txt"})
		std::filesystem::copy_file(c_strSample + c_szFile, std::string("skills/") + c_szFile, std::filesystem::copy_options::overwrite_existing);
	std::filesystem::copy_file(c_strSample + "SkillTable.txt", "lone/SkillTable.txt", std::filesystem::copy_options::overwrite_existing);

	ASSERT_EQ(RunTool(K4PROTO_PATH, "dump --keys keys.txt skills/SkillDesc.txt"), 0) << Read("err.txt");
	const std::string c_strDesc = Read("out.txt");
	for (const char* c_szLine : {"1\tUclu Kesik\ttype 1\tmotion 31\tlevels 0/20\tcool \tsp \t", "affect Hasar %.0f-%.0f [k*50] [k*80]",
	                             "94\tKalkan\ttype 2\tmotion 36\t", "121\tGozlem\ttype 1\tmotion 0\tlevels 1/20\t"})
		EXPECT_NE(c_strDesc.find(c_szLine), std::string::npos) << c_szLine << "\n" << c_strDesc;

	ASSERT_EQ(RunTool(K4PROTO_PATH, "dump --keys keys.txt skills/SkillTable.txt"), 0) << Read("err.txt");
	const std::string c_strTable = Read("out.txt");
	for (const char* c_szLine : {"1\tUclu Kesik\ttype 1\tmotion 31\tlevels 0/20\tcool 12-k*4\tsp k*40+10\t",
	                             "affect Hasar %.0f-%.0f [min(10,20)+minatk* 3] [max(10,20)+maxatk* 3]",
	                             "affect Saldiri hizi +%.0f%% [k*25] []\taffect Suren %.0f sn [60+k*120] []",
	                             "3\tOfke\ttype 1\tmotion 34\tlevels 0/20\tcool 30\tsp k*30\tcontinuation 2+k*3\tduration 60+k*120\trange 0",
	                             "94\tKalkan\ttype 2\tmotion 36\tlevels 0/20\tcool 20\tsp k*50\tcontinuation \tduration 120+k*60\trange 800"})
		EXPECT_NE(c_strTable.find(c_szLine), std::string::npos) << c_szLine << "\n" << c_strTable;

	EXPECT_EQ(RunTool(K4PROTO_PATH, "dump --keys keys.txt lone/SkillTable.txt"), 1);
	EXPECT_NE(Read("err.txt").find("cannot read the skill descriptions SkillDesc.txt"), std::string::npos) << Read("err.txt");
}
