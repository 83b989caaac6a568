#include "fixture.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>

#include "harness.h"

static std::string unique_name()
{
	static std::atomic<unsigned> counter{0};
	auto now = std::chrono::steady_clock::now().time_since_epoch().count();
	std::ostringstream s;

	s << "kovrin-test-" << std::hex << (unsigned long long)now << "-"
	  << counter++;
	return s.str();
}

fixture::fixture(const std::string &tree)
{
	base = fs::temp_directory_path() / unique_name();
	fs::create_directories(base / "tree");
	root = fs::canonical(base / "tree");

	std::istringstream items(tree);
	std::string item;
	while (items >> item) {
		if (item.back() == '/')
			fs::create_directories(root / item);
		else
			std::ofstream(root / item) << "x\n";
	}
}

fixture::~fixture()
{
	std::error_code ec;

	// A case may have locked a folder; open everything before removal.
	for (auto it = fs::recursive_directory_iterator(
		     base, fs::directory_options::skip_permission_denied, ec);
	     !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
		fs::permissions(it->path(), fs::perms::owner_all,
				fs::perm_options::add, ec);
	fs::remove_all(base, ec);
}

std::string fixture::root_text() const
{
	return root.string();
}

std::string kovrin_program()
{
	return self_folder() + path_separator() +
	       (target_is_windows() ? "kovrin.exe" : "kovrin");
}

std::string probe_program()
{
	return self_folder() + path_separator() +
	       (target_is_windows() ? "probe.exe" : "probe");
}

programs programs_for_anyone(const fixture &fx)
{
	if (target_is_windows())
		return {kovrin_program(), probe_program()};
	fs::create_directory(fx.base / "bin");
	programs copies = {(fx.base / "bin/kovrin").string(),
			   (fx.base / "bin/probe").string()};
	fs::copy_file(kovrin_program(), copies.kovrin);
	fs::copy_file(probe_program(), copies.probe);
	return copies;
}

// The platform's own listing, as kovrin reads it, decides what a folder
// is and in which order folders come.
std::vector<std::string> native_walk(const std::string &dir)
{
	std::vector<std::string> out = {dir};

	for (const std::string &name : listed_folders(dir))
		for (const std::string &p :
		     native_walk(dir + path_separator() + name))
			out.push_back(p);
	return out;
}

std::vector<fs::path> walk_order(const fs::path &root)
{
	std::vector<fs::path> out;

	for (const std::string &p : native_walk(root.string()))
		out.push_back(p);
	return out;
}

std::string with_line_ends(const std::string &text)
{
	std::string out;

	for (char c : text) {
		if (c == '\n')
			out += line_end();
		else
			out += c;
	}
	return out;
}

std::string native_lines(const std::vector<std::string> &paths)
{
	std::string out;

	for (const std::string &p : paths)
		out += p + line_end();
	return out;
}

std::string cwd_lines(const std::vector<fs::path> &folders)
{
	std::vector<std::string> paths;

	for (const fs::path &p : folders)
		paths.push_back(p.string());
	return native_lines(paths);
}

static void replace_all(std::string *s, const std::string &from,
			const std::string &to)
{
	for (size_t at = s->find(from); at != std::string::npos;
	     at = s->find(from, at + to.size()))
		s->replace(at, from.size(), to);
}

std::string expected_text(const std::string &tmpl, const fixture &fx)
{
	std::string out;

	for (char c : tmpl)
		out += c == '/' ? path_separator() : c;
	out = with_line_ends(out);
	if (out.find("{WALK}") != std::string::npos)
		replace_all(&out, "{WALK}", cwd_lines(walk_order(fx.root)));
	replace_all(&out, "{R}", fx.root_text());
	replace_all(&out, "{BANNER}", with_line_ends(BANNER));
	replace_all(&out, "{USAGE}", usage_line());
	return out;
}

// The version kovrin must show comes from the project's one line.
const char BANNER[] = "kovrin " KOVRIN_PROJECT_VERSION
		      "  Copyright (C) 2026 the kovrin developers\n";

// Each text kovrin writes, as it reads.  Its Shift_JIS bytes come from it
// by the system's converter, never from a copy of their own, so that a
// character wrong in either column of kovrin's table shows.

// Ended in an error, after the call that failed.
static const char DE_ERAA[] = "でエラー";
// Change to where it should run and type kovrin and the command.
static const char USAGE[] = "実行したい場所に移動して kovrin <実行するコマンド...>";
// The command line is too long.
static const char TOO_LONG[] = "コマンドラインが長すぎます";
// The command line holds a character that cannot be used.
static const char BAD_CHARACTER[] = "コマンドラインに使用できない文字が含まれています";
// The command interpreter cannot be started.
static const char NO_SHELL[] = "コマンドインタープリターを起動できません";
// The directory's listing cannot be read to its end.
static const char BROKEN_LISTING[] = "ディレクトリの一覧を最後まで読めません";
// Commands cannot run on a UNC path; map it to a drive with pushd first.
static const char UNC[] =
	"UNCパスでは実行できません。pushd でドライブに割り当ててから実行してください";

text_encoding plain_encoding()
{
	if (!target_is_windows())
		return ENCODING_SHIFT_JIS_RAW_NAME;
	return ansi_code_page() == 65001 ? ENCODING_UTF8 : ENCODING_SHIFT_JIS;
}

static std::string in(const char *text, text_encoding encoding)
{
	return encoding == ENCODING_UTF8 ? text : shift_jis_from_utf8(text);
}

std::string usage_line(text_encoding encoding)
{
	return in(USAGE, encoding) + line_end();
}

std::string getcwd_error(text_encoding encoding)
{
	return "_getcwd()" + in(DE_ERAA, encoding) + line_end();
}

std::string chdir_error(const std::string &name, text_encoding encoding)
{
	return "_chdir(\"" + name + "\")" + in(DE_ERAA, encoding) + line_end();
}

std::string too_long_error(text_encoding encoding)
{
	return in(TOO_LONG, encoding) + line_end();
}

std::string bad_character_error(text_encoding encoding)
{
	return in(BAD_CHARACTER, encoding) + line_end();
}

std::string no_shell_error(text_encoding encoding)
{
	return in(NO_SHELL, encoding) + line_end();
}

std::string broken_listing_error(text_encoding encoding)
{
	return in(BROKEN_LISTING, encoding) + line_end();
}

std::string unc_error(text_encoding encoding)
{
	return in(UNC, encoding) + line_end();
}
