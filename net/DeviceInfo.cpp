/*
 * Collects facts about the machine and joins them into one short text. System and board strings
 * come from the SMBIOS structures when those can be read, otherwise from single DMI values; the
 * rest comes from the platform readers or the functions in the sources. BuildDeviceInfoText passes
 * each value through AppendDeviceInfo, which cleans it and drops empty ones, and then bounds the
 * whole with LimitDeviceInfoText. GetDeviceInfoText keeps the finished text until
 * SetDeviceInfoSources replaces the sources; one mutex guards both.
 */
#include "net/DeviceInfo.h"

#include "base/ByteReader.h"
#include "platform/DeviceSources.h"

#include <cstring>
#include <mutex>

namespace
{
	enum
	{
		VALUE_MAX        = 64,
		TEXT_LIMIT       = 512,
		RSMB_HEADER_SIZE = 8,
		SMBIOS_SYSTEM    = 1,
		SMBIOS_BOARD     = 2,
		SMBIOS_END       = 127,
	};

	// The string numbered by the byte at iOffset of a structure (1-based); empty for 0, for a
	// field beyond the formatted area and for a number past the last string.
	std::string StructureString(const uint8_t* c_pbStructure, size_t uFormatted, const uint8_t* c_pbStrings,
	                            size_t uStringsSize, size_t uOffset)
	{
		if (uOffset >= uFormatted)
			return std::string();
		const uint8_t byNumber = c_pbStructure[uOffset];
		if (byNumber == 0)
			return std::string();
		size_t  uAt  = 0;
		uint8_t byAt = 1;
		while (uAt < uStringsSize && c_pbStrings[uAt] != 0)
		{
			// The length is bounded by the bytes left, so a string without its zero cannot lead
			// the scan out of the string area.
			const size_t uLength = strnlen(reinterpret_cast<const char*>(c_pbStrings + uAt), uStringsSize - uAt);
			if (byAt == byNumber)
				return std::string(reinterpret_cast<const char*>(c_pbStrings + uAt), uLength);
			uAt += uLength + 1;
			++byAt;
		}
		return std::string();
	}

	// Shared by SetDeviceInfoSources and GetDeviceInfoText, which both hold s_kDeviceTextLock
	// while they use it.
	SDeviceInfoSources& Sources()
	{
		static SDeviceInfoSources s_kSources;
		return s_kSources;
	}

	// The RSMB-shaped blob of the machine: its 8-byte header and the raw structures.
	std::vector<uint8_t> MachineSmbiosTable(const std::string& c_rstrRoot)
	{
		std::vector<uint8_t> kStructures;
		// An empty result sends BuildDeviceInfoText to the single DMI values instead.
		if (!platform::ReadSmbiosStructures(c_rstrRoot, kStructures) || kStructures.empty())
			return {};
		std::vector<uint8_t> kTable;
		CByteWriter          kWriter(kTable);
		// ParseSmbiosTable skips these first four bytes; only the length written after them steers
		// its walk.
		kWriter.WriteU8(0);
		kWriter.WriteU8(3);
		kWriter.WriteU8(0);
		kWriter.WriteU8(0);
		kWriter.WriteU32(uint32_t(kStructures.size()));
		kWriter.Write(kStructures.data(), kStructures.size());
		return kTable;
	}
}

void AppendDeviceInfo(std::string& rstrText, const char* c_szKey, const std::string& c_rstrValue)
{
	std::string strValue = c_rstrValue;
	for (char& rc : strValue)
	{
		// Without the cast, bytes from 128 up would be negative where char is signed, fall below
		// 32 and turn into spaces, which would wipe out UTF-8 letters.
		const unsigned char c = static_cast<unsigned char>(rc);
		if (c < 32 || c == ';' || c == '=' || c == 127)
			rc = ' ';
	}
	const size_t uFirst = strValue.find_first_not_of(' ');
	if (uFirst == std::string::npos)
		return;
	// Trimming comes after the replacement, so blanks made from control characters go too: "  A=B
	// " becomes "A B". It also comes before the cut, so leading blanks use up none of the 64
	// characters.
	strValue = strValue.substr(uFirst, strValue.find_last_not_of(' ') - uFirst + 1);
	if (strValue.size() > VALUE_MAX)
		strValue.resize(VALUE_MAX);
	if (!rstrText.empty())
		rstrText += ';';
	rstrText += c_szKey;
	rstrText += '=';
	rstrText += strValue;
}

SSmbiosStrings ParseSmbiosTable(const uint8_t* c_pbData, size_t uSize)
{
	SSmbiosStrings kOut;
	if (!c_pbData || uSize < RSMB_HEADER_SIZE + 1)
		return kOut;
	CByteReader kHeader(c_pbData, uSize);
	uint32_t    dwLength = 0;
	kHeader.Skip(4);
	kHeader.ReadU32(&dwLength);
	// The stated length counts only up to the bytes really present: a blob of 100 bytes that
	// claims 4096 is walked as 92.
	const size_t   uTable   = dwLength < uSize - RSMB_HEADER_SIZE ? size_t(dwLength) : uSize - RSMB_HEADER_SIZE;
	const uint8_t* c_pbBase = c_pbData + RSMB_HEADER_SIZE;

	bool   bBoardTaken = false;
	size_t uAt         = 0;
	while (uAt + 4 <= uTable)
	{
		const uint8_t* c_pbStructure = c_pbBase + uAt;
		const uint8_t  byType        = c_pbStructure[0];
		const size_t   uFormatted    = c_pbStructure[1];
		if (uFormatted < 4 || uAt + uFormatted > uTable)
			break;
		// The string area ends with two zero bytes inside the table.
		const uint8_t* c_pbStrings = c_pbStructure + uFormatted;
		// Cannot wrap below zero, because the check above keeps the formatted area inside the
		// table.
		const size_t   uRoom       = uTable - uAt - uFormatted;
		size_t         uEnd        = 0;
		bool           bEnded      = false;
		while (uEnd + 1 < uRoom)
		{
			if (c_pbStrings[uEnd] == 0 && c_pbStrings[uEnd + 1] == 0)
			{
				bEnded = true;
				break;
			}
			++uEnd;
		}
		if (!bEnded)
			break;
		if (byType == SMBIOS_END)
			break;
		// Keeps the first of the two closing zeros, so the last string still has its terminator.
		// For "A", 0, "B", 0, 0 the scan gives uEnd 3 and an area of 4 bytes.
		const size_t uStrings = uEnd + 1;
		if (byType == SMBIOS_SYSTEM)
		{
			kOut.strSystemMaker   = StructureString(c_pbStructure, uFormatted, c_pbStrings, uStrings, 4);
			kOut.strSystemProduct = StructureString(c_pbStructure, uFormatted, c_pbStrings, uStrings, 5);
			kOut.strSystemVersion = StructureString(c_pbStructure, uFormatted, c_pbStrings, uStrings, 6);
			// A system structure too short for this field leaves the value of an earlier one in
			// place, while the three fields above are overwritten by each later system structure.
			if (uFormatted > 25)
				kOut.strSystemSku = StructureString(c_pbStructure, uFormatted, c_pbStrings, uStrings, 25);
			if (uFormatted > 26)
				kOut.strSystemFamily = StructureString(c_pbStructure, uFormatted, c_pbStrings, uStrings, 26);
		}
		else if (byType == SMBIOS_BOARD && !bBoardTaken && uFormatted > 5)
		{
			// The first board structure long enough for both fields wins; later boards are passed
			// over.
			bBoardTaken         = true;
			kOut.strBoardMaker   = StructureString(c_pbStructure, uFormatted, c_pbStrings, uStrings, 4);
			kOut.strBoardProduct = StructureString(c_pbStructure, uFormatted, c_pbStrings, uStrings, 5);
		}
		// The 2 steps over both closing zeros: 27 formatted bytes with uEnd 3 put the next
		// structure 32 bytes further on.
		uAt += uFormatted + uEnd + 2;
	}
	return kOut;
}

void LimitDeviceInfoText(std::string& rstrText)
{
	if (rstrText.size() < TEXT_LIMIT)
		return;
	// Cutting at a separator drops whole entries rather than half a value. With separators at 490
	// and 515 in a text of 530, the search from 511 backwards finds 490 and the text ends there.
	const size_t uCut = rstrText.rfind(';', TEXT_LIMIT - 1);
	rstrText.resize(uCut == std::string::npos ? TEXT_LIMIT - 1 : uCut);
}

std::string BuildDeviceInfoText(const SDeviceInfoSources& c_rkSources)
{
	const std::string& c_rstrRoot = c_rkSources.strRoot;
	SSmbiosStrings     kSmbios;
	const std::vector<uint8_t> c_kTable = MachineSmbiosTable(c_rstrRoot);
	// The choice is made once for the whole set: a table that was read but lacks a string is not
	// filled up from the DMI values.
	if (!c_kTable.empty())
		kSmbios = ParseSmbiosTable(c_kTable.data(), c_kTable.size());
	else
	{
		kSmbios.strSystemMaker   = platform::ReadDmiIdValue(c_rstrRoot, "sys_vendor");
		kSmbios.strSystemProduct = platform::ReadDmiIdValue(c_rstrRoot, "product_name");
		kSmbios.strSystemVersion = platform::ReadDmiIdValue(c_rstrRoot, "product_version");
		kSmbios.strSystemFamily  = platform::ReadDmiIdValue(c_rstrRoot, "product_family");
		kSmbios.strSystemSku     = platform::ReadDmiIdValue(c_rstrRoot, "product_sku");
		kSmbios.strBoardMaker    = platform::ReadDmiIdValue(c_rstrRoot, "board_vendor");
		kSmbios.strBoardProduct  = platform::ReadDmiIdValue(c_rstrRoot, "board_name");
	}

	std::string strOsName, strOsVersion;
	platform::ReadOsRelease(c_rstrRoot, strOsName, strOsVersion);
	const uint64_t c_qwMemory = platform::ReadTotalMemory(c_rstrRoot);

	std::string strText;
	// The order matters: the limit cuts from the end, so the entries appended last are the first
	// to be lost.
	AppendDeviceInfo(strText, "plat", "linux");
	AppendDeviceInfo(strText, "sis_marka", kSmbios.strSystemMaker);
	AppendDeviceInfo(strText, "sis_model", kSmbios.strSystemProduct);
	AppendDeviceInfo(strText, "os", strOsName);
	AppendDeviceInfo(strText, "os_surum", strOsVersion);
	AppendDeviceInfo(strText, "os_derleme", platform::ReadKernelRelease(c_rstrRoot));
	AppendDeviceInfo(strText, "cpu", c_rkSources.fnProcessorName ? c_rkSources.fnProcessorName() : platform::ReadProcessorBrand());
	AppendDeviceInfo(strText, "gpu", c_rkSources.fnAdapterName ? c_rkSources.fnAdapterName() : std::string());
	// The shift divides by 1048576, so 8589934592 gives 8192. Zero memory becomes an empty value
	// and thus no entry.
	AppendDeviceInfo(strText, "ram_mb", c_qwMemory ? std::to_string(c_qwMemory >> 20) : std::string());
	AppendDeviceInfo(strText, "kart_marka", kSmbios.strBoardMaker);
	AppendDeviceInfo(strText, "kart_model", kSmbios.strBoardProduct);
	AppendDeviceInfo(strText, "sis_aile", kSmbios.strSystemFamily);
	// A version that merely repeats the family or the product would spend room on nothing new.
	if (kSmbios.strSystemVersion != kSmbios.strSystemFamily && kSmbios.strSystemVersion != kSmbios.strSystemProduct)
		AppendDeviceInfo(strText, "sis_surum", kSmbios.strSystemVersion);
	AppendDeviceInfo(strText, "sis_sku", kSmbios.strSystemSku);
	LimitDeviceInfoText(strText);
	return strText;
}

namespace
{
	// The text is built once from the sources; new sources drop it, so the next call builds again.
	std::mutex  s_kDeviceTextLock;
	std::string s_strDeviceText;
	bool        s_bDeviceTextBuilt = false;
}

void SetDeviceInfoSources(const SDeviceInfoSources& c_rkSources)
{
	std::lock_guard<std::mutex> kLock(s_kDeviceTextLock);
	// The sources and the flag change under one lock, so no caller can get a text built from the
	// old sources marked as current.
	Sources()          = c_rkSources;
	s_bDeviceTextBuilt = false;
}

const std::string& GetDeviceInfoText()
{
	std::lock_guard<std::mutex> kLock(s_kDeviceTextLock);
	if (!s_bDeviceTextBuilt)
	{
		// Runs with the lock held, so the provider functions must not call GetDeviceInfoText or
		// SetDeviceInfoSources: the mutex is not recursive.
		s_strDeviceText    = BuildDeviceInfoText(Sources());
		s_bDeviceTextBuilt = true;
	}
	return s_strDeviceText;
}
