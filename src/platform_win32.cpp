// What the walk asks of Windows: the working directory and the listing,
// read in UTF-16 and held in the ANSI code page only where that page
// names them exactly, and the runtime's _chdir by those bytes, the way
// back included.  The interpreter, the command line and the lines
// have files of their own.
//
// The ANSI calls would convert a name with best-fit mappings ("¥" becomes
// "\", "é" becomes "e"), and Windows drops trailing dots and blanks from a
// path ("x." reaches "x"): either way the bytes name another directory.
// So every name and path is read wide, converted, and converted back; only
// when that gives the same UTF-16 are the bytes the name.  A directory no
// bytes name is reached by its short name, where that is exact itself.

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

// Whether Windows reads name as a DOS device: CON, PRN, AUX, NUL, COM1 to
// COM9 and LPT1 to LPT9 (the digits ¹, ² and ³ too), CONIN$ and CONOUT$,
// in any case, alone or before an extension or blanks.
static bool names_a_device(const wchar_t *name)
{
	static const wchar_t *const DEVICES[] = {L"CON", L"PRN", L"AUX", L"NUL",
						 L"CONIN$", L"CONOUT$"};
	size_t n = wcscspn(name, L". ");

	for (const wchar_t *device : DEVICES)
		if (n == wcslen(device) && _wcsnicmp(name, device, n) == 0)
			return true;
	return n == 4 &&
	       (_wcsnicmp(name, L"COM", 3) == 0 || _wcsnicmp(name, L"LPT", 3) == 0) &&
	       ((name[3] >= L'1' && name[3] <= L'9') ||
		wcschr(L"\u00b9\u00b2\u00b3", name[3]) != nullptr);
}

// Windows drops trailing dots and blanks from every name in a path, so a
// name that ends in one does not reach its directory.  A name with path
// syntax in it, as Wine and shares pass host names through, is split at
// "\" or "/", or taken for a stream, a wildcard or a redirection; and a
// device's name reaches the device.
static bool reached_by_name(const wchar_t *name)
{
	size_t n = wcslen(name);

	if (n == 0 || name[n - 1] == L'.' || name[n - 1] == L' ' ||
	    names_a_device(name))
		return false;
	for (; *name != L'\0'; name++)
		if (*name < L' ' || wcschr(L"\\/:*?\"<>|", *name) != nullptr)
			return false;
	return true;
}

// The name as the code page shows it, for an error line: "?" for what the
// page lacks, never a look-alike that would pass for another name.
static void show_name(const wchar_t *name, char *buf)
{
	// A UTF-8 code page takes neither the flag nor a default character.
	if (WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, name, -1, buf,
				PATH_BUFFER, "?", nullptr) == 0 &&
	    WideCharToMultiByte(CP_ACP, 0, name, -1, buf, PATH_BUFFER, nullptr,
				nullptr) == 0)
		buf[PATH_BUFFER - 1] = '\0';
}

void entry_name(const wchar_t *name, const wchar_t *short_name,
		list_entry *entry)
{
	// "." and ".." end in a dot, yet they are what they say.
	bool dots = wcscmp(name, L".") == 0 || wcscmp(name, L"..") == 0;

	entry->reachable = true;
	entry->aliased = false;
	if ((dots || reached_by_name(name)) &&
	    ansi_exact(name, entry->name, PATH_BUFFER) == 0)
		return;
	// Short names can be turned off per volume; then it is empty.  Wine
	// makes them from the host name, path syntax and all.
	if (reached_by_name(short_name) &&
	    ansi_exact(short_name, entry->name, PATH_BUFFER) == 0) {
		entry->aliased = true;
		return;
	}
	entry->reachable = false;
	show_name(name, entry->name);
}

// Opens a folder, relative or full, for its identity or its listing.
static HANDLE open_folder(const wchar_t *path, DWORD access)
{
	return CreateFileW(path, access,
			   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
			   nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
			   nullptr);
}

// The volume and the file index of what h has open; h is closed.
static bool identity_of(HANDLE h, unsigned long *volume,
			unsigned long long *index)
{
	BY_HANDLE_FILE_INFORMATION info;
	bool ok;

	if (h == INVALID_HANDLE_VALUE)
		return false;
	ok = GetFileInformationByHandle(h, &info) != 0;
	CloseHandle(h);
	if (!ok)
		return false;
	*volume = info.dwVolumeSerialNumber;
	*index = (unsigned long long)info.nFileIndexHigh << 32 |
		 info.nFileIndexLow;
	return true;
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
				return true;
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
static bool listed_identity(const wchar_t *name, list_entry *entry)
{
	unsigned long long folder;
	HANDLE dir;
	bool ok;

	if (reached_by_name(name))
		return identity_of(open_folder(name, FILE_READ_ATTRIBUTES),
				   &entry->volume, &entry->index);
	dir = open_folder(L".", FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES);
	if (dir == INVALID_HANDLE_VALUE)
		return false;
	ok = listed_index(dir, name, &entry->index);
	// The entry lies on its folder's volume; identity_of closes dir.
	return identity_of(dir, &entry->volume, &folder) && ok;
}

static bool cwd_identity(unsigned long *volume, unsigned long long *index)
{
	return identity_of(open_folder(L".", FILE_READ_ATTRIBUTES), volume,
			   index);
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
	unsigned long volume, now_volume;
	unsigned long long index, now_index;
	DWORD n = GetCurrentDirectoryW(PATH_BUFFER, wide);

	// Each UTF-16 unit takes at least one byte: a path of PATH_BUFFER
	// units or more cannot fit in size bytes either.
	if (n == 0 || n >= PATH_BUFFER)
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
	if (!cwd_identity(&volume, &index) || !SetCurrentDirectoryW(short_form))
		return -1;
	return cwd_identity(&now_volume, &now_index) && now_volume == volume &&
			       now_index == index
		       ? 0
		       : -1;
}

int cwd_change(const char *path)
{
	return _chdir(path) == 0 ? 0 : -1;
}

// SetCurrentDirectory takes only a path, and needs no hold to find the
// folder by it: Windows keeps every folder that holds the working
// directory from being renamed or removed (a move or rd of one fails with
// a sharing violation, under Wine too), so the saved path still leads
// there when the walk comes back.  No handle is taken.
void cwd_mark(folder_mark *mark)
{
	mark->fd = -1;
}

int cwd_return(folder_mark *mark, const char *path)
{
	(void)mark;
	return cwd_change(path);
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
	if (entry->aliased && (entry->attributes & ENTRY_DIRECTORY) != 0 &&
	    !listed_identity(found->cFileName, entry)) {
		entry->reachable = false;
		show_name(found->cFileName, entry->name);
	}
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

// Wine makes short names from a hash, and two names may share one: the
// short name then enters whichever folder Wine finds first.  Only the
// file's identity tells the two apart; the long form of the path does
// not, it is made from the short name entered.
bool cwd_is_listed(const list_entry *entry)
{
	unsigned long volume;
	unsigned long long index;

	if (!entry->aliased)
		return true;
	return cwd_identity(&volume, &index) && volume == entry->volume &&
	       index == entry->index;
}
