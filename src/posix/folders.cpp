// The POSIX layer's folders: a descriptor held on each folder on the way
// down, by which the walk enters the next one and comes back; the device
// and inode that tell a folder met again, and prove that each folder is
// still where its path says; getcwd once, for the start.

#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "layer.h"
#include "platform.h"

const char DIR_SEPARATOR = '/';

// getcwd reads the physical path, the one the walk starts from; no path
// below the start is read again, each is made from the one above.
int cwd_read(char *buf, int size)
{
	return getcwd(buf, (size_t)size) != nullptr ? 0 : -1;
}

int cwd_change(const char *path)
{
	return chdir(path) == 0 ? 0 : -1;
}

// A hold that needs no right to read the folder, only to be in it, where
// the system has one; never inherited by a command.
#if defined(O_PATH)
static const int HOLD_FLAGS = O_PATH | O_DIRECTORY | O_CLOEXEC;
#elif defined(O_SEARCH)
static const int HOLD_FLAGS = O_SEARCH | O_DIRECTORY | O_CLOEXEC;
#else
static const int HOLD_FLAGS = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// Reads the identity of the folder fd holds into mark, which then holds it;
// while it is held, no other folder can have its device and inode.
static void hold(folder_mark *mark, int fd)
{
	struct stat st;

	mark->fd = fd;
	mark->known = fstat(fd, &st) == 0;
	if (mark->known) {
		mark->dev = st.st_dev;
		mark->ino = st.st_ino;
	}
}

// Without O_PATH or O_SEARCH the hold needs the right to read the folder;
// where that is lacking the way back is by the path.  A folder gone since
// its path was read has no subfolder left to enter, and entering the one
// listed fails as for any other gone folder.  Any other failure is a want
// of descriptors or memory.
int cwd_mark(folder_mark *mark)
{
	int fd = open(".", HOLD_FLAGS);

	mark->fd = -1;
	mark->known = false;
	if (fd < 0)
		return lacks_rights(errno) || is_gone(errno) ? 0 : -1;
	hold(mark, fd);
	return 0;
}

// Whether err says that there is no folder by a name: it is gone, a file
// is in its place (ENOTDIR), or a link is, which O_NOFOLLOW does not
// follow: ENOTDIR with O_PATH on Linux, ELOOP elsewhere.
static bool no_folder_there(int err)
{
	return is_gone(err) || err == ENOTDIR || err == ELOOP;
}

// Whether err says that the system has no descriptor or memory to give.
static bool out_of_resources(int err)
{
	return err == EMFILE || err == ENFILE || err == ENOMEM;
}

// Where the hold cannot be had without the right to read the folder (no
// O_PATH or O_SEARCH), the folder is entered by its name and proven the
// entry itself, not a link, by its identity: the same as the entry's own,
// read without following a link.  The mark it leaves holds nothing.
static enter_step enter_unheld(int at, const char *name)
{
	struct stat entry, now;

	if (fstatat(at, name, &entry, AT_SYMLINK_NOFOLLOW) != 0)
		return no_folder_there(errno) ? ENTRY_GONE : ENTER_FAILED;
	if (!S_ISDIR(entry.st_mode))
		return ENTRY_GONE;
	if (chdir(name) != 0)
		return no_folder_there(errno) ? ENTRY_GONE : ENTER_FAILED;
	if (stat(".", &now) != 0 || now.st_dev != entry.st_dev ||
	    now.st_ino != entry.st_ino)
		return ENTER_FAILED;
	return ENTERED;
}

// POSIX walks no symbolic link.  The name is opened relative to the hold
// of the folder the walk stands in, never following a link, and the
// working directory changed to what was opened: a name swapped for a link since the listing, or a folder
// above moved, cannot lead the walk anywhere else.  fchdir asks for the
// right to search the folder, as chdir does.
enter_step cwd_enter(const list_entry *entry, const mark_chain *here,
		     folder_mark *mark)
{
	int at = here->mark->fd >= 0 ? here->mark->fd : AT_FDCWD;
	int fd = openat(at, entry->name, HOLD_FLAGS | O_NOFOLLOW);

	mark->fd = -1;
	mark->known = false;
	if (fd < 0) {
		if (no_folder_there(errno))
			return ENTRY_GONE;
		if (out_of_resources(errno))
			return ENTER_NO_MARK;
		if (lacks_rights(errno))
			return enter_unheld(at, entry->name);
		return ENTER_FAILED;
	}
	if (fchdir(fd) != 0) {
		int err = errno;

		(void)close(fd);
		return no_folder_there(err) ? ENTRY_GONE : ENTER_FAILED;
	}
	hold(mark, fd);
	return ENTERED;
}

// The folder entered is the listed entry itself, opened relative to the
// folder above, whose place chain_in_place proved just before; its path is
// that folder's and the name.
path_step cwd_proves(const char *path)
{
	(void)path;
	return PATH_PROVEN;
}

// Whether the folder at the end of the name from the folder above, or of
// the path for the start, is the one mark holds.  The name is looked up
// without following a link, relative to the hold above, so that the whole
// way from the start is proven name by name, not a link put in a folder's
// place on it.  The start's own path is the one the user stood in.
static bool in_place(const mark_chain *at)
{
	struct stat st;
	int found;

	if (!at->mark->known)
		return true;
	if (at->up == nullptr)
		found = stat(at->path, &st);
	else if (at->up->mark->fd >= 0)
		found = fstatat(at->up->mark->fd, at->name, &st,
				AT_SYMLINK_NOFOLLOW);
	else
		found = fstatat(AT_FDCWD, at->path, &st, AT_SYMLINK_NOFOLLOW);
	if (found != 0)
		return lacks_rights(errno);
	return st.st_dev == at->mark->dev && st.st_ino == at->mark->ino;
}

place_step chain_in_place(const mark_chain *chain)
{
	for (; chain != nullptr; chain = chain->up)
		if (!in_place(chain))
			return MOVED_AWAY;
	return IN_PLACE;
}

// A bind mount of a folder shows it with its own device and inode.
bool mark_on_chain(const folder_mark *mark, const mark_chain *chain)
{
	if (!mark->known)
		return false;
	for (; chain != nullptr; chain = chain->up)
		if (chain->mark->known && chain->mark->dev == mark->dev &&
		    chain->mark->ino == mark->ino)
			return true;
	return false;
}

// fchdir needs only the right to search the folder itself, not any folder
// above it, and finds it wherever it was moved, removed even: going back
// to a folder the command removed is no failure, and chain_in_place then
// finds it gone.
int cwd_return(const folder_mark *mark, const char *path)
{
	if (mark->fd < 0)
		return chdir(path) == 0 ? 0 : -1;
	return fchdir(mark->fd) == 0 ? 0 : -1;
}

void cwd_release(folder_mark *mark)
{
	if (mark->fd >= 0)
		(void)close(mark->fd);
	mark->fd = -1;
	mark->known = false;
}

bool path_is_root(const char *path)
{
	return strcmp(path, "/") == 0;
}

// The interpreter runs anywhere; "//" at the start of a path means nothing
// special here.
bool path_runs_commands(const char *path)
{
	(void)path;
	return true;
}
