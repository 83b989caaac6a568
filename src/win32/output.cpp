// The Windows layer's output: kovrin's lines where the user reads them.
//
// On a console a line goes out in UTF-16, which the console shows rightly
// whatever its code page.  Anywhere else (a file, a pipe, NUL) it takes the
// encoding in which cmd.exe writes its own redirected output beside it:
// the console's output code page where the process has a console, else
// the ANSI code page.  On UTF-8 that is UTF-8 throughout.  Any other code
// page gets the Shift_JIS texts, the only bytes that hold them and the ones
// a Japanese system has always written, and the names in Shift_JIS too, so
// that a line is in one encoding.  A character that encoding lacks shows
// as "?", which no Windows name holds, never as a look-alike.  A console
// line, made in UTF-8, shows as "?" all that make_line does in UTF-8; a
// Shift_JIS line goes to a file or a pipe, never to a console, and shows
// as "?" its C0 controls and DEL, and any byte that begins no Shift_JIS
// character.

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "platform.h"

const char HELP_SWITCH[] = "/?";

// The code page of the Shift_JIS texts.
enum { CP_SHIFT_JIS = 932 };

// Puts name, bytes of the ANSI code page, into out (size bytes) in code
// page cp, with "?" for a character cp lacks.
static void name_in(const char *name, UINT cp, char *out, int size)
{
	wchar_t wide[PATH_BUFFER];
	bool utf8 = cp == CP_UTF8;
	size_t len = strlen(name);

	if (cp == GetACP() && len < (size_t)size) {
		memcpy(out, name, len + 1);
		return;
	}
	if (MultiByteToWideChar(CP_ACP, 0, name, -1, wide, PATH_BUFFER) == 0 ||
	    WideCharToMultiByte(cp, utf8 ? 0 : WC_NO_BEST_FIT_CHARS, wide, -1,
				out, size, utf8 ? nullptr : "?", nullptr) == 0)
		out[0] = '\0';
}

// Writes a line of UTF-8 to the console, its line feed as CR LF, as the
// runtime writes a text stream.  Returns 0, or -1 when the console did not
// take all of it.
static int to_console(HANDLE console, const char *line)
{
	wchar_t wide[LINE_BUFFER + 1];
	DWORD written = 0;
	int n = MultiByteToWideChar(CP_UTF8, 0, line, -1, wide, LINE_BUFFER);

	if (n <= 1)
		return -1;
	n--;
	if (wide[n - 1] == L'\n') {
		wide[n - 1] = L'\r';
		wide[n++] = L'\n';
	}
	if (!WriteConsoleW(console, wide, (DWORD)n, &written, nullptr) ||
	    written != (DWORD)n)
		return -1;
	return 0;
}

// The code page of a line that does not go to a console: the console's
// output code page where there is a console (0 where there is none), else
// the ANSI code page; UTF-8 as it is, any other as Shift_JIS.
static UINT redirected_code_page()
{
	UINT cp = GetConsoleOutputCP();

	if (cp == 0)
		cp = GetACP();
	return cp == CP_UTF8 ? CP_UTF8 : CP_SHIFT_JIS;
}

int say(line_id line, const char *name)
{
	HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
	char shown[LINE_BUFFER];
	char buf[LINE_BUFFER];
	DWORD mode;
	// The NUL device is a character device too; only a console has a
	// console mode.  A console line is made in UTF-8 and goes out wide.
	bool console = GetConsoleMode(out, &mode) != 0;
	UINT cp = console ? CP_UTF8 : redirected_code_page();

	if (name != nullptr)
		name_in(name, cp, shown, sizeof shown);
	make_line(buf, sizeof buf, line, name ? shown : nullptr,
		  cp == CP_UTF8 ? ENCODING_UTF8 : ENCODING_SHIFT_JIS);
	if (console)
		return to_console(out, buf);
	// Flushed at once, so that a full disk or a closed standard output
	// is known while the status can still say so.
	if (fputs(buf, stdout) == EOF || fflush(stdout) == EOF)
		return -1;
	return 0;
}
