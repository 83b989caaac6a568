// kovrin whose listings fail where a folder's name says how, as on a
// network drive that drops, a disk that fails to read or a system short of
// descriptors: the platform's listing, with the system's own calls below
// it wrapped so that they fail as the system's do.
//   broken    the listing breaks off after its first entry
//   unopened  the listing cannot be opened: too many open files; where it
//             is read through the folder's hold, opened before, its first
//             read fails (EIO)
//   denied    the listing cannot be opened: the user may not read it;
//             where it is read through the hold, the hold cannot be
//             opened for reading, only to be in the folder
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

// The room macOS's d_name has; Linux's has 256.
enum { LONG_NAME_ROOM = 1024 };

// Reads the bytes of the file "name" in the working directory into name,
// which holds LONG_NAME_ROOM, and ends them.  Returns false where there
// is no such file.
static bool read_long_name(char *name)
{
	FILE *f = fopen("name", "rb");
	size_t n;

	if (f == nullptr)
		return false;
	n = fread(name, 1, LONG_NAME_ROOM - 1, f);
	fclose(f);
	name[n] = '\0';
	return true;
}

#if KOVRIN_LIST_BY_HOLD

#include <fcntl.h>

#include <cstring>

// Whether the hold opened of name in the working directory is that of a
// folder named folder: the start is held by ".".
static bool opens(const char *name, const char *folder)
{
	return strcmp(name, folder) == 0 ||
	       (strcmp(name, ".") == 0 && in_folder(folder));
}

// A folder named denied may be searched but not read: only the hold that
// needs no right to read it is had.
static int broken_openat(int at, const char *name, int flags)
{
	if ((flags & O_PATH) == 0 && opens(name, "denied")) {
		errno = EACCES;
		return -1;
	}
	return openat(at, name, flags);
}

// The hold whose listing has given its one record, or its made-up one.
// The walk stops where the first such listing breaks off or gives that
// name, so there is never a second to tell apart.
static int read_once = -1;
static int long_listed = -1;

// Writes in buf a record of a folder named by the file "name" in the
// working directory.  Returns its length, or -1 where it does not fit.
static ssize_t long_name_record(void *buf, size_t size)
{
	char name[LONG_NAME_ROOM];
	struct dirent64 *d = static_cast<struct dirent64 *>(buf);
	size_t at = offsetof(struct dirent64, d_name), n;

	if (!read_long_name(name))
		return -1;
	n = strlen(name) + 1;
	if (at + n > size) {
		errno = EINVAL;
		return -1;
	}
	memcpy(static_cast<char *>(buf) + at, name, n);
	d->d_ino = 1;
	d->d_off = 0;
	d->d_type = DT_DIR;
	d->d_reclen = (unsigned short)((at + n + 7) / 8 * 8);
	return d->d_reclen;
}

// The first read of a folder named unopened fails, as does every read of
// a folder named broken after the one that gave its first record alone;
// the end of a folder named brittle is the failure of a disk that cannot
// be read.  A folder named long gives first a folder whose name it holds.
static ssize_t broken_getdents64(int fd, void *buf, size_t size)
{
	ssize_t n;

	if (in_folder("unopened") || (in_folder("broken") && fd == read_once)) {
		errno = EIO;
		return -1;
	}
	if (in_folder("long") && fd != long_listed) {
		long_listed = fd;
		return long_name_record(buf, size);
	}
	n = getdents64(fd, buf, size);
	if (n == 0 && in_folder("brittle")) {
		errno = EIO;
		return -1;
	}
	if (n > 0 && in_folder("broken")) {
		read_once = fd;
		n = static_cast<struct dirent64 *>(buf)->d_reclen;
	}
	return n;
}

// Renamed in the platform's listing only; <fcntl.h> and <dirent.h> above
// declared the system's own.
#define openat broken_openat
#define getdents64 broken_getdents64
#include LISTING_SOURCE
#undef openat
#undef getdents64

#else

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
	if (!read_long_name(long_entry.bytes + offsetof(struct dirent, d_name)))
		return nullptr;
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

#endif
