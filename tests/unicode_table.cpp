// The table of characters a line shows as "?" against the Unicode
// Character Database it was taken from (UnicodeData.txt for the general
// categories, DerivedCoreProperties.txt for the default ignorables), so
// that no range is missed or made up by hand, and every code point
// through make_line against the table.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "messages.h"

// Where Debian's unicode-data puts the database; the build may say
// otherwise.
#ifndef KOVRIN_UNICODE_DATA
#define KOVRIN_UNICODE_DATA "/usr/share/unicode"
#endif

static const unsigned long LAST_CODE_POINT = 0x10ffff;

static bool every_test_required()
{
	const char *all = getenv("KOVRIN_REQUIRE_ALL");

	return all != nullptr && std::string(all) == "1";
}

// The categories of the table: controls, formats, and the line and
// paragraph separators.
static bool shown_category(const std::string &category)
{
	return category == "Cc" || category == "Cf" || category == "Zl" ||
	       category == "Zp";
}

// Sorted ranges that neither overlap nor touch, with from..last added.
static void add_range(std::vector<code_range> *out, unsigned long from,
		      unsigned long last)
{
	out->push_back({from, last});
	std::sort(out->begin(), out->end(),
		  [](const code_range &a, const code_range &b) { return a.first < b.first; });
	std::vector<code_range> merged;
	for (const code_range &r : *out) {
		if (!merged.empty() && merged.back().last + 1 >= r.first)
			merged.back().last = std::max(merged.back().last, r.last);
		else
			merged.push_back(r);
	}
	*out = merged;
}

// The code points of those categories in UnicodeData.txt, added to out.
// A range of the file is two lines, its "<..., First>" and its "<...,
// Last>", and every code point between them has their category.
static void categories_in(std::istream &in, std::vector<code_range> *out)
{
	std::string line;
	unsigned long first = 0;
	bool in_range = false;

	while (std::getline(in, line)) {
		std::vector<std::string> field;
		std::stringstream fields(line);
		for (std::string f; std::getline(fields, f, ';');)
			field.push_back(f);
		if (field.size() < 3)
			continue;
		unsigned long c = std::stoul(field[0], nullptr, 16);
		const std::string &name = field[1];
		if (name.size() > 8 && name.compare(name.size() - 8, 8, ", First>") == 0) {
			first = c;
			in_range = true;
			continue;
		}
		unsigned long from = c;
		if (in_range && name.size() > 7 &&
		    name.compare(name.size() - 7, 7, ", Last>") == 0)
			from = first;
		in_range = false;
		if (shown_category(field[2]))
			add_range(out, from, c);
	}
}

static std::string trimmed(const std::string &s)
{
	size_t from = s.find_first_not_of(" \t");
	size_t to = s.find_last_not_of(" \t");

	return from == std::string::npos ? "" : s.substr(from, to - from + 1);
}

// The code points DerivedCoreProperties.txt gives the property
// Default_Ignorable_Code_Point, added to out: lines of "0000..FFFF ;
// property # comment" or "0000 ; property # comment".
static void ignorables_in(std::istream &in, std::vector<code_range> *out)
{
	std::string line;

	while (std::getline(in, line)) {
		line = line.substr(0, line.find('#'));
		size_t semi = line.find(';');
		if (semi == std::string::npos ||
		    trimmed(line.substr(semi + 1)) != "Default_Ignorable_Code_Point")
			continue;
		std::string points = trimmed(line.substr(0, semi));
		size_t dots = points.find("..");
		unsigned long from = std::stoul(points.substr(0, dots), nullptr, 16);
		unsigned long last = dots == std::string::npos
					     ? from
					     : std::stoul(points.substr(dots + 2), nullptr, 16);
		add_range(out, from, last);
	}
}

static std::string listed(const std::vector<code_range> &ranges)
{
	std::ostringstream out;

	out << std::hex;
	for (const code_range &r : ranges)
		out << "\n  " << r.first << ".." << r.last;
	return out.str();
}

// The version the database's ReadMe.txt names ("for Version 15.0.0 of"),
// or a file of it in its first line ("# DerivedCoreProperties-15.0.0.txt").
static std::string version_in(std::istream &in, const std::string &before)
{
	std::string text((std::istreambuf_iterator<char>(in)),
			 std::istreambuf_iterator<char>());
	size_t at = text.find(before);

	if (at == std::string::npos)
		return "";
	at += before.size();
	return text.substr(at, text.find_first_of(" \n", at) - at);
}

// The version in a file's name, "15.0.0" of "DerivedCoreProperties-15.0.0.txt".
static std::string version_of_file(std::istream &in, const std::string &file)
{
	std::string v = version_in(in, file + "-");

	return v.size() > 4 && v.compare(v.size() - 4, 4, ".txt") == 0
		       ? v.substr(0, v.size() - 4)
		       : v;
}

static std::string utf8_of(unsigned long c)
{
	std::string s;

	if (c < 0x80) {
		s += (char)c;
	} else if (c < 0x800) {
		s += (char)(0xc0 | c >> 6);
		s += (char)(0x80 | (c & 0x3f));
	} else if (c < 0x10000) {
		s += (char)(0xe0 | c >> 12);
		s += (char)(0x80 | (c >> 6 & 0x3f));
		s += (char)(0x80 | (c & 0x3f));
	} else {
		s += (char)(0xf0 | c >> 18);
		s += (char)(0x80 | (c >> 12 & 0x3f));
		s += (char)(0x80 | (c >> 6 & 0x3f));
		s += (char)(0x80 | (c & 0x3f));
	}
	return s;
}

// The name as a line in encoding shows it, between `_chdir("` and `")`.
static std::string shown(const std::string &name, text_encoding encoding)
{
	char line[LINE_BUFFER];
	size_t n = make_line(line, sizeof line, LINE_CHDIR, name.c_str(), encoding);
	std::string s(line, n);
	size_t open = s.find("(\"");
	size_t close = s.rfind("\")");

	if (open == std::string::npos || close == std::string::npos || close < open)
		return "no name in " + s;
	return s.substr(open + 2, close - open - 2);
}

// Each code point alone is a name made only of itself: one that the
// table holds shows as "?", never as no name.
TEST(kovrin, shows_as_a_mark_exactly_the_controls_formats_separators_and_default_ignorables_of_its_unicode)
{
	const std::string dir = KOVRIN_UNICODE_DATA;
	std::ifstream data(dir + "/UnicodeData.txt");
	std::ifstream derived(dir + "/DerivedCoreProperties.txt");
	std::ifstream derived_again(dir + "/DerivedCoreProperties.txt");
	std::ifstream readme(dir + "/ReadMe.txt");
	if (!data || !derived || !readme) {
		if (every_test_required())
			FAIL() << "no Unicode Character Database in " << dir
			       << " (Debian's unicode-data)";
		GTEST_SKIP() << "no Unicode Character Database in " << dir;
	}
	ASSERT_EQ(version_in(readme, "Version "), SHOWN_AS_MARK_UNICODE)
		<< "the table names another version than " << dir << " holds";
	ASSERT_EQ(version_of_file(derived_again, "DerivedCoreProperties"),
		  SHOWN_AS_MARK_UNICODE)
		<< "DerivedCoreProperties.txt is of another version than the table";
	std::vector<code_range> want;
	categories_in(data, &want);
	ignorables_in(derived, &want);
	std::vector<code_range> have(SHOWN_AS_MARK, SHOWN_AS_MARK + SHOWN_AS_MARK_RANGES);

	ASSERT_EQ(listed(have), listed(want));

	// Each code point, surrogates aside, alone in a name: a "?" in a
	// UTF-8 line and in the POSIX build's line of no known encoding
	// exactly where the database says.  A Shift_JIS line reads bytes as
	// Shift_JIS, whose one-byte characters below 0x80 are ASCII: there
	// C0 and DEL are "?".
	size_t next = 0;
	int wrong = 0;
	for (unsigned long c = 1; c <= LAST_CODE_POINT && wrong < 10; c++) {
		if (c >= 0xd800 && c <= 0xdfff)
			continue;
		while (next < want.size() && want[next].last < c)
			next++;
		bool mark = next < want.size() && want[next].first <= c;
		std::string name = utf8_of(c);
		std::string as_mark = mark ? "?" : name;
		std::ostringstream at;
		at << "U+" << std::hex << c;
		SCOPED_TRACE(at.str());
		std::string utf8 = shown(name, ENCODING_UTF8);
		std::string raw = shown(name, ENCODING_SHIFT_JIS_RAW_NAME);
		EXPECT_EQ(utf8, as_mark);
		EXPECT_EQ(raw, as_mark);
		bool right = utf8 == as_mark && raw == as_mark;
		if (c < 0x80) {
			std::string shift_jis = shown(name, ENCODING_SHIFT_JIS);
			EXPECT_EQ(shift_jis, as_mark);
			right = right && shift_jis == as_mark;
		}
		if (!right)
			wrong++;
	}
	EXPECT_EQ(wrong, 0) << "code points shown wrong; the sweep stops at 10";
}
