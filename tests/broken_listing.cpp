// kovrin whose listings fail where a folder's name says how, as on a
// network drive that drops, a disk that fails to read or a system short of
// descriptors: the platform's listing, with the system's own calls below
// it wrapped so that they fail as the system's do.
//   broken    the listing breaks off after its first entry
//   unopened  the listing cannot be opened: too many open files
//   denied    the listing cannot be opened: the user may not read it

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

static HANDLE broken_find_first(const wchar_t *pattern, WIN32_FIND_DATAW *found)
{
	if (in_folder("unopened")) {
		SetLastError(ERROR_TOO_MANY_OPEN_FILES);
		return INVALID_HANDLE_VALUE;
	}
	if (in_folder("denied")) {
		SetLastError(ERROR_ACCESS_DENIED);
		return INVALID_HANDLE_VALUE;
	}
	return FindFirstFileW(pattern, found);
}

// Every step after the first entry fails, as a share that dropped.
static BOOL broken_find_next(HANDLE h, WIN32_FIND_DATAW *found)
{
	if (in_folder("broken")) {
		SetLastError(ERROR_UNEXP_NET_ERR);
		return FALSE;
	}
	return FindNextFileW(h, found);
}

// Renamed in the platform's listing only; <windows.h> above declared the
// system's own.
#define FindFirstFileW broken_find_first
#define FindNextFileW broken_find_next
#include LISTING_SOURCE
#undef FindFirstFileW
#undef FindNextFileW

#else

#include <dirent.h>

#include <cerrno>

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

// After the first entry of a folder named broken, the failure of a disk
// that cannot be read.
static struct dirent *broken_readdir(DIR *dir)
{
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
