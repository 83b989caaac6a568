// kovrin with a listing that breaks off after its first entry in every
// folder named "broken", as on a network drive that drops or a disk that
// fails to read: the platform's listing, with its step wrapped.

#include <cstring>

// The platform's own step, renamed, so that the one below stands in front.
#define list_next platform_list_next
#include LISTING_SOURCE
#undef list_next

static const char BROKEN[] = "broken";

list_step list_next(list_handle list, list_entry *entry);

list_step list_next(list_handle list, list_entry *entry)
{
	char cwd[PATH_BUFFER];
	size_t n, m = strlen(BROKEN);

	if (cwd_read(cwd, sizeof cwd) == 0 && (n = strlen(cwd)) > m &&
	    cwd[n - m - 1] == DIR_SEPARATOR && strcmp(cwd + n - m, BROKEN) == 0)
		return STEP_BROKEN;
	return platform_list_next(list, entry);
}
