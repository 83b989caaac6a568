// What kovrin asks of POSIX systems: getcwd, chdir and a descriptor of
// each folder to go back to, opendir/readdir, posix_spawn with /bin/sh as
// the interpreter, and the lines in the locale's encoding.

#include <sys/stat.h>
#include <sys/wait.h>

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform.h"

// The environment the shell inherits; not every system declares it.
extern char **environ;

const char DIR_SEPARATOR = '/';

// A name from readdir always fits in an entry, so it is never cut short.
static_assert(NAME_MAX < PATH_BUFFER, "directory entry names must fit");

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

// Whether err says that the user may not read a folder, as a mode or a
// policy (EPERM on some systems) keeps the user out.
static bool lacks_rights(int err)
{
	return err == EACCES || err == EPERM;
}

// Whether err says that the folder is no more: removed (ENOENT), or
// removed on the server of a network file system (ESTALE).
static bool is_gone(int err)
{
	return err == ENOENT || err == ESTALE;
}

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
	entry->attributes = is_directory(d) ? ENTRY_DIRECTORY : 0;
	// The name is the bytes the system holds it by.
	entry->reachable = true;
	// Fits: NAME_MAX < PATH_BUFFER, as asserted above.
	strcpy(entry->name, d->d_name); // NOLINT(clang-analyzer-security.insecureAPI.strcpy)
	return STEP_ENTRY;
}

// readdir has no pattern: it yields every name, which is what the walk's
// only pattern, "*.*", means on Windows.  A folder the user may not read
// is passed over, and one the command removed holds nothing; any other
// failure to open the listing (no descriptor or memory left, a disk that
// fails) would pass over its subfolders unseen.
list_step list_open(const char *pattern, list_handle *list, list_entry *entry)
{
	DIR *dir;
	list_step step;

	(void)pattern;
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

// Sets how sig is handled to handler, keeping the old way in *old.
static void set_handler(int sig, void (*handler)(int), struct sigaction *old)
{
	struct sigaction sa = {};

	sa.sa_handler = handler;
	sigemptyset(&sa.sa_mask);
	(void)sigaction(sig, &sa, old);
}

// Runs cmdline with "/bin/sh -c" as system() runs it: SIGINT and SIGQUIT
// ignored here while it runs and as they were in the shell, SIGCHLD held
// back, waited for.  system() reports a shell that could not be started
// as a shell that ended with 127, as for a command it could not find;
// posix_spawn tells the two apart.  SIGCHLD has its default action here
// whatever the parent left it at, and the shell inherits that: were it
// ignored, the kernel would reap the shell before waitpid saw it end, and
// reap the shell's commands before the shell saw them end.  Returns 0,
// with the wait status in *status where it could be had (a shell that
// started has run), or -1 when no shell started.
static int run_shell(const char *cmdline, int *status)
{
	static char sh[] = "sh", dash_c[] = "-c", end_of_options[] = "--";
	// posix_spawn takes the arguments as not const; it only reads them.
	char *const argv[] = {sh, dash_c, end_of_options,
			      const_cast<char *>(cmdline), nullptr};
	struct sigaction old_int, old_quit, old_chld;
	sigset_t held, old_mask, defaults;
	posix_spawnattr_t attr;
	pid_t pid;
	int err;

	set_handler(SIGINT, SIG_IGN, &old_int);
	set_handler(SIGQUIT, SIG_IGN, &old_quit);
	set_handler(SIGCHLD, SIG_DFL, &old_chld);
	sigemptyset(&held);
	sigaddset(&held, SIGCHLD);
	sigprocmask(SIG_BLOCK, &held, &old_mask);
	sigemptyset(&defaults);
	if (old_int.sa_handler != SIG_IGN)
		sigaddset(&defaults, SIGINT);
	if (old_quit.sa_handler != SIG_IGN)
		sigaddset(&defaults, SIGQUIT);

	err = posix_spawnattr_init(&attr);
	if (err == 0) {
		posix_spawnattr_setsigdefault(&attr, &defaults);
		posix_spawnattr_setsigmask(&attr, &old_mask);
		posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF |
							POSIX_SPAWN_SETSIGMASK);
		err = posix_spawn(&pid, "/bin/sh", nullptr, &attr, argv, environ);
		posix_spawnattr_destroy(&attr);
	}
	// The shell started: whatever waitpid says, the command ran.
	while (err == 0 && waitpid(pid, status, 0) == -1 && errno == EINTR)
		;

	(void)sigaction(SIGINT, &old_int, nullptr);
	(void)sigaction(SIGQUIT, &old_quit, nullptr);
	(void)sigaction(SIGCHLD, &old_chld, nullptr);
	sigprocmask(SIG_SETMASK, &old_mask, nullptr);
	return err == 0 ? 0 : -1;
}

// kovrin ignores SIGINT and SIGQUIT while a command runs, as system()
// does, so a Ctrl-C would end only the command and the walk would go on.
// On Windows the interrupt ends the program with its command; to give the
// same result here, when the command died of one of these signals, kovrin
// dies of it too.
int run_command(const char *cmdline)
{
	int status = 0;
	int sig;

	// Running the user's command line is what kovrin is for.
	if (run_shell(cmdline, &status) != 0)
		return -1;
	if (!WIFSIGNALED(status))
		return 0;
	sig = WTERMSIG(status);
	if (sig != SIGINT && sig != SIGQUIT)
		return 0;
	if (signal(sig, SIG_DFL) != SIG_ERR)
		(void)raise(sig);
	// Still here only if the signal is blocked: end as a shell reports it.
	_exit(128 + sig);
}

bool path_is_root(const char *path)
{
	return strcmp(path, "/") == 0;
}

// Arguments are bytes here, handed over as the caller gave them.
bool arguments_are_exact(int argc, char **argv)
{
	(void)argc;
	(void)argv;
	return true;
}

// --help is what asks here; no other switch does.
const char HELP_SWITCH[] = "--help";

// The interpreter runs anywhere; "//" at the start of a path means nothing
// special here.
bool path_runs_commands(const char *path)
{
	(void)path;
	return true;
}

// Whether the codeset of a locale name ("ja_JP.UTF-8", "C.utf8",
// "en_US.UTF-8@euro") is UTF-8, however it is spelt.  A name that is a
// codeset alone ("UTF-8", as macOS sets LC_CTYPE and ssh passes it on)
// names it as surely.
static bool codeset_is_utf8(const char *locale)
{
	const char *dot = strchr(locale, '.');
	const char *want;
	const char *p;

	for (want = "utf8", p = dot != nullptr ? dot + 1 : locale;
	     *p != '\0' && *p != '@'; p++) {
		if (*p == '-')
			continue;
		if (*want == '\0' || tolower((unsigned char)*p) != *want)
			return false;
		want++;
	}
	return *want == '\0';
}

// The locale's character set as POSIX finds it: LC_ALL, else LC_CTYPE,
// else LANG, an empty value counting as unset.  Without a UTF-8 codeset
// the texts stay the Shift_JIS bytes they are on Windows.
static text_encoding locale_encoding()
{
	static const char *const vars[] = {"LC_ALL", "LC_CTYPE", "LANG"};

	for (const char *var : vars) {
		const char *value = getenv(var);

		if (value != nullptr && *value != '\0')
			return codeset_is_utf8(value) ? ENCODING_UTF8
						      : ENCODING_SHIFT_JIS;
	}
	return ENCODING_SHIFT_JIS;
}

// A name here is the folder's own bytes; a folder swapped for a link is
// caught by the path read after entering it, which is physical.
bool cwd_is_listed(const list_entry *entry)
{
	(void)entry;
	return true;
}

// The texts in the locale's encoding; names as the bytes they are, which is
// what the terminal of such a locale shows them as too.
// Flushed at once, so that a full disk or a closed standard output is
// known while the status can still say so.
int say(line_id line, const char *name)
{
	char buf[LINE_BUFFER];

	make_line(buf, sizeof buf, line, name, locale_encoding());
	if (fputs(buf, stdout) == EOF || fflush(stdout) == EOF)
		return -1;
	return 0;
}
