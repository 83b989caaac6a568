// The Windows layer's command interpreter, started as the C runtime's
// system() starts it (COMSPEC, with "/c" and the line as it stands, else
// cmd.exe; console, standard handles and environment inherited; waited
// for), but through CreateProcessW, which says whether anything started,
// and only ever by a full path.
// system() cannot: its result after a command that ended with -1 is the
// same as after no interpreter at all.

#include <windows.h>

#include <cwchar>

#include "platform.h"
#include "layer.h"

// The program's path in quotes, " /c " and the command line.
enum { INTERPRETER_LINE = 2 * PATH_BUFFER + 8 };

// Starts program with "/c" and the command line wide, and waits for it to
// end.  Returns 0, or -1 when it could not be started.
static int start_and_wait(const wchar_t *program, const wchar_t *wide)
{
	wchar_t line[INTERPRETER_LINE];
	STARTUPINFOW si = {};
	PROCESS_INFORMATION pi = {};

	if (swprintf(line, INTERPRETER_LINE, L"\"%ls\" /c %ls", program, wide) < 0)
		return -1;
	si.cb = sizeof si;
	// Handles inherited, no window, no console of its own: the command
	// reads and writes where kovrin does, and the console's Ctrl-C
	// reaches both.
	// The interpreter starts in the working directory, proved just
	// before; Windows keeps it from being removed in between, but under
	// Wine a host process may remove or replace it, and Wine then starts
	// the interpreter in the Windows folder with nothing to tell.
	if (!CreateProcessW(program, line, nullptr, nullptr, TRUE, 0, nullptr,
			    nullptr, &si, &pi))
		return -1;
	CloseHandle(pi.hThread);
	WaitForSingleObject(pi.hProcess, INFINITE);
	CloseHandle(pi.hProcess);
	return 0;
}

int run_through(const wchar_t *comspec, const wchar_t *fallback,
		const char *cmdline)
{
	wchar_t wide[PATH_BUFFER];

	// The line holds only characters the code page holds exactly, as
	// the arguments were checked to.
	if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, cmdline, -1, wide,
				PATH_BUFFER) == 0)
		return -1;
	if (comspec[0] != L'\0' && start_and_wait(comspec, wide) == 0)
		return 0;
	return fallback[0] != L'\0' ? start_and_wait(fallback, wide) : -1;
}

// The interpreter COMSPEC names, where it is a full path; where it is
// unset, not a full path or cannot be started, cmd.exe of the system
// folder.  No program is ever looked for in the working directory, which
// is every folder of the walk: the runtime looks for "cmd.exe" there, and
// Windows completes a COMSPEC of "cmd.exe", "bin\cmd.exe", "\cmd.exe" or
// "C:cmd.exe" from it or from the current drive, so a file of that name
// in the tree would run in place of the interpreter.
int run_command(const char *cmdline)
{
	static const wchar_t CMD[] = L"\\cmd.exe";
	wchar_t comspec[PATH_BUFFER];
	wchar_t fallback[PATH_BUFFER];
	DWORD n = GetEnvironmentVariableW(L"COMSPEC", comspec, PATH_BUFFER);
	UINT m = GetSystemDirectoryW(fallback, PATH_BUFFER);

	if (n == 0 || n >= PATH_BUFFER ||
	    (!is_drive_path(comspec) && !is_unc_path(comspec)))
		comspec[0] = L'\0';
	if (m == 0 || m + wcslen(CMD) >= PATH_BUFFER)
		fallback[0] = L'\0';
	else
		wcscat(fallback, CMD);
	return run_through(comspec, fallback, cmdline);
}

// The console's Ctrl-C reaches the interpreter and kovrin together, and
// a write to a closed pipe fails without a signal: nothing to set here.
void signals_take()
{
}
