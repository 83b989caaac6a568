// What a folder is, whatever name reaches it: a handle on it, its identity
// in the file system, and its record in the listing of the folder that
// holds it, read here alone.  The working directory's calls (folders.cpp)
// and the walk's listing (listing.cpp) both read them; this file reads
// neither.

#include <windows.h>

#include <cwchar>

#include "layer.h"
#include "platform.h"

HANDLE open_folder(const wchar_t *path, DWORD access)
{
	return CreateFileW(path, access,
			   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
			   nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
			   nullptr);
}

bool identity_of(HANDLE h, folder_id *id, bool *is_folder)
{
	BY_HANDLE_FILE_INFORMATION info;
	bool ok;

	*is_folder = false;
	if (h == INVALID_HANDLE_VALUE)
		return false;
	// Wine opens a FIFO or a device it entered as a folder, and fails
	// here: no folder.
	ok = GetFileInformationByHandle(h, &info) != 0;
	CloseHandle(h);
	if (!ok)
		return false;
	*is_folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
	id->volume = info.dwVolumeSerialNumber;
	id->index = (unsigned long long)info.nFileIndexHigh << 32 |
		    info.nFileIndexLow;
	return id->index != 0;
}

// The lengths are in bytes; a short name longer than its room, which no
// system gives, is none.
const char *record_at(const char *at, listed_record *record)
{
	const FILE_ID_BOTH_DIR_INFO *e =
		reinterpret_cast<const FILE_ID_BOTH_DIR_INFO *>(at);
	size_t short_room = sizeof e->ShortName / sizeof e->ShortName[0];

	record->name = e->FileName;
	record->units = e->FileNameLength / sizeof(wchar_t);
	record->short_name = e->ShortName;
	record->short_units = e->ShortNameLength / sizeof(wchar_t);
	if (record->short_units > short_room)
		record->short_units = 0;
	record->attributes = e->FileAttributes;
	record->index = (unsigned long long)e->FileId.QuadPart;
	return e->NextEntryOffset != 0 ? at + e->NextEntryOffset : nullptr;
}

int listing_read(HANDLE dir, bool first, const wchar_t *name,
		 listed_record *found)
{
	// Read once per look-up, never while another is under way; long
	// words keep the records aligned.
	static unsigned long long records[LISTING_BUFFER / sizeof(unsigned long long)];
	size_t units = wcslen(name);
	const char *at = reinterpret_cast<const char *>(records);

	if (!GetFileInformationByHandleEx(dir,
					  first ? FileIdBothDirectoryRestartInfo
						: FileIdBothDirectoryInfo,
					  records, sizeof records))
		return -1;
	while (at != nullptr) {
		at = record_at(at, found);
		if (found->units == units &&
		    wmemcmp(found->name, name, units) == 0)
			return 1;
	}
	return 0;
}
