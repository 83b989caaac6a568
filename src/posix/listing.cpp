// The POSIX layer's listing: opendir and readdir, and which entries are
// folders.

#include <sys/stat.h>

#include <dirent.h>
#include <limits.h>

#include <cerrno>
#include <cstring>

#include "layer.h"
#include "platform.h"

// A name from readdir always fits in an entry, so it is never cut short.
static_assert(NAME_MAX < PATH_BUFFER, "directory entry names must fit");

// The listing's own entry type decides.  A symbolic link is a link, not a
// directory, and is not entered: the working directory is kept as a
// physical path, so a link back to an ancestor would otherwise be walked
// without the path limit that bounds the depth.
static bool is_directory(const struct dirent *d)
{
	struct stat st;

	if (d->d_type != DT_UNKNOWN)
		return d->d_type == DT_DIR;
	return lstat(d->d_name, &st) == 0 && S_ISDIR(st.st_mode);
}

list_step list_next(list_handle list, list_entry *entry)
{
	const struct dirent *d;

	// readdir tells its end from a failure only by errno.
	errno = 0;
	d = readdir(static_cast<DIR *>(list));
	if (d == nullptr)
		return errno == 0 ? STEP_END : STEP_BROKEN;
	entry->is_folder = is_directory(d);
	// The name is the bytes the system holds it by.
	entry->reachable = true;
	// Fits: NAME_MAX < PATH_BUFFER, as asserted above.
	strcpy(entry->name, d->d_name); // NOLINT(clang-analyzer-security.insecureAPI.strcpy)
	return STEP_ENTRY;
}

// A folder the user may not read
// is passed over, and one the command removed holds nothing; any other
// failure to open the listing (no descriptor or memory left, a disk that
// fails) would pass over its subfolders unseen.
list_step list_open(list_handle *list, list_entry *entry)
{
	DIR *dir;
	list_step step;

	*list = nullptr;
	dir = opendir(".");
	if (dir == nullptr)
		return lacks_rights(errno) || is_gone(errno) ? STEP_END
							      : STEP_BROKEN;
	step = list_next(dir, entry);
	if (step != STEP_ENTRY)
		closedir(dir);
	else
		*list = dir;
	return step;
}

void list_close(list_handle list)
{
	closedir(static_cast<DIR *>(list));
}
