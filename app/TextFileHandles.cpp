/*
 * Gives scripts numbered handles to text files loaded through the pack manager. Every access
 * resolves the handle first, so a stale or foreign number ends in a neutral result.
 */
#include "app/TextFileHandles.h"

#include "script/PythonHandles.h"

#include "base/MappedFile.h"
#include "base/MemoryTextFileLoader.h"
#include "base/UldaPackManager.h"

#include "platform/File.h"

#include <memory>
#include <new>

namespace
{
	CMemoryTextFileLoader* Find(uint64_t qwHandle)
	{
		return static_cast<CMemoryTextFileLoader*>(ResolveScriptHandle(qwHandle, SCRIPT_HANDLE_TEXT_FILE));
	}

	// Lines are returned by reference, so the empty answer needs an object that outlives the call.
	const std::string c_strEmpty;
}

uint64_t OpenScriptTextFile(const char* c_szFileName)
{
	std::unique_ptr<CMemoryTextFileLoader> pkLoader(new (std::nothrow) CMemoryTextFileLoader);
	if (!pkLoader)
		return 0;
	if (platform::IsSafeRelativePath(c_szFileName) && CUldaPackManager::IsInstance())
	{
		CMappedFile kFile;
		const void* c_pvData = nullptr;
		if (CUldaPackManager::Instance().Get(kFile, c_szFileName, &c_pvData) && c_pvData)
			pkLoader->Bind(kFile.Size(), c_pvData);
	}
	// If no handle can be made, the unique_ptr still owns the loader and frees it on return.
	uint64_t qwHandle = RegisterScriptHandle(SCRIPT_HANDLE_TEXT_FILE, pkLoader.get());
	if (qwHandle)
		pkLoader.release();	// the handle owns it now
	return qwHandle;
}

bool CloseScriptTextFile(uint64_t qwHandle)
{
	CMemoryTextFileLoader* pkLoader = Find(qwHandle);
	if (!pkLoader)
		return false;
	// The handle goes first, so the table does not keep naming a deleted loader.
	ReleaseScriptHandle(qwHandle);
	delete pkLoader;
	return true;
}

uint32_t GetScriptTextFileLineCount(uint64_t qwHandle)
{
	const CMemoryTextFileLoader* c_pkLoader = Find(qwHandle);
	return c_pkLoader ? c_pkLoader->GetLineCount() : 0;
}

const std::string& GetScriptTextFileLine(uint64_t qwHandle, int64_t iIndex)
{
	const CMemoryTextFileLoader* c_pkLoader = Find(qwHandle);
	if (!c_pkLoader || iIndex < 0 || iIndex >= static_cast<int64_t>(c_pkLoader->GetLineCount()))
		return c_strEmpty;
	return c_pkLoader->GetLineString(static_cast<uint32_t>(iIndex));
}
