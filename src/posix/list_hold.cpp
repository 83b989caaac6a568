// The POSIX layer's listing where the system reads a folder's entries by
// a descriptor (getdents64, Linux): each folder's listing is read through
// the hold the walk entered it by, into the room of the level, so that a
// folder is opened once and its listing takes no descriptor, memory or
// call of its own to open and close.

#include <dirent.h>
#include <fcntl.h>

#include <cerrno>
#include <cstddef>

#include "layer.h"
#include "platform.h"

// The room holds a record of the longest name, and records are aligned
// as the system writes them.
static_assert(LIST_ROOM >= offsetof(struct dirent64, d_name) + 256 + 8,
	      "a record of the longest name fits in the room");
static_assert(alignof(list_handle) >= alignof(struct dirent64),
	      "the room is aligned for a record");

// Readable where the user may read the folder.  O_DIRECTORY refuses
// anything but a folder before it is opened, so that a FIFO or a device
// a command put in a folder's place is never opened and no open waits.
// Where the user may search the folder but not read it, the hold that
// needs no right to read it, O_PATH, and its listing is passed over.
int hold_open(int at, const char *name, bool *readable)
{
	int fd = openat(at, name,
			O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);

	*readable = fd >= 0;
	if (fd >= 0 || !lacks_rights(errno))
		return fd;
	return openat(at, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// The hold was opened for this folder alone and nothing else reads it:
// the listing starts at its beginning.  A folder with no readable hold
// is one the user may not read, or one gone before it could be held.
list_step list_open(const folder_mark *mark, list_handle *list,
		    list_entry *entry)
{
	list->fd = mark->readable ? mark->fd : -1;
	list->next = 0;
	list->end = 0;
	if (list->fd < 0)
		return STEP_END;
	return list_next(list, entry);
}

// getdents64 reads 0 bytes at the end; a folder removed while it is
// listed reads as gone (ENOENT).
list_step list_next(list_handle *list, list_entry *entry)
{
	if (list->next >= list->end) {
		ssize_t n = getdents64(list->fd, list->room, sizeof list->room);

		if (n <= 0)
			return n == 0 || is_gone(errno) ? STEP_END
							: STEP_BROKEN;
		list->next = 0;
		list->end = (int)n;
	}
	// The system wrote a record here, aligned for one.
	const auto *d = reinterpret_cast<const struct dirent64 *>(
		list->room + list->next);

	list->next += d->d_reclen;
	entry->is_folder = is_listed_folder(list->fd, d->d_name, d->d_type);
	// The name is the bytes the system holds it by.
	take_name(entry, d->d_name);
	return STEP_ENTRY;
}

// The hold is the folder's mark's, let go of with it.
void list_close(list_handle *list)
{
	(void)list;
}
