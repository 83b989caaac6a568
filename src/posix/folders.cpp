// The POSIX layer's folders: getcwd and chdir, a descriptor held on each
// folder to go back by, and the device and inode that tell a folder met
// again on the way down.

#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "layer.h"
#include "platform.h"

const char DIR_SEPARATOR = '/';

int cwd_read(char *buf, int size)
{
	return getcwd(buf, (size_t)size) != nullptr ? 0 : -1;
}

int cwd_change(const char *path)
{
	return chdir(path) == 0 ? 0 : -1;
}

// ENOTDIR: a file, or a link to one, in the folder's place.
enter_step cwd_enter(const list_entry *entry)
{
	if (chdir(entry->name) == 0)
		return ENTERED;
	return is_gone(errno) || errno == ENOTDIR ? ENTRY_GONE : ENTER_FAILED;
}

// A removed folder keeps no link to it, and some systems do not even let
// "." be looked up in it.
bool cwd_gone()
{
	struct stat st;

	if (stat(".", &st) != 0)
		return is_gone(errno);
	return st.st_nlink == 0;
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

// Without O_PATH or O_SEARCH the hold needs the right to read the folder;
// where that is lacking the way back is by the path.  A folder gone since
// its path was read has no subfolder left to enter, and entering the one
// listed fails as for any other gone folder.  Any other failure is a want
// of descriptors or memory.
int cwd_mark(folder_mark *mark)
{
	struct stat st;

	mark->known = false;
	mark->fd = open(".", HOLD_FLAGS);
	if (mark->fd < 0)
		return lacks_rights(errno) || is_gone(errno) ? 0 : -1;
	if (fstat(mark->fd, &st) == 0) {
		mark->known = true;
		mark->dev = st.st_dev;
		mark->ino = st.st_ino;
	}
	return 0;
}

// fchdir needs only the right to search the folder itself, not any folder
// above it, and finds it wherever it was moved; a folder the command
// removed is gone for the walk, and going back to it is no failure.
int cwd_return(folder_mark *mark, const char *path)
{
	int status;

	if (mark->fd < 0)
		return chdir(path) == 0 ? 0 : -1;
	status = fchdir(mark->fd) == 0 ? 0 : -1;
	cwd_release(mark);
	return status;
}

void cwd_release(folder_mark *mark)
{
	if (mark->fd >= 0)
		(void)close(mark->fd);
	mark->fd = -1;
	mark->known = false;
}

// A bind mount of a folder shows it with its own device and inode.
bool cwd_on_chain(const mark_chain *chain)
{
	struct stat st;

	if (stat(".", &st) != 0)
		return false;
	for (; chain != nullptr; chain = chain->up)
		if (chain->mark->known && chain->mark->dev == st.st_dev &&
		    chain->mark->ino == st.st_ino)
			return true;
	return false;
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

// A name here is the folder's own bytes; a folder swapped for a link is
// caught by the path read after entering it, which is physical.
bool cwd_is_listed(const list_entry *entry)
{
	(void)entry;
	return true;
}

