// kovrin whose listings fail where a folder's name says how, as on a
// network drive that drops, a disk that fails to read or a system short of
// descriptors: the platform's listing, with the system's own calls below
// it wrapped so that they fail as the system's do.
//   broken    the listing breaks off after its first entry
//   unopened  the listing cannot be opened: too many open files
//   denied    the listing cannot be opened: the user may not read it
//   brittle   POSIX: the listing fails at its end (EIO) instead of ending
//   long      POSIX: the listing gives first a folder whose name is the
//             bytes of the file "name" there, up to 1,023 of them, as
//             readdir does where d_name holds more than Linux's 255

#include <cstring>

#include "platform.h"

// Whether the working directory, the folder being listed, is named name.
static bool in_folder(const char *name)
{
	char cwd[PATH_BUFFER];
	size_t n, m = strlen(name);

	return cwd_read(cwd, sizeof cwd) == 0 && (n = strlen(cwd)) > m &&
	       cwd[n - m - 1] == DIR_SEPARATOR && strcmp(cwd + n - m, name) == 0;
}

#ifdef _WIN32

#include <windows.h>

static HANDLE broken_create_file(const wchar_t *path, DWORD access, DWORD share,
				 SECURITY_ATTRIBUTES *security, DWORD how,
				 DWORD flags, HANDLE model)
{
	if (in_folder("unopened")) {
		SetLastError(ERROR_TOO_MANY_OPEN_FILES);
		return INVALID_HANDLE_VALUE;
	}
	if (in_folder("denied")) {
		SetLastError(ERROR_ACCESS_DENIED);
		return INVALID_HANDLE_VALUE;
	}
	return CreateFileW(path, access, share, security, how, flags, model);
}

// The first read gives the first record alone, and every read after it
// fails, as a share that dropped.
static BOOL broken_read(HANDLE h, FILE_INFO_BY_HANDLE_CLASS what, void *buf,
			DWORD size)
{
	if (!in_folder("broken"))
		return GetFileInformationByHandleEx(h, what, buf, size);
	if (what != FileIdBothDirectoryRestartInfo) {
		SetLastError(ERROR_UNEXP_NET_ERR);
		return FALSE;
	}
	if (!GetFileInformationByHandleEx(h, what, buf, size))
		return FALSE;
	static_cast<FILE_ID_BOTH_DIR_INFO *>(buf)->NextEntryOffset = 0;
	return TRUE;
}

// Renamed in the platform's listing only; <windows.h> above declared the
// system's own.
#define CreateFileW broken_create_file
#define GetFileInformationByHandleEx broken_read
#include LISTING_SOURCE
#undef CreateFileW
#undef GetFileInformationByHandleEx

#else

#include <dirent.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>

static DIR *broken_opendir(const char *name)
{
	if (in_folder("unopened")) {
		errno = EMFILE;
		return nullptr;
	}
	if (in_folder("denied")) {
		errno = EACCES;
		return nullptr;
	}
	return opendir(name);
}

// The listing that has given its one entry.  The walk stops where the
// first listing breaks off, so there is never a second to tell apart.
static const DIR *read_once;

// The room macOS's d_name has; Linux's has 256.
enum { LONG_NAME_ROOM = 1024 };

// A listing entry with that room for its name.
static union {
	struct dirent entry;
	char bytes[offsetof(struct dirent, d_name) + LONG_NAME_ROOM];
} long_entry;

// The listing that has given its made-up entry.
static const DIR *long_listed;

// The folder named by the file "name" in the working directory.
static struct dirent *long_name_entry()
{
	char *name = long_entry.bytes + offsetof(struct dirent, d_name);
	FILE *f = fopen("name", "rb");
	size_t n;

	if (f == nullptr)
		return nullptr;
	n = fread(name, 1, LONG_NAME_ROOM - 1, f);
	fclose(f);
	name[n] = '\0';
	long_entry.entry.d_type = DT_DIR;
	return &long_entry.entry;
}

// After the first entry of a folder named broken, and in place of the
// end of a folder named brittle, the failure of a disk that cannot be
// read; before the first entry of a folder named long, a folder whose
// name it gives.
static struct dirent *broken_readdir(DIR *dir)
{
	if (in_folder("long") && dir != long_listed) {
		long_listed = dir;
		return long_name_entry();
	}
	if (in_folder("brittle")) {
		struct dirent *d;

		errno = 0;
		d = readdir(dir);
		if (d == nullptr && errno == 0)
			errno = EIO;
		return d;
	}
	if (!in_folder("broken"))
		return readdir(dir);
	if (dir == read_once) {
		errno = EIO;
		return nullptr;
	}
	read_once = dir;
	return readdir(dir);
}

// Renamed in the platform's listing only; <dirent.h> above declared the
// system's own.
#define opendir broken_opendir
#define readdir broken_readdir
#include LISTING_SOURCE
#undef opendir
#undef readdir

#endif
