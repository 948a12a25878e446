// The SMBIOS walk over an arbitrary firmware table (its 8-byte header included).
#include "net/DeviceInfo.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* c_pbData, size_t uSize)
{
	std::vector<uint8_t> kInput(c_pbData, c_pbData + uSize);
	const SSmbiosStrings c_kOut = ParseSmbiosTable(kInput.data(), kInput.size());
	std::string strText;
	AppendDeviceInfo(strText, "sis_marka", c_kOut.strSystemMaker);
	AppendDeviceInfo(strText, "kart_model", c_kOut.strBoardProduct);
	LimitDeviceInfoText(strText);
	return 0;
}
