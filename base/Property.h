#pragma once
// One property file ("VPRT", CR, LF, then text lines): the first line is the property's CRC,
// every other line a lower-cased key and its values. Map objects refer to properties by CRC.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CProperty
{
public:
	explicit CProperty(const char* c_szFileName);	// stores the name lower-cased with "/" and its short name
	~CProperty() = default;

	// False without a message when the tag differs; false with the format error line when the
	// line end after the tag is missing (or the file is shorter than tag and line end).
	bool ReadFromMemory(const void* c_pvData, uint32_t dwSize, const char* c_szFileName);

	bool GetString(const char* c_szKey, std::string& rstrOut) const;				// the first value; false when missing or empty
	bool GetVector(const char* c_szKey, std::vector<std::string>& rkOut) const;	// appends every value; false when missing

	uint32_t           GetCRC() const       { return m_dwCRC; }
	const std::string& GetCRCText() const   { return m_strCRC; }
	const std::string& GetFileName() const  { return m_strFileName; }
	const std::string& GetShortName() const { return m_strShortName; }

private:
	std::string                                     m_strFileName;
	std::string                                     m_strShortName;
	std::string                                     m_strCRC;
	uint32_t                                        m_dwCRC = 0;
	std::map<std::string, std::vector<std::string>> m_kKeys;
};
