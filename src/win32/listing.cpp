// The Windows layer's listing: FindFirstFileW and FindNextFileW over the
// working directory, each entry's name made exact, the identity of a
// folder entered by its short name, and whether a folder that could not
// be entered is still listed.

#include <windows.h>

#include <cstring>
#include <cwchar>

#include "layer.h"
#include "platform.h"

// Every name of the working directory, with a dot in it or not, as "*"
// matches; the walk's listing and the look-up of a folder alike.
static const wchar_t ALL_NAMES[] = L"*.*";

int listing_read(HANDLE dir, bool first, const wchar_t *name,
		 unsigned long long *index)
{
	// Read once per such name, never while another read is under way;
	// long words keep the records aligned.
	static unsigned long long records[LISTING_BUFFER / sizeof(unsigned long long)];
	size_t bytes = wcslen(name) * sizeof(wchar_t);
	const char *at = reinterpret_cast<const char *>(records);
	const FILE_ID_BOTH_DIR_INFO *e;

	if (!GetFileInformationByHandleEx(dir,
					  first ? FileIdBothDirectoryRestartInfo
						: FileIdBothDirectoryInfo,
					  records, sizeof records))
		return -1;
	do {
		e = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO *>(at);
		if (e->FileNameLength == bytes &&
		    memcmp(e->FileName, name, bytes) == 0) {
			*index = (unsigned long long)e->FileId.QuadPart;
			return 1;
		}
		at += e->NextEntryOffset;
	} while (e->NextEntryOffset != 0);
	return 0;
}

// The file index of the entry called name in the working directory, as
// its own listing gives it, for a name that no path reaches.
static bool listed_index(HANDLE dir, const wchar_t *name,
			 unsigned long long *index)
{
	int found = 0;

	for (bool first = true; found == 0; first = false)
		found = listing_read(dir, first, name, index);
	return found > 0 && *index != 0;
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

static void copy_entry(const WIN32_FIND_DATAW *found, list_entry *entry)
{
	entry->is_folder = (found->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
	entry_name(found->cFileName, found->cAlternateFileName, entry);
	// Only folders are entered, and only those entered by a short name
	// pay for the proof; without one, the walk must not guess.
	if (entry->identity.aliased && entry->is_folder &&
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

list_step list_open(list_handle *list, list_entry *entry)
{
	WIN32_FIND_DATAW found;
	HANDLE h;

	*list = nullptr;
	h = FindFirstFileW(ALL_NAMES, &found);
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

// Read through ALL_NAMES as the walk's own listing is, never by name: Windows
// would match a name case-blind, a long one by its short name, and fail
// on a path over the limit as if nothing were there.
bool lists_folder(const wchar_t *name)
{
	WIN32_FIND_DATAW found;
	HANDLE h = FindFirstFileW(ALL_NAMES, &found);
	bool seen = false;

	if (h == INVALID_HANDLE_VALUE) {
		DWORD error = GetLastError();

		return error != ERROR_FILE_NOT_FOUND && error != ERROR_NO_MORE_FILES;
	}
	do {
		if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
		    (wcscmp(found.cFileName, name) == 0 ||
		     wcscmp(found.cAlternateFileName, name) == 0))
			seen = true;
	} while (!seen && FindNextFileW(h, &found));
	if (!seen && GetLastError() != ERROR_NO_MORE_FILES)
		seen = true;
	FindClose(h);
	return seen;
}

