// k4pack: the pack tool for people who build game data.
//   k4pack keygen FILE                       a new archive key, Ed25519 key pair and object key
//   k4pack build --keys FILE [options] OUT.pck (DIR | --list LISTFILE)
//   k4pack list [--keys FILE] ARCHIVE.pck
//   k4pack cat  [--keys FILE] ARCHIVE.pck NAME [-o OUT]
//   k4pack wcoz (--keys FILE | --xtea HEX32 | --plain) IN OUT
// list and cat read through the client's own archive reader and pack manager.
#include "base/ByteReader.h"
#include "base/LZObject.h"
#include "base/MappedFile.h"
#include "base/PackFile.h"
#include "base/PackKeys.h"
#include "base/UldaPackManager.h"

#include "platform/File.h"
#include "tools/packwriter/PackWriter.h"

#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
	// Returns 2, so a handler can end with "return Usage()" and a mistyped command line gives
	// another exit status than the 1 that Fail returns.
	int Usage()
	{
		std::fprintf(stderr,
		             "usage:\n"
		             "  k4pack keygen FILE\n"
		             "  k4pack build --keys FILE [--level N] [--store EXT]... [--plain] OUT.pck (DIR | --list LISTFILE)\n"
		             "      folder entries are zstd-compressed and enciphered; --store EXT keeps files with that\n"
		             "      extension uncompressed, --plain neither compresses nor enciphers. A list file has lines\n"
		             "      SOURCE<TAB>NAME[<TAB>FLAGS], FLAGS made of z (zstd) and e (enciphered), or -.\n"
		             "  k4pack list [--keys FILE] ARCHIVE.pck\n"
		             "  k4pack cat [--keys FILE] ARCHIVE.pck NAME [-o OUT]\n"
		             "  k4pack wcoz (--keys FILE | --xtea HEX32 | --plain) IN OUT\n");
		return 2;
	}

	// Puts the message on stderr, which keeps the stdout of list and cat free for their output,
	// and returns 1 for the handler to pass on as the exit status.
	int Fail(const std::string& c_rstrWhy)
	{
		std::fprintf(stderr, "k4pack: %s\n", c_rstrWhy.c_str());
		return 1;
	}

	// Reads and parses a key file for build and wcoz. On failure rstrError names the file in
	// either case: the parser's own message gets the path put in front. The caller owns the filled
	// set and wipes it once it is done with it.
	bool ReadKeys(const std::string& c_rstrFile, SPackKeySet& rkOut, std::string& rstrError)
	{
		std::vector<uint8_t> kBytes;
		if (!platform::ReadWholeFile(c_rstrFile.c_str(), kBytes))
		{
			rstrError = "cannot read the key file " + c_rstrFile;
			return false;
		}
		bool bOk = ParsePackKeyFile(reinterpret_cast<const char*>(kBytes.data()), kBytes.size(), rkOut, &rstrError);
		// The buffer holds the key file's text, so it is cleared before the result is looked at
		// and both outcomes pass through here.
		sodium_memzero(kBytes.data(), kBytes.size());
		if (!bOk)
			rstrError = c_rstrFile + ": " + rstrError;
		return bOk;
	}

	// Generates a key set, formats it as text and writes it to a path that must not exist yet. The
	// secrets are held twice on the way, as the set and as the text, and each copy is wiped as
	// soon as the next step no longer needs it.
	int KeyGen(const std::vector<std::string>& c_rkArgs)
	{
		if (c_rkArgs.size() != 1)
			return Usage();
		// Replacing a key file would lose the keys that existing archives were built with, so this
		// check comes before anything is generated.
		if (platform::FileExists(c_rkArgs[0].c_str()))
			return Fail(c_rkArgs[0] + " exists; a key file is never overwritten");
		SPackKeySet kKeys;
		if (!GeneratePackKeySet(kKeys))
			return Fail("cannot generate keys");
		std::string strText = FormatPackKeyFile(kKeys, true);
		WipePackKeySet(kKeys);
		bool bOk = platform::WriteFileAtomic(c_rkArgs[0].c_str(), strText.data(), strText.size());
		// Wiped before bOk is tested, so a failed write clears the text too.
		sodium_memzero(strText.data(), strText.size());
		if (!bOk)
			return Fail("cannot write " + c_rkArgs[0]);
		std::error_code ec;
		// Replaces the permission bits with read and write for the owner alone (0600). The
		// error_code form reports through ec instead of throwing.
		std::filesystem::permissions(c_rkArgs[0], std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
		                             std::filesystem::perm_options::replace, ec);
		return 0;
	}

	// One archive entry to be: the path it is read from, the name it gets in the archive, and its
	// PACK_FLAG bits. ReadListFile and ReadFolder both fill these, so Build handles either kind of
	// input with one loop.
	struct SInputFile
	{
		std::string strSource;
		std::string strName;
		uint8_t     byFlags;
	};

	// Turns the third field of a list line into PACK_FLAG bits. "ze" and "ez" give the same two
	// bits, "-" gives 0 and must stand alone, so "z-" is refused. rbyOut is overwritten even when
	// the result is false.
	bool ParseFlags(const std::string& c_rstr, uint8_t& rbyOut)
	{
		rbyOut = 0;
		if (c_rstr == "-")
			return true;
		for (char c : c_rstr)
		{
			if (c == 'z')
				rbyOut |= PACK_FLAG_COMPRESSED;
			else if (c == 'e')
				rbyOut |= PACK_FLAG_ENCIPHERED;
			else
				return false;
		}
		// An empty field is refused, so a line ending in a tab after the name is an error and does
		// not mean "no flags"; that is written "-".
		return !c_rstr.empty();
	}

	// Appends one SInputFile for each entry line, in the order of the list. Blank lines and lines
	// starting with '#' are skipped, and the first malformed line ends the reading with its line
	// number in the message.
	bool ReadListFile(const std::string& c_rstrList, std::vector<SInputFile>& rkOut, std::string& rstrError)
	{
		std::vector<uint8_t> kBytes;
		if (!platform::ReadWholeFile(c_rstrList.c_str(), kBytes))
		{
			rstrError = "cannot read " + c_rstrList;
			return false;
		}
		// Relative sources are resolved against the folder of the list file, not the working
		// folder, so a list works from wherever the tool is started.
		std::filesystem::path kBase = std::filesystem::path(c_rstrList).parent_path();
		std::string strText(kBytes.begin(), kBytes.end());
		size_t uPos = 0;
		// The count also advances on the "continue" for blank and comment lines, so the number in
		// an error message matches the one an editor shows.
		for (uint32_t dwLine = 1; uPos < strText.size(); ++dwLine)
		{
			size_t uEnd = strText.find('\n', uPos);
			if (uEnd == std::string::npos)
				uEnd = strText.size();
			std::string strLine = strText.substr(uPos, uEnd - uPos);
			// For a last line without a newline uEnd is the text's size, so this moves uPos one
			// past it and the loop condition ends the reading.
			uPos = uEnd + 1;
			// Lists saved with CRLF line ends would otherwise carry a '\r' in their last field,
			// where it would spoil the name or be refused as a flag.
			if (!strLine.empty() && strLine.back() == '\r')
				strLine.pop_back();
			if (strLine.empty() || strLine[0] == '#')
				continue;
			std::vector<std::string> kFields;
			size_t uStart = 0;
			// Stores the fields that a tab ends; the push after the loop adds the rest of the
			// line. Two tabs therefore give three fields, and a line without tabs gives one and is
			// refused below.
			for (size_t uTab; (uTab = strLine.find('\t', uStart)) != std::string::npos; uStart = uTab + 1)
				kFields.push_back(strLine.substr(uStart, uTab - uStart));
			kFields.push_back(strLine.substr(uStart));
			SInputFile kFile;
			// A line without a FLAGS field keeps both bits. The --plain and --store options do not
			// reach list entries, since Build passes them to ReadFolder alone.
			kFile.byFlags = PACK_FLAG_COMPRESSED | PACK_FLAG_ENCIPHERED;
			if (kFields.size() < 2 || kFields.size() > 3 || kFields[0].empty() ||
			    (kFields.size() == 3 && !ParseFlags(kFields[2], kFile.byFlags)))
			{
				rstrError = c_rstrList + ":" + std::to_string(dwLine) + ": expected SOURCE<TAB>NAME[<TAB>FLAGS]";
				return false;
			}
			std::filesystem::path kSource(kFields[0]);
			kFile.strSource = (kSource.is_absolute() ? kSource : kBase / kSource).string();
			kFile.strName   = kFields[1];
			rkOut.push_back(kFile);
		}
		return true;
	}

	// Collects the regular files below a folder, at any depth, as entries with the default flags,
	// less compression for the extensions in c_rkStored.
	bool ReadFolder(const std::string& c_rstrDir, const std::vector<std::string>& c_rkStored, uint8_t byDefault,
	                std::vector<SInputFile>& rkOut, std::string& rstrError)
	{
		std::error_code ec;
		std::filesystem::recursive_directory_iterator it(c_rstrDir, ec), end;
		if (ec)
		{
			rstrError = "cannot list " + c_rstrDir;
			return false;
		}
		for (; it != end; it.increment(ec))
		{
			if (ec)
			{
				rstrError = "cannot list " + c_rstrDir;
				return false;
			}
			if (!it->is_regular_file())
				continue;
			SInputFile kFile;
			kFile.strSource = it->path().string();
			// The archive name is the path below the given folder with forward slashes on every
			// platform: with the folder "data", the file "data/ui/a.tga" becomes "ui/a.tga".
			kFile.strName   = std::filesystem::relative(it->path(), c_rstrDir).generic_string();
			kFile.byFlags   = byDefault;
			// The extension includes its dot and is only the last one, ".gz" for "a.tar.gz". The
			// comparison is case-sensitive, so ".TGA" is not matched by --store tga.
			std::string strExt = it->path().extension().string();
			if (std::find(c_rkStored.begin(), c_rkStored.end(), strExt) != c_rkStored.end())
				kFile.byFlags &= uint8_t(~PACK_FLAG_COMPRESSED);
			rkOut.push_back(kFile);
		}
		// Directory iteration has no specified order; sorting by name makes the entry order depend
		// on the names alone.
		std::sort(rkOut.begin(), rkOut.end(), [](const SInputFile& a, const SInputFile& b) { return a.strName < b.strName; });
		return true;
	}

	// Parses the options, loads the keys, gathers the input list and feeds each file to the pack
	// writer. Options and free arguments may be mixed in any order.
	int Build(const std::vector<std::string>& c_rkArgs)
	{
		std::string strKeys, strList, strOut, strDir;
		std::vector<std::string> kStored;
		int iLevel = 9;
		uint8_t byDefault = PACK_FLAG_COMPRESSED | PACK_FLAG_ENCIPHERED;
		std::vector<std::string> kFree;
		for (size_t i = 0; i < c_rkArgs.size(); ++i)
		{
			const std::string& a = c_rkArgs[i];
			// An option that is missing its value fails its own test below and falls through to
			// the '-' test, which prints the usage.
			bool bHasValue = i + 1 < c_rkArgs.size();
			if (a == "--keys" && bHasValue)
				strKeys = c_rkArgs[++i];
			else if (a == "--list" && bHasValue)
				strList = c_rkArgs[++i];
			else if (a == "--level" && bHasValue)
				iLevel = std::atoi(c_rkArgs[++i].c_str());
			else if (a == "--store" && bHasValue)
			{
				std::string strExt = c_rkArgs[++i];
				// Adds the missing dot so that "tga" and ".tga" mean the same. An empty value
				// stays empty and matches files that have no extension.
				kStored.push_back(strExt.empty() || strExt[0] == '.' ? strExt : "." + strExt);
			}
			else if (a == "--plain")
				byDefault = 0;
			else if (!a.empty() && a[0] == '-')
				return Usage();
			else
				kFree.push_back(a);
		}
		// The last test is true for the wrong pairings. With --list only OUT.pck may be free
		// (false == true passes on); without it both OUT.pck and DIR are needed (true == false
		// passes on). A list together with a folder, or neither, gives the usage.
		if (strKeys.empty() || kFree.empty() || kFree.size() > 2 || (strList.empty() == (kFree.size() == 1)))
			return Usage();
		strOut = kFree[0];

		SPackKeySet kKeys;
		std::string strError;
		if (!ReadKeys(strKeys, kKeys, strError))
			return Fail(strError);
		if (!kKeys.bHasSignSeed)
			return Fail(strKeys + " has no signing seed");

		std::vector<SInputFile> kFiles;
		bool bRead = strList.empty() ? ReadFolder(kFree[1], kStored, byDefault, kFiles, strError)
		                             : ReadListFile(strList, kFiles, strError);
		if (!bRead)
			return Fail(strError);

		CPackWriter kWriter(kKeys, iLevel);
		// The writer has been given the keys by now; nothing below may read kKeys.
		WipePackKeySet(kKeys);
		// Files are loaded one at a time. The output path is first handed over in Write, so an
		// unreadable source or a refused entry ends the build before OUT.pck is touched.
		for (const SInputFile& c_rkFile : kFiles)
		{
			std::vector<uint8_t> kData;
			if (!platform::ReadWholeFile(c_rkFile.strSource.c_str(), kData))
				return Fail("cannot read " + c_rkFile.strSource);
			if (!kWriter.AddEntry(c_rkFile.strName, kData.data(), kData.size(), c_rkFile.byFlags, &strError))
				return Fail(strError);
		}
		if (!kWriter.Write(strOut.c_str(), &strError))
			return Fail(strError);
		return 0;
	}

	// Common start of list and cat: the optional key file becomes the reader's key source.
	bool TakeKeysOption(std::vector<std::string>& rkArgs)
	{
		for (size_t i = 0; i + 1 < rkArgs.size(); ++i)
		{
			if (rkArgs[i] == "--keys")
			{
				if (!LoadPackKeySource(rkArgs[i + 1].c_str()))
					return false;
				// Removes the option and its value, so the callers can count what is left as plain
				// positional arguments.
				rkArgs.erase(rkArgs.begin() + long(i), rkArgs.begin() + long(i) + 2);
				break;
			}
		}
		return true;
	}

	// Takes its arguments by value because TakeKeysOption erases from them.
	int List(std::vector<std::string> kArgs)
	{
		if (!TakeKeysOption(kArgs))
			return 1;
		if (kArgs.size() != 1)
			return Usage();
		CPackFile kPack;
		if (!kPack.Load(kArgs[0].c_str()))
			return Fail("cannot open " + kArgs[0]);
		// Columns are the unpacked size, the stored size, the flags in the letters of a list file,
		// and the name.
		for (const SPackEntry& c_rkEntry : kPack.GetEntries())
			std::printf("%10u %10u %c%c %s\n", c_rkEntry.dwUnpackedSize, c_rkEntry.dwStoredSize,
			            (c_rkEntry.byFlags & PACK_FLAG_COMPRESSED) ? 'z' : '-',
			            (c_rkEntry.byFlags & PACK_FLAG_ENCIPHERED) ? 'e' : '-', c_rkEntry.strName.c_str());
		return 0;
	}

	int Cat(std::vector<std::string> kArgs)
	{
		if (!TakeKeysOption(kArgs))
			return 1;
		std::string strOut;
		for (size_t i = 0; i + 1 < kArgs.size(); ++i)
		{
			if (kArgs[i] == "-o")
			{
				strOut = kArgs[i + 1];
				kArgs.erase(kArgs.begin() + long(i), kArgs.begin() + long(i) + 2);
				break;
			}
		}
		if (kArgs.size() != 2)
			return Usage();
		std::string strKey = kArgs[0];
		// The pack manager is given the archive's name without its ending: "data/ui.pck" becomes
		// "data/ui". A name without the ending passes unchanged.
		if (strKey.size() > 4 && strKey.compare(strKey.size() - 4, 4, ".pck") == 0)
			strKey.resize(strKey.size() - 4);

		// The archive is mounted both as a listed archive and as the root archive, so that names
		// with and without a folder are found as the client finds them.
		CUldaPackManager kManager;
		kManager.SetSearchMode(1);
		if (!kManager.RegisterPack(strKey.c_str(), "") || !kManager.RegisterRootPack(strKey.c_str()))
			return Fail("cannot open " + kArgs[0]);
		CMappedFile kFile;
		const void* c_pvData = nullptr;
		if (!kManager.GetFromPack(kFile, kArgs[1].c_str(), &c_pvData))
			return Fail(kArgs[1] + ": not in " + kArgs[0]);
		if (!strOut.empty())
			return platform::WriteFileAtomic(strOut.c_str(), c_pvData, kFile.Size()) ? 0 : Fail("cannot write " + strOut);
		return std::fwrite(c_pvData, 1, kFile.Size(), stdout) == kFile.Size() ? 0 : 1;
	}

	// Makes a single compressed block from a file, enciphered with the object key of a key file,
	// with a key given in hex, or not at all.
	int Wcoz(const std::vector<std::string>& c_rkArgs)
	{
		if (c_rkArgs.size() != 4 && !(c_rkArgs.size() == 3 && c_rkArgs[0] == "--plain"))
			return Usage();
		uint32_t adwKey[4] = {};
		bool bCipher = c_rkArgs[0] != "--plain";
		if (c_rkArgs[0] == "--keys")
		{
			SPackKeySet kKeys;
			std::string strError;
			if (!ReadKeys(c_rkArgs[1], kKeys, strError))
				return Fail(strError);
			// BuildObjectKey is passed no key set, so the source has to be installed before it is
			// called; the local copy is wiped in between.
			SetPackKeySource(&kKeys);
			WipePackKeySet(kKeys);
			BuildObjectKey(adwKey);
		}
		else if (c_rkArgs[0] == "--xtea")
		{
			uint8_t aby[16];
			size_t uRead = 0;
			// 32 digits make 16 bytes, which are the four key words; the first eight digits fill
			// the first word. With no ignore set given, sodium_hex2bin accepts no separators, so
			// "01:02" style input is refused.
			if (c_rkArgs[1].size() != 32 ||
			    sodium_hex2bin(aby, 16, c_rkArgs[1].data(), 32, nullptr, &uRead, nullptr) != 0 || uRead != 16)
				return Fail("--xtea takes 32 hex digits");
			CByteReader kWords(aby, sizeof(aby));
			for (uint32_t& rdw : adwKey)
				kWords.ReadU32(&rdw);
		}
		else if (bCipher)
			return Usage();
		// Counted from the end because the forms differ in length: IN and OUT are arguments 1 and
		// 2 after --plain, but 2 and 3 when a key argument comes before them.
		const std::string& c_rstrIn  = c_rkArgs[c_rkArgs.size() - 2];
		const std::string& c_rstrOut = c_rkArgs[c_rkArgs.size() - 1];
		std::vector<uint8_t> kData, kBlock;
		if (!platform::ReadWholeFile(c_rstrIn.c_str(), kData))
			return Fail("cannot read " + c_rstrIn);
		bool bOk = BuildWcozBlock(kData.data(), kData.size(), bCipher ? adwKey : nullptr, kBlock);
		sodium_memzero(adwKey, sizeof(adwKey));
		if (!bOk)
			return Fail("cannot compress " + c_rstrIn);
		return platform::WriteFileAtomic(c_rstrOut.c_str(), kBlock.data(), kBlock.size()) ? 0 : Fail("cannot write " + c_rstrOut);
	}
}

int main(int argc, char** argv)
{
	if (argc < 2 || !InitSodiumOnce())
		return Usage();
	std::string strCommand = argv[1];
	// argc is at least 2 here, so the range is valid, and empty when the command stands alone.
	std::vector<std::string> kArgs(argv + 2, argv + argc);
	if (strCommand == "keygen")
		return KeyGen(kArgs);
	if (strCommand == "build")
		return Build(kArgs);
	if (strCommand == "list")
		return List(kArgs);
	if (strCommand == "cat")
		return Cat(kArgs);
	if (strCommand == "wcoz")
		return Wcoz(kArgs);
	return Usage();
}
