// The tree walk: one level per directory on the way down.

#include <cstring>

#include "messages.h"
#include "platform.h"
#include "walk.h"

static bool is_dot_or_dotdot(const char *name)
{
	return strcmp(name, ".") == 0 || strcmp(name, "..") == 0;
}

// Whether entered is the full path of dir in the folder saved: saved
// itself for the start (listed null), else saved, one separator (none
// after a root) and dir.  A name that led anywhere else, a look-alike or a
// folder swapped for a link, must not get the command.
static bool stands_in(const char *entered, const char *saved, const char *dir,
		      const list_entry *listed)
{
	size_t n = strlen(saved);

	if (listed == nullptr)
		return strcmp(entered, saved) == 0;
	if (strncmp(entered, saved, n) != 0)
		return false;
	entered += n;
	if (!path_is_root(saved) && *entered++ != DIR_SEPARATOR)
		return false;
	return strcmp(entered, dir) == 0;
}

// What a level of the walk came to besides 0, walked, and -1, stopped
// and reported: the folder it would walk from is gone, removed by a
// command below it, and all that its listing still held went with it.
enum { HERE_GONE = 1 };

static int walk_level(const char *dir, const list_entry *listed,
		      const mark_chain *chain, const char *cmdline);

// Enters dir from the folder whose full path is saved, runs the command
// there and walks each subfolder.  Returns -1 where the walk stopped,
// which it has reported, else 0: dir was walked, or it is no folder of
// the tree to walk, gone since it was listed or one on the way down
// (chain) met again through a link or a mount.  The working directory is
// then dir, or still the folder it came from; the way back serves both.
// The order matches walk_level's, with the folder it came from beside.
static int visit(const char *dir, const list_entry *listed, // NOLINT(misc-no-recursion)
		 const char *saved, const mark_chain *chain, // NOLINT(bugprone-easily-swappable-parameters)
		 const char *cmdline)
{
	char entered[PATH_BUFFER]; // read to prove the path fits and is dir
	list_entry entry = {};
	list_handle list = nullptr;
	list_step step;
	int status;

	if (listed == nullptr) {
		if (cwd_change(dir) != 0) {
			say(LINE_CHDIR, dir);
			return -1;
		}
	} else {
		enter_step in = cwd_enter(listed);

		// A command removed it since it was listed: nothing runs
		// there, and no folder was left out.
		if (in == ENTRY_GONE)
			return 0;
		if (in != ENTERED) {
			say(LINE_CHDIR, dir);
			return -1;
		}
	}
	if (cwd_read(entered, sizeof entered) != 0) {
		say(LINE_GETCWD, nullptr);
		return -1;
	}
	if (!stands_in(entered, saved, dir, listed) ||
	    (listed != nullptr && !cwd_is_listed(listed))) {
		say(LINE_CHDIR, dir);
		return -1;
	}
	// Walked already, or being walked: the way down would go round
	// through it again until the path no longer fits.  Not asked of
	// the start, whose own mark is the first on its chain.
	if (listed != nullptr && cwd_on_chain(chain))
		return 0;

	// A command that failed is the command's business; an interpreter
	// that never started means the command ran nowhere from here on.
	if (run_command(cmdline) != 0) {
		say(LINE_NO_SHELL, nullptr);
		return -1;
	}

	// Listed only now, so that what the command made or removed here
	// is what gets walked.
	step = list_open(&list, &entry);
	for (; step == STEP_ENTRY; step = list_next(list, &entry)) {
		if (!entry.is_folder)
			continue;
		// Asked before the dots: a name that only shows like "."
		// or ".." is a folder all the same.
		if (!entry.reachable) {
			say(LINE_CHDIR, entry.name);
			list_close(list);
			return -1;
		}
		if (is_dot_or_dotdot(entry.name))
			continue;
		status = walk_level(entry.name, &entry, chain, cmdline);
		// Whatever was still to come of the listing is gone too.
		if (status == HERE_GONE)
			break;
		if (status != 0) {
			// The walk is over; stay where the failure happened
			// and say nothing more.
			list_close(list);
			return -1;
		}
	}
	if (list != nullptr)
		list_close(list);
	if (step == STEP_BROKEN) {
		// The rest of this folder would be passed over unseen.
		say(LINE_LIST_BROKEN, nullptr);
		return -1;
	}
	return 0;
}

// Walks dir from the folder whose full path is saved, the working
// directory, and comes back there.  up holds the marks of the folders
// above it on the way down, null for the start.
static int walk_from(const char *dir, const list_entry *listed, // NOLINT(misc-no-recursion)
		     const char *saved, const mark_chain *up, const char *cmdline)
{
	folder_mark back; // proves that the way back got there
	mark_chain chain = {&back, up};

	// Without a mark the walk could come back to another folder, and
	// what it would list below is short of the same resources.
	if (cwd_mark(&back) != 0) {
		say(LINE_LIST_BROKEN, nullptr);
		return -1;
	}
	if (visit(dir, listed, saved, &chain, cmdline) != 0) {
		cwd_release(&back);
		return -1;
	}
	// The command may have moved or removed what the path names, or put
	// another folder in its place: only the marked folder will do.
	if (cwd_return(&back, saved) != 0) {
		say(LINE_CHDIR, saved);
		return -1;
	}
	return 0;
}

// One level of the walk below the start: dir is the name to enter, listed
// the listing entry it came from, chain the marks of the folders above.
// Recursive by design, one level per directory on the way down, the depth
// bounded by the path limit, the loops through links by chain.
static int walk_level(const char *dir, const list_entry *listed, // NOLINT(misc-no-recursion)
		      const mark_chain *chain, const char *cmdline)
{
	char saved[PATH_BUFFER]; // where we came from; we go back there

	if (cwd_read(saved, sizeof saved) != 0) {
		// A command below removed the folder the walk stood in,
		// which the walk came back to by its hold.
		if (cwd_gone())
			return HERE_GONE;
		say(LINE_GETCWD, nullptr);
		return -1;
	}
	return walk_from(dir, listed, saved, chain, cmdline);
}

// The argument order is the interface of the walk.  What holds of the
// start holds below it too, so it is asked here once: where the
// interpreter cannot run in the start directory, it cannot run anywhere
// below it either, since paths below begin the same way.
int walk_tree(const char *dir, const char *cmdline) // NOLINT(bugprone-easily-swappable-parameters)
{
	char saved[PATH_BUFFER];

	if (cwd_read(saved, sizeof saved) != 0) {
		say(LINE_GETCWD, nullptr);
		return -1;
	}
	if (!path_runs_commands(saved)) {
		say(LINE_UNC, nullptr);
		return -1;
	}
	return walk_from(dir, nullptr, saved, nullptr, cmdline);
}
