// k4proto: writes and reads back the game tables.
//   k4proto sample --keys FILE OUTDIR     the sample locale's tables under OUTDIR/locale/
//   k4proto dump --keys FILE TABLE        an "item_proto" or "mob_proto" read by the client's reader;
//                                         a "SkillDesc.txt", or a "SkillTable.txt" over the
//                                         "SkillDesc.txt" beside it, read by the skill table's readers
#include "tools/k4proto/SampleLocale.h"

#include "base/ByteReader.h"
#include "base/LZObject.h"
#include "base/PackKeys.h"
#include "base/UldaPackManager.h"
#include "game/ItemManager.h"
#include "game/PythonNonPlayer.h"
#include "game/PythonSkill.h"
#include "platform/File.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
	// Returns 2 for a wrong command line; failures while working return 1.
	int Usage()
	{
		std::fprintf(stderr, "usage: k4proto sample --keys FILE OUTDIR | dump --keys FILE TABLE\n");
		return 2;
	}

	// Loads the key file for both commands and prints its own messages, so main only has to return
	// 1. A file that parses is still refused unless it holds both the item and the mob table key,
	// even if the command would need just one of them.
	bool ReadKeys(const char* c_szFileName, SPackKeySet* pkOut)
	{
		std::vector<uint8_t> kBytes;
		std::string strError;
		// If the file cannot be read the parser is not run, strError stays empty and the message
		// ends with the file name; otherwise the parser's reason follows it.
		if (!platform::ReadWholeFile(c_szFileName, kBytes) ||
		    !ParsePackKeyFile(reinterpret_cast<const char*>(kBytes.data()), kBytes.size(), *pkOut, &strError))
		{
			std::fprintf(stderr, "k4proto: cannot read the key file %s %s\n", c_szFileName, strError.c_str());
			return false;
		}
		if (!pkOut->bHasItemTableKey || !pkOut->bHasMobTableKey)
		{
			std::fprintf(stderr, "k4proto: %s has no game table keys (k4_keygen ensure adds them)\n", c_szFileName);
			return false;
		}
		return true;
	}

	bool SameNameIgnoringCase(const std::string& c_strLeft, const char* c_szRight)
	{
		const std::string c_strRight = c_szRight;
		if (c_strLeft.size() != c_strRight.size())
			return false;
		// The casts matter: std::tolower is undefined for negative values, which plain char can
		// give for bytes above 127 in a file name.
		for (size_t i = 0; i < c_strLeft.size(); ++i)
			if (std::tolower(static_cast<unsigned char>(c_strLeft[i])) != std::tolower(static_cast<unsigned char>(c_strRight[i])))
				return false;
		return true;
	}

	// The skill records as the skill table's readers leave them. "SkillTable.txt" only fills
	// records the descriptions made, so the "SkillDesc.txt" of the same folder is read first.
	int DumpSkills(const std::string& c_strName, bool bTable)
	{
		CPythonSkill kSkills;
		// The companion file's spelling follows the table's, which counts on case-sensitive file
		// systems: "skilltable.txt" looks for "skilldesc.txt", and any other spelling, such as
		// "SKILLTABLE.TXT", for "SkillDesc.txt".
		const char* c_szDesc = !bTable ? c_strName.c_str() : c_strName == "skilltable.txt" ? "skilldesc.txt" : "SkillDesc.txt";
		if (!kSkills.RegisterSkillDesc(c_szDesc))
		{
			std::fprintf(stderr, "k4proto: cannot read the skill descriptions %s\n", c_szDesc);
			return 1;
		}
		if (bTable && !kSkills.RegisterSkillTable(c_strName.c_str()))
		{
			std::fprintf(stderr, "k4proto: cannot read %s\n", c_strName.c_str());
			return 1;
		}
		// One line per skill with tab-separated fields. The affects come last because their number
		// varies, and the newline is printed only after them.
		for (const auto& c_rkEntry : kSkills.GetSkillDataMap())
		{
			const CPythonSkill::SSkillData& d = c_rkEntry.second;
			std::printf("%u\t%s\ttype %u\tmotion %u\tlevels %u/%u\tcool %s\tsp %s\tcontinuation %s\tduration %s\trange %u",
			            d.dwSkillIndex, d.strName.c_str(), d.byType, d.wMotionIndex, d.byLevelLimit, d.byMaxLevel, d.strCoolTimeFormula.c_str(),
			            d.strNeedSPFormula.c_str(), d.strContinuationSPFormula.c_str(), d.strDuration.c_str(), d.dwTargetRange);
			for (const CPythonSkill::SAffectData& c_rkAffect : d.AffectDataVector)
				std::printf("\taffect %s [%s] [%s]", c_rkAffect.strAffectDescription.c_str(), c_rkAffect.strAffectMinFormula.c_str(),
				            c_rkAffect.strAffectMaxFormula.c_str());
			std::printf("\n");
		}
		return 0;
	}

	// The client's readers take names relative to the working folder: the dump works in the
	// table's own folder.
	int Dump(const char* c_szPath)
	{
		std::error_code kError;
		// Made absolute before the working folder changes; a relative path would afterwards be
		// resolved against the wrong folder. From the next line on the table is opened by its bare
		// file name.
		const std::filesystem::path c_kPath = std::filesystem::absolute(c_szPath, kError);
		std::filesystem::current_path(c_kPath.parent_path(), kError);
		const std::string c_strName = c_kPath.filename().string();
		const char* c_szFileName = c_strName.c_str();
		CUldaPackManager kPacks;
		CLZO             kLZO;
		// The skill files are told by name, in any letter case, before anything is opened. The
		// other tables may have any name and are told apart by their first four bytes.
		if (SameNameIgnoringCase(c_strName, "SkillDesc.txt") || SameNameIgnoringCase(c_strName, "SkillTable.txt"))
			return DumpSkills(c_strName, SameNameIgnoringCase(c_strName, "SkillTable.txt"));
		CMappedFile      kFile;
		const void*      c_pvData = nullptr;
		if (!kPacks.Get(kFile, c_szFileName, &c_pvData))
		{
			std::fprintf(stderr, "k4proto: cannot read %s\n", c_szFileName);
			return 1;
		}
		CByteReader kReader(c_pvData, kFile.Size());
		uint32_t dwMagic = 0;
		kReader.ReadU32(&dwMagic);
		// The file was opened here just for this word; the chosen reader loads it again by name.
		// Whatever does not start with the mob magic goes to the item reader, whose result decides
		// whether it was a table.
		if (dwMagic == MOB_TABLE_MAGIC)
		{
			CPythonNonPlayer kMobs;
			if (!kMobs.LoadNonPlayerData(c_szFileName))
				return 1;
			for (const auto& c_rkEntry : kMobs.GetTableMap())
			{
				const TMobTable& t = *c_rkEntry.second;
				std::printf("%u\t%s\ttype %u\trank %u\tlevel %u\tclick %u\tcolor %08x\n", t.dwVnum, t.szLocaleName, t.bType, t.bRank,
				            t.bLevel, t.bOnClickType, t.dwMonsterColor);
			}
			return 0;
		}
		CItemManager kItems;
		if (!kItems.LoadItemTable(c_szFileName))
			return 1;
		for (const auto& c_rkEntry : kItems.GetItemMap())
		{
			const SItemTable& t = c_rkEntry.second->GetRecord();
			// The column "value3" is index 3 of alValues, the fourth value. The icon name comes
			// from the item object and not from its table record.
			std::printf("%u\t%s\t%s\ttype %u/%u\trange %u\tsize %u\tvalue3 %d\tspecular %u\ticon %s\n", t.dwVnum, t.szName,
			            t.szLocaleName, t.bType, t.bSubType, t.dwVnumRange, t.bSize, t.alValues[3], t.bSpecular,
			            c_rkEntry.second->GetIconFileName().c_str());
		}
		return 0;
	}
}

int main(int argc, char** argv)
{
	const std::string c_strCommand = argc > 1 ? argv[1] : "";
	// Both commands have the same shape, so one test covers them: argv[3] is the key file and
	// argv[4] is OUTDIR or TABLE. Checking argc first keeps argv[2] from being read when it is not
	// there.
	if (argc != 5 || std::string(argv[2]) != "--keys")
		return Usage();
	SPackKeySet kKeys;
	// Keys are read before the command word is looked at, so an unknown command with an unusable
	// key file ends with 1 and not with the usage.
	if (!ReadKeys(argv[3], &kKeys))
		return 1;
	if (c_strCommand == "sample")
	{
		std::string strError;
		const bool c_bOk = ProtoWriter::WriteSampleLocale(argv[4], kKeys, &strError);
		// The writer uses the set until it returns, so the wipe comes after the call, and before
		// the result is tested so that both outcomes pass it.
		WipePackKeySet(kKeys);
		if (!c_bOk)
			std::fprintf(stderr, "k4proto: %s\n", strError.c_str());
		return c_bOk ? 0 : 1;
	}
	if (c_strCommand == "dump")
	{
		// Dump is passed no keys, so the set is installed as the key source before the local copy
		// is wiped and the readers run.
		SetPackKeySource(&kKeys);
		WipePackKeySet(kKeys);
		return Dump(argv[4]);
	}
	return Usage();
}
