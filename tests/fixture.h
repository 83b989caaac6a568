// Trees made on the fly for one test case, and the bytes expected of them.
#ifndef KOVRIN_TESTS_FIXTURE_H
#define KOVRIN_TESTS_FIXTURE_H

#include <filesystem>
#include <string>
#include <vector>

#include "messages.h"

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
// in the order the walk must visit them, "{BANNER}" the banner and
// "{USAGE}" the usage line.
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

// The encoding of kovrin's lines to a file or a pipe on a run that names
// no locale: on POSIX the Shift_JIS texts with names as the system holds
// them, on Windows Shift_JIS, or UTF-8 where the ANSI code page is UTF-8.
text_encoding plain_encoding();

// The banner, as kovrin writes it before its usage or alone.
extern const char BANNER[];

// The program's own lines in an encoding.  A name is given as the line
// must show it, so that the Shift_JIS texts stand for both encodings that
// carry them.
std::string usage_line(text_encoding encoding = plain_encoding());
std::string getcwd_error(text_encoding encoding = plain_encoding());
std::string chdir_error(const std::string &name,
			text_encoding encoding = plain_encoding());
std::string too_long_error(text_encoding encoding = plain_encoding());
std::string bad_character_error(text_encoding encoding = plain_encoding());
std::string no_shell_error(text_encoding encoding = plain_encoding());
std::string broken_listing_error(text_encoding encoding = plain_encoding());
std::string unc_error(text_encoding encoding = plain_encoding());

// The platform's spelling of text written in a text stream.
std::string with_line_ends(const std::string &text);

#endif
