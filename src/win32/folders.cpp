// What the walk asks of Windows about folders: the working directory, read
// in UTF-16 and held in the ANSI code page only where that page names it
// exactly (the names themselves are names.cpp's); entering a folder,
// within Windows' own path limit, proved the very entry listed; and the
// marks and the way back, proved by the folder's identity.

#include <windows.h>

#include <direct.h>

#include <cstring>
#include <cwchar>

#include "layer.h"
#include "platform.h"

const char DIR_SEPARATOR = '\\';

// The longest current directory Windows keeps, in UTF-16 units: with the
// backslash it adds and the terminator it fills MAX_PATH.  Wine lets a
// program enter a longer one, from which no program can be started.
enum { CWD_LIMIT = PATH_BUFFER - 2 };

static bool cwd_identity(folder_id *id)
{
	bool is_folder;

	return identity_of(open_folder(L".", FILE_READ_ATTRIBUTES), id, &is_folder);
}

// Whether the working directory is the folder whose identity is id.
static bool cwd_is(const folder_id *id)
{
	folder_id now;

	return cwd_identity(&now) && now.volume == id->volume &&
	       now.index == id->index;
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

// Entering a listed folder (cwd_enter) goes in steps: enter it by the
// name the listing gave; prove that what was entered is the entry listed;
// where that fails, look again in the listing of the folder above; and
// where that fails too, go back up.  Wine's ways bite at each.

// What the listing of a folder holds now under an entry's own name.
enum listed_now {
	NOT_LISTED, // no folder by that name: a command removed it, renamed
		    // it or put something else in its place
	LISTED,     // a folder by that name, whose record it gave
	UNREAD      // the listing could not be read to its end
};

// Looks entry's own name up, exactly, in the listing of the folder dir.
// Never by asking Windows for the name, which would match it case-blind
// and by its short name, and fail on a path over the limit as if nothing
// were there.
static listed_now look_up(const wchar_t *dir, const list_entry *entry,
			  listed_record *found)
{
	const wchar_t *name = entry->identity.name;
	HANDLE h = open_folder(dir, FILE_LIST_DIRECTORY);
	int step = 0;
	DWORD error;

	if (h == INVALID_HANDLE_VALUE)
		return UNREAD;
	for (bool first = true; step == 0; first = false)
		step = listing_read(h, first, name, found);
	error = GetLastError();
	CloseHandle(h);
	if (step > 0)
		return (found->attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
			       ? LISTED
			       : NOT_LISTED;
	return error == ERROR_NO_MORE_FILES || error == ERROR_FILE_NOT_FOUND
		       ? NOT_LISTED
		       : UNREAD;
}

// Step one: the name did not enter.  Windows gives the same error for a
// name that is not there as for one it reads as another (a trailing dot
// dropped, a device), and a path over the limit cwd_change refuses before
// Windows is asked: only the listing above, read for the entry's own
// name, tells a folder that is gone from one that is barred.
static enter_step not_entered(const wchar_t *above, const list_entry *entry)
{
	listed_record found;

	return look_up(above, entry, &found) == NOT_LISTED ? ENTRY_GONE
							   : ENTER_FAILED;
}

// Step two: whether the working directory, just entered and its identity
// read into *mark, is the entry listed, by the file index the listing gave
// beside the name, which costs one handle on it.  Where the name is gone,
// Wine enters another that differs from it in case alone, or a FIFO or a
// device put in its place (which gives no identity of a folder), from
// which it would start the interpreter in the Windows folder.  Where the
// file system gives no index (some network drives), a folder entered by
// its own name is all that can be proved, as on Windows no two names
// there differ in case alone; one entered by a short name, which need not
// be unique, is proved by nothing.
static bool is_listed_entry(const folder_mark *mark, bool is_folder,
			    const list_entry *entry)
{
	return is_folder && mark->id.index == entry->identity.index &&
	       (mark->id.index != 0 || !entry->identity.aliased);
}

// Step three: whether entry, whose record the listing of dir now gives
// as found, is the folder whose identity is id: a command may have put
// another folder by the same name in its place, and the tree as it is now
// is walked.  A junction or a link has a record of its own on Windows, so
// its name is followed, by a path that Windows takes as it stands; Wine
// gives a host link the record of the folder it leads to, and a mount
// point a record with no index.
static bool leads_to(const wchar_t *dir, const list_entry *entry,
		     const listed_record *found, const folder_id *id)
{
	wchar_t path[2 * PATH_BUFFER];
	folder_id there;
	bool is_folder;

	if (found->index == id->index)
		return found->index != 0 || !entry->identity.aliased;
	if ((found->attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
		return false;
	// dir is a drive path, the walk runs in no other, of fewer than
	// PATH_BUFFER units, and so is name.
	wcscpy(path, L"\\\\?\\");
	wcscat(path, dir);
	if (dir[wcslen(dir) - 1] != L'\\')
		wcscat(path, L"\\");
	wcscat(path, entry->identity.name);
	return identity_of(open_folder(path, FILE_READ_ATTRIBUTES), &there,
			   &is_folder) &&
	       there.volume == id->volume && there.index == id->index;
}

// Step four: back up to the folder above, where the entry was listed,
// with what the listing said of it now.
static enter_step go_back(const wchar_t *above, listed_now now,
			  folder_mark *mark)
{
	mark->known = false;
	if (!SetCurrentDirectoryW(above))
		return ENTER_FAILED;
	return now == NOT_LISTED ? ENTRY_GONE : ENTER_FAILED;
}

// The entry is entered by its name, the listing's own or the short name
// (entry_name chose), and proved by the listing's record, never by the
// name: the folder's identity read for the proof is its mark.  There is
// no hold (see cwd_mark): the folder above is the working directory, and
// nothing of here is needed.
enter_step cwd_enter(const list_entry *entry, const mark_chain *here,
		     folder_mark *mark)
{
	wchar_t above[PATH_BUFFER]; // where the entry was listed
	DWORD n = GetCurrentDirectoryW(PATH_BUFFER, above);
	bool is_folder;
	listed_record found;
	listed_now now;

	(void)here;
	mark->known = false;
	mark->id = {};
	if (n == 0 || n >= PATH_BUFFER)
		return ENTER_FAILED;
	if (cwd_change(entry->name) != 0)
		return not_entered(above, entry);
	mark->known = identity_of(open_folder(L".", FILE_READ_ATTRIBUTES),
				  &mark->id, &is_folder) &&
		      is_folder;
	if (is_listed_entry(mark, is_folder, entry))
		return ENTERED;
	now = look_up(above, entry, &found);
	if (now == LISTED && is_folder &&
	    leads_to(above, entry, &found, &mark->id))
		return ENTERED;
	return go_back(above, now, mark);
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
int cwd_return(const folder_mark *mark, const char *path)
{
	if (cwd_change(path) != 0)
		return -1;
	return !mark->known || cwd_is(&mark->id) ? 0 : -1;
}

void cwd_release(folder_mark *mark)
{
	(void)mark;
}

// Whether the working directory is the very folder at path, a drive path,
// as the system itself tells one file from another: while a handle on the
// one keeps others from writing, the other cannot be opened for writing
// where it is the same file, however it is reached, and can where it is
// not.  Where the other cannot be opened for any other reason (no right
// to write there, a medium that takes no writing) the identity that
// matched must do.  Nothing is written: the handles only ask.
static bool cwd_is_folder_at(const char *path)
{
	wchar_t wide[PATH_BUFFER];
	HANDLE lock, probe;

	if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, path, -1, wide,
				PATH_BUFFER) == 0)
		return true;
	// Shared for reading as every handle the walk and the system hold
	// on the working directory asks; not for writing, which none asks.
	lock = CreateFileW(L".", FILE_LIST_DIRECTORY,
			   FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
			   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
	if (lock == INVALID_HANDLE_VALUE)
		return true;
	// Writing as making a subfolder, which the system counts as writing
	// and a user may most widely (in a system drive's root too).
	probe = open_folder(wide, FILE_ADD_SUBDIRECTORY);
	CloseHandle(lock);
	if (probe == INVALID_HANDLE_VALUE)
		return true;
	CloseHandle(probe);
	return false;
}

// A junction, a link to a folder or a mount of a volume in a folder leads
// to the folder itself, whose identity it shows.  But two folders may
// show one identity: Wine gives every volume that is no drive of its own
// (each tmpfs among them) the serial number 0 and each root the same
// index, a cloned volume has the serial of the one it was cloned from,
// and a 64-bit index need not be unique on ReFS.  So a match is only a
// folder that may be the one on the way down, and the system is asked
// whether it is.  The walk asks this of the folder it stands in.
bool mark_on_chain(const folder_mark *mark, const mark_chain *chain)
{
	if (!mark->known)
		return false;
	for (; chain != nullptr; chain = chain->up)
		if (chain->mark->known &&
		    chain->mark->id.volume == mark->id.volume &&
		    chain->mark->id.index == mark->id.index &&
		    cwd_is_folder_at(chain->path))
			return true;
	return false;
}

// Windows keeps every folder that holds a working directory, and every
// folder above it, from being moved or removed while a command runs
// there: none on the way down can have left its place.  The way back,
// by path, proves the folder it reaches (cwd_return).
place_step chain_in_place(const mark_chain *chain)
{
	(void)chain;
	return IN_PLACE;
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

// The path is read again and must be the one the walk made: a name that
// Windows reads as another (a look-alike, a trailing dot dropped) or a
// folder swapped for a link elsewhere leads to another path.  That the
// entry itself was entered, whatever its name, cwd_enter proved already
// by the record its listing gave: Wine makes short names from a hash, and
// two names may share one, which then enters whichever folder Wine finds
// first; and the long form of the path does not tell, it is made from the
// name entered.
path_step cwd_proves(const char *path)
{
	char entered[PATH_BUFFER];

	if (cwd_read(entered, sizeof entered) != 0)
		return PATH_UNREAD;
	if (strcmp(entered, path) != 0)
		return PATH_ELSEWHERE;
	return PATH_PROVEN;
}
