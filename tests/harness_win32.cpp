#include "harness.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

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

// The environment block of the program: this one's, changed by env.
static std::string environment_block(const std::vector<std::string> &env)
{
	std::string block;
	char *all = GetEnvironmentStringsA();

	for (const char *p = all; *p != '\0'; p += strlen(p) + 1) {
		std::string entry(p);
		bool replaced = false;
		for (const std::string &e : env) {
			std::string name = e.substr(0, e.find('='));
			replaced |= _strnicmp(entry.c_str(), (name + "=").c_str(),
					      name.size() + 1) == 0;
		}
		if (!replaced)
			block += entry + '\0';
	}
	FreeEnvironmentStringsA(all);
	for (const std::string &e : env)
		if (e.find('=') != std::string::npos)
			block += e + '\0';
	return block + '\0';
}

run_result run_program(const std::string &program,
		       const std::vector<std::string> &args,
		       const std::string &cwd, const run_options &opt)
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
	std::string env = environment_block(opt.env);
	if (!CreateProcessA(program.c_str(), &line[0], nullptr, nullptr, TRUE,
			    0, opt.env.empty() ? nullptr : &env[0], cwd.c_str(),
			    &si, &pi)) {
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

static std::wstring widen(const std::string &s, UINT codepage)
{
	std::wstring w(s.size() + 1, L'\0');
	int n = MultiByteToWideChar(codepage, 0, s.c_str(), -1, &w[0],
				    (int)w.size());
	w.resize(n > 0 ? (size_t)n - 1 : 0);
	return w;
}

std::string native_name(const std::string &utf8)
{
	std::wstring w = widen(utf8, CP_UTF8);
	char buf[4 * MAX_PATH];
	int n = WideCharToMultiByte(CP_ACP, 0, w.c_str(), -1, buf, sizeof buf,
				    nullptr, nullptr);

	return n > 0 ? std::string(buf, (size_t)n - 1) : std::string();
}

bool make_folder(const std::string &parent, const std::string &utf8)
{
	std::wstring path = widen(parent, CP_ACP) + L"\\" + widen(utf8, CP_UTF8);

	return CreateDirectoryW(path.c_str(), nullptr) != 0;
}

std::vector<std::string> listed_folders(const std::string &dir)
{
	std::vector<std::string> out;
	WIN32_FIND_DATAA found;
	HANDLE h = FindFirstFileA((dir + "\\*.*").c_str(), &found);

	if (h == INVALID_HANDLE_VALUE)
		return out;
	do {
		std::string name = found.cFileName;
		if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
		    name != "." && name != "..")
			out.push_back(name);
	} while (FindNextFileA(h, &found));
	FindClose(h);
	return out;
}

unsigned ansi_code_page()
{
	return GetACP();
}
