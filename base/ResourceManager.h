#pragma once
// Turns a file name into the one shared resource that stands for the file: normalised name
// (lower case, "\" separators) keyed by its CRC-32, created by the factory of its extension.
// Released resources stay loaded for four hours before they are cleared; the static cache keeps
// some loaded for the whole run. Main thread only.
#include "base/Resource.h"
#include "base/Singleton.h"

#include <cstdint>
#include <map>
#include <string>

// The per-server folder tag ("\sunucu\" in a name becomes "\<tag>\" when that file exists).
void        SetServerTag(const char* c_szTag);	// stored lower-cased; null or "" clears it
const char* GetServerTag();

class CResourceManager : public CSingleton<CResourceManager>
{
public:
	using TResourceFactory = CResource* (*)(const char* c_szFileName);	// gets the normalised name
	using TClock           = uint32_t (*)();

	enum { DELETE_DELAY_MS = 14400000, MAX_NAME_LENGTH = 259, EXTENSION_MAX = 8 };

	CResourceManager();
	~CResourceManager() override;

	// The registered or newly created resource; null for an empty name, an unknown extension or a
	// name without one. A missing file without extension, or a missing ".gr2" or ".msa", is fatal.
	CResource* GetResourcePointer(const char* c_szFileName);
	CResource* GetTypeResourcePointer(const char* c_szFileName, int iType = -1);	// no existence test, no fatal stop

	// The name key; pstrOut receives the normalised name. Names longer than MAX_NAME_LENGTH characters
	// give key 0 and an empty name.
	uint32_t   __NormalizeName(const char* c_szFileName, std::string* pstrOut);
	CResource* InsertResourcePointer(uint32_t dwKey, CResource* pkResource);
	CResource* FindResourcePointer(uint32_t dwKey);
	bool       IsResourceLoaded(uint32_t dwKey);
	bool       IsFileExist(const char* c_szFileName);
	void       RegisterResourceFactory(const char* c_szExtension, TResourceFactory pfnFactory);

	void ReserveDeletingResource(CResource* pkResource);	// cleared DELETE_DELAY_MS from now (not extended)
	void LoadStaticCache(const char* c_szFileName);
	void Update();				// per frame: statistics, then at most one due resource cleared
	void BeginShutdown();
	void LoadStatistics();
	void __DestroyResourceMap();
	void __DestroyDeletingResourceMap();

	static bool IsShuttingDown();
	static void SetClock(TClock pfnClock);	// tests; null restores ElapsedMSec

	size_t GetResourceCount() const { return m_kResourceMap.size() + m_kCollisionMap.size(); }
	size_t GetDeletingCount() const { return m_kDeletingMap.size(); }
	size_t GetStaticCacheCount() const { return m_kStaticCache.size(); }

private:
	CResource* __CreateResource(uint32_t dwKey, const std::string& c_rstrName);
	CResource* __FindByName(uint32_t dwKey, const std::string& c_rstrName);

	std::map<uint32_t, CResource*>       m_kResourceMap;
	std::map<std::string, CResource*>    m_kCollisionMap;	// names whose key another name holds
	std::map<std::string, TResourceFactory> m_kFactoryMap;
	std::map<uint32_t, CResource*>       m_kStaticCache;
	std::map<CResource*, uint32_t>       m_kDeletingMap;	// resource -> due time
};
