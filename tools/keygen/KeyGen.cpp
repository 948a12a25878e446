// The build's key generator, built and run before the client's libraries; it links libsodium
// only. "ensure FILE" writes a new key file once (an existing valid file is kept; one written
// before the locale address key or the game table keys existed gets them added, its other keys
// unchanged); "tables
// FILE OUT" writes the source of the tables from which the client assembles its keys. The
// signing seed never reaches the tables.
#include "base/PackKeyFile.h"
#include "base/PackKeyTables.h"

#include <sodium.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace
{
	bool ReadFileText(const std::string& c_rstrName, std::string& rstrOut)
	{
		std::ifstream kIn(c_rstrName, std::ios::binary);
		if (!kIn)
			return false;
		rstrOut.assign(std::istreambuf_iterator<char>(kIn), std::istreambuf_iterator<char>());
		return !kIn.bad();
	}

	// Writes under a temporary name, then renames into place.
	bool WriteFileReplacing(const std::string& c_rstrName, const std::string& c_rstrText, bool bPrivate)
	{
		std::string strTemp = c_rstrName + ".tmp";
		{
			std::ofstream kOut(strTemp, std::ios::binary | std::ios::trunc);
			if (!kOut)
				return false;
			if (bPrivate)
				std::filesystem::permissions(strTemp, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
				                             std::filesystem::perm_options::replace);
			kOut << c_rstrText;
			if (!kOut.flush())
				return false;
		}
		std::error_code ec;
		std::filesystem::rename(strTemp, c_rstrName, ec);
		return !ec;
	}

	// A development key file also gets a key pair for the loopback test servers: the client's
	// tables take the public half, the test server program the seed.
	void AddServerKeyPair(SPackKeySet& rkKeys)
	{
		uint8_t abySecret[crypto_sign_SECRETKEYBYTES];
		randombytes_buf(rkKeys.abyServerSeed, sizeof(rkKeys.abyServerSeed));
		crypto_sign_seed_keypair(rkKeys.abyServerKey, abySecret, rkKeys.abyServerSeed);
		sodium_memzero(abySecret, sizeof(abySecret));
		rkKeys.bHasServerKey  = true;
		rkKeys.bHasServerSeed = true;
	}

	int Ensure(const std::string& c_rstrFile)
	{
		std::string strText;
		std::error_code ec;
		if (std::filesystem::exists(c_rstrFile, ec) || ec)
		{
			// An existing key file is never replaced, not even one that cannot be read.
			if (!ReadFileText(c_rstrFile, strText))
			{
				std::fprintf(stderr, "k4_keygen: %s exists but cannot be read\n", c_rstrFile.c_str());
				return 1;
			}
			SPackKeySet kKeys;
			std::string strError;
			bool bOk = ParsePackKeyFile(strText.data(), strText.size(), kKeys, &strError);
			sodium_memzero(strText.data(), strText.size());
			if (!bOk)
			{
				std::fprintf(stderr, "k4_keygen: %s is not a key file: %s\n", c_rstrFile.c_str(), strError.c_str());
				return 1;
			}
			if (!kKeys.bHasLocaleAddrKey || !kKeys.bHasItemTableKey || !kKeys.bHasMobTableKey ||
			    (!kKeys.bHasServerKey && kKeys.bHasSignSeed))
			{
				if (!kKeys.bHasLocaleAddrKey)
					randombytes_buf(kKeys.abyLocaleAddrKey, sizeof(kKeys.abyLocaleAddrKey));
				if (!kKeys.bHasItemTableKey)
					randombytes_buf(kKeys.abyItemTableKey, sizeof(kKeys.abyItemTableKey));
				if (!kKeys.bHasMobTableKey)
					randombytes_buf(kKeys.abyMobTableKey, sizeof(kKeys.abyMobTableKey));
				kKeys.bHasLocaleAddrKey = true;
				kKeys.bHasItemTableKey  = true;
				kKeys.bHasMobTableKey   = true;
				if (!kKeys.bHasServerKey && kKeys.bHasSignSeed)
					AddServerKeyPair(kKeys);
				std::string strOut = FormatPackKeyFile(kKeys, true);
				bOk = WriteFileReplacing(c_rstrFile, strOut, true);
				sodium_memzero(strOut.data(), strOut.size());
				if (!bOk)
				{
					WipePackKeySet(kKeys);
					std::fprintf(stderr, "k4_keygen: cannot add the missing keys to %s\n", c_rstrFile.c_str());
					return 1;
				}
				std::printf("k4_keygen: added the missing keys to %s\n", c_rstrFile.c_str());
			}
			WipePackKeySet(kKeys);
			return 0;
		}
		SPackKeySet kKeys;
		if (!GeneratePackKeySet(kKeys))
		{
			std::fprintf(stderr, "k4_keygen: cannot generate keys\n");
			return 1;
		}
		AddServerKeyPair(kKeys);
		std::string strOut = FormatPackKeyFile(kKeys, true);
		WipePackKeySet(kKeys);
		std::filesystem::path kParent = std::filesystem::path(c_rstrFile).parent_path();
		if (!kParent.empty())
			std::filesystem::create_directories(kParent, ec);
		bool bOk = WriteFileReplacing(c_rstrFile, strOut, true);
		sodium_memzero(strOut.data(), strOut.size());
		if (!bOk)
		{
			std::fprintf(stderr, "k4_keygen: cannot write %s\n", c_rstrFile.c_str());
			return 1;
		}
		std::printf("k4_keygen: new key file %s\n", c_rstrFile.c_str());
		return 0;
	}

	// The permutation and masks come from the key itself (keyed BLAKE2b), so the same key file
	// always gives the same source text and the build does not relink for nothing.
	void MakeTable(const uint8_t* c_pbyKey, size_t uKeySize, const char* c_szLabel, SPackKeyTable& rkTable)
	{
		uint8_t abyKey[32] = {};
		std::memcpy(abyKey, c_pbyKey, uKeySize);
		uint8_t abyStream[96];
		crypto_generichash(abyStream, 64, reinterpret_cast<const uint8_t*>(c_szLabel), std::strlen(c_szLabel), abyKey, 32);
		crypto_generichash(abyStream + 64, 32, abyStream, 64, abyKey, 32);
		for (uint32_t i = 0; i < 32; ++i)
			rkTable.abyPermutation[i] = uint8_t(i);
		for (uint32_t i = 31; i > 0; --i)
		{
			uint32_t j = abyStream[i] % (i + 1);
			std::swap(rkTable.abyPermutation[i], rkTable.abyPermutation[j]);
		}
		std::memcpy(rkTable.abyMask, abyStream + 32, 32);
		ScramblePackKey(abyKey, rkTable);
		sodium_memzero(abyKey, sizeof(abyKey));
		sodium_memzero(abyStream, sizeof(abyStream));
	}

	void WriteArray(std::ostringstream& rkOut, const uint8_t* c_pby)
	{
		rkOut << "\t{";
		for (uint32_t i = 0; i < 32; ++i)
			rkOut << (i ? ", " : "") << unsigned(c_pby[i]);
		rkOut << "},\n";
	}

	void WriteTable(std::ostringstream& rkOut, const char* c_szName, const SPackKeyTable& c_rkTable)
	{
		rkOut << "const SPackKeyTable " << c_szName << " = {\n";
		WriteArray(rkOut, c_rkTable.abySource);
		WriteArray(rkOut, c_rkTable.abyPermutation);
		WriteArray(rkOut, c_rkTable.abyMask);
		rkOut << "};\n\n";
	}

	int Tables(const std::string& c_rstrFile, const std::string& c_rstrOut)
	{
		std::string strText;
		SPackKeySet kKeys;
		std::string strError;
		if (!ReadFileText(c_rstrFile, strText) || !ParsePackKeyFile(strText.data(), strText.size(), kKeys, &strError))
		{
			std::fprintf(stderr, "k4_keygen: cannot read the key file %s %s\n", c_rstrFile.c_str(), strError.c_str());
			return 1;
		}
		sodium_memzero(strText.data(), strText.size());
		SPackKeyTable kArchive, kPublic, kObject, kLocaleAddr;
		MakeTable(kKeys.abyArchiveKey, 32, "archive", kArchive);
		MakeTable(kKeys.abyPublicKey, 32, "public", kPublic);
		MakeTable(kKeys.abyObjectKey, 16, "object", kObject);
		MakeTable(kKeys.abyLocaleAddrKey, 16, "localeaddr", kLocaleAddr);	// zeros when the file has none
		const bool bHasLocaleAddr = kKeys.bHasLocaleAddrKey;
		SPackKeyTable kItemTable, kMobTable;
		MakeTable(kKeys.abyItemTableKey, 16, "itemproto", kItemTable);	// zeros when the file has none
		MakeTable(kKeys.abyMobTableKey, 16, "mobproto", kMobTable);
		const bool bHasItemTable = kKeys.bHasItemTableKey;
		const bool bHasMobTable  = kKeys.bHasMobTableKey;
		SPackKeyTable kServer;
		MakeTable(kKeys.abyServerKey, 32, "server", kServer);	// zeros when the file has none
		const bool     bHasServer     = kKeys.bHasServerKey;
		const bool     bHasHelloBuild = kKeys.bHasHelloBuild;
		const uint32_t dwHelloBuild   = uint32_t(kKeys.abyHelloBuild[0]) << 24 | uint32_t(kKeys.abyHelloBuild[1]) << 16 |
		                                uint32_t(kKeys.abyHelloBuild[2]) << 8 | kKeys.abyHelloBuild[3];
		WipePackKeySet(kKeys);

		std::ostringstream kOut;
		kOut << "// Generated by k4_keygen from the build's key file; do not edit, do not commit.\n"
		     << "#include \"base/PackKeyTables.h\"\n\n";
		WriteTable(kOut, "g_kPackArchiveKeyTable", kArchive);
		WriteTable(kOut, "g_kPackPublicKeyTable", kPublic);
		WriteTable(kOut, "g_kObjectKeyTable", kObject);
		WriteTable(kOut, "g_kLocaleAddrKeyTable", kLocaleAddr);
		kOut << "const bool g_bHasLocaleAddrKey = " << (bHasLocaleAddr ? "true" : "false") << ";\n";
		WriteTable(kOut, "g_kItemTableKeyTable", kItemTable);
		kOut << "const bool g_bHasItemTableKey = " << (bHasItemTable ? "true" : "false") << ";\n";
		WriteTable(kOut, "g_kMobTableKeyTable", kMobTable);
		kOut << "const bool g_bHasMobTableKey = " << (bHasMobTable ? "true" : "false") << ";\n";
		WriteTable(kOut, "g_kServerChannelKeyTable", kServer);
		kOut << "const bool g_bHasServerChannelKey = " << (bHasServer ? "true" : "false") << ";\n";
		kOut << "const bool g_bHasHelloBuild = " << (bHasHelloBuild ? "true" : "false") << ";\n";
		kOut << "const uint32_t g_dwHelloBuild = " << dwHelloBuild << "u;\n";

		std::string strOld;
		if (ReadFileText(c_rstrOut, strOld) && strOld == kOut.str())
			return 0;
		if (!WriteFileReplacing(c_rstrOut, kOut.str(), false))
		{
			std::fprintf(stderr, "k4_keygen: cannot write %s\n", c_rstrOut.c_str());
			return 1;
		}
		return 0;
	}
}

int main(int argc, char** argv)
{
	if (sodium_init() < 0)
	{
		std::fprintf(stderr, "k4_keygen: libsodium cannot be initialised\n");
		return 1;
	}
	if (argc == 3 && std::strcmp(argv[1], "ensure") == 0)
		return Ensure(argv[2]);
	if (argc == 4 && std::strcmp(argv[1], "tables") == 0)
		return Tables(argv[2], argv[3]);
	std::fprintf(stderr, "usage: k4_keygen ensure KEYFILE | k4_keygen tables KEYFILE OUT.cpp\n");
	return 2;
}
