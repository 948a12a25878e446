// The locale address file: any bytes decipher without fault, and an accepted length field never
// reaches past the deciphered blocks. The key comes from the first bytes, the file is the rest.
#include "app/LocaleAddress.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* c_pbyData, size_t uSize)
{
	uint32_t adwKey[4] = {};
	size_t uKey = uSize < sizeof(adwKey) ? uSize : sizeof(adwKey);
	std::memcpy(adwKey, c_pbyData, uKey);
	// An exact copy of the file part, so a read past its end is caught.
	size_t uFile = uSize - uKey;
	uint8_t* pbyFile = new uint8_t[uFile ? uFile : 1];
	if (uFile)
		std::memcpy(pbyFile, c_pbyData + uKey, uFile);
	std::string strOut;
	if (DecipherLocaleAddr(pbyFile, uFile, adwKey, strOut) && strOut.size() + 4 > ((uFile + 7) & ~size_t(7)))
		std::abort();
	delete[] pbyFile;
	return 0;
}
