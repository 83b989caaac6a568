// The Windows layer's listing: the records of the working directory read
// by a handle on it, each entry's name made exact, with what entering it
// must prove: its own name and its file index, which the records give
// beside the name, short name and attributes at no further cost.

#include <windows.h>

#include <cstring>
#include <cwchar>

#include "layer.h"
#include "platform.h"

// Bytes of records each open listing reads at a time: a few dozen entries
// of usual names, and at least one of the longest (104 bytes and 255
// UTF-16 units of name).
enum { RECORDS_BUFFER = 4 * 1024 };

// Listings open at once: one for each level of the walk, whose depth the
// path limit bounds, since each level adds at least a separator and one
// character to a path of at most 258 UTF-16 units, and one to spare.
enum { OPEN_LISTINGS = (PATH_BUFFER - 2) / 2 + 1 };

// An open listing: the handle it reads by, the records last read, and the
// next of them to give, null where they are all given.
struct listing {
	HANDLE dir;
	const char *next;
	unsigned long long records[RECORDS_BUFFER / sizeof(unsigned long long)];
};

// The listings, taken in order down the walk and given back in the
// reverse order: a level's listing is closed before the level above
// steps on.
static listing LISTINGS[OPEN_LISTINGS];
static int listings_open;

// The longest short name record_at gives, the room a record has for it,
// and its terminator.
enum {
	SHORT_NAME_ROOM = sizeof FILE_ID_BOTH_DIR_INFO::ShortName / sizeof(WCHAR) + 1
};

static void copy_entry(const listed_record *record, list_entry *entry)
{
	wchar_t short_name[SHORT_NAME_ROOM];
	size_t units = record->units;
	// No file system here gives a longer name; one that did would be
	// cut, and so shown, never entered.
	bool whole = units < PATH_BUFFER;

	if (!whole)
		units = PATH_BUFFER - 1;
	wmemcpy(entry->identity.name, record->name, units);
	entry->identity.name[units] = L'\0';
	wmemcpy(short_name, record->short_name, record->short_units);
	short_name[record->short_units] = L'\0';
	entry->is_folder = (record->attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
	entry->identity.index = record->index;
	entry_name(entry->identity.name, short_name, entry);
	if (!whole) {
		entry->reachable = false;
		show_name(entry->identity.name, entry->name);
	}
}

// Reads the next records of l, the first from the listing's start.
static list_step read_records(listing *l, bool first)
{
	if (!GetFileInformationByHandleEx(l->dir,
					  first ? FileIdBothDirectoryRestartInfo
						: FileIdBothDirectoryInfo,
					  l->records, sizeof l->records)) {
		DWORD error = GetLastError();

		return error == ERROR_NO_MORE_FILES || error == ERROR_FILE_NOT_FOUND
			       ? STEP_END
			       : STEP_BROKEN;
	}
	l->next = reinterpret_cast<const char *>(l->records);
	return STEP_ENTRY;
}

// Gives the next entry of l, reading on where its records are all given.
static list_step step_on(listing *l, list_entry *entry)
{
	listed_record record;

	if (l->next == nullptr) {
		list_step step = read_records(l, false);

		if (step != STEP_ENTRY)
			return step;
	}
	l->next = record_at(l->next, &record);
	copy_entry(&record, entry);
	return STEP_ENTRY;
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

// Windows lists by a handle of its own: the mark holds none.
list_step list_open(const folder_mark *mark, list_handle *list,
		    list_entry *entry)
{
	listing *l;
	list_step step;

	(void)mark;
	*list = nullptr;
	// Deeper than the path limit lets the walk go: never.
	if (listings_open == OPEN_LISTINGS)
		return STEP_BROKEN;
	l = &LISTINGS[listings_open];
	// Shared for reading and writing only, as FindFirstFileW shares it:
	// while the walk lists a folder or stands below it, no command can
	// move or remove it.
	l->dir = CreateFileW(L".", FILE_LIST_DIRECTORY,
			     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
			     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
	if (l->dir == INVALID_HANDLE_VALUE)
		return unopened(GetLastError());
	step = read_records(l, true);
	if (step == STEP_ENTRY)
		step = step_on(l, entry);
	if (step != STEP_ENTRY) {
		CloseHandle(l->dir);
		return step;
	}
	listings_open++;
	*list = l;
	return STEP_ENTRY;
}

list_step list_next(list_handle *list, list_entry *entry)
{
	return step_on(static_cast<listing *>(*list), entry);
}

// A listing that did not open left nothing open.
void list_close(list_handle *list)
{
	if (*list == nullptr)
		return;
	CloseHandle(static_cast<listing *>(*list)->dir);
	listings_open--;
	*list = nullptr;
}
