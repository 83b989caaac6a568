// The walk's operating system calls on Windows: the C runtime's _chdir and
// system, and the working directory and the listing read in UTF-16 and
// held in the ANSI code page only where that page names them exactly.
//
// The ANSI calls would convert a name with best-fit mappings ("¥" becomes
// "\", "é" becomes "e"), and Windows drops trailing dots and blanks from a
// path ("x." reaches "x"): either way the bytes name another directory.
// So every name and path is read wide, converted, and converted back; only
// when that gives the same UTF-16 are the bytes the name.  A directory no
// bytes name is reached by its short name, which is ASCII.

#include <windows.h>

#include <direct.h>

#include <cstring>
#include <cwchar>

#include "platform.h"
#include "platform_win32.h"

const char DIR_SEPARATOR = '\\';

bool round_trips(const wchar_t *wide, int len, char *buf, int size)
{
	wchar_t back[PATH_BUFFER];
	int n;

	if (len == 0)
		return true;
	n = WideCharToMultiByte(CP_ACP, 0, wide, len, buf, size, nullptr,
				nullptr);
	if (n == 0)
		return false;
	return MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, buf, n, back,
				   PATH_BUFFER) == len &&
	       wmemcmp(back, wide, (size_t)len) == 0;
}

// Converts wide, terminator and all, into buf of size bytes when the ANSI
// code page holds it exactly.  Returns 0, or -1 when it does not or does
// not fit.
static int ansi_exact(const wchar_t *wide, char *buf, int size)
{
	size_t len = wcslen(wide);

	// Each unit takes at least one byte, so the way back fits in
	// PATH_BUFFER units whenever the bytes fit in size.
	if (len >= PATH_BUFFER || len >= (size_t)size)
		return -1;
	return round_trips(wide, (int)len + 1, buf, size) ? 0 : -1;
}

// Windows drops trailing dots and blanks from every name in a path, so a
// name that ends in one does not reach its directory.
static bool reached_by_name(const wchar_t *name)
{
	size_t n = wcslen(name);

	return n > 0 && name[n - 1] != L'.' && name[n - 1] != L' ';
}

void entry_name(const wchar_t *name, const wchar_t *short_name,
		list_entry *entry)
{
	// "." and ".." end in a dot, yet they are what they say.
	bool dots = wcscmp(name, L".") == 0 || wcscmp(name, L"..") == 0;

	entry->reachable = true;
	if ((dots || reached_by_name(name)) &&
	    ansi_exact(name, entry->name, PATH_BUFFER) == 0)
		return;
	// Short names can be turned off per volume; then it is empty.
	if (short_name[0] != L'\0' &&
	    ansi_exact(short_name, entry->name, PATH_BUFFER) == 0)
		return;
	entry->reachable = false;
	if (WideCharToMultiByte(CP_ACP, 0, name, -1, entry->name, PATH_BUFFER,
				nullptr, nullptr) == 0)
		entry->name[PATH_BUFFER - 1] = '\0';
}

int cwd_read(char *buf, int size)
{
	wchar_t wide[PATH_BUFFER];
	wchar_t short_form[PATH_BUFFER];
	DWORD n = GetCurrentDirectoryW(PATH_BUFFER, wide);

	// Each UTF-16 unit takes at least one byte: a path of PATH_BUFFER
	// units or more cannot fit in size bytes either.
	if (n == 0 || n >= PATH_BUFFER)
		return -1;
	if (ansi_exact(wide, buf, size) == 0)
		return 0;
	// Too long in bytes is too long, as for any path; only a path that
	// fits and is not exact is read as its short form.
	n = (DWORD)WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr,
				       nullptr);
	if (n == 0 || (int)n > size)
		return -1;
	n = GetShortPathNameW(wide, short_form, PATH_BUFFER);
	if (n == 0 || n >= PATH_BUFFER || ansi_exact(short_form, buf, size) != 0)
		return -1;
	// Stand in the same directory by the form just read, so that the
	// path of each directory entered below it is this one and its name.
	return SetCurrentDirectoryW(short_form) ? 0 : -1;
}

int cwd_change(const char *path)
{
	return _chdir(path) == 0 ? 0 : -1;
}

static void copy_entry(const WIN32_FIND_DATAW *found, list_entry *entry)
{
	entry->attributes = (unsigned int)found->dwFileAttributes;
	entry_name(found->cFileName, found->cAlternateFileName, entry);
}

list_step list_open(const char *pattern, list_handle *list, list_entry *entry)
{
	wchar_t wide[PATH_BUFFER];
	WIN32_FIND_DATAW found;
	HANDLE h;

	*list = nullptr;
	if (MultiByteToWideChar(CP_ACP, 0, pattern, -1, wide, PATH_BUFFER) == 0)
		return STEP_END;
	// A folder that cannot be listed is not descended into; that is no
	// failure of the walk.
	h = FindFirstFileW(wide, &found);
	if (h == INVALID_HANDLE_VALUE)
		return STEP_END;
	copy_entry(&found, entry);
	*list = h;
	return STEP_ENTRY;
}

list_step list_next(list_handle list, list_entry *entry)
{
	WIN32_FIND_DATAW found;

	if (!FindNextFileW(static_cast<HANDLE>(list), &found))
		return GetLastError() == ERROR_NO_MORE_FILES ? STEP_END
							     : STEP_BROKEN;
	copy_entry(&found, entry);
	return STEP_ENTRY;
}

void list_close(list_handle list)
{
	FindClose(static_cast<HANDLE>(list));
}

static bool is_separator(char c)
{
	return c == '\\' || c == '/';
}

// "C:\"; a UNC path never gets this far.
bool path_is_root(const char *path)
{
	return path[0] != '\0' && path[1] == ':' && is_separator(path[2]) &&
	       path[3] == '\0';
}

// "\\server\share", "\\?\UNC\server\share" and "\\.\device" all begin
// with two separators; a drive path never does.  A trail byte of 0x5C
// cannot come first, since a full path begins with a drive letter or a
// separator.
bool path_runs_commands(const char *path)
{
	return !(is_separator(path[0]) && is_separator(path[1]));
}

bool cwd_is_listed(const list_entry *entry)
{
	(void)entry;
	return true;
}
