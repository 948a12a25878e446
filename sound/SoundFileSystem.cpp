/*
 * Answers the audio layer's file calls from registered bytes in memory, or passes them to the
 * default file system for names that are not registered. SoundFS_Open decides this once per
 * handle, and the read, seek, tell, info and close calls follow the choice by testing pFallback. A
 * memory handle holds its own reference to the bytes, so unregistering the name does not disturb
 * it. InitSoundFileSystem has to fill the callbacks and the fall-back before the structure is
 * used.
 */
#include "sound/SoundFileSystem.h"

#include "sound/SoundData.h"

#include <cstring>
#include <string_view>

using namespace platform::audio;

namespace
{
	struct SSoundFile
	{
		TSoundFileBytes kBytes;
		// Used for memory files only. It stays within 0 and the file length, because reads advance
		// it by what they copied and seeks reject anything outside.
		uint64_t        u64Cursor = 0;
		TVfsFile        pFallback = nullptr;
	};

	// The cast requires that pkVfs really is an SSoundFileSystem, not just any SVfs.
	SVfs* FallbackOf(SVfs* pkVfs) { return &static_cast<SSoundFileSystem*>(pkVfs)->kDefault; }
}

// Compares whole parts between slashes of either kind: "a/../b" is refused, while "a/..b" passes.
// The path must not be null.
bool IsSoundFallbackName(const char* c_szPath)
{
	const std::string_view c_kPath(c_szPath);
	// The colon test also refuses drive names such as "c:x", which do not start with a slash.
	if (c_kPath.empty() || c_kPath[0] == '/' || c_kPath[0] == '\\' || c_kPath.find(':') != std::string_view::npos)
		return false;
	size_t uStart = 0;
	// The equal case checks the empty part after a trailing slash: for "a/" the start is 2, then
	// 3, which ends the loop before substr could throw.
	while (uStart <= c_kPath.size())
	{
		size_t uEnd = c_kPath.find_first_of("/\\", uStart);
		if (uEnd == std::string_view::npos)
			uEnd = c_kPath.size();
		if (c_kPath.substr(uStart, uEnd - uStart) == "..")
			return false;
		uStart = uEnd + 1;
	}
	return true;
}

void InitSoundFileSystem(SSoundFileSystem* pkVfs)
{
	// The order has to match the members of the callback structure.
	pkVfs->kCallbacks = {SoundFS_Open, SoundFS_OpenW, SoundFS_Close, SoundFS_Read, SoundFS_Write, SoundFS_Seek, SoundFS_Tell, SoundFS_Info};
	InitDefaultVfs(&pkVfs->kDefault);
}

int SoundFS_Open(SVfs* pkVfs, const char* c_szPath, uint32_t dwOpenMode, TVfsFile* ppFile)
{
	if (!ppFile || !c_szPath || !pkVfs)
		return RESULT_INVALID_ARGS;
	*ppFile = nullptr;
	// Refused even when reading is requested along with writing.
	if (dwOpenMode & OPEN_MODE_WRITE)
		return RESULT_ACCESS_DENIED;
	SSoundFile* pkFile = new SSoundFile;
	// The result can be ignored: kBytes stays null for an unknown name, and a name registered with
	// null bytes goes to the fall-back too.
	FindSoundFileBytes(c_szPath, pkFile->kBytes);
	if (!pkFile->kBytes)
	{
		if (!IsSoundFallbackName(c_szPath))
		{
			delete pkFile;
			return RESULT_DOES_NOT_EXIST;
		}
		const int iResult = VfsOpen(FallbackOf(pkVfs), c_szPath, dwOpenMode, &pkFile->pFallback);
		if (iResult != RESULT_SUCCESS)
		{
			delete pkFile;
			return iResult;
		}
	}
	*ppFile = pkFile;
	return RESULT_SUCCESS;
}

int SoundFS_OpenW(SVfs*, const wchar_t*, uint32_t, TVfsFile*) { return RESULT_NOT_IMPLEMENTED; }
int SoundFS_Write(SVfs*, TVfsFile, const void*, size_t, size_t*) { return RESULT_NOT_IMPLEMENTED; }

int SoundFS_Close(SVfs* pkVfs, TVfsFile pFile)
{
	SSoundFile* pkFile = static_cast<SSoundFile*>(pFile);
	if (!pkFile)
		return RESULT_INVALID_ARGS;
	if (pkFile->pFallback)
		VfsClose(FallbackOf(pkVfs), pkFile->pFallback);
	// Also drops the handle's reference to the bytes, freeing them if it was the last.
	delete pkFile;
	return RESULT_SUCCESS;
}

int SoundFS_Read(SVfs* pkVfs, TVfsFile pFile, void* pvDst, size_t uSize, size_t* puRead)
{
	SSoundFile* pkFile = static_cast<SSoundFile*>(pFile);
	if (puRead)
		*puRead = 0;
	if (!pkFile || (!pvDst && uSize > 0))
		return RESULT_INVALID_ARGS;
	if (pkFile->pFallback)
		return VfsRead(FallbackOf(pkVfs), pkFile->pFallback, pvDst, uSize, puRead);
	const uint64_t u64Length = pkFile->kBytes->size();
	const uint64_t u64Left = pkFile->u64Cursor < u64Length ? u64Length - pkFile->u64Cursor : 0;
	// With 10 bytes, the cursor at 8 and 4 requested, 2 are copied and the read succeeds; the next
	// one copies none and reports the end.
	const size_t n = static_cast<size_t>(uSize < u64Left ? uSize : u64Left);
	// A zero-size read may come with a null destination, so memcpy is skipped for it.
	if (n > 0)
		std::memcpy(pvDst, pkFile->kBytes->data() + pkFile->u64Cursor, n);
	pkFile->u64Cursor += n;
	if (puRead)
		*puRead = n;
	return (n > 0 || uSize == 0) ? RESULT_SUCCESS : RESULT_AT_END;
}

int SoundFS_Seek(SVfs* pkVfs, TVfsFile pFile, int64_t i64Offset, ESeekOrigin eOrigin)
{
	SSoundFile* pkFile = static_cast<SSoundFile*>(pFile);
	if (!pkFile)
		return RESULT_INVALID_ARGS;
	if (pkFile->pFallback)
		return VfsSeek(FallbackOf(pkVfs), pkFile->pFallback, i64Offset, eOrigin);
	const int64_t i64Length = static_cast<int64_t>(pkFile->kBytes->size());
	int64_t i64Base = 0;
	if (eOrigin == SEEK_ORIGIN_CURRENT)
		i64Base = static_cast<int64_t>(pkFile->u64Cursor);
	else if (eOrigin == SEEK_ORIGIN_END)
		i64Base = i64Length;
	int64_t i64New = 0;
	// The sum is checked for overflow before its range. In a file of 100 bytes, -10 from the end
	// gives 90 and 0 gives 100, which is allowed, but +1 fails and leaves the cursor where it was.
	if (__builtin_add_overflow(i64Base, i64Offset, &i64New) || i64New < 0 || i64New > i64Length)
		return RESULT_BAD_SEEK;
	pkFile->u64Cursor = static_cast<uint64_t>(i64New);
	return RESULT_SUCCESS;
}

int SoundFS_Tell(SVfs* pkVfs, TVfsFile pFile, int64_t* pi64Cursor)
{
	SSoundFile* pkFile = static_cast<SSoundFile*>(pFile);
	if (!pkFile || !pi64Cursor)
		return RESULT_INVALID_ARGS;
	if (pkFile->pFallback)
		return VfsTell(FallbackOf(pkVfs), pkFile->pFallback, pi64Cursor);
	*pi64Cursor = static_cast<int64_t>(pkFile->u64Cursor);
	return RESULT_SUCCESS;
}

int SoundFS_Info(SVfs* pkVfs, TVfsFile pFile, SFileInfo* pkInfo)
{
	SSoundFile* pkFile = static_cast<SSoundFile*>(pFile);
	if (!pkFile || !pkInfo)
		return RESULT_INVALID_ARGS;
	if (pkFile->pFallback)
		return VfsInfo(FallbackOf(pkVfs), pkFile->pFallback, pkInfo);
	// Only the size is filled in for memory files.
	pkInfo->u64SizeInBytes = pkFile->kBytes->size();
	return RESULT_SUCCESS;
}
