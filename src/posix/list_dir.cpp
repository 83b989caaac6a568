// The POSIX layer's listing where the system reads a folder's entries
// only by opendir and readdir: each listing opened apart from the hold.

#include <dirent.h>
#include <fcntl.h>

#include <cerrno>

#include "layer.h"
#include "platform.h"

// A hold that needs no right to read the folder, only to be in it, where
// the system has one; never inherited by a command.
#if defined(O_PATH)
static const int HOLD_FLAGS = O_PATH | O_DIRECTORY | O_CLOEXEC;
#elif defined(O_SEARCH)
static const int HOLD_FLAGS = O_SEARCH | O_DIRECTORY | O_CLOEXEC;
#else
static const int HOLD_FLAGS = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// The listing is opened apart, so the hold is never read.
int hold_open(int at, const char *name, bool *readable)
{
	*readable = false;
	return openat(at, name, HOLD_FLAGS | O_NOFOLLOW);
}

// readdir tells its end from a failure only by errno; a folder removed
// while it is listed reads as gone (ENOENT on Linux).
list_step list_next(list_handle *list, list_entry *entry)
{
	const struct dirent *d;

	errno = 0;
	d = readdir(static_cast<DIR *>(list->dir));
	if (d == nullptr)
		return errno == 0 || is_gone(errno) ? STEP_END : STEP_BROKEN;
	entry->is_folder = is_listed_folder(list->at, d->d_name, d->d_type);
	// The name is the bytes the system holds it by.
	take_name(entry, d->d_name);
	return STEP_ENTRY;
}

// A folder the user may not read is passed over, and one the command
// removed holds nothing; any other failure to open the listing (no
// descriptor or memory left, a disk that fails) would pass over its
// subfolders unseen.
list_step list_open(const folder_mark *mark, list_handle *list,
		    list_entry *entry)
{
	list->at = mark->fd >= 0 ? mark->fd : AT_FDCWD;
	list->dir = opendir(".");
	if (list->dir == nullptr)
		return lacks_rights(errno) || is_gone(errno) ? STEP_END
							      : STEP_BROKEN;
	return list_next(list, entry);
}

void list_close(list_handle *list)
{
	if (list->dir != nullptr)
		closedir(static_cast<DIR *>(list->dir));
	list->dir = nullptr;
}
