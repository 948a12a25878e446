#pragma once
// The file source every loader reads through. This build reads loose files from the disk only,
// relative to the working folder; the pack archives join behind the same calls.
#include "base/MappedFile.h"
#include "base/Singleton.h"

class CUldaPackManager : public CSingleton<CUldaPackManager>
{
public:
	CUldaPackManager();
	~CUldaPackManager() override;

	// Fills rkFile with the whole file and *ppvData with its bytes; false when it cannot be read.
	bool Get(CMappedFile& rkFile, const char* c_szFileName, const void** ppvData);
	// The same from the disk alone. Absolute names and names with a ".." folder are refused.
	bool GetFromDisk(CMappedFile& rkFile, const char* c_szFileName, const void** ppvData);
	bool IsExist(const char* c_szFileName);
	bool IsExistOnDisk(const char* c_szFileName);
};
