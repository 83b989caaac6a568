// The walk's operating system calls on POSIX systems: getcwd, chdir,
// opendir/readdir and system, with /bin/sh as the interpreter.

#include <sys/stat.h>
#include <sys/wait.h>

#include <dirent.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "platform.h"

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

int list_next(list_handle list, list_entry *entry)
{
	const struct dirent *d = readdir(static_cast<DIR *>(list));

	if (d == nullptr)
		return -1;
	entry->attributes = is_directory(d) ? ENTRY_DIRECTORY : 0;
	// The name is the bytes the system holds it by.
	entry->reachable = true;
	// Fits: NAME_MAX < PATH_BUFFER, as asserted above.
	strcpy(entry->name, d->d_name); // NOLINT(clang-analyzer-security.insecureAPI.strcpy)
	return 0;
}

// readdir has no pattern: it yields every name, which is what the walk's
// only pattern, "*.*", means on Windows.
list_handle list_open(const char *pattern, list_entry *entry)
{
	DIR *dir;

	(void)pattern;
	dir = opendir(".");
	if (dir == nullptr)
		return nullptr;
	if (list_next(dir, entry) != 0) {
		closedir(dir);
		return nullptr;
	}
	return dir;
}

void list_close(list_handle list)
{
	closedir(static_cast<DIR *>(list));
}

// system() ignores SIGINT and SIGQUIT in the caller while the command runs,
// so a Ctrl-C would end only the command and the walk would go on.  On
// Windows the interrupt ends the program.  To give the same result, when
// the command died of one of these signals, die of it too.
void run_command(const char *cmdline)
{
	// Running the user's command line is what kovrin is for.
	int status = system(cmdline); // NOLINT(cert-env33-c)
	int sig;

	if (status == -1 || !WIFSIGNALED(status))
		return;
	sig = WTERMSIG(status);
	if (sig != SIGINT && sig != SIGQUIT)
		return;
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

// The interpreter runs anywhere; "//" at the start of a path means nothing
// special here.
bool path_runs_commands(const char *path)
{
	(void)path;
	return true;
}

// Whether the codeset of a locale name ("ja_JP.UTF-8", "C.utf8",
// "en_US.UTF-8@euro") is UTF-8, however it is spelt.
static bool codeset_is_utf8(const char *locale)
{
	const char *codeset = strchr(locale, '.');
	const char *want;
	const char *p;

	if (codeset == nullptr)
		return false;
	for (want = "utf8", p = codeset + 1; *p != '\0' && *p != '@'; p++) {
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
text_encoding console_encoding()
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
