// The key file parser (the pack tool and the tests read key files given on the command line).
#include "base/PackKeyFile.h"

#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* c_pbyData, size_t uSize)
{
	char* pCopy = new char[uSize ? uSize : 1];	// exact size, so over-reads are caught
	if (uSize)
		std::memcpy(pCopy, c_pbyData, uSize);
	SPackKeySet kKeys;
	std::string strError;
	ParsePackKeyFile(pCopy, uSize, kKeys, &strError);
	delete[] pCopy;
	return 0;
}
