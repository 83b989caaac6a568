// A libFuzzer target for the lines that name a folder: whatever the bytes
// of a name, in every encoding a line is made in, the line fits its
// buffer, is one line, and in UTF-8 is well-formed and holds no character
// a line shows as "?", in Shift_JIS is well-formed and holds no control;
// a name never shows as no name, and its other bytes come through in
// order.  An
// input is a name, up to its first zero byte, of at most the longest a
// line holds whole; its length also picks a smaller buffer, into which
// the line must fit as a cut copy.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "messages.h"

static void fail(const char *what, const std::string &line)
{
	fprintf(stderr, "%s:", what);
	for (unsigned char c : line)
		fprintf(stderr, " %02x", c);
	fprintf(stderr, "\n");
	abort();
}

// A second reading of UTF-8, written apart from the one in make_line: the
// value from the lead byte's length, then the rules.  Returns the length
// of the well-formed sequence at s[0..n) with its value in *c, or 0.
static size_t decode(const unsigned char *s, size_t n, unsigned long *c)
{
	static const unsigned long least[] = {0, 0, 0x80, 0x800, 0x10000};
	size_t len;

	if (s[0] < 0x80)
		len = 1;
	else if ((s[0] & 0xe0) == 0xc0)
		len = 2;
	else if ((s[0] & 0xf0) == 0xe0)
		len = 3;
	else if ((s[0] & 0xf8) == 0xf0)
		len = 4;
	else
		return 0;
	if (len > n)
		return 0;
	*c = len == 1 ? s[0] : s[0] & (0x7fu >> len);
	for (size_t i = 1; i < len; i++) {
		if ((s[i] & 0xc0) != 0x80)
			return 0;
		*c = *c << 6 | (s[i] & 0x3fu);
	}
	if (*c < least[len] || (*c >= 0xd800 && *c <= 0xdfff) || *c > 0x10ffff)
		return 0;
	return len;
}

// A second reading of Shift_JIS as code page 932 forms it: the byte
// classes, apart from those of make_line.  Returns the length of the
// character at s[0..n), or 0 where none begins.
static size_t decode_shift_jis(const unsigned char *s, size_t n)
{
	bool single = s[0] <= 0x7f || (s[0] >= 0xa1 && s[0] <= 0xdf);
	bool lead = (s[0] >= 0x81 && s[0] <= 0x9f) || (s[0] >= 0xe0 && s[0] <= 0xfc);

	if (single)
		return 1;
	if (!lead || n < 2)
		return 0;
	return s[1] >= 0x40 && s[1] <= 0xfc && s[1] != 0x7f ? 2 : 0;
}

// C0 and DEL, Shift_JIS's controls.
static bool shift_jis_control(unsigned char c)
{
	return c < 0x20 || c == 0x7f;
}

static bool in_table(unsigned long c)
{
	for (size_t i = 0; i < SHOWN_AS_MARK_RANGES; i++)
		if (c >= SHOWN_AS_MARK[i].first && c <= SHOWN_AS_MARK[i].last)
			return true;
	return false;
}

// The name as a line in encoding must show it.
static std::string expected_name(const std::string &name, text_encoding encoding)
{
	const unsigned char *s = reinterpret_cast<const unsigned char *>(name.data());
	std::string out;

	for (size_t i = 0; i < name.size();) {
		unsigned long c = 0;
		size_t len = decode(s + i, name.size() - i, &c);

		if (encoding == ENCODING_SHIFT_JIS) {
			len = decode_shift_jis(s + i, name.size() - i);
			if (len == 0 || (len == 1 && shift_jis_control(s[i])))
				out += '?';
			else
				out += name.substr(i, len);
			i += len == 0 ? 1 : len;
		} else if (len == 0) {
			out += encoding == ENCODING_UTF8 ? '?' : name[i];
			i++;
		} else {
			out += in_table(c) ? std::string("?") : name.substr(i, len);
			i += len;
		}
	}
	return out;
}

static void check(const std::string &name, text_encoding encoding, size_t cut)
{
	char line[LINE_BUFFER];
	size_t n = make_line(line, sizeof line, LINE_CHDIR, name.c_str(), encoding);
	std::string s(line, n);
	char empty[LINE_BUFFER];
	std::string bare(empty, make_line(empty, sizeof empty, LINE_CHDIR, "", encoding));
	// `_chdir("` before the name, `")` and the text after it.
	std::string before = bare.substr(0, 8);
	std::string after = bare.substr(8);

	if (n >= sizeof line || line[n] != '\0' || strlen(line) != n)
		fail("the line does not fit its buffer", s);
	if (s.empty() || s.back() != '\n' || s.find('\n') != n - 1)
		fail("the line does not end in exactly one line feed", s);
	if (n < bare.size() || s.compare(0, before.size(), before) != 0 ||
	    s.compare(n - after.size(), after.size(), after) != 0)
		fail("the line is not the line of a name", s);
	const unsigned char *u = reinterpret_cast<const unsigned char *>(s.data());
	for (size_t i = 0; i + 1 < n; i++) {
		unsigned long c = 0;
		size_t len;

		// A Shift_JIS line is Shift_JIS throughout, with no control
		// but its line feed.
		if (encoding == ENCODING_SHIFT_JIS) {
			len = decode_shift_jis(u + i, n - 1 - i);
			if (len == 0)
				fail("a Shift_JIS line is not well-formed", s);
			if (len == 1 && shift_jis_control(u[i]))
				fail("a Shift_JIS line holds a control", s);
			i += len - 1;
			continue;
		}
		// Anywhere in a UTF-8 line, and as UTF-8 anywhere in the
		// POSIX build's line of no known encoding.
		len = decode(u + i, n - 1 - i, &c);
		if (encoding == ENCODING_UTF8 && len == 0)
			fail("a UTF-8 line is not well-formed", s);
		if (len > 0 && in_table(c))
			fail("the line holds a character shown as ?", s);
		if (encoding == ENCODING_UTF8)
			i += len - 1;
	}
	std::string shown = s.substr(before.size(), n - bare.size());
	if (!name.empty() && shown.empty())
		fail("a name shows as no name", s);
	if (shown != expected_name(name, encoding))
		fail("the name's other bytes are not kept in order", s);

	// Into a buffer of cut bytes, which it must not pass: the same line,
	// cut.  The buffer is exactly that long, so that the sanitizer sees
	// a byte written past it.
	char *small = static_cast<char *>(malloc(cut));
	size_t m = make_line(small, cut, LINE_CHDIR, name.c_str(), encoding);
	if (m >= cut || small[m] != '\0' || strlen(small) != m ||
	    s.compare(0, m, small) != 0)
		fail("the line passes a smaller buffer", std::string(small, m));
	free(small);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	size_t len = 0;

	while (len < size && len < LINE_NAME_MOST && data[len] != 0)
		len++;
	std::string name(reinterpret_cast<const char *>(data), len);
	size_t cut = 1 + size % LINE_BUFFER;

	for (int encoding = 0; encoding < ENCODING_COUNT; encoding++)
		check(name, (text_encoding)encoding, cut);
	return 0;
}
