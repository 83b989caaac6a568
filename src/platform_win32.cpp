// The walk's operating system calls on Windows: the C runtime's _getcwd,
// _chdir and system, and the Win32 directory listing.

#include <windows.h>

#include <direct.h>

#include <cstdlib>
#include <cstring>

#include "platform.h"

static_assert(sizeof(((WIN32_FIND_DATAA *)nullptr)->cFileName) <= PATH_BUFFER,
	      "listing names must fit in an entry");

int cwd_read(char *buf, int size)
{
	return _getcwd(buf, size) != nullptr ? 0 : -1;
}

int cwd_change(const char *path)
{
	return _chdir(path) == 0 ? 0 : -1;
}

static void copy_entry(const WIN32_FIND_DATAA *found, list_entry *entry)
{
	entry->attributes = (unsigned int)found->dwFileAttributes;
	// Fits: cFileName is no larger than an entry's name, as asserted above.
	strcpy(entry->name, found->cFileName); // NOLINT(clang-analyzer-security.insecureAPI.strcpy)
}

list_handle list_open(const char *pattern, list_entry *entry)
{
	WIN32_FIND_DATAA found;
	HANDLE h = FindFirstFileA(pattern, &found);

	if (h == INVALID_HANDLE_VALUE)
		return nullptr;
	copy_entry(&found, entry);
	return h;
}

int list_next(list_handle list, list_entry *entry)
{
	WIN32_FIND_DATAA found;

	if (!FindNextFileA(static_cast<HANDLE>(list), &found))
		return -1;
	copy_entry(&found, entry);
	return 0;
}

void list_close(list_handle list)
{
	FindClose(static_cast<HANDLE>(list));
}

void run_command(const char *cmdline)
{
	// Running the user's command line is what kovrin is for.
	system(cmdline); // NOLINT(cert-env33-c)
}

static bool is_separator(char c)
{
	return c == '\\' || c == '/';
}

// "\\server\share", "\\?\UNC\server\share" and "\\.\device" all begin
// with two separators; a drive path never does.  A trail byte of 0x5C
// cannot come first, since a full path begins with a drive letter or a
// separator.
bool path_runs_commands(const char *path)
{
	return !(is_separator(path[0]) && is_separator(path[1]));
}

// The texts are Shift_JIS bytes, which a Japanese Windows shows as they
// are; they are never converted.
text_encoding console_encoding()
{
	return ENCODING_SHIFT_JIS;
}
