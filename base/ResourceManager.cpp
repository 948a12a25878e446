/*
 * Keeps one resource per normalised file name and decides when its data is freed. A lookup
 * normalises the name, searches the key map and the collision map, and only then asks the factory
 * of the extension for a new object, which stays unloaded until its first AddRef. The last release
 * puts the resource in a queue that Update works off after the delay. Clearing frees the data but
 * leaves the object registered; registered objects are deleted in __DestroyResourceMap. After
 * BeginShutdown, released resources are cleared at once instead of queued.
 */
#include "base/ResourceManager.h"

#include "base/CRC32.h"
#include "base/Debug.h"
#include "base/AbstractTextureLoader.h"
#include "base/LoadStatistics.h"
#include "base/Timer.h"
#include "base/UldaPackManager.h"

#include <cstdlib>
#include <cstring>

namespace
{
	bool                        s_bShuttingDown = false;
	CResourceManager::TClock    s_pfnClock      = nullptr;
	std::string                 s_strServerTag;

	uint32_t Now()
	{
		return s_pfnClock ? s_pfnClock() : ElapsedMSec();
	}

	// Changes A to Z only, whatever the C locale is; null becomes an empty string.
	std::string LowerAscii(const char* c_szText)
	{
		std::string s = c_szText ? c_szText : "";
		for (char& c : s)
			if (c >= 'A' && c <= 'Z')
				c = static_cast<char>(c - 'A' + 'a');
		return s;
	}

	// The text after the last "." (lower case, its first 8 characters); false without a ".".
	bool ExtensionOf(const std::string& c_rstrName, std::string* pstrOut)
	{
		size_t dot = c_rstrName.rfind('.');
		if (dot == std::string::npos)
			return false;
		*pstrOut = LowerAscii(c_rstrName.substr(dot + 1, CResourceManager::EXTENSION_MAX).c_str());
		return true;
	}

	bool EqualsNoCase(const std::string& a, const char* b)
	{
		return LowerAscii(a.c_str()) == b;
	}
}

void SetServerTag(const char* c_szTag)
{
	s_strServerTag = LowerAscii(c_szTag);
}

const char* GetServerTag()
{
	return s_strServerTag.c_str();
}

CResourceManager::CResourceManager()
{
	s_bShuttingDown = false;	// a run has one manager; a new one starts outside the shutdown
	InstallLoadTimingSink();
}

CResourceManager::~CResourceManager()
{
	__DestroyResourceMap();
	SetLoadTimingSink(nullptr);
}

bool CResourceManager::IsShuttingDown()
{
	return s_bShuttingDown;
}

void CResourceManager::SetClock(TClock pfnClock)
{
	s_pfnClock = pfnClock;
}

uint32_t CResourceManager::__NormalizeName(const char* c_szFileName, std::string* pstrOut)
{
	std::string name = LowerAscii(c_szFileName);
	for (char& c : name)
		if (c == '/')
			c = '\\';
	if (name.size() > MAX_NAME_LENGTH)
	{
		TraceError("CResourceManager: file name longer than %d characters refused: %.64s...", MAX_NAME_LENGTH, name.c_str());
		if (pstrOut)
			pstrOut->clear();
		return 0;
	}
	static const char c_szServerFolder[] = "\\sunucu\\";
	size_t at = name.find(c_szServerFolder);
	if (!s_strServerTag.empty() && at != std::string::npos && s_strServerTag.size() + 2 + name.size() < MAX_NAME_LENGTH + 1)
	{
		std::string tagged = name.substr(0, at) + "\\" + s_strServerTag + "\\" + name.substr(at + sizeof(c_szServerFolder) - 1);
		if (IsFileExist(tagged.c_str()))
			name = tagged;
	}
	// Taken after the tag replacement, so the plain and the tagged spelling of one file share a
	// resource.
	uint32_t key = GetStringCRC32(name.c_str());
	if (pstrOut)
		*pstrOut = std::move(name);
	return key;
}

CResource* CResourceManager::__FindByName(uint32_t dwKey, const std::string& c_rstrName)
{
	CResource* found = FindResourcePointer(dwKey);
	// The key alone does not prove a match: when another name holds it, the collision map decides.
	if (!found || found->GetFileNameString() == c_rstrName)
		return found;
	auto it = m_kCollisionMap.find(c_rstrName);
	return it == m_kCollisionMap.end() ? nullptr : it->second;
}

CResource* CResourceManager::__CreateResource(uint32_t dwKey, const std::string& c_rstrName)
{
	std::string ext;
	if (!ExtensionOf(c_rstrName, &ext))
	{
		TraceError("ResourceManager::GetResourcePointer: NOT SUPPORT FILE %s", c_rstrName.c_str());
		return nullptr;
	}
	auto it = m_kFactoryMap.find(ext);
	if (it == m_kFactoryMap.end())
	{
		TraceError("ResourceManager::GetResourcePointer: NOT SUPPORT FILE %s", c_rstrName.c_str());
		return nullptr;
	}
	CResource* created = it->second(c_rstrName.c_str());
	if (!created)
		return nullptr;
	return InsertResourcePointer(dwKey, created);
}

// The pointer comes back without a reference added; the caller must AddRef it, which also loads
// it.
CResource* CResourceManager::GetResourcePointer(const char* c_szFileName)
{
	if (!c_szFileName || !*c_szFileName)
	{
		TraceError("CResourceManager::GetResourcePointer: filename error!");
		return nullptr;
	}
	std::string name;
	uint32_t key = __NormalizeName(c_szFileName, &name);
	if (name.empty())
		return nullptr;
	if (CResource* found = __FindByName(key, name))
		return found;

	std::string ext;
	bool hasExt = ExtensionOf(name, &ext);
	// In the else branch !hasExt has to be tested first: without a dot rfind gives npos, and
	// substr would throw. Other missing files go on to the factory, and their OnLoad later sees
	// size 0 and null.
	if (IsFileExist(name.c_str()))
	{
		if (!hasExt)
		{
			TraceError("ResourceManager::GetResourcePointer: NOT SUPPORT FILE %s", name.c_str());
			return nullptr;
		}
	}
	else if (!hasExt || EqualsNoCase(name.substr(name.rfind('.')), ".gr2") || EqualsNoCase(name.substr(name.rfind('.')), ".msa"))
	{
		// A missing model or motion is reported with its message and refused: one file a pack or
		// a script names is no reason to end the whole client, and every caller takes null.
		LogBox(FormatToStaticBuffer("%s Dosyas\xFD bulunam\xFDyor.", c_szFileName));
		return nullptr;
	}
	return __CreateResource(key, name);
}

// Unlike GetResourcePointer, this creates an object for a missing ".gr2" or ".msa" too.
CResource* CResourceManager::GetTypeResourcePointer(const char* c_szFileName, int /*iType*/)
{
	if (!c_szFileName || !*c_szFileName)
		return nullptr;
	std::string name;
	uint32_t key = __NormalizeName(c_szFileName, &name);
	if (name.empty())
		return nullptr;
	if (CResource* found = __FindByName(key, name))
		return found;
	return __CreateResource(key, name);
}

// Takes ownership of pkResource, which must not be registered yet. Callers go on with the returned
// pointer only: when the name is already known, pkResource is deleted and the registered object
// returned.
CResource* CResourceManager::InsertResourcePointer(uint32_t dwKey, CResource* pkResource)
{
	if (!pkResource)
		return nullptr;
	auto it = m_kResourceMap.find(dwKey);
	if (it == m_kResourceMap.end())
	{
		m_kResourceMap.emplace(dwKey, pkResource);
		return pkResource;
	}
	CResource* registered = it->second;
	if (registered->GetFileNameString() != pkResource->GetFileNameString())
	{
		// Two names with one CRC-32: keep them apart instead of handing out the wrong file.
		auto byName = m_kCollisionMap.find(pkResource->GetFileNameString());
		if (byName == m_kCollisionMap.end())
		{
			TraceError("CResourceManager: name key %08x of %s is held by %s; kept apart", dwKey, pkResource->GetFileName(), registered->GetFileName());
			m_kCollisionMap.emplace(pkResource->GetFileNameString(), pkResource);
			return pkResource;
		}
		registered = byName->second;
	}
	Tracef("CResource::InsertResourcePointer: %s is already registered\n", pkResource->GetFileName());
	delete pkResource;
	return registered;
}

// Sees only the first holder of a key; a name kept in the collision map cannot be reached this
// way.
CResource* CResourceManager::FindResourcePointer(uint32_t dwKey)
{
	auto it = m_kResourceMap.find(dwKey);
	return it == m_kResourceMap.end() ? nullptr : it->second;
}

bool CResourceManager::IsResourceLoaded(uint32_t dwKey)
{
	CResource* r = FindResourcePointer(dwKey);
	// A failed or still loading resource counts as loaded here.
	return r && r->GetState() != CResource::STATE_EMPTY;
}

bool CResourceManager::IsFileExist(const char* c_szFileName)
{
	return CUldaPackManager::IsInstance() && CUldaPackManager::Instance().IsExist(c_szFileName);
}

void CResourceManager::RegisterResourceFactory(const char* c_szExtension, TResourceFactory pfnFactory)
{
	if (!c_szExtension || !pfnFactory)
		return;
	// The same cut and lower case as in ExtensionOf, so lookups match; the extension is given
	// without its dot. A second factory for an extension replaces the first.
	m_kFactoryMap[LowerAscii(std::string(c_szExtension).substr(0, EXTENSION_MAX).c_str())] = pfnFactory;
}

void CResourceManager::ReserveDeletingResource(CResource* pkResource)
{
	if (pkResource)
		m_kDeletingMap.emplace(pkResource, Now() + DELETE_DELAY_MS);	// an existing entry keeps its time
}

void CResourceManager::LoadStaticCache(const char* c_szFileName)
{
	CResource* r = GetResourcePointer(c_szFileName);
	if (!r)
	{
		LogLevelf(1, "CResourceManager::LoadStaticCache %s - FAILED", c_szFileName ? c_szFileName : "");
		return;
	}
	// Keyed by the name as passed in, not the normalised one, so two spellings of a file hold one
	// reference each.
	uint32_t key = GetStringCRC32(c_szFileName);
	if (m_kStaticCache.count(key))
		return;
	r->AddRef();
	m_kStaticCache.emplace(key, r);
}

void CResourceManager::Update()
{
	if (IAbstractTextureLoader::IsInstance())
		IAbstractTextureLoader::Instance().FinishReadyJobs();
	LoadStatistics();
	uint32_t now = Now();
	for (auto it = m_kDeletingMap.begin(); it != m_kDeletingMap.end(); ++it)
	{
		// The signed difference survives the wrap of the 32-bit clock: with a due time of
		// 0xFFFFFFF0 and now at 5 it is 21, so the entry is due.
		if (static_cast<int32_t>(now - it->second) < 0)
			continue;
		CResource* r = it->first;
		// A resource referenced again in the meantime only loses its entry; its next last release
		// queues it with a new time.
		if (r->GetReferenceCount() <= 0)
			r->Clear();
		// The iterator is invalid after the erase, so the loop has to end here.
		m_kDeletingMap.erase(it);
		break;
	}
}

void CResourceManager::BeginShutdown()
{
	// Set first, so the releases below clear their resources instead of queueing them.
	s_bShuttingDown = true;
	auto cache = std::move(m_kStaticCache);
	m_kStaticCache.clear();
	for (auto& entry : cache)
		entry.second->Release();
	__DestroyDeletingResourceMap();
}

void CResourceManager::LoadStatistics()
{
	WriteLoadStatistics();
}

void CResourceManager::__DestroyDeletingResourceMap()
{
	Tracenf("CResourceManager::__DestroyDeletingResourceMap %d", static_cast<int>(m_kDeletingMap.size()));
	for (auto& entry : m_kDeletingMap)
		entry.first->Clear();
	m_kDeletingMap.clear();
}

void CResourceManager::__DestroyResourceMap()
{
	Tracenf("CResourceManager::__DestroyResourceMap %d", static_cast<int>(GetResourceCount()));
	// Static-cache references go first, so none points at a deleted resource.
	m_kStaticCache.clear();
	m_kDeletingMap.clear();
	// All are cleared before the first is deleted, so a resource that releases another one in
	// OnClear still finds it alive.
	for (auto& entry : m_kResourceMap)
		entry.second->Clear();
	for (auto& entry : m_kCollisionMap)
		entry.second->Clear();
	for (auto& entry : m_kResourceMap)
		delete entry.second;
	for (auto& entry : m_kCollisionMap)
		delete entry.second;
	m_kResourceMap.clear();
	m_kCollisionMap.clear();
}
