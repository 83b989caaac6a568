// Trees made on the fly for one test case, and the bytes expected of them.
#ifndef KOVRIN_TESTS_FIXTURE_H
#define KOVRIN_TESTS_FIXTURE_H

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// A fresh folder of its own for one case, removed when the case ends:
// base holds the tree to walk, root, and anything else the case needs.
struct fixture {
	fs::path base;
	fs::path root;

	// tree lists what to make below root, separated by blanks: "a/" is a
	// folder, "a/f" a file.
	explicit fixture(const std::string &tree = "");
	~fixture();
	fixture(const fixture &) = delete;
	fixture &operator=(const fixture &) = delete;

	// root as the platform spells it in a full path.
	std::string root_text() const;
};

// The program under test and the probe command, beside the test program.
std::string kovrin_program();
std::string probe_program();

// kovrin and the probe where uid 65534 may run them, for an unprivileged
// run: copies in fx.base on POSIX, whose build folder may lie where only
// its owner may go; the programs themselves on Windows.
struct programs {
	std::string kovrin;
	std::string probe;
};
programs programs_for_anyone(const fixture &fx);

// Expected bytes from a template written for POSIX: "/" becomes the
// platform's path separator, "\n" its line end, "{R}" the full path of
// root, "{WALK}" one line per folder of the tree below root (root first)
// in the order the walk must visit them, and "{USAGE}" the usage line.
std::string expected_text(const std::string &tmpl, const fixture &fx);

// The folders below and including dir (native bytes) in visiting order:
// depth first, each before its subfolders, in the platform's listing
// order, unsorted; by the bytes of their full paths.
std::vector<std::string> native_walk(const std::string &dir);

// The same for a tree of plain names, as paths.
std::vector<fs::path> walk_order(const fs::path &root);

// A line that names each folder of a list, as "probe pwd" prints them.
std::string native_lines(const std::vector<std::string> &paths);
std::string cwd_lines(const std::vector<fs::path> &folders);

// Whether kovrin writes its texts to a file or a pipe in UTF-8 on a run
// that names no locale: on Windows where the ANSI code page is UTF-8.
bool texts_in_utf8();

// The program's own lines, as Shift_JIS bytes, or as UTF-8 where the POSIX
// build is told the terminal speaks it or Windows runs in UTF-8.
std::string usage_line(bool utf8 = texts_in_utf8());
std::string getcwd_error(bool utf8 = texts_in_utf8());
std::string chdir_error(const std::string &name, bool utf8 = texts_in_utf8());
std::string too_long_error(bool utf8 = texts_in_utf8());
std::string bad_character_error(bool utf8 = texts_in_utf8());
std::string no_shell_error(bool utf8 = texts_in_utf8());
std::string broken_listing_error(bool utf8 = texts_in_utf8());
std::string unc_error(bool utf8 = texts_in_utf8());

// The platform's spelling of text written in a text stream.
std::string with_line_ends(const std::string &text);

#endif
