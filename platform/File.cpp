/*
 * Implements files, read-only mappings, folder queries and path helpers on POSIX calls, with names
 * passed through ToSystemPath on their way to the system. Opened files and mappings are small heap
 * objects that own a descriptor and must be given to their close function. Reads and writes share
 * TransferAll, which hides partial and interrupted transfers. Many failures leave their errno in a
 * variable of the calling thread, which GetLastErrorCode returns; some, such as a refused
 * argument, leave the earlier code standing. Whole-file saves go through a temporary file and a
 * rename, and RemoveStaleAtomicWriteFiles clears what interrupted saves left behind.
 */
#include "platform/File.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace platform
{
	struct SFile
	{
		int iFd;
	};

	struct SMapping
	{
		int      iFd;	// duplicate of the file's descriptor, so the mapping outlives the file handle
		// The limit that MapView checks views against; it was no larger than the file when the
		// mapping was made.
		uint64_t uMaxSize;
	};

	namespace
	{
		// 0 means no override, so the system's page size applies.
		std::atomic<uint32_t> s_dwGranularityOverride{0};
		// One per thread, so that a failure elsewhere does not replace the code a caller is about
		// to read.
		thread_local int      s_iLastError = 0;
		int                   s_iOriginalStandardError = -1;	// standard error before the log took it

		// Called before any clean-up such as close, which could change errno; the code is also
		// returned for callers that branch on it.
		int SaveError()
		{
			s_iLastError = errno;
			return s_iLastError;
		}

		// Moves exactly uSize bytes through fnTransfer(done, left), which reads or writes at most
		// left bytes and answers how many it moved: partial transfers continue, interrupted calls
		// are made again. False, with the error saved, on a failure or when nothing more moves.
		template <typename TTransfer>
		bool TransferAll(size_t uSize, TTransfer fnTransfer)
		{
			// For 10 bytes, a transfer of 4, an interruption and a transfer of 6 take uDone
			// through 4, 4 and 10. A size of 0 succeeds without any call.
			size_t uDone = 0;
			while (uDone < uSize)
			{
				ssize_t n = fnTransfer(uDone, uSize - uDone);
				if (n < 0 && errno == EINTR)
					continue;
				if (n <= 0)
				{
					SaveError();
					return false;
				}
				uDone += static_cast<size_t>(n);
			}
			return true;
		}
	}

	// Null gives an empty string. Since each backslash is turned, a file whose real name contains
	// one cannot be reached through these functions.
	std::string ToSystemPath(const char* c_szName)
	{
		std::string s = c_szName ? c_szName : "";
		for (char& c : s)
			if (c == '\\')
				c = '/';
		return s;
	}

	// The type is checked on the open descriptor, not on the name, so what was checked is what
	// gets used even if the name changes meanwhile. Opening for writing also allows reading and
	// keeps the existing content.
	SFile* OpenFile(const char* c_szName, bool bWrite)
	{
		if (!c_szName || !*c_szName)
			return nullptr;
		std::string path = ToSystemPath(c_szName);
		// A read opens without blocking, so that a FIFO without a writer does not hold the caller;
		// only a regular file is then read, in blocking mode.
		int fd = bWrite ? open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)
		                : open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
		if (fd < 0)
		{
			SaveError();
			return nullptr;
		}
		struct stat st;
		if (fstat(fd, &st) != 0)
		{
			SaveError();
			close(fd);
			return nullptr;
		}
		const bool c_bRefused = bWrite ? S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode);
		if (c_bRefused || (!bWrite && fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0))
		{
			// Worked out before close, which may overwrite errno. A refused type is no system
			// error, so it gets a code of its own: EISDIR for a folder, ENODEV for the rest.
			s_iLastError = c_bRefused ? (S_ISDIR(st.st_mode) ? EISDIR : ENODEV) : errno;
			close(fd);
			return nullptr;
		}
		return new SFile{fd};
	}

	std::FILE* OpenFileStream(const char* c_szName, bool bWrite)
	{
		if (!c_szName || !*c_szName)
			return nullptr;
		const std::string c_strPath = ToSystemPath(c_szName);
		// The write leaves out O_TRUNC on purpose: ftruncate empties the file only after it has
		// proved to be a regular one. O_NONBLOCK makes opening a FIFO without a reader fail at
		// once.
		const int c_iFd = bWrite ? open(c_strPath.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644)
		                         : open(c_strPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
		if (c_iFd < 0)
		{
			SaveError();
			return nullptr;
		}
		struct stat st;
		if (fstat(c_iFd, &st) != 0 || !S_ISREG(st.st_mode) || fcntl(c_iFd, F_SETFL, fcntl(c_iFd, F_GETFL) & ~O_NONBLOCK) != 0 ||
		    (bWrite && ftruncate(c_iFd, 0) != 0))
		{
			// A file of the wrong type sets no errno, so errno alone cannot tell why the condition
			// failed; the second fstat settles the code for that case.
			s_iLastError = errno != 0 ? errno : ENODEV;
			if (fstat(c_iFd, &st) == 0 && !S_ISREG(st.st_mode))
				s_iLastError = S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
			close(c_iFd);
			return nullptr;
		}
		// On success the stream owns the descriptor and fclose closes it; only when fdopen fails
		// must it be closed here.
		std::FILE* fp = fdopen(c_iFd, bWrite ? "wb" : "rb");
		if (!fp)
		{
			SaveError();
			close(c_iFd);
		}
		return fp;
	}

	void CloseFile(SFile* pkFile)
	{
		if (!pkFile)
			return;
		close(pkFile->iFd);
		delete pkFile;
	}

	uint64_t GetFileSize(SFile* pkFile)
	{
		if (!pkFile)
			return 0;
		struct stat st;
		if (fstat(pkFile->iFd, &st) != 0)
			return 0;
		return static_cast<uint64_t>(st.st_size);
	}

	// Reaching the end of the file before uSize bytes is a failure, though the bytes read so far
	// are in the buffer and the position has moved.
	bool ReadFile(SFile* pkFile, void* pvDst, size_t uSize)
	{
		if (!pkFile)
			return false;
		auto* p = static_cast<uint8_t*>(pvDst);
		return TransferAll(uSize, [&](size_t uDone, size_t uLeft) { return read(pkFile->iFd, p + uDone, uLeft); });
	}

	bool ReadFileAt(SFile* pkFile, uint64_t uOffset, void* pvDst, size_t uSize)
	{
		// Comparing uSize with what is left below the limit avoids the sum uOffset + uSize, which
		// could wrap around; it also keeps the offsets passed to pread from turning negative.
		if (!pkFile || uOffset > static_cast<uint64_t>(LLONG_MAX) || uSize > static_cast<uint64_t>(LLONG_MAX) - uOffset)
			return false;
		auto* p = static_cast<uint8_t*>(pvDst);
		return TransferAll(uSize, [&](size_t uDone, size_t uLeft) {
			const ssize_t c_n = pread(pkFile->iFd, p + uDone, uLeft, static_cast<off_t>(uOffset + uDone));
			if (c_n == 0)
				errno = ENODATA;	// the file ends before the bytes asked for
			return c_n;
		});
	}

	bool WriteFile(SFile* pkFile, const void* pvSrc, size_t uSize)
	{
		if (!pkFile)
			return false;
		auto* p = static_cast<const uint8_t*>(pvSrc);
		return TransferAll(uSize, [&](size_t uDone, size_t uLeft) { return write(pkFile->iFd, p + uDone, uLeft); });
	}

	bool SeekFile(SFile* pkFile, uint64_t uOffset)
	{
		if (!pkFile || uOffset > static_cast<uint64_t>(LLONG_MAX))
			return false;
		return lseek(pkFile->iFd, static_cast<off_t>(uOffset), SEEK_SET) != static_cast<off_t>(-1);
	}

	// Maps nothing yet: it checks the size and keeps a duplicate descriptor and the limit for
	// MapView. A zero size is refused.
	SMapping* CreateFileMapping(SFile* pkFile, uint64_t uMaxSize)
	{
		if (!pkFile || uMaxSize == 0 || GetFileSize(pkFile) < uMaxSize)
			return nullptr;
		int fd = fcntl(pkFile->iFd, F_DUPFD_CLOEXEC, 0);
		if (fd < 0)
		{
			SaveError();
			return nullptr;
		}
		return new SMapping{fd, uMaxSize};
	}

	// Views already mapped stay valid, because mmap does not need the descriptor afterwards; each
	// still has to go through UnmapView.
	void CloseFileMapping(SMapping* pkMapping)
	{
		if (!pkMapping)
			return;
		close(pkMapping->iFd);
		delete pkMapping;
	}

	void* MapView(SMapping* pkMapping, uint64_t uOffset, size_t uSize)
	{
		// The offset is checked first so that the subtraction cannot wrap. With a limit of 10000
		// and an offset of 8192, 1808 bytes fit and 1809 are refused.
		if (!pkMapping || uSize == 0 || uOffset > pkMapping->uMaxSize || uSize > pkMapping->uMaxSize - uOffset)
			return nullptr;
		if (uOffset % GetAllocationGranularity() != 0)
			return nullptr;
		void* p = mmap(nullptr, uSize, PROT_READ, MAP_PRIVATE, pkMapping->iFd, static_cast<off_t>(uOffset));
		if (p == MAP_FAILED)
		{
			SaveError();
			return nullptr;
		}
		return p;
	}

	// The system keeps no size for the caller, so uSize must be the one given to MapView.
	bool UnmapView(void* pvBase, size_t uSize)
	{
		if (!pvBase)
			return false;
		if (munmap(pvBase, uSize) != 0)
		{
			SaveError();
			return false;
		}
		return true;
	}

	uint32_t GetAllocationGranularity()
	{
		uint32_t o = s_dwGranularityOverride.load(std::memory_order_relaxed);
		if (o)
			return o;
		static const uint32_t s_dwPage = static_cast<uint32_t>(sysconf(_SC_PAGESIZE));
		return s_dwPage;
	}

	void SetAllocationGranularity(uint32_t dwGranularity)
	{
		s_dwGranularityOverride.store(dwGranularity, std::memory_order_relaxed);
	}

	int GetLastErrorCode()
	{
		return s_iLastError;
	}

	// Splits the pattern at its last separator: "data\*.txt" looks in "data" for "*.txt", "/x*"
	// looks in the root, and a pattern without a separator looks in the current folder. The mask
	// "*.*" becomes "*", since fnmatch would otherwise demand a dot in the name.
	bool ListDirectory(const char* c_szPattern, std::vector<SDirEntry>& rkOut)
	{
		rkOut.clear();
		std::string pattern = ToSystemPath(c_szPattern);
		std::string folder, mask;
		size_t slash = pattern.rfind('/');
		if (slash == std::string::npos)
		{
			folder = ".";
			mask = pattern;
		}
		else
		{
			folder = slash == 0 ? "/" : pattern.substr(0, slash);
			mask = pattern.substr(slash + 1);
		}
		if (mask.empty() || mask == "*.*")
			mask = "*";

		DIR* d = opendir(folder.c_str());
		if (!d)
			return false;
		while (dirent* e = readdir(d))
		{
			if (fnmatch(mask.c_str(), e->d_name, 0) != 0)
				continue;
			bool bDir = false;
			if (e->d_type == DT_DIR)
				bDir = true;
			else if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK)
			{
				// The entry type is unknown on some file systems and says nothing of a link's
				// target. stat follows the link, so a link to a folder counts as a folder and a
				// broken one does not.
				std::string full = folder + "/" + e->d_name;
				struct stat st;
				bDir = stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
			}
			rkOut.push_back({e->d_name, bDir});
		}
		closedir(d);
		return !rkOut.empty();
	}

	bool FileExists(const char* c_szName)
	{
		struct stat st;
		return c_szName && stat(ToSystemPath(c_szName).c_str(), &st) == 0;
	}

	bool IsReadOnlyFile(const char* c_szName)
	{
		struct stat st;
		return c_szName && stat(ToSystemPath(c_szName).c_str(), &st) == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
	}

	bool IsDirectory(const char* c_szName)
	{
		struct stat st;
		return c_szName && stat(ToSystemPath(c_szName).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
	}

	bool CreateDirectory(const char* c_szName)
	{
		return c_szName && *c_szName && mkdir(ToSystemPath(c_szName).c_str(), 0755) == 0;
	}

	// lstat looks at the name itself, so a link to a suitable folder fails. Mode 0700 passes,
	// while 0750 leaves 050 under the mask 077 and fails.
	bool IsPrivateFolder(const char* c_szName)
	{
		struct stat st;
		return c_szName && *c_szName && lstat(ToSystemPath(c_szName).c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
		       st.st_uid == geteuid() && (st.st_mode & 077) == 0;
	}

	bool MakePrivateFolder(const char* c_szName)
	{
		if (!c_szName || !*c_szName)
			return false;
		// An existing name is no error here, also when another process made it a moment ago; the
		// check below decides whether it will do.
		if (mkdir(ToSystemPath(c_szName).c_str(), 0700) != 0 && errno != EEXIST)
		{
			SaveError();
			return false;
		}
		return IsPrivateFolder(c_szName);
	}

	ECreateNew CreateNewFile(const char* c_szName)
	{
		if (!c_szName || !*c_szName)
			return CREATE_NEW_FAILED;
		// O_EXCL joins the test for existence and the creation in one step; EEXIST is the one
		// error reported as a taken name.
		const int c_iFd = open(ToSystemPath(c_szName).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
		if (c_iFd < 0)
			return SaveError() == EEXIST ? CREATE_NEW_TAKEN : CREATE_NEW_FAILED;
		close(c_iFd);
		return CREATE_NEW_MADE;
	}

	bool RemoveFile(const char* c_szName)
	{
		return c_szName && unlink(ToSystemPath(c_szName).c_str()) == 0;
	}

	bool RenameFile(const char* c_szFrom, const char* c_szTo)
	{
		return c_szFrom && c_szTo && rename(ToSystemPath(c_szFrom).c_str(), ToSystemPath(c_szTo).c_str()) == 0;
	}

	int RemoveStaleAtomicWriteFiles(const char* c_szFolder, bool (*pfnSaved)(const std::string& c_strName))
	{
		if (!c_szFolder || !*c_szFolder || !pfnSaved)
			return 0;
		const std::string c_strFolder = ToSystemPath(c_szFolder);
		DIR* pkFolder = opendir(c_strFolder.c_str());
		if (!pkFolder)
			return 0;
		// Names are gathered first and removed after the folder is closed, so that the walk does
		// not run over a folder it is changing.
		std::vector<std::string> kStale;
		while (const dirent* c_pkEntry = readdir(pkFolder))
		{
			const std::string c_strName = c_pkEntry->d_name;
			// The last ".tmp" splits the name: "save.dat.tmp1234" gives "save.dat" for pfnSaved
			// and "1234" as the process id. A mark at position 0 leaves no name and is skipped.
			const size_t c_uMark = c_strName.rfind(".tmp");
			if (c_uMark == std::string::npos || c_uMark == 0 || !pfnSaved(c_strName.substr(0, c_uMark)))
				continue;
			// At most nine digits keep the number within a 32-bit process id.
			const std::string c_strDigits = c_strName.substr(c_uMark + 4);
			if (c_strDigits.empty() || c_strDigits.size() > 9 ||
			    c_strDigits.find_first_not_of("0123456789") != std::string::npos)
				continue;
			const long c_lPid = std::strtol(c_strDigits.c_str(), nullptr, 10);
			if (c_lPid <= 0 || c_lPid == long(getpid()))
				continue;
			// Signal 0 sends nothing and only asks whether the process exists. ESRCH alone proves
			// it gone; EPERM, for one, means it runs under another user.
			if (kill(pid_t(c_lPid), 0) == 0 || errno != ESRCH)
				continue;	// that process still runs (or is not ours to ask about)
			kStale.push_back(c_strFolder + "/" + c_strName);
		}
		closedir(pkFolder);
		int iRemoved = 0;
		for (const std::string& c_rstrPath : kStale)
		{
			// Never through a link, never a folder. A writer holds its temporary file locked until
			// the rename: a file still locked belongs to a save under way, whatever its number
			// says (a process of another PID namespace, a container sharing the folder).
			const int c_iFd = open(c_rstrPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
			if (c_iFd < 0)
				continue;
			// Between the open and the lock the name may have been renamed away or given to a new
			// file. Matching device and inode numbers show that the name still means the locked
			// file before it is unlinked.
			struct stat st, stPath;
			if (fstat(c_iFd, &st) == 0 && S_ISREG(st.st_mode) && flock(c_iFd, LOCK_EX | LOCK_NB) == 0 &&
			    lstat(c_rstrPath.c_str(), &stPath) == 0 && stPath.st_dev == st.st_dev && stPath.st_ino == st.st_ino &&
			    unlink(c_rstrPath.c_str()) == 0)
				++iRemoved;
			close(c_iFd);
		}
		return iRemoved;
	}

	bool WriteFileAtomic(const char* c_szName, const void* pvData, size_t uSize)
	{
		if (!c_szName || !*c_szName)
			return false;
		std::string path = ToSystemPath(c_szName);
		// Saving "save.dat" in process 1234 writes "save.dat.tmp1234", the form
		// RemoveStaleAtomicWriteFiles looks for. It lies in the same folder because rename cannot
		// cross file systems.
		std::string tmp = path + ".tmp" + std::to_string(getpid());
		int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
		if (fd < 0)
		{
			SaveError();
			return false;
		}
		// Held until the close: the start-up tidying of another client leaves a locked file alone.
		(void)flock(fd, LOCK_EX | LOCK_NB);
		SFile f{fd};
		// fsync comes before the rename, so that the final name does not come to stand for data
		// that has not reached the disk.
		bool ok = WriteFile(&f, pvData, uSize) && fsync(fd) == 0;
		// close stands first in the condition so that it runs even after a failed write; an error
		// it reports itself also fails the save.
		ok = close(fd) == 0 && ok;
		if (!ok || rename(tmp.c_str(), path.c_str()) != 0)
		{
			SaveError();
			unlink(tmp.c_str());
			return false;
		}
		return true;
	}

	bool ReadWholeFile(const char* c_szName, std::vector<uint8_t>& rkOut)
	{
		return ReadWholeFile(c_szName, rkOut, SIZE_MAX);
	}

	// The size is taken once after opening: a file that shrinks before the read makes it fail, and
	// bytes added after that are left out. On failure rkOut is empty, but an empty file succeeds
	// with an empty rkOut too, so callers must look at the result.
	bool ReadWholeFile(const char* c_szName, std::vector<uint8_t>& rkOut, uint64_t uMaxSize)
	{
		rkOut.clear();
		SFile* f = OpenFile(c_szName, false);
		if (!f)
			return false;
		uint64_t size = GetFileSize(f);
		bool ok = size <= SIZE_MAX && size <= uMaxSize;
		if (!ok)
			s_iLastError = EFBIG;
		if (ok)
		{
			rkOut.resize(static_cast<size_t>(size));
			ok = size == 0 || ReadFile(f, rkOut.data(), rkOut.size());
		}
		CloseFile(f);
		if (!ok)
			rkOut.clear();
		return ok;
	}

	// Whatever makes stat fail counts as missing, which includes a broken link and a folder on the
	// path that may not be searched.
	EFileKind GetFileKind(const char* c_szName, uint64_t* pqwSize)
	{
		if (pqwSize)
			*pqwSize = 0;
		struct stat st;
		if (!c_szName || stat(ToSystemPath(c_szName).c_str(), &st) != 0)
			return FILE_KIND_MISSING;
		if (S_ISDIR(st.st_mode))
			return FILE_KIND_DIRECTORY;
		if (!S_ISREG(st.st_mode))
			return FILE_KIND_OTHER;
		if (pqwSize)
			*pqwSize = static_cast<uint64_t>(st.st_size);
		return FILE_KIND_REGULAR;
	}

	// Has its own loop instead of TransferAll, so a failure here does not touch the saved error
	// code.
	bool WriteOriginalStandardError(const void* c_pvData, size_t uSize)
	{
		const int c_iFd = s_iOriginalStandardError;
		if (c_iFd < 0)
			return false;
		const char* c_pc = static_cast<const char*>(c_pvData);
		while (uSize > 0)
		{
			const ssize_t c_iWritten = write(c_iFd, c_pc, uSize);
			if (c_iWritten < 0 && errno == EINTR)
				continue;
			if (c_iWritten <= 0)
				return false;
			c_pc += c_iWritten;
			uSize -= size_t(c_iWritten);
		}
		return true;
	}

	bool RedirectStandardError(const char* c_szName)
	{
		if (!c_szName || !*c_szName)
			return false;
		const int c_iFd = open(ToSystemPath(c_szName).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
		if (c_iFd < 0)
		{
			SaveError();
			return false;
		}
		struct stat st;
		if (fstat(c_iFd, &st) != 0 || !S_ISREG(st.st_mode))
		{
			s_iLastError = ENODEV;
			close(c_iFd);
			return false;
		}
		fcntl(c_iFd, F_SETFL, fcntl(c_iFd, F_GETFL) & ~O_NONBLOCK);
		// Kept from the first redirection only; a later one would otherwise save the previous log
		// as the original. The lower bound of 3 keeps the copy off the standard descriptors.
		if (s_iOriginalStandardError < 0)
			s_iOriginalStandardError = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
		const bool c_bMoved = dup2(c_iFd, STDERR_FILENO) >= 0;
		if (!c_bMoved)
			SaveError();
		close(c_iFd);
		return c_bMoved;
	}

	int GetFileTooLargeErrorCode()
	{
		return EFBIG;
	}

	std::string GetCurrentDirectory()
	{
		char buf[4096];
		if (!getcwd(buf, sizeof(buf)))
			return {};
		return buf;
	}

	std::string GetExecutablePath()
	{
		// readlink does not terminate the text, so one byte is held back for the zero written
		// below.
		char buf[4096];
		ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
		if (n <= 0)
			return {};
		buf[n] = 0;
		return buf;
	}

	// Looks at the text alone and compares whole components, split at either separator: "a/../b"
	// is refused, while "a..b" and "..." pass. Links on the path are not resolved.
	bool IsSafeRelativePath(const char* c_szName)
	{
		if (!c_szName || !*c_szName)
			return false;
		if (c_szName[0] == '/' || c_szName[0] == '\\')
			return false;
		const char* p = c_szName;
		while (*p)
		{
			const char* e = p;
			while (*e && *e != '/' && *e != '\\')
				++e;
			if (e - p == 2 && p[0] == '.' && p[1] == '.')
				return false;
			// Steps over one separator; a doubled one gives an empty component, which passes.
			p = *e ? e + 1 : e;
		}
		return true;
	}
}
