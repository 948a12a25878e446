/*
 * Deletes leftovers of older installations and of interrupted saves. The obsolete files are found
 * by fixed names and masks, and the larger clean-ups start only when the new root pack is present,
 * so an installation without it keeps its old files. The kind of an entry is asked before it is
 * removed or a folder is listed, which keeps real folders from being deleted as files and linked
 * ones from being entered. Stale saves are left to the platform's atomic-write clean-up, with a
 * name test per folder that limits it to the client's own files.
 */
#include "app/ObsoleteFiles.h"

#include "platform/File.h"
#include "platform/ProgramPath.h"

#include <vector>

// The index names of earlier per-server editions are set per edition at build time.
#ifndef K4_OBSOLETE_INDEX_NAMES
#define K4_OBSOLETE_INDEX_NAMES
#endif

namespace
{
	// Folders and missing entries both fail this test, so callers need no separate check for
	// existence.
	bool IsRemovable(platform::EEntryKind eKind)
	{
		return eKind == platform::ENTRY_FILE || eKind == platform::ENTRY_LINK;
	}

	void RemoveIfFile(const std::string& c_strPath)
	{
		if (IsRemovable(platform::GetEntryKind(c_strPath.c_str())))
			platform::RemoveEntry(c_strPath.c_str());
	}

	// The matching files and links of a real folder (a linked folder is not entered).
	void RemoveMatches(const std::string& c_strFolder, const char* c_szMask)
	{
		// A link to a folder reports its own kind, not ENTRY_DIRECTORY, and so stops here.
		if (platform::GetEntryKind(c_strFolder.c_str()) != platform::ENTRY_DIRECTORY)
			return;
		std::vector<platform::SFolderEntry> kEntries;
		if (!platform::ListFolder(c_strFolder.c_str(), c_szMask, kEntries))
			return;
		// The list is complete before the first removal, so deleting does not disturb the listing.
		for (const platform::SFolderEntry& c_rkEntry : kEntries)
			if (IsRemovable(c_rkEntry.eKind))
				platform::RemoveEntry((c_strFolder + "/" + c_rkEntry.strName).c_str());
	}

	bool IsDigits(const std::string& c_str, size_t uFrom, size_t uTo)
	{
		// An empty range is refused, which is how names without a number, such as "NAME_.tga" or
		// ".jpg", fail. It also catches a start beyond the end.
		if (uFrom >= uTo || uTo > c_str.size())
			return false;
		for (size_t i = uFrom; i < uTo; ++i)
			if (c_str[i] < '0' || c_str[i] > '9')
				return false;
		return true;
	}

	// The files the client saves in its working folder.
	bool IsWorkingFolderSave(const std::string& c_strName)
	{
		return c_strName == "ruvak2.cfg" || c_strName == "touch.cfg" || c_strName == "interface.cfg" ||
		       c_strName == "grafik_kontrol.tmp";
	}

	// A guild mark image, "NAME_N.tga".
	bool IsMarkImageSave(const std::string& c_strName)
	{
		const size_t c_uBar = c_strName.rfind('_');
		// For "NAME_12.tga" the bar is at 4 and the size is 11, so positions 5 and 6 must be
		// digits. The bar may not come first, as the name before it would be empty.
		return c_uBar != std::string::npos && c_uBar > 0 && c_strName.size() > 4 &&
		       c_strName.compare(c_strName.size() - 4, 4, ".tga") == 0 && IsDigits(c_strName, c_uBar + 1, c_strName.size() - 4);
	}

	// A guild symbol, "N.jpg".
	bool IsMarkSymbolSave(const std::string& c_strName)
	{
		return c_strName.size() > 4 && c_strName.compare(c_strName.size() - 4, 4, ".jpg") == 0 &&
		       IsDigits(c_strName, 0, c_strName.size() - 4);
	}

	// A screen shot, "MMDD_hhmmss.jpg" or "MMDD_hhmmss_N.jpg".
	bool IsScreenShotSave(const std::string& c_strName)
	{
		// The size test comes first, so index 4 exists. The shortest form is 4 digits, a bar, 6
		// digits and ".jpg", 15 characters in all.
		if (c_strName.size() < 15 || !IsDigits(c_strName, 0, 4) || c_strName[4] != '_' || !IsDigits(c_strName, 5, 11) ||
		    c_strName.compare(c_strName.size() - 4, 4, ".jpg") != 0)
			return false;
		// "0314_120000_2.jpg" has 17 characters: the second bar is at 11 and the number fills
		// position 12 alone.
		return c_strName.size() == 15 || (c_strName[11] == '_' && IsDigits(c_strName, 12, c_strName.size() - 4));
	}
}

bool FileExistsByPattern(const std::string& c_strFolder, const char* c_szMask)
{
	std::vector<platform::SFolderEntry> kEntries;
	// A folder that cannot be listed counts as having no match.
	return platform::ListFolder(c_strFolder.c_str(), c_szMask, kEntries) && !kEntries.empty();
}

void RemoveStaleMilesFilter(const std::string& c_strProgramFolder)
{
	if (c_strProgramFolder.empty())
		return;
	// Checks the folder itself because RemoveIfFile looks only at the last part of the path and
	// would otherwise reach through a linked "miles".
	if (platform::GetEntryKind((c_strProgramFolder + "/miles").c_str()) == platform::ENTRY_DIRECTORY)
		RemoveIfFile(c_strProgramFolder + "/miles/svside_client.flt");
}

void RemoveObsoletePackFiles(const std::string& c_strPackFolder)
{
	// Any kind of entry named "root.pck" satisfies this test; only its absence stops the clean-up.
	if (c_strPackFolder.empty() || platform::GetEntryKind(c_strPackFolder.c_str()) != platform::ENTRY_DIRECTORY ||
		platform::GetEntryKind((c_strPackFolder + "/root.pck").c_str()) == platform::ENTRY_MISSING)
		return;
	// K4_OBSOLETE_INDEX_NAMES may be empty: the comma left before the brace is allowed in an
	// initialiser list. When set, it must expand to string literals separated by commas.
	static const char* const c_aszMasks[] = {"*.eix", "*.epk", "*.rdch", "cshybridcrypt_.dat", K4_OBSOLETE_INDEX_NAMES};
	for (const char* c_szMask : c_aszMasks)
		RemoveMatches(c_strPackFolder, c_szMask);
}

void RemoveObsoleteClientFiles(const std::string& c_strProgramFolder)
{
	if (c_strProgramFolder.empty() ||
		platform::GetEntryKind((c_strProgramFolder + "/pack/root.pck").c_str()) == platform::ENTRY_MISSING)
		return;
	static const char* const c_aszFiles[] =
	{
		"python27.dll", "python22.dll", "granny2.dll", "SpeedTreeRT.dll", "MSS32.DLL", "devil.dll", "ilu.dll",
		"d3dx9_43.dll", "libcef.dll", "chrome_elf.dll", "libEGL.dll", "libGLESv2.dll", "d3dcompiler_47.dll",
		"cef.pak", "cef_100_percent.pak", "cef_200_percent.pak", "cef_extensions.pak", "devtools_resources.pak",
		"icudtl.dat", "snapshot_blob.bin", "v8_context_snapshot.bin", "2010ClientHelper.dll", "artpclnt.dll",
		"ijl15.dll", "MSVCRTD.DLL", "msvcp60.dll", "unicows.dll", "patchw32.dll", "errorlog.exe", "patch.cfg",
		"patch.ver",
	};
	for (const char* c_szFile : c_aszFiles)
		RemoveIfFile(c_strProgramFolder + "/" + c_szFile);

	struct SFolderMask { const char* c_szFolder; const char* c_szMask; };
	static const SFolderMask c_akFolders[] = {{"lib", "*.pyc"}, {"miles", "mss*"}, {"locales", "*.pak"}};
	for (const SFolderMask& c_rkFolder : c_akFolders)
	{
		const std::string c_strFolder = c_strProgramFolder + "/" + c_rkFolder.c_szFolder;
		// Without a match the folder is skipped entirely, so one that was already empty is not
		// removed.
		if (platform::GetEntryKind(c_strFolder.c_str()) != platform::ENTRY_DIRECTORY ||
			!FileExistsByPattern(c_strFolder, c_rkFolder.c_szMask))
			continue;
		RemoveMatches(c_strFolder, c_rkFolder.c_szMask);
		platform::RemoveEmptyFolder(c_strFolder.c_str());	// refused while anything else is left
	}
}

int RemoveStaleSaveFiles(const std::string& c_strScreenShotFolder)
{
	// "." and "mark" are relative, so the working folder must be set before this call.
	int iRemoved = platform::RemoveStaleAtomicWriteFiles(".", IsWorkingFolderSave);
	if (platform::GetEntryKind("mark") == platform::ENTRY_DIRECTORY)
	{
		iRemoved += platform::RemoveStaleAtomicWriteFiles("mark", IsMarkImageSave);
		std::vector<platform::SFolderEntry> kEntries;
		// Goes one level down only, and a linked folder has another kind and is passed over.
		if (platform::ListFolder("mark", "*", kEntries))
			for (const platform::SFolderEntry& c_rkEntry : kEntries)
				if (c_rkEntry.eKind == platform::ENTRY_DIRECTORY)
					iRemoved += platform::RemoveStaleAtomicWriteFiles(("mark/" + c_rkEntry.strName).c_str(), IsMarkSymbolSave);
	}
	if (!c_strScreenShotFolder.empty() && platform::GetEntryKind(c_strScreenShotFolder.c_str()) == platform::ENTRY_DIRECTORY)
		iRemoved += platform::RemoveStaleAtomicWriteFiles(c_strScreenShotFolder.c_str(), IsScreenShotSave);
	return iRemoved;
}
