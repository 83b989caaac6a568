// The POSIX layer's listing: opendir and readdir, and which entries are
// folders.

#include <sys/stat.h>

#include <dirent.h>

#include <cerrno>
#include <cstring>

#include "layer.h"
#include "platform.h"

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

// Puts the listing's name in entry.  The name is used only whole: one
// longer than entry holds (macOS's d_name has room for 1,023 bytes, and
// an HFS+ name of 255 UTF-16 units takes up to 765 of them) cannot be
// entered, and is shown cut to fit, before the character the cut would
// split in the encoding its line is written in.
static void take_name(list_entry *entry, const char *name)
{
	size_t n = strlen(name);

	entry->reachable = n < sizeof entry->name;
	if (!entry->reachable)
		n = whole_characters(name, sizeof entry->name - 1,
				     locale_encoding());
	memcpy(entry->name, name, n);
	entry->name[n] = '\0';
}

list_step list_next(list_handle list, list_entry *entry)
{
	const struct dirent *d;

	// readdir tells its end from a failure only by errno; a folder
	// removed while it is listed reads as gone (ENOENT on Linux).
	errno = 0;
	d = readdir(static_cast<DIR *>(list));
	if (d == nullptr)
		return errno == 0 || is_gone(errno) ? STEP_END : STEP_BROKEN;
	entry->is_folder = is_directory(d);
	// The name is the bytes the system holds it by.
	take_name(entry, d->d_name);
	return STEP_ENTRY;
}

// A folder the user may not read is passed over, and one the command
// removed holds nothing; any other failure to open the listing (no
// descriptor or memory left, a disk that fails) would pass over its
// subfolders unseen.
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
