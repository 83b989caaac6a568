// The Windows layer's names: which bytes of the ANSI code page name a
// folder exactly, and how a name is shown where none does.
//
// The ANSI calls would convert a name with best-fit mappings ("¥" becomes
// "\", "é" becomes "e"), and Windows drops trailing dots and blanks from a
// path ("x." reaches "x"): either way the bytes name another directory.
// So every name and path is read wide, converted, and converted back; only
// when that gives the same UTF-16 are the bytes the name.  A directory no
// bytes name is reached by its short name, where that is exact itself.

#include <windows.h>

#include <cwchar>

#include "platform.h"
#include "layer.h"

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

int ansi_exact(const wchar_t *wide, char *buf, int size)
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

bool reached_by_name(const wchar_t *name)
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

void show_name(const wchar_t *name, char *buf)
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
	entry->identity.aliased = false;
	if ((dots || reached_by_name(name)) &&
	    ansi_exact(name, entry->name, PATH_BUFFER) == 0)
		return;
	// Short names can be turned off per volume; then it is empty.  Wine
	// makes them from the host name, path syntax and all.
	if (reached_by_name(short_name) &&
	    ansi_exact(short_name, entry->name, PATH_BUFFER) == 0) {
		entry->identity.aliased = true;
		return;
	}
	entry->reachable = false;
	show_name(name, entry->name);
}
