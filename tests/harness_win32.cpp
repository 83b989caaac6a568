#include "harness.h"

#include <windows.h>

#include <cstdlib>

// Quotes one argument so that the C runtime's start-up splits it back
// into the same bytes: backslashes count only before a double quote.
static void append_quoted(std::string *line, const std::string &arg)
{
	if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) {
		*line += arg;
		return;
	}
	*line += '"';
	size_t backslashes = 0;
	for (char c : arg) {
		if (c == '\\') {
			backslashes++;
			continue;
		}
		if (c == '"')
			line->append(backslashes * 2 + 1, '\\');
		else
			line->append(backslashes, '\\');
		backslashes = 0;
		*line += c;
	}
	line->append(backslashes * 2, '\\');
	*line += '"';
}

run_result run_program(const std::string &program,
		       const std::vector<std::string> &args,
		       const std::string &cwd, const run_options &)
{
	run_result r;
	std::string line;
	SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
	HANDLE rd, wr;

	append_quoted(&line, program);
	for (const std::string &a : args) {
		line += ' ';
		append_quoted(&line, a);
	}
	if (!CreatePipe(&rd, &wr, &sa, 0)) {
		r.status = -1000;
		return r;
	}
	SetHandleInformation(rd, HANDLE_FLAG_INHERIT, 0);

	STARTUPINFOA si = {};
	PROCESS_INFORMATION pi = {};
	si.cb = sizeof si;
	si.dwFlags = STARTF_USESTDHANDLES;
	si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
	si.hStdOutput = wr;
	si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
	if (!CreateProcessA(program.c_str(), &line[0], nullptr, nullptr, TRUE,
			    0, nullptr, cwd.c_str(), &si, &pi)) {
		CloseHandle(rd);
		CloseHandle(wr);
		r.status = -1000;
		return r;
	}
	CloseHandle(wr);
	char buf[4096];
	DWORD n;
	while (ReadFile(rd, buf, sizeof buf, &n, nullptr) && n > 0)
		r.out.append(buf, n);
	CloseHandle(rd);
	WaitForSingleObject(pi.hProcess, INFINITE);
	DWORD code = 0;
	GetExitCodeProcess(pi.hProcess, &code);
	r.status = (int)code;
	CloseHandle(pi.hProcess);
	CloseHandle(pi.hThread);
	return r;
}

std::string self_folder()
{
	char buf[MAX_PATH];
	DWORD n = GetModuleFileNameA(nullptr, buf, sizeof buf);
	std::string path(buf, n);

	return path.substr(0, path.find_last_of("\\/"));
}

void prepend_to_path(const std::string &folder)
{
	const char *old = getenv("PATH");
	std::string path = folder + ";" + (old ? old : "");

	SetEnvironmentVariableA("PATH", path.c_str());
	_putenv_s("PATH", path.c_str());
}

bool target_is_windows()
{
	return true;
}

int reported_status(int status)
{
	return status;
}

char path_separator()
{
	return '\\';
}

const char *line_end()
{
	return "\r\n";
}
