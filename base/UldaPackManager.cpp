/*
 * Finds files by name in mounted archives or on disk and, at start-up, mounts the archives a list
 * names. ReadPackIndexFile checks the list and hands its bytes to ReadPackIndexText, which
 * switches the search to archives first, mounts the listed pairs in order and ends with the root
 * archive. Get then tries both sources in the order of the search mode, with __Find turning a name
 * into an archive and an entry. Mounting belongs before lookups from other threads, since
 * IsExistInPack searches without the lock.
 */
#include "base/UldaPackManager.h"

#include "base/Debug.h"
#include "base/LoadStatistics.h"
#include "base/MemoryTextFileLoader.h"
#include "base/Profiler.h"
#include "base/TextFileLoader.h"

#include "platform/File.h"

#include <algorithm>
#include <chrono>

namespace
{
	// Names from data files and scripts stay below the working folder.
	bool IsAllowedDiskName(const char* c_szFileName)
	{
		if (!c_szFileName || !*c_szFileName)
			return false;
		if (platform::IsSafeRelativePath(c_szFileName))
			return true;
		TraceError("CUldaPackManager: refused file name outside the client folder: %s", c_szFileName);
		return false;
	}

	CUldaPackManager::TLookupObserver s_pfnLookupObserver = nullptr;
	void*                             s_pvLookupContext   = nullptr;

	char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
}

CUldaPackManager::CUldaPackManager() = default;

void CUldaPackManager::SetLookupObserver(TLookupObserver pfnObserver, void* pvContext)
{
	s_pfnLookupObserver = pfnObserver;
	s_pvLookupContext   = pvContext;
}

CUldaPackManager::~CUldaPackManager()
{
	// m_kFiles points into the archives, so it is emptied before they are deleted.
	m_kFiles.clear();
	m_kPacks.clear();
	m_pkRoot.reset();
}

uint32_t CUldaPackManager::ConvertFileName(const char* c_szFileName, std::string& rstrOut)
{
	rstrOut.clear();
	uint32_t dwSeparators = 0;
	// "Item\Sword.TXT" becomes "item/sword.txt" and 1 is returned; __Find picks its table by that
	// count. A null name gives an empty result and 0.
	for (const char* p = c_szFileName ? c_szFileName : ""; *p; ++p)
	{
		char c = *p;
		if (c == '\\' || c == '/')
		{
			++dwSeparators;
			c = '/';
		}
		rstrOut.push_back(LowerAscii(c));
	}
	return dwSeparators;
}

bool CUldaPackManager::RegisterPack(const char* c_szKey, const char* /*c_szPrefix*/)
{
	if (!c_szKey)
		return false;
	std::lock_guard<std::recursive_mutex> kGuard(m_kLock);
	if (m_kPacks.count(c_szKey))
		return true;
	std::string strPath = std::string(c_szKey) + ".pck";
	if (!platform::FileExists(strPath.c_str()))
		return false;

	auto pkPack = std::make_unique<CPackFile>();
	if (!pkPack->Load(strPath.c_str()))
		return false;
	// A name keeps the archive registered first and, inside one archive, its first record.
	for (const SPackEntry& c_rkEntry : pkPack->GetEntries())
		m_kFiles.try_emplace(c_rkEntry.strName, SFileRef{pkPack.get(), &c_rkEntry});
	// m_kFiles already holds raw pointers to this archive and its entries. Moving the unique_ptr
	// leaves the archive at the same address, so they stay valid; the entry list must not be
	// rebuilt while the archive is mounted.
	m_kPacks.emplace(c_szKey, std::move(pkPack));
	return true;
}

bool CUldaPackManager::RegisterRootPack(const char* c_szPath)
{
	std::string strPath = std::string(c_szPath ? c_szPath : "") + ".pck";
	// Loading runs before the lock is taken, so it does not hold up lookups in the other archives.
	auto pkPack = std::make_unique<CPackFile>();
	if (!pkPack->Load(strPath.c_str()))
	{
		// The reader has said what is wrong with an archive that is there.
		if (platform::GetFileKind(strPath.c_str(), nullptr) == platform::FILE_KIND_MISSING)
			TraceError("%s: Pack file does not exist", strPath.c_str());
		else
			TraceError("%s: Pack file cannot be loaded (damaged or unreadable)", strPath.c_str());
		return false;
	}
	std::lock_guard<std::recursive_mutex> kGuard(m_kLock);
	// This deletes the previous root archive, so no SFileRef to one of its entries may be in use
	// by then.
	m_pkRoot = std::move(pkPack);
	return true;
}

bool CUldaPackManager::VerifyRootPack()
{
	if (!m_pkRoot)
		return false;
	// The digests alone: bytes that match the signed index are the signer's, and each entry is
	// decoded when it is read (a root entry that fails then is not looked for on the disk).
	for (const SPackEntry& c_rkEntry : m_pkRoot->GetEntries())
		if (!m_pkRoot->VerifyEntry(&c_rkEntry))
			return false;
	return true;
}

bool CUldaPackManager::__Find(const char* c_szFileName, SFileRef& rkOut) const
{
	std::string strName;
	// A name with a folder is looked up in m_kFiles alone and a bare name in the root archive
	// alone; neither falls through to the other. Locking is left to the caller.
	if (ConvertFileName(c_szFileName, strName) > 0)
	{
		auto it = m_kFiles.find(strName);
		if (it == m_kFiles.end())
			return false;
		rkOut = it->second;
		return true;
	}
	if (!m_pkRoot)
		return false;
	const SPackEntry* c_pkEntry = m_pkRoot->FindEntry(strName);
	if (!c_pkEntry)
		return false;
	rkOut = SFileRef{m_pkRoot.get(), c_pkEntry};
	return true;
}

bool CUldaPackManager::Get(CMappedFile& rkFile, const char* c_szFileName, const void** ppvData)
{
	ProfileScope kZone("Pack::Get");
	if (s_pfnLookupObserver)
		s_pfnLookupObserver(s_pvLookupContext, c_szFileName);
	const bool c_bLog  = IsPackLoadLogEnabled();
	const auto c_kStart = c_bLog ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point();
	bool bOk;
	// The root check runs only after the archive read has failed. It tells a root entry that is
	// present but unreadable, which must fail, from a name the root lacks. A failed entry of an
	// ordinary archive does fall back to the disk.
	if (m_bySearchMode == PACK_SEARCH_PACK_FIRST)
		bOk = GetFromPack(rkFile, c_szFileName, ppvData) || (!__IsRootEntry(c_szFileName) && GetFromDisk(rkFile, c_szFileName, ppvData));
	else
		bOk = GetFromDisk(rkFile, c_szFileName, ppvData) || GetFromPack(rkFile, c_szFileName, ppvData);
	if (c_bLog)
	{
		double dMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - c_kStart).count();
		AddPackManagerReadStatistics(dMs, bOk ? rkFile.Size() : 0);
	}
	return bOk;
}

bool CUldaPackManager::GetFromPack(CMappedFile& rkFile, const char* c_szFileName, const void** ppvData)
{
	SFileRef kRef{};
	bool     bFound;
	{
		// Only the search is locked. The two pointers are copied out, so reading an entry does not
		// hold up other threads; this relies on the archive staying mounted meanwhile.
		std::lock_guard<std::recursive_mutex> kGuard(m_kLock);
		bFound = __Find(c_szFileName, kRef);
	}
	if (!bFound)
	{
		// A miss drops the old mapping and nulls the pointer, so a reused rkFile cannot show
		// earlier bytes.
		rkFile.Close();
		if (ppvData)
			*ppvData = nullptr;
		return false;
	}
	return kRef.c_pkPack->Get(rkFile, kRef.c_pkEntry, ppvData);
}

bool CUldaPackManager::__IsRootEntry(const char* c_szFileName)
{
	std::lock_guard<std::recursive_mutex> kGuard(m_kLock);
	SFileRef kRef{};
	// Finding the name is not enough: one with a folder resolves to an ordinary archive, so the
	// owner is compared too.
	return __Find(c_szFileName, kRef) && m_pkRoot && kRef.c_pkPack == m_pkRoot.get();
}

bool CUldaPackManager::GetFromDisk(CMappedFile& rkFile, const char* c_szFileName, const void** ppvData)
{
	rkFile.Close();
	if (ppvData)
		*ppvData = nullptr;
	if (!IsAllowedDiskName(c_szFileName))
		return false;
	// The name goes on as given, not lower-cased as for archives, so its case matters where the
	// file system distinguishes it.
	return rkFile.Create(c_szFileName, ppvData, 0, 0);
}

bool CUldaPackManager::IsExist(const char* c_szFileName)
{
	if (m_bySearchMode == PACK_SEARCH_PACK_FIRST)
		return IsExistInPack(c_szFileName) || IsExistOnDisk(c_szFileName);
	return IsExistOnDisk(c_szFileName) || IsExistInPack(c_szFileName);
}

bool CUldaPackManager::IsExistInPack(const char* c_szFileName)
{
	SFileRef kRef{};
	return __Find(c_szFileName, kRef);	// the tables are fixed after start-up
}

bool CUldaPackManager::IsExistOnDisk(const char* c_szFileName)
{
	return IsAllowedDiskName(c_szFileName) && platform::FileExists(c_szFileName);
}

CPackFile* CUldaPackManager::GetPack(const char* c_szKey)
{
	std::lock_guard<std::recursive_mutex> kGuard(m_kLock);
	auto it = m_kPacks.find(c_szKey ? c_szKey : "");
	return it == m_kPacks.end() ? nullptr : it->second.get();
}

void CUldaPackManager::GetFileNamesByPrefix(const char* c_szPrefix, std::vector<std::string>& rkNames,
                                            const char* c_szSkipKey)
{
	std::lock_guard<std::recursive_mutex> kGuard(m_kLock);
	std::string_view kPrefix = c_szPrefix ? c_szPrefix : "";
	// An unordered_map has no dependable order, so the keys are sorted, through pointers that stay
	// valid under the held lock. The root archive is not in m_kPacks and adds no names; a name in
	// two archives is appended twice.
	std::vector<const std::string*> kKeys;
	for (const auto& c_rkPair : m_kPacks)
	{
		if (!c_szSkipKey || c_rkPair.first != c_szSkipKey)
			kKeys.push_back(&c_rkPair.first);
	}
	std::sort(kKeys.begin(), kKeys.end(), [](const std::string* a, const std::string* b) { return *a < *b; });
	for (const std::string* c_pstrKey : kKeys)
	{
		for (const SPackEntry& c_rkEntry : m_kPacks.find(*c_pstrKey)->second->GetEntries())
		{
			const std::string& c_rstrName = c_rkEntry.strName;
			if (c_rstrName.size() < kPrefix.size())
				continue;
			bool bMatch = true;
			// Case is folded but '\' is not turned into '/', so the prefix must use the separator
			// of the stored names. An empty prefix matches every entry.
			for (size_t i = 0; i < kPrefix.size() && bMatch; ++i)
				bMatch = LowerAscii(c_rstrName[i]) == LowerAscii(kPrefix[i]);
			if (bMatch)
				rkNames.push_back(c_rstrName);
		}
	}
}

namespace
{
	bool IsBlankLine(const std::string& c_rstrLine)
	{
		return std::all_of(c_rstrLine.begin(), c_rstrLine.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r'; });
	}

	// An archive that is on disk but did not mount is damaged or tampered with: running on
	// without it would let loose files stand in for signed ones.
	bool IsDamagedArchive(const std::string& c_strKey)
	{
		const std::string c_strPath = c_strKey + ".pck";
		// RegisterPack returns false both for an absent archive and for one that fails to load;
		// this test separates the two.
		if (!platform::FileExists(c_strPath.c_str()))
			return false;
		LogBoxf("%s is damaged; reinstall the game", c_strPath.c_str());
		return true;
	}
}

bool ReadPackIndexText(const char* c_szDirectory, const void* c_pvData, uint32_t dwSize)
{
	CMemoryTextFileLoader kLines;
	kLines.Bind(dwSize, c_pvData);
	const std::string& c_rstrFirst = kLines.GetLineString(0);
	if (kLines.GetLineCount() == 0 || (c_rstrFirst != "PACK" && c_rstrFirst != "FILE"))
	{
		TraceError("Pack/Index has invalid syntax. First line must be 'PACK' or 'FILE'");
		return false;
	}
	Tracef("\xBE\xCB\xB8\xB2: \xC6\xD1 \xB8\xF0\xB5\xE5\xC0\xD4\xB4\xCF\xB4\xD9.\n");	// code page 949
	SetTextFileLoaderCacheKeep(true);
	CUldaPackManager& rkManager = CUldaPackManager::Instance();
	// Both first words lead here. The mode is set before any archive mounts and stays set when a
	// later step returns false.
	rkManager.SetSearchMode(PACK_SEARCH_PACK_FIRST);

	// Blank lines between the pairs are skipped, so that one stray line does not shift every
	// later prefix and archive name.
	std::vector<const std::string*> kPairLines;
	for (uint32_t i = 1; i < kLines.GetLineCount(); ++i)
		if (!IsBlankLine(kLines.GetLineString(i)))
			kPairLines.push_back(&kLines.GetLineString(i));

	std::string strDirectory = c_szDirectory ? c_szDirectory : "";
	// A last line without a partner is dropped: five lines give the pairs (0, 1) and (2, 3).
	for (size_t i = 0; i + 1 < kPairLines.size(); i += 2)
	{
		const std::string& c_rstrPrefix = *kPairLines[i];
		const std::string& c_rstrName   = *kPairLines[i + 1];
		if (!platform::IsSafeRelativePath(c_rstrName.c_str()))
		{
			// Archive names stay inside the pack folder.
			TraceError("Pack/Index: refused archive name %s", c_rstrName.c_str());
			continue;
		}
		// "pack" and "property" give the keys "pack/property" and "pack/property_texcache". As a
		// name keeps its first archive, the order of the list decides which copy wins.
		const std::string c_strKey = strDirectory + "/" + c_rstrName;
		for (const std::string& c_rstrKey : {c_strKey, c_strKey + "_texcache"})
		{
			if (rkManager.RegisterPack(c_rstrKey.c_str(), c_rstrPrefix.c_str()))
				continue;
			if (IsDamagedArchive(c_rstrKey))
				return false;
			// A listed archive that is not there says so (a development layout reads its files
			// loose); the texture cache beside it is optional.
			if (c_rstrKey == c_strKey)
				TraceError("%s.pck: Pack file does not exist (listed in %s/Index); its files are read loose, if at all",
				           c_strKey.c_str(), strDirectory.c_str());
		}
	}
	const std::string c_strRoot = strDirectory + "/root";
	// An absent root archive lets start-up go on; one that exists but fails to load stops it.
	if (!rkManager.RegisterRootPack(c_strRoot.c_str()))
		return !IsDamagedArchive(c_strRoot);
	// The root archive holds the scripts: every entry is checked now, since a file that fails
	// its digest later would be read from the disk instead.
	if (!rkManager.VerifyRootPack())
	{
		LogBoxf("%s.pck is damaged; reinstall the game", c_strRoot.c_str());
		return false;
	}
	return true;
}

bool ReadPackIndexFile(const char* c_szDirectory)
{
	std::string strName = std::string(c_szDirectory ? c_szDirectory : "") + "/Index";
	uint64_t qwSize = 0;
	const platform::EFileKind c_eKind = platform::GetFileKind(strName.c_str(), &qwSize);
	// An empty list is reported but returns true, like a missing one, and leaves the search mode
	// as it was.
	if (c_eKind == platform::FILE_KIND_REGULAR && qwSize == 0)
	{
		LogBoxf("FATAL ERROR! File is empty: %s", strName.c_str());
		TraceError("FATAL ERROR! File is empty: %s", strName.c_str());
		return true;
	}
	if (c_eKind == platform::FILE_KIND_DIRECTORY || c_eKind == platform::FILE_KIND_OTHER)
	{
		// There is a list, but not one that can be read: not the same as a development layout.
		TraceError("FATAL ERROR! %s is not a regular file", strName.c_str());
		return false;
	}
	if (c_eKind == platform::FILE_KIND_REGULAR && qwSize > PACK_INDEX_MAX_SIZE)
	{
		TraceError("FATAL ERROR! %s is larger than %u bytes", strName.c_str(), unsigned(PACK_INDEX_MAX_SIZE));
		return false;
	}
	CMappedFile kFile;
	const void* c_pvData = nullptr;
	if (!kFile.Create(strName.c_str(), &c_pvData, 0, 0))
	{
		// c_eKind was taken before the open, so a list that exists but cannot be opened is told
		// apart from no list at all: the first stops start-up, the second lets it go on.
		if (c_eKind != platform::FILE_KIND_MISSING)
		{
			TraceError("FATAL ERROR! %s cannot be read", strName.c_str());
			return false;
		}
		LogBoxf("FATAL ERROR! File not exist: %s", strName.c_str());
		TraceError("FATAL ERROR! File not exist: %s", strName.c_str());
		return true;
	}
	return ReadPackIndexText(c_szDirectory, c_pvData, kFile.Size());
}
