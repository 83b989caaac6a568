// The POSIX layer's folders: getcwd and chdir, and a descriptor held on
// each folder to go back by.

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
	mark->fd = open(".", HOLD_FLAGS);
	if (mark->fd >= 0 || lacks_rights(errno) || is_gone(errno))
		return 0;
	return -1;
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

