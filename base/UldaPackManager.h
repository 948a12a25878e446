#pragma once
// The file system of the client: every loader asks for a file by name and gets its bytes in a
// CMappedFile, from a mounted pack archive or from a loose file on disk. The search mode says
// which source is asked first; the other is asked when the first has no such file.
#include "base/MappedFile.h"
#include "base/PackFile.h"
#include "base/Singleton.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

enum : uint8_t
{
	PACK_SEARCH_DISK_FIRST = 0,	// the initial mode
	PACK_SEARCH_PACK_FIRST = 1,	// set by a valid pack list
};

class CUldaPackManager : public CSingleton<CUldaPackManager>
{
public:
	CUldaPackManager();
	~CUldaPackManager() override;	// deletes every archive, then the root archive

	void    SetSearchMode(uint8_t byMode) { m_bySearchMode = byMode; }
	uint8_t GetSearchMode() const         { return m_bySearchMode; }

	// Mounts c_szKey + ".pck" (the key is the path without ".pck", e.g. "pack/property"); true
	// when it is mounted or already was. False without a message when the file does not exist.
	// The mount prefix is read and ignored.
	bool RegisterPack(const char* c_szKey, const char* c_szPrefix);
	// Mounts c_szPath + ".pck" as the root archive (names without a folder), replacing the
	// previous one only when the new one loads.
	bool RegisterRootPack(const char* c_szPath);
	// Checks every entry of the root archive against the signed index (its place in the file and
	// its digest); false (the reader's error line written) when one fails or there is no root
	// archive.
	bool VerifyRootPack();
	bool HasRootPack() const { return m_pkRoot != nullptr; }

	// Fills rkFile with the whole file and *ppvData with its bytes; false when it cannot be read.
	// Archives first: a name of the root archive whose entry fails is not read from the disk.
	bool Get(CMappedFile& rkFile, const char* c_szFileName, const void** ppvData);
	bool GetFromPack(CMappedFile& rkFile, const char* c_szFileName, const void** ppvData);
	// The disk alone, relative to the working folder. Absolute names and names with a ".."
	// folder ("\" counts as a separator) are refused with an error line.
	bool GetFromDisk(CMappedFile& rkFile, const char* c_szFileName, const void** ppvData);
	bool IsExist(const char* c_szFileName);
	bool IsExistInPack(const char* c_szFileName);
	bool IsExistOnDisk(const char* c_szFileName);

	// Sees the name of every Get before it is looked up (a test records the order in which
	// loaders search); null stops it.
	using TLookupObserver = void (*)(void* pvContext, const char* c_szFileName);
	static void SetLookupObserver(TLookupObserver pfnObserver, void* pvContext);

	CPackFile* GetPack(const char* c_szKey);	// the mounted archive of that key, or null
	// Appends the names of the entries whose first characters equal c_szPrefix ignoring case, of
	// every mounted archive but c_szSkipKey (may be null), archives in ascending key order.
	void GetFileNamesByPrefix(const char* c_szPrefix, std::vector<std::string>& rkNames, const char* c_szSkipKey);

	// A to Z lower-cased, "\" turned into "/"; returns the number of separators of the name.
	static uint32_t ConvertFileName(const char* c_szFileName, std::string& rstrOut);

private:
	struct SFileRef
	{
		const CPackFile*  c_pkPack;
		const SPackEntry* c_pkEntry;
	};
	using TPackTable = std::unordered_map<std::string, std::unique_ptr<CPackFile>>;
	using TFileTable = std::unordered_map<std::string, SFileRef, SPackNameHash, std::equal_to<>>;

	bool __Find(const char* c_szFileName, SFileRef& rkOut) const;
	bool __IsRootEntry(const char* c_szFileName);	// the name resolves to the root archive

	uint8_t                    m_bySearchMode = PACK_SEARCH_DISK_FIRST;
	TPackTable                 m_kPacks;
	TFileTable                 m_kFiles;
	std::unique_ptr<CPackFile> m_pkRoot;
	std::recursive_mutex       m_kLock;	// table searches only; entry reads run outside it
};

constexpr uint64_t PACK_INDEX_MAX_SIZE = 1048576;	// a larger list is refused unread

// Start-up: reads c_szDirectory + "/Index" from disk and mounts the archives it names, each
// with its "_texcache" companion, then c_szDirectory + "/root". True when start-up may go on
// (a missing list is reported and leaves the disk-first mode).
bool ReadPackIndexFile(const char* c_szDirectory);
// The same over the list's bytes (c_szDirectory names the folder of the archives).
bool ReadPackIndexText(const char* c_szDirectory, const void* c_pvData, uint32_t dwSize);
