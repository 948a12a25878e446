#pragma once
// Files, read-only mapped views, folders and paths. Names may use "\" or "/" between folders;
// both mean the folder separator here. Every call returns null, 0 or false on failure.
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

namespace platform
{
	struct SFile;		// an open file
	struct SMapping;	// a read-only mapping of an open file

	// Read-only (must exist and be a regular file: a FIFO, device or folder is refused without
	// waiting for a writer) or read-write (created when missing).
	SFile*   OpenFile(const char* c_szName, bool bWrite);
	// The same rules for a stdio stream: a read needs a regular file, and a write (created or
	// emptied) refuses anything but one too, so that neither waits on a FIFO. Null on failure.
	std::FILE* OpenFileStream(const char* c_szName, bool bWrite);
	void     CloseFile(SFile* pkFile);						// nothing for null
	uint64_t GetFileSize(SFile* pkFile);					// 0 for null
	bool     ReadFile(SFile* pkFile, void* pvDst, size_t uSize);		// exactly uSize bytes from the current position
	bool     WriteFile(SFile* pkFile, const void* pvSrc, size_t uSize);	// at the current position
	// Exactly uSize bytes from uOffset, the file's position untouched, so that threads may read
	// one file at once; false when the file now ends before them (it may shrink while open).
	bool     ReadFileAt(SFile* pkFile, uint64_t uOffset, void* pvDst, size_t uSize);
	bool     SeekFile(SFile* pkFile, uint64_t uOffset);

	SMapping* CreateFileMapping(SFile* pkFile, uint64_t uMaxSize);	// null when the file is shorter than uMaxSize or empty
	void      CloseFileMapping(SMapping* pkMapping);
	// Maps uSize bytes from uOffset, which must be a multiple of GetAllocationGranularity().
	void*     MapView(SMapping* pkMapping, uint64_t uOffset, size_t uSize);
	bool      UnmapView(void* pvBase, size_t uSize);
	uint32_t  GetAllocationGranularity();	// the system's; tests may set their own (a multiple of the page size)
	void      SetAllocationGranularity(uint32_t dwGranularity);	// 0 restores the system's
	int       GetLastErrorCode();

	struct SDirEntry
	{
		std::string strName;
		bool        bIsDirectory;
	};
	// Lists a folder by a pattern "folder/" + "*.*" (every entry) or "*.ext"; "." and ".." are
	// listed as the system lists them. False when nothing matches.
	bool ListDirectory(const char* c_szPattern, std::vector<SDirEntry>& rkOut);

	bool        FileExists(const char* c_szName);
	bool        IsDirectory(const char* c_szName);
	bool        IsReadOnlyFile(const char* c_szName);	// exists and has no write permission bit
	bool        CreateDirectory(const char* c_szName);	// false when it exists already or cannot be made
	// A folder only this user may enter: a folder itself (not a link), owned by the user, with no
	// access for group or others. MakePrivateFolder makes it (mode 0700) when missing; false when
	// it cannot, or when what stands there is not such a folder (it is left as it is).
	bool        IsPrivateFolder(const char* c_szName);
	bool        MakePrivateFolder(const char* c_szName);
	bool        RemoveFile(const char* c_szName);
	// Makes an empty file under a name nothing holds yet, in one step (no other process can take
	// the same name meanwhile); a link at the name, even a broken one, counts as taken.
	enum ECreateNew { CREATE_NEW_MADE, CREATE_NEW_TAKEN, CREATE_NEW_FAILED };
	ECreateNew  CreateNewFile(const char* c_szName);
	bool        RenameFile(const char* c_szFrom, const char* c_szTo);	// replaces c_szTo
	// Writes the whole file under a temporary name, then renames it into place.
	// Removes from the folder the regular files "NAME.tmpPID" that WriteFileAtomic left in a
	// process that was ended before its rename: only for a NAME that pfnSaved accepts (the
	// caller's own saves), a PID of no running process, and a file no writer holds locked (a
	// save under way in another PID namespace). Links, folders, those of this process and of
	// running ones stay, and so does every other name. How many went.
	int         RemoveStaleAtomicWriteFiles(const char* c_szFolder, bool (*pfnSaved)(const std::string& c_strName));
	bool        WriteFileAtomic(const char* c_szName, const void* pvData, size_t uSize);
	bool        ReadWholeFile(const char* c_szName, std::vector<uint8_t>& rkOut);
	// The same for a file of at most uMaxSize bytes; a larger one is not read (the last error
	// code is then EFBIG).
	bool        ReadWholeFile(const char* c_szName, std::vector<uint8_t>& rkOut, uint64_t uMaxSize);

	enum EFileKind
	{
		FILE_KIND_MISSING,
		FILE_KIND_REGULAR,
		FILE_KIND_DIRECTORY,
		FILE_KIND_OTHER,	// a FIFO, socket or device
	};
	// What the name is, links followed; the size of a regular file in *pqwSize (may be null).
	EFileKind   GetFileKind(const char* c_szName, uint64_t* pqwSize);
	int         GetFileTooLargeErrorCode();
	// Points standard error at a new regular file of that name (never through a link); false,
	// with standard error left as it was, when it cannot be opened.
	bool        RedirectStandardError(const char* c_szName);	// the last error code of a file over its size limit
	// Writes to what standard error was before the first redirection (kept open for this); false
	// when it was never redirected or the write fails.
	bool        WriteOriginalStandardError(const void* c_pvData, size_t uSize);
	std::string GetCurrentDirectory();		// empty on failure
	std::string GetExecutablePath();		// full path of the running program, empty on failure
	std::string ToSystemPath(const char* c_szName);	// "\" turned into "/"
	// A relative name that stays below its folder: not absolute, no ".." component.
	bool        IsSafeRelativePath(const char* c_szName);
}
