#pragma once
// Every property of the world, registered once at world start from the property pack or from
// the "property" folder on disk, looked up by CRC.
#include "base/Dir.h"
#include "base/Property.h"
#include "base/Singleton.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>

class CPropertyManager : public CSingleton<CPropertyManager>
{
public:
	CPropertyManager() = default;
	~CPropertyManager() override;	// clears the registry and the reserved set

	// Null: nothing (the folder walk registers). Otherwise every entry of that mounted pack,
	// then every "property/" entry of the other mounted packs; false (after a message box) when
	// the pack is not mounted.
	bool Initialize(const char* c_szPackName);
	// Reads the file through the pack manager and registers it; a property of a CRC registered
	// before replaces the old one.
	bool Register(const char* c_szFileName, CProperty** ppkOut = nullptr);
	bool Get(uint32_t dwCRC, CProperty** ppkOut) const;
	bool LoadReservedCRC(const char* c_szFileName);	// "property/reserve": one decimal CRC a line
	void Clear();

	size_t                    GetCount() const       { return m_kRegistry.size(); }
	const std::set<uint32_t>& GetReservedCRCs() const { return m_kReserved; }

private:
	std::map<uint32_t, std::unique_ptr<CProperty>> m_kRegistry;
	std::set<uint32_t>                             m_kReserved;
};

// Registers every property file of a folder tree (see CPropertyManager).
class CPropertyLoader : public CDir
{
public:
	CPropertyLoader() = default;
	~CPropertyLoader() override = default;

	void SetPropertyManager(CPropertyManager* pkManager) { m_pkManager = pkManager; }

protected:
	bool OnFolder(const char* c_szFilter, const char* c_szPath, const char* c_szName) override;
	bool OnFile(const char* c_szPath, const char* c_szName) override;

private:
	CPropertyManager* m_pkManager = nullptr;
};
