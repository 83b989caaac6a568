// What the Windows layer keeps of a folder: its identity in the file
// system, to prove that a path or a short name led to that very folder.
#ifndef KOVRIN_PLATFORM_TYPES_H
#define KOVRIN_PLATFORM_TYPES_H

// A folder's identity: the volume's serial number and the file index.
// Two folders may share one (Wine's volumes that are no drive, cloned
// volumes, ReFS), so where it matches, the layer asks the system whether
// the two are one (folders.cpp).  An index of zero is none: some file
// systems (network drives among them) give every file that one.
struct folder_id {
	unsigned long volume;
	unsigned long long index;
};

// A folder on the way down: no handle is held, since Windows goes back by
// a path, only its identity, read as the walk entered it, to check that
// the path still leads there and to tell it met again below.  known is
// false where the file system gave none.
struct folder_mark {
	bool known;
	folder_id id;
};

// What the listing gave of an entry, to prove after entering it that the
// name led to that very entry: its own name, exactly as listed (the walk
// may enter it by its short name, and Wine opens a name case-blind where
// that exact name is gone), and its file index, 0 where the file system
// gives none.  aliased: it is entered by its short name.
struct entry_identity {
	bool aliased;
	unsigned long long index;
	wchar_t name[PATH_BUFFER];
};

// An open listing: the layer's own record of it (listing.cpp), null for
// none.
typedef void *list_handle;

#endif
