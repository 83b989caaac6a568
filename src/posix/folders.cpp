// The POSIX layer's folders: a descriptor held on each folder on the way
// down, by which the walk enters the next one and comes back; the device
// and inode that tell a folder met again, and prove that each folder is
// still where its path says; getcwd once, for the start.

#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>

#if defined(__linux__)
#include <linux/openat2.h>
#include <sys/syscall.h>
#endif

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

// Reads the identity of the folder fd holds into mark, which then holds it;
// while it is held, no other folder can have its device and inode.
static void hold(folder_mark *mark, int fd, bool readable)
{
	struct stat st;

	mark->fd = fd;
	mark->readable = readable;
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
	bool readable;
	int fd = hold_open(AT_FDCWD, ".", &readable);

	*mark = {-1, false, false, 0, 0};
	if (fd < 0)
		return lacks_rights(errno) || is_gone(errno) ? 0 : -1;
	hold(mark, fd, readable);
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
	bool readable;
	int fd = hold_open(at, entry->name, &readable);

	*mark = {-1, false, false, 0, 0};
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
	hold(mark, fd, readable);
	return ENTERED;
}

// The folder entered is the listed entry itself, opened relative to the
// folder above, whose place chain_in_place proved just before.
path_step cwd_proves(const char *path)
{
	(void)path;
	return PATH_PROVEN;
}

// Whether what st describes is the folder mark holds: the inode alone is
// not enough, since the roots of two file systems may share one.
static bool is_marked(const struct stat *st, const folder_mark *mark)
{
	return st->st_dev == mark->dev && st->st_ino == mark->ino;
}

// What a look-up that failed with err says of a folder's place: no folder
// there by that name (gone, a file or a link in its place) is a folder
// moved away; anything else, a search the user may not make above all,
// proves nothing.
static place_step failed_look_up(int err)
{
	return no_folder_there(err) ? MOVED_AWAY : NOT_PROVEN;
}

// Whether the folder at's name leads to from the folder above is the one
// its mark holds: looked up relative to the hold above, without following
// a link.  Without a hold above there is nothing to look the name up
// from.
static place_step level_in_place(const mark_chain *at)
{
	struct stat st;

	if (!at->mark->known)
		return IN_PLACE;
	if (at->up->mark->fd < 0)
		return NOT_PROVEN;
	if (fstatat(at->up->mark->fd, at->name, &st, AT_SYMLINK_NOFOLLOW) != 0)
		return failed_look_up(errno);
	return is_marked(&st, at->mark) ? IN_PLACE : MOVED_AWAY;
}

// The proof name by name, from chain up to the start, which its hold
// keeps wherever it is: every level a look-up.
static place_step levels_in_place(const mark_chain *chain)
{
	for (; chain->up != nullptr; chain = chain->up) {
		place_step step = level_in_place(chain);

		if (step != IN_PLACE)
			return step;
	}
	return IN_PLACE;
}

#if defined(SYS_openat2) && defined(RESOLVE_BENEATH)
// Puts in buf, of size bytes, the names from the start down to chain,
// each after a separator but the first: the path of chain's folder below
// the start.  Returns -1 where it does not fit.
static int path_below_start(const mark_chain *chain, char *buf, size_t size)
{
	size_t end = 0;

	for (const mark_chain *at = chain; at->up != nullptr; at = at->up)
		end += strlen(at->name) + (end > 0 ? 1 : 0);
	if (end >= size)
		return -1;
	buf[end] = '\0';
	for (const mark_chain *at = chain; at->up != nullptr; at = at->up) {
		size_t n = strlen(at->name);

		end -= n;
		memcpy(buf + end, at->name, n);
		if (end > 0)
			buf[--end] = DIR_SEPARATOR;
	}
	return 0;
}

// Set once the system has answered that it has no openat2 (a kernel
// before Linux 5.6, or a sandbox that hides the call), so that it is not
// asked again.
static bool no_openat2 = false;

// The proof in one look-up: the path below the start, from the start's
// hold, no link followed and nothing outside the start reached, leads to
// the folder chain's mark holds.  Every folder on the way is then below
// the start, whoever moved what above it.  Answers false, with *step
// unset, where the look-up cannot be had this way: no openat2, a path
// over the limit, or no descriptor to spare, which the look-up by levels
// needs none of.  EXDEV is a folder found outside the start, moved out
// while it was looked up.
static bool beneath_start(const mark_chain *chain, int start, place_step *step)
{
	char below[PATH_BUFFER];
	struct open_how how = {};
	struct stat st;
	long fd;

	if (no_openat2 || path_below_start(chain, below, sizeof below) != 0)
		return false;
	how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
	how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_BENEATH;
	fd = syscall(SYS_openat2, start, below, &how, sizeof how);
	if (fd < 0) {
		no_openat2 = errno == ENOSYS;
		if (no_openat2 || out_of_resources(errno))
			return false;
		*step = errno == EXDEV ? MOVED_AWAY : failed_look_up(errno);
		return true;
	}
	*step = fstat((int)fd, &st) != 0 ? NOT_PROVEN
		: is_marked(&st, chain->mark) ? IN_PLACE
					      : MOVED_AWAY;
	(void)close((int)fd);
	return true;
}
#endif

// The start is where its hold is, wherever a command or anyone else moved
// it or a folder above it: its path plays no part, and a link left at its
// old path changes nothing.  Each folder below is proven from there.
place_step chain_in_place(const mark_chain *chain)
{
	const mark_chain *start = chain;

	while (start->up != nullptr)
		start = start->up;
	if (start == chain)
		return IN_PLACE;
#if defined(SYS_openat2) && defined(RESOLVE_BENEATH)
	place_step step = IN_PLACE;

	if (chain->mark->known && start->mark->fd >= 0 &&
	    beneath_start(chain, start->mark->fd, &step))
		return step;
#endif
	return levels_in_place(chain);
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
	mark->readable = false;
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
