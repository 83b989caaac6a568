// What the walk asks of Windows about folders: the working directory, read
// in UTF-16 and held in the ANSI code page only where that page names it
// exactly (the names themselves are platform_win32_names.cpp's); entering
// a folder, within Windows' own path limit; a folder's identity, which
// proves that a short name or the way back led to the very folder meant;
// and the listing.

#include <windows.h>

#include <direct.h>

#include <cstring>
#include <cwchar>

#include "platform.h"
#include "platform_win32.h"

const char DIR_SEPARATOR = '\\';

// The longest current directory Windows keeps, in UTF-16 units: with the
// backslash it adds and the terminator it fills MAX_PATH.  Wine lets a
// program enter a longer one, from which no program can be started.
enum { CWD_LIMIT = PATH_BUFFER - 2 };

// Opens a folder, relative or full, for its identity or its listing.
static HANDLE open_folder(const wchar_t *path, DWORD access)
{
	return CreateFileW(path, access,
			   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
			   nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
			   nullptr);
}

// The identity of what h has open; h is closed.  False where it cannot be
// read or the file system gives none.
static bool identity_of(HANDLE h, folder_id *id)
{
	BY_HANDLE_FILE_INFORMATION info;
	bool ok;

	if (h == INVALID_HANDLE_VALUE)
		return false;
	ok = GetFileInformationByHandle(h, &info) != 0;
	CloseHandle(h);
	if (!ok)
		return false;
	id->volume = info.dwVolumeSerialNumber;
	id->index = (unsigned long long)info.nFileIndexHigh << 32 |
		    info.nFileIndexLow;
	return id->index != 0;
}

static bool cwd_identity(folder_id *id)
{
	return identity_of(open_folder(L".", FILE_READ_ATTRIBUTES), id);
}

// Whether the working directory is the folder whose identity is id.
static bool cwd_is(const folder_id *id)
{
	folder_id now;

	return cwd_identity(&now) && now.volume == id->volume &&
	       now.index == id->index;
}

// Bytes of the working directory's listing read at a time: some hundreds
// of entries, the longest names included.
enum { LISTING_BUFFER = 64 * 1024 };

// The file index of the entry called name in the working directory, as
// its own listing gives it, for a name that no path reaches.
static bool listed_index(HANDLE dir, const wchar_t *name,
			 unsigned long long *index)
{
	// Read once per such name, never while another read is under way;
	// long words keep the records aligned.
	static unsigned long long records[LISTING_BUFFER / sizeof(unsigned long long)];
	size_t bytes = wcslen(name) * sizeof(wchar_t);
	FILE_INFO_BY_HANDLE_CLASS step = FileIdBothDirectoryRestartInfo;

	while (GetFileInformationByHandleEx(dir, step, records, sizeof records)) {
		const char *at = reinterpret_cast<const char *>(records);
		const FILE_ID_BOTH_DIR_INFO *e;

		step = FileIdBothDirectoryInfo;
		do {
			e = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO *>(at);
			if (e->FileNameLength == bytes &&
			    memcmp(e->FileName, name, bytes) == 0) {
				*index = (unsigned long long)e->FileId.QuadPart;
				return *index != 0;
			}
			at += e->NextEntryOffset;
		} while (e->NextEntryOffset != 0);
	}
	return false;
}

// The identity of the listed entry called name, taken by that name, never
// by the short name the walk enters it by: where its name reaches it, by
// opening it; else from the listing of the working directory, which is
// the entry's folder while it is listed.
static bool listed_identity(const wchar_t *name, folder_id *id)
{
	folder_id folder;
	HANDLE dir;
	bool ok;

	if (reached_by_name(name))
		return identity_of(open_folder(name, FILE_READ_ATTRIBUTES), id);
	dir = open_folder(L".", FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES);
	if (dir == INVALID_HANDLE_VALUE)
		return false;
	ok = listed_index(dir, name, &id->index);
	// The entry lies on its folder's volume; identity_of closes dir.
	if (!identity_of(dir, &folder))
		return false;
	id->volume = folder.volume;
	return ok;
}

static bool is_wide_separator(wchar_t c)
{
	return c == L'\\' || c == L'/';
}

bool is_drive_path(const wchar_t *path)
{
	wchar_t letter = path[0] | 0x20; // lower case, for ASCII letters

	return letter >= L'a' && letter <= L'z' && path[1] == L':' &&
	       is_wide_separator(path[2]);
}

// "\\server\share", or the same as "\\?\UNC\server\share"; not the device
// forms "\\?\C:\" and "\\.\", nor "\\?\unix\", Wine's for a host folder
// outside every drive.
bool is_unc_path(const wchar_t *path)
{
	if (!is_wide_separator(path[0]) || !is_wide_separator(path[1]))
		return false;
	if ((path[2] == L'?' || path[2] == L'.') && is_wide_separator(path[3]))
		return _wcsnicmp(path + 4, L"UNC", 3) == 0 &&
		       is_wide_separator(path[7]);
	return path[2] != L'\0' && !is_wide_separator(path[2]);
}

int cwd_read(char *buf, int size)
{
	wchar_t wide[PATH_BUFFER];
	wchar_t short_form[PATH_BUFFER];
	folder_id id;
	DWORD n = GetCurrentDirectoryW(PATH_BUFFER, wide);

	// Longer than Windows keeps is no place to start a program from;
	// each UTF-16 unit takes at least one byte, so nothing longer could
	// fit in size bytes either.
	if (n == 0 || n > CWD_LIMIT)
		return -1;
	// cmd.exe stands only in a drive path; a UNC one gets a line of its
	// own (path_runs_commands), anything else (Wine's relative forms of a
	// folder it lost, device paths) is no full path of a folder at all.
	if (!is_drive_path(wide) && !is_unc_path(wide))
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
	// A short name need not be unique: the form must lead back here.
	if (!cwd_identity(&id) || !SetCurrentDirectoryW(short_form))
		return -1;
	return cwd_is(&id) ? 0 : -1;
}

// Windows refuses to enter a folder whose full path is longer than it
// keeps, and so does kovrin, before Wine would let it in.
int cwd_change(const char *path)
{
	wchar_t wide[PATH_BUFFER];
	wchar_t full[PATH_BUFFER];
	DWORD n;

	if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, path, -1, wide,
				PATH_BUFFER) == 0)
		return -1;
	n = GetFullPathNameW(wide, PATH_BUFFER, full, nullptr);
	if (n == 0 || n > CWD_LIMIT)
		return -1;
	return _chdir(path) == 0 ? 0 : -1;
}

// No handle is held: SetCurrentDirectory takes only a path.  Windows keeps
// the folders that hold the working directory from being moved or
// removed, but not a link or junction on the way to them, which a command
// can move or point elsewhere; so the folder's identity is kept to prove
// the way back.
int cwd_mark(folder_mark *mark)
{
	mark->known = cwd_identity(&mark->id);
	return 0;
}

// Where the file system gave no identity, the path is all there is.
int cwd_return(folder_mark *mark, const char *path)
{
	if (cwd_change(path) != 0)
		return -1;
	return !mark->known || cwd_is(&mark->id) ? 0 : -1;
}

void cwd_release(folder_mark *mark)
{
	(void)mark;
}

static void copy_entry(const WIN32_FIND_DATAW *found, list_entry *entry)
{
	entry->attributes = (unsigned int)found->dwFileAttributes;
	entry_name(found->cFileName, found->cAlternateFileName, entry);
	// Only folders are entered, and only those entered by a short name
	// pay for the proof; without one, the walk must not guess.
	if (entry->identity.aliased && (entry->attributes & ENTRY_DIRECTORY) != 0 &&
	    !listed_identity(found->cFileName, &entry->identity.id)) {
		entry->reachable = false;
		show_name(found->cFileName, entry->name);
	}
}

// What a listing that could not be opened means.  A folder the user may
// not read is walked without its subfolders, and one that is gone, or has
// nothing to list, is empty; any other failure (too many open files, no
// memory, a network error) would pass over what lies below unseen.
static list_step unopened(DWORD error)
{
	switch (error) {
	case ERROR_ACCESS_DENIED:
	case ERROR_FILE_NOT_FOUND:
	case ERROR_PATH_NOT_FOUND:
	case ERROR_NO_MORE_FILES:
		return STEP_END;
	default:
		return STEP_BROKEN;
	}
}

list_step list_open(const char *pattern, list_handle *list, list_entry *entry)
{
	wchar_t wide[PATH_BUFFER];
	WIN32_FIND_DATAW found;
	HANDLE h;

	*list = nullptr;
	if (MultiByteToWideChar(CP_ACP, 0, pattern, -1, wide, PATH_BUFFER) == 0)
		return STEP_BROKEN;
	h = FindFirstFileW(wide, &found);
	if (h == INVALID_HANDLE_VALUE)
		return unopened(GetLastError());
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

// Wine makes short names from a hash, and two names may share one: the
// short name then enters whichever folder Wine finds first.  Only the
// file's identity tells the two apart; the long form of the path does
// not, it is made from the short name entered.
bool cwd_is_listed(const list_entry *entry)
{
	return !entry->identity.aliased || cwd_is(&entry->identity.id);
}
