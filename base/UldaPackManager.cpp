#include "base/UldaPackManager.h"
#include "base/Debug.h"

namespace
{
	// Names from data files and scripts stay below the working folder.
	bool IsAllowedDiskName(const char* c_szFileName)
	{
		if (!c_szFileName || !*c_szFileName)
			return false;
		if (platform::IsSafeRelativePath(c_szFileName))
			return true;
		TraceError("CUldaPackManager: refused file name outside the client folder: %s", c_szFileName);
		return false;
	}
}

CUldaPackManager::CUldaPackManager()  = default;
CUldaPackManager::~CUldaPackManager() = default;

bool CUldaPackManager::Get(CMappedFile& rkFile, const char* c_szFileName, const void** ppvData)
{
	return GetFromDisk(rkFile, c_szFileName, ppvData);
}

bool CUldaPackManager::GetFromDisk(CMappedFile& rkFile, const char* c_szFileName, const void** ppvData)
{
	rkFile.Close();
	if (ppvData)
		*ppvData = nullptr;
	if (!IsAllowedDiskName(c_szFileName))
		return false;
	return rkFile.Create(c_szFileName, ppvData, 0, 0);
}

bool CUldaPackManager::IsExist(const char* c_szFileName)
{
	return IsExistOnDisk(c_szFileName);
}

bool CUldaPackManager::IsExistOnDisk(const char* c_szFileName)
{
	return IsAllowedDiskName(c_szFileName) && platform::FileExists(c_szFileName);
}
