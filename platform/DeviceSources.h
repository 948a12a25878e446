#pragma once
// What the device description reads of the machine. Every path is under the given root folder
// (empty: "/"), so tests can hand over a tree of their own; every call answers empty (or 0)
// when its source is missing or unreadable. No serial or unique identifier is read.
#include <cstdint>
#include <string>
#include <vector>

namespace platform
{
	// NAME and VERSION_ID of etc/os-release (quotes removed).
	void        ReadOsRelease(const std::string& c_rstrRoot, std::string& rstrName, std::string& rstrVersion);
	std::string ReadKernelRelease(const std::string& c_rstrRoot);			// proc/sys/kernel/osrelease
	std::string ReadProcessorBrand();										// the brand leaves 0x80000002..4
	// Total memory in bytes: sysinfo for the machine's own root, proc/meminfo's MemTotal otherwise.
	uint64_t    ReadTotalMemory(const std::string& c_rstrRoot);
	// sys/firmware/dmi/tables/DMI (raw structures); false when it cannot be read.
	bool        ReadSmbiosStructures(const std::string& c_rstrRoot, std::vector<uint8_t>& rkOut);
	// One sys/class/dmi/id file's first line ("sys_vendor", "board_name", ...).
	std::string ReadDmiIdValue(const std::string& c_rstrRoot, const char* c_szName);
}
