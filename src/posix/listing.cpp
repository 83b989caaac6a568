// The POSIX layer's listing, what its readers share: which entries are
// folders, and the names they are shown and entered by.

#include <sys/stat.h>

#include <dirent.h>
#include <fcntl.h>

#include <cstring>

#include "layer.h"
#include "platform.h"

// The listing's own entry type decides, and where it has none, the entry
// itself, looked up in the folder listed.  A symbolic link is a link, not
// a directory, and is not entered: the working directory is kept as a
// physical path, so a link back to an ancestor would otherwise be walked
// without the path limit that bounds the depth.
bool is_listed_folder(int at, const char *name, unsigned char type)
{
	struct stat st;

	if (type != DT_UNKNOWN)
		return type == DT_DIR;
	return fstatat(at, name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
	       S_ISDIR(st.st_mode);
}

// The name is used only whole: one longer than entry holds (macOS's
// d_name has room for 1,023 bytes, and an HFS+ name of 255 UTF-16 units
// takes up to 765 of them) cannot be entered, and is shown cut to fit,
// before the character the cut would split in the encoding its line is
// written in.
void take_name(list_entry *entry, const char *name)
{
	size_t n = strlen(name);

	entry->reachable = n < sizeof entry->name;
	if (!entry->reachable)
		n = whole_characters(name, sizeof entry->name - 1,
				     locale_encoding());
	memcpy(entry->name, name, n);
	entry->name[n] = '\0';
}
