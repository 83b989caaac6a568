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
	replace_all(&out, "{USAGE}", usage_line());
	return out;
}

// Each text kovrin writes, as the bytes of code page 932, with what it
// reads.  The UTF-8 form comes from these bytes by the system's converter,
// never from a copy of its own, so that a character wrong in either column
// of kovrin's table shows.

// でエラー
static const char DE_ERAA[] = "\x82\xc5\x83\x47\x83\x89\x81\x5b";
// 実行したい場所に移動して kovrin <実行するコマンド...>
static const char USAGE[] =
	"\x8e\xc0\x8d\x73\x82\xb5\x82\xbd\x82\xa2\x8f\xea\x8f\x8a\x82\xc9"
	"\x88\xda\x93\xae\x82\xb5\x82\xc4 kovrin <"
	"\x8e\xc0\x8d\x73\x82\xb7\x82\xe9\x83\x52\x83\x7d\x83\x93\x83\x68"
	"...>";
// コマンドラインが長すぎます
static const char TOO_LONG[] =
	"\x83\x52\x83\x7d\x83\x93\x83\x68\x83\x89\x83\x43\x83\x93\x82\xaa"
	"\x92\xb7\x82\xb7\x82\xac\x82\xdc\x82\xb7";
// コマンドラインに使用できない文字が含まれています
static const char BAD_CHARACTER[] =
	"\x83\x52\x83\x7d\x83\x93\x83\x68\x83\x89\x83\x43\x83\x93\x82\xc9"
	"\x8e\x67\x97\x70\x82\xc5\x82\xab\x82\xc8\x82\xa2\x95\xb6\x8e\x9a"
	"\x82\xaa\x8a\xdc\x82\xdc\x82\xea\x82\xc4\x82\xa2\x82\xdc\x82\xb7";
// コマンドインタープリターを起動できません
static const char NO_SHELL[] =
	"\x83\x52\x83\x7d\x83\x93\x83\x68\x83\x43\x83\x93\x83\x5e\x81\x5b"
	"\x83\x76\x83\x8a\x83\x5e\x81\x5b\x82\xf0\x8b\x4e\x93\xae\x82\xc5"
	"\x82\xab\x82\xdc\x82\xb9\x82\xf1";
// ディレクトリの一覧を最後まで読めません
static const char BROKEN_LISTING[] =
	"\x83\x66\x83\x42\x83\x8c\x83\x4e\x83\x67\x83\x8a\x82\xcc\x88\xea"
	"\x97\x97\x82\xf0\x8d\xc5\x8c\xe3\x82\xdc\x82\xc5\x93\xc7\x82\xdf"
	"\x82\xdc\x82\xb9\x82\xf1";
// UNCパスでは実行できません。pushd でドライブに割り当ててから実行してください
static const char UNC[] =
	"UNC\x83\x70\x83\x58\x82\xc5\x82\xcd\x8e\xc0\x8d\x73\x82\xc5\x82\xab"
	"\x82\xdc\x82\xb9\x82\xf1\x81\x42pushd "
	"\x82\xc5\x83\x68\x83\x89\x83\x43\x83\x75\x82\xc9\x8a\x84\x82\xe8"
	"\x93\x96\x82\xc4\x82\xc4\x82\xa9\x82\xe7\x8e\xc0\x8d\x73\x82\xb5"
	"\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2";

bool texts_in_utf8()
{
	return target_is_windows() && ansi_code_page() == 65001;
}

static std::string in(const char *shift_jis, bool utf8)
{
	return utf8 ? utf8_from_shift_jis(shift_jis) : shift_jis;
}

std::string usage_line(bool utf8)
{
	return in(USAGE, utf8) + line_end();
}

std::string getcwd_error(bool utf8)
{
	return "_getcwd()" + in(DE_ERAA, utf8) + line_end();
}

std::string chdir_error(const std::string &name, bool utf8)
{
	return "_chdir(\"" + name + "\")" + in(DE_ERAA, utf8) + line_end();
}

std::string too_long_error(bool utf8)
{
	return in(TOO_LONG, utf8) + line_end();
}

std::string bad_character_error(bool utf8)
{
	return in(BAD_CHARACTER, utf8) + line_end();
}

std::string no_shell_error(bool utf8)
{
	return in(NO_SHELL, utf8) + line_end();
}

std::string broken_listing_error(bool utf8)
{
	return in(BROKEN_LISTING, utf8) + line_end();
}

std::string unc_error(bool utf8)
{
	return in(UNC, utf8) + line_end();
}
