// Test support that only Windows has: text in code pages, the rows of a
// table that a code page shows, the sandbox drives and the visits the probe
// marks, and how far into a folder's listing an entry lies.
#ifndef KOVRIN_TESTS_HARNESS_WIN32_H
#define KOVRIN_TESTS_HARNESS_WIN32_H

#include <windows.h>

#include <string>
#include <vector>

#include "harness.h"

// Text in codepage to UTF-16 and back; best fit and "?" where the code
// page lacks a character, as the system's narrow calls do.
std::wstring widen(const std::string &s, UINT codepage);
std::string narrow(const std::wstring &w, UINT codepage);

// The cases spell every name and path in UTF-8.
std::wstring from_utf8(const std::string &utf8);
std::string to_utf8(const std::wstring &w);

// A path in the ANSI code page's bytes, in UTF-8, for a run whose paths
// are UTF-8; and kovrin's own path so.
std::string utf8_path(const std::string &native);
std::string utf8_program();

// What the probe, as the interpreter, shows of one run: the switches
// kovrin hands the interpreter before the line (only "/c", as the C
// runtime's system() does), then the words, each in brackets, given here.
std::string interpreter_ran(const std::string &words);

// A row of a table for code page code_page, 0 for any, or NOT_UTF8 for
// any but UTF-8, which holds every name exactly.
enum { NOT_UTF8 = 1 };
bool row_applies(unsigned code_page);

// Removes everything in dir (a "\\?\" path ending in "\", so that every
// name is reached as it is), dir itself staying.
void empty_folder(const std::wstring &dir);

// How many times the probe marked the folder dir (ending in "\"): the
// lines of its file "visits".
int visits_in(const std::wstring &dir);

// A drive of its own for one case, emptied before and after: a walk that
// escapes to the root of its drive finds only the case's tree there.
struct sandbox {
	std::wstring top; // "\\?\K:\"

	explicit sandbox(char drive);
	~sandbox();
	sandbox(const sandbox &) = delete;
	sandbox &operator=(const sandbox &) = delete;

	bool present() const;

	// A folder of the drive as a failure shows it, "K:\t\¥\".
	std::string shown(const std::wstring &rel) const;

	// Makes path (UTF-8, "/" between names) and every folder above it.
	bool make(const std::string &path) const;

	// Every folder of the drive, root included, sorted, relative to it.
	std::vector<std::wstring> folders() const;

	// One line for each of folders: "path (UTF-8): times the probe
	// marked it".
	std::string visits(const std::vector<std::wstring> &folders) const;

	// How many times the probe marked the folder f.
	int marks(const std::wstring &f) const;

	// The same lines for a walk that marked each folder at or below
	// start once and nothing else.
	std::string once_below(const std::vector<std::wstring> &folders,
			       const std::string &start) const;
};

// Makes tree (UTF-8, "/" between names) on box's drive and runs kovrin
// there with "probe mark" in start, for at most limit seconds.
run_result mark_tree(const sandbox &box, const std::vector<std::string> &tree,
		     const char *start, int limit);

// Runs script (UTF-8) with the host's /bin/sh in the folder dir, through
// "probe host", under Wine: what no Windows call makes, FIFOs, links to
// devices, names that differ only in case.  Whether it exited with 0.
bool on_host(const std::wstring &dir, const std::string &script);

// The folders in the folder dir by their own names, "." and ".." left
// out, in the order the platform lists them.
std::vector<std::wstring> folders_in(const std::wstring &dir);

// How many of the Windows layer's reads of the listing of dir it takes to
// reach the entry name, 0 where it never does.
int reads_to_reach(const std::wstring &dir, const std::wstring &name);

#endif
