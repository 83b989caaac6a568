// kovrin with a listing that breaks off after its first entry in every
// folder named "broken", as on a network drive that drops or a disk that
// fails to read: the platform's listing, with the call below it wrapped
// where the system's own failure can be given (readdir on POSIX), and
// else its step.

#include <cstring>

#include "platform.h"

static const char BROKEN[] = "broken";

// Whether the working directory, the folder being listed, is named BROKEN.
static bool in_broken_folder()
{
	char cwd[PATH_BUFFER];
	size_t n, m = strlen(BROKEN);

	return cwd_read(cwd, sizeof cwd) == 0 && (n = strlen(cwd)) > m &&
	       cwd[n - m - 1] == DIR_SEPARATOR && strcmp(cwd + n - m, BROKEN) == 0;
}

#ifdef _WIN32

// The platform's own step, renamed, so that the one below stands in front.
#define list_next platform_list_next
#include LISTING_SOURCE
#undef list_next

list_step list_next(list_handle list, list_entry *entry);

list_step list_next(list_handle list, list_entry *entry)
{
	if (in_broken_folder())
		return STEP_BROKEN;
	return platform_list_next(list, entry);
}

#else

#include <dirent.h>

#include <cerrno>

// The listing that has given its one entry.  The walk stops where the
// first listing breaks off, so there is never a second to tell apart.
static const DIR *read_once;

// readdir as the platform's listing calls it: after the first entry of a
// folder named BROKEN, the failure of a disk that cannot be read.
static struct dirent *broken_readdir(DIR *dir)
{
	if (!in_broken_folder())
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
#define readdir broken_readdir
#include LISTING_SOURCE
#undef readdir

#endif
