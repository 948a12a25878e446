/*
 * Fills a registry of properties keyed by CRC, either from mounted packs through Initialize or
 * from a folder walk through CPropertyLoader. Both paths end in Register, which reads a file
 * through the pack manager, parses it and takes ownership of the result, or in LoadReservedCRC for
 * the one list of reserved CRCs. The pack manager must therefore exist first; without it both
 * return false.
 */
#include "base/PropertyManager.h"

#include "base/Debug.h"
#include "base/MappedFile.h"
#include "base/MemoryTextFileLoader.h"
#include "base/UldaPackManager.h"
#include "base/PathStrings.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
	const char c_szReserve[] = "property/reserve";

	bool EqualsIgnoringCase(const std::string& c_rstrA, const char* c_szB)
	{
		std::string strA = c_rstrA, strB = c_szB;
		StringToLower(strA);
		StringToLower(strB);
		return strA == strB;
	}
}

CPropertyManager::~CPropertyManager()
{
	// Clear empties the registry alone, so the reserved set is emptied separately.
	Clear();
	m_kReserved.clear();
}

void CPropertyManager::Clear()
{
	m_kRegistry.clear();
}

bool CPropertyManager::Register(const char* c_szFileName, CProperty** ppkOut)
{
	if (!CUldaPackManager::IsInstance())
		return false;
	CMappedFile kFile;
	const void* c_pvData = nullptr;
	if (!CUldaPackManager::Instance().Get(kFile, c_szFileName, &c_pvData))
		return false;

	// The property is parsed before the registry is touched, so a file that fails to parse leaves
	// an earlier property of the same CRC in place.
	auto pkProperty = std::make_unique<CProperty>(c_szFileName);
	if (!pkProperty->ReadFromMemory(c_pvData, kFile.Size(), c_szFileName))
		return false;

	// The raw pointer is taken now because pkProperty is null once it has been moved into the map.
	CProperty* pkRegistered = pkProperty.get();
	auto it = m_kRegistry.find(pkProperty->GetCRC());
	if (it == m_kRegistry.end())
		m_kRegistry.emplace(pkProperty->GetCRC(), std::move(pkProperty));
	else
	{
		Tracef("Property already registered, replace %s to %s\n", it->second->GetFileName().c_str(), c_szFileName);
		// This destroys the old property, so pointers to it from an earlier Get or Register are no
		// longer valid. The trace comes first because it needs the old name.
		it->second = std::move(pkProperty);
	}
	if (ppkOut)
		*ppkOut = pkRegistered;
	return true;
}

bool CPropertyManager::Get(uint32_t dwCRC, CProperty** ppkOut) const
{
	auto it = m_kRegistry.find(dwCRC);
	if (it == m_kRegistry.end())
		return false;
	if (ppkOut)
		*ppkOut = it->second.get();
	return true;
}

bool CPropertyManager::LoadReservedCRC(const char* c_szFileName)
{
	if (!CUldaPackManager::IsInstance())
		return false;
	CMappedFile kFile;
	const void* c_pvData = nullptr;
	if (!CUldaPackManager::Instance().Get(kFile, c_szFileName, &c_pvData))
		return false;
	CMemoryTextFileLoader kLines;
	kLines.Bind(kFile.Size(), c_pvData);
	for (uint32_t i = 0; i < kLines.GetLineCount(); ++i)
	{
		const std::string& c_rstrLine = kLines.GetLineString(i);
		// An empty line would parse as 0 and reserve CRC 0.
		if (!c_rstrLine.empty())
			m_kReserved.insert(uint32_t(uint64_t(std::strtoll(c_rstrLine.c_str(), nullptr, 10))));
	}
	return true;
}

bool CPropertyManager::Initialize(const char* c_szPackName)
{
	if (!c_szPackName)
		return true;
	CUldaPackManager* pkPacks = CUldaPackManager::InstancePtr();
	CPackFile*        pkPack  = pkPacks ? pkPacks->GetPack(c_szPackName) : nullptr;
	if (!pkPack)
	{
		LogBoxf("Cannot open property pack file (filename %s)", c_szPackName);
		return false;
	}
	// Results are ignored here, so an entry that is not a property is passed over and the rest
	// still load.
	for (const SPackEntry& c_rkEntry : pkPack->GetEntries())
	{
		if (EqualsIgnoringCase(c_rkEntry.strName, c_szReserve))
			LoadReservedCRC(c_rkEntry.strName.c_str());
		else
			Register(c_rkEntry.strName.c_str());
	}
	std::vector<std::string> kNames;
	// This pass runs second, so a property found here replaces one of the same CRC from the named
	// pack. The reserve list is skipped, which leaves the named pack's list as the one loaded.
	pkPacks->GetFileNamesByPrefix("property/", kNames, c_szPackName);
	for (const std::string& c_rstrName : kNames)
	{
		if (!EqualsIgnoringCase(c_rstrName, c_szReserve))
			Register(c_rstrName.c_str());
	}
	return true;
}

bool CPropertyLoader::OnFolder(const char* c_szFilter, const char* c_szPath, const char* c_szName)
{
	std::string strPath = std::string(c_szPath) + c_szName;
	// Each subfolder gets its own loader, which needs the manager handed on or its OnFile would
	// register nothing.
	CPropertyLoader kLoader;
	kLoader.SetPropertyManager(m_pkManager);
	kLoader.Create(c_szFilter, strPath.c_str(), false);
	return true;
}

bool CPropertyLoader::OnFile(const char* c_szPath, const char* c_szName)
{
	// The disk name keeps its letter case (the disk may tell cases apart); the property stores
	// it lower-cased with "/" all the same.
	std::string strDiskName = std::string(c_szPath) + c_szName;
	for (char& c : strDiskName)
		c = c == '\\' ? '/' : c;
	std::string strName = strDiskName;
	StringToLowerSlash(strName);
	if (!m_pkManager)
		return true;
	// The lower-cased name serves only for this comparison; the file is opened by its disk name.
	if (strName == c_szReserve)
		m_pkManager->LoadReservedCRC(strDiskName.c_str());
	else
		m_pkManager->Register(strDiskName.c_str());
	return true;
}
