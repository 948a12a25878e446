#pragma once
// The device description of the loading-phase report: "key=value" entries joined by ";", the
// platform entry first, at most 511 characters, no serial numbers. Built once per run from the
// device sources (platform/DeviceSources.h) and kept.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Where the text's values come from. The root folder prefixes /etc, /proc and /sys (empty: the
// machine's own); the processor provider stands in for the brand leaves (null: the machine's);
// the adapter provider gives the renderer's adapter name (the application sets it; null: none).
struct SDeviceInfoSources
{
	std::string                  strRoot;
	std::function<std::string()> fnProcessorName;
	std::function<std::string()> fnAdapterName;
};

// The system and board strings of an SMBIOS table.
struct SSmbiosStrings
{
	std::string strSystemMaker, strSystemProduct, strSystemVersion, strSystemSku, strSystemFamily;
	std::string strBoardMaker, strBoardProduct;
};

// The entry rule: control characters, ";", "=" and 127 become spaces, the value is trimmed and
// cut to 64 characters; an empty value adds nothing; entries are joined by ";".
void AppendDeviceInfo(std::string& rstrText, const char* c_szKey, const std::string& c_rstrValue);
// The raw firmware table as the firmware-table call gives it: an 8-byte header (calling method,
// major, minor, revision, table length 32-bit) and the structures. Nothing for fewer than 9
// bytes; the walk stops at a short structure, an unterminated string area or type 127.
SSmbiosStrings ParseSmbiosTable(const uint8_t* c_pbData, size_t uSize);
// The 512-character limit: cut before the last ";" among the first 512 characters, else to 511.
void LimitDeviceInfoText(std::string& rstrText);

std::string        BuildDeviceInfoText(const SDeviceInfoSources& c_rkSources);	// not cached
const std::string& GetDeviceInfoText();								// built on the first call after the sources were set, thread-safe
void               SetDeviceInfoSources(const SDeviceInfoSources& c_rkSources);	// the next GetDeviceInfoText builds from these
