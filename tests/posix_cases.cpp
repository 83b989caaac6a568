// Behaviour that only the POSIX build has: access modes, symbolic links
// and the interrupt from the terminal.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <ios>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "fixture.h"
#include "harness.h"
#include "harness_posix.h"

using args_t = std::vector<std::string>;

// Whether kovrin is linked statically, and so starts with no descriptor
// beside standard input, output and error, which a dynamic loader needs,
// and loads no library.
#ifdef KOVRIN_LINKED_STATICALLY
static const bool LINKED_STATICALLY = true;
#else
static const bool LINKED_STATICALLY = false;
#endif

// A way the walk proves that a folder is still below the start: in one
// look-up, where the system has openat2, or name by name, where it has
// not, as the library preloaded then makes it.
struct proof_way {
	const char *what;
	args_t env;
};

// Both ways where kovrin loads libraries; a static kovrin cannot be made
// to go the second.
static std::vector<proof_way> proof_ways()
{
	std::vector<proof_way> ways = {{"in one look-up", {}}};
	if (!LINKED_STATICALLY)
		ways.push_back({"name by name",
				{"LD_PRELOAD=" KOVRIN_NO_OPENAT2,
				 // The sanitizers' runtime need not come first.
				 "ASAN_OPTIONS=verify_asan_link_order=0"}});
	return ways;
}

// Root is not kept out by a mode, so the run drops to uid 65534.  A
// folder it may not search stops the walk where it is to be entered: one
// below, and the start itself where the user stands in it without that
// right (chmod 600 on one's own folder).  No hold can be had on such a
// start, which is the folder's doing and not a want of descriptors: the
// way in by the path fails, and says so.
TEST(kovrin_posix, stops_at_a_folder_whose_mode_keeps_it_out)
{
	static const struct {
		size_t locked; // in walk order: 0 the start, 3 the second subfolder
		fs::perms mode;
	} locks[] = {
		{3, fs::perms::none},
		{0, fs::perms::owner_read | fs::perms::owner_write},
	};
	for (const auto &l : locks) {
		SCOPED_TRACE("folder " + std::to_string(l.locked) + " of the walk locked");
		fixture fx("a/ b/ c/ a/inner/ b/inner/ c/inner/");
		programs bin = programs_for_anyone(fx);
		std::vector<fs::path> order = walk_order(fx.root);
		fs::path locked = order[l.locked];
		std::vector<fs::path> before(order.begin(), order.begin() + l.locked);
		std::string name = l.locked == 0 ? "." : locked.filename().string();
		fs::permissions(locked, l.mode);

		run_options as_user;
		as_user.unprivileged = true;
		run_result r = run_program(bin.kovrin, {bin.probe, "pwd"},
					   fx.root.string(), as_user);

		EXPECT_EQ(r.out, cwd_lines(before) + chdir_error(name));
		EXPECT_EQ(r.status, 255);
	}
}

TEST(kovrin_posix, does_not_enter_symbolic_links_to_folders)
{
	fixture fx("a/ a/b/");
	fs::create_directory_symlink("a", fx.root / "link");
	fs::create_directory_symlink("..", fx.root / "a" / "up");

	run_result r = run_program(kovrin_program(), {"probe", "pwd"},
				   fx.root.string());

	EXPECT_EQ(r.out, cwd_lines({fx.root, fx.root / "a", fx.root / "a/b"}));
	EXPECT_EQ(r.status, 0);
}

// The listing said folder; by the time the walk gets there a command has
// put a link in its place.  The walk enters no link, whatever it leads to:
// a folder outside (of another name, or of the listed one in a tree whose
// path is as long as the start's), a folder already walked, the folder
// above, itself (a loop), a file or nothing.  It passes over the link as
// over a file and walks the rest.
TEST(kovrin_posix, passes_over_a_listed_folder_that_became_a_link)
{
	static const struct {
		const char *what;
		const char *target; // {B} the base, {E} the earlier sibling,
				    // {N} the name of the folder replaced
	} links[] = {
		{"to a folder outside of another name", "{B}/outside"},
		{"to a folder outside of the same name", "{B}/else/{N}"},
		{"to the earlier sibling", "{E}"},
		{"to the folder above, \".\"", "."},
		{"to itself, a loop", "{N}"},
		{"to a file", "{B}/file"},
		{"to nothing", "{B}/nowhere"},
	};
	for (const auto &l : links) {
		SCOPED_TRACE(l.what);
		fixture fx("a/x/ b/x/ c/x/");
		std::vector<std::string> listed = listed_folders(fx.root_text());
		ASSERT_EQ(listed.size(), 3u);
		fs::path victim = fx.root / listed[1];
		std::string target = l.target;
		for (const auto &[key, value] :
		     {std::pair<std::string, std::string>{"{B}", fx.base.string()},
		      {"{E}", listed[0]},
		      {"{N}", listed[1]}})
			for (size_t at; (at = target.find(key)) != std::string::npos;)
				target.replace(at, key.size(), value);
		// "else" is as long as the start's own name, "tree".
		fs::create_directories(fx.base / "outside/deep");
		fs::create_directories(fx.base / "else" / listed[1] / "deep");
		std::ofstream(fx.base / "file") << "x\n";
		ASSERT_EQ(fs::canonical(fx.base / "else").string().size(),
			  fx.root.string().size());
		fs::remove(victim / "x");
		std::ofstream(fx.root / listed[0] / "victim")
			<< listed[1] << "\n" << target << "\n";
		std::vector<fs::path> expected;
		for (const fs::path &p : walk_order(fx.root))
			if (p != victim)
				expected.push_back(p);

		run_result r = run_program(kovrin_program(),
					   {"probe", "relink-sib"},
					   fx.root.string());

		EXPECT_EQ(r.out, cwd_lines(expected));
		EXPECT_EQ(r.status, 0);
		EXPECT_TRUE(fs::is_symlink(victim)) << "no link was made";
	}
}

// An interrupt that ended the command while it ran ends kovrin by the
// same signal after it, and the walk goes no further.
TEST(kovrin_posix, ends_by_the_interrupt_that_ended_the_command)
{
	for (int sig : {SIGINT, SIGQUIT}) {
		SCOPED_TRACE(std::string("signal ") + strsignal(sig));
		fixture fx("a/ b/");
		fs::path ready = fx.base / "ready";

		run_result r = run_and_interrupt(
			kovrin_program(), {"probe", "touch", ready.string()},
			fx.root.string(), ready.string(), sig);

		EXPECT_EQ(r.out, cwd_lines({fx.root}));
		EXPECT_EQ(r.signal, sig);
	}
}

// Each level goes back to the folder it came from by the descriptor it
// holds, and before it enters the next folder proves that the way from the
// start still leads there.  A command that moved the folder, or one above
// it below the start, out of the tree ends the walk of what it moved:
// what its listing still held is no part of the tree, nothing runs
// outside it, and the walk goes on above as for a folder removed.  A
// folder moved into a part of the tree still to be listed is walked there,
// as it is when the walk gets there.  The command that moves runs in the
// folder moved or in its first subfolder, with later ones still to come.
TEST(kovrin_posix, goes_on_above_a_folder_that_a_command_moved_away)
{
	static const struct {
		const char *what;
		bool from_below; // by a command in its first subfolder
		bool into_later; // into the later sibling, else out of the tree
	} runs[] = {
		{"a folder moved out, from below", true, false},
		{"a folder moved out by its own command", false, false},
		{"a folder moved into its later sibling, from below", true, true},
	};
	for (const proof_way &way : proof_ways())
	for (const auto &run : runs) {
		SCOPED_TRACE(std::string(run.what) + ", proven " + way.what);
		run_options opt;
		opt.env = way.env;
		fixture fx("a/x/ a/y/ a/z/ b/x/ b/y/ b/z/");
		fs::create_directory(fx.base / "out");
		std::vector<std::string> listed = listed_folders(fx.root_text());
		ASSERT_EQ(listed.size(), 2u);
		fs::path moved = fx.root / listed[0];
		fs::path later = fx.root / listed[1];
		fs::path to = run.into_later ? later / listed[0]
					     : fx.base / "out" / listed[0];
		fs::path from = run.from_below
					? moved / listed_folders(moved.string())[0]
					: moved;
		std::ofstream(from / "move-me") << moved.string() << "\n"
						<< to.string() << "\n";
		// Every folder up to the one whose command moves, then those
		// neither in what moved nor in the later sibling, and the
		// later sibling as it is when the walk gets there.
		auto in = [](const fs::path &p, const fs::path &top) {
			return p == top || p.string().rfind(top.string() + "/", 0) == 0;
		};
		std::vector<fs::path> order = walk_order(fx.root), expected;
		auto ran = std::find(order.begin(), order.end(), from);
		ASSERT_NE(ran, order.end());
		expected.assign(order.begin(), ran + 1);
		for (auto p = ran + 1; p != order.end(); ++p)
			if (!in(*p, moved) && !in(*p, later))
				expected.push_back(*p);

		run_result r = run_program(
			kovrin_program(),
			{"probe pwd; if test -f move-me; then mv \"$(sed -n 1p "
			 "move-me)\" \"$(sed -n 2p move-me)\" 2>/dev/null; fi"},
			fx.root.string(), opt);

		std::vector<fs::path> there = walk_order(later);
		expected.insert(expected.end(), there.begin(), there.end());
		EXPECT_EQ(r.out, cwd_lines(expected));
		EXPECT_EQ(r.status, 0);
		EXPECT_TRUE(fs::is_directory(to)) << "nothing was moved";
	}
}

// The tree is the start folder wherever it goes: a command that renames
// the folder above the start, or moves the start out, leaves the walk to
// go on in the start where it is now, every folder of it once, and a link
// left at the start's old path, to its new place or to another folder,
// plays no part.  The command that moves runs in the first subfolder of
// the start's first folder, with later ones still to come.
TEST(kovrin_posix, goes_on_in_the_start_folder_wherever_a_command_moves_it)
{
	static const struct {
		const char *what;
		const char *moved; // below the base: the start is p/s
		const char *to;
		const char *link;  // left at the start's old path, or ""
	} runs[] = {
		{"the folder above renamed", "p", "q", ""},
		{"the start moved out", "p/s", "out/s", ""},
		{"the start moved out, a link to it left", "p/s", "out/s", "out/s"},
		{"the start moved out, a link to another folder left", "p/s",
		 "out/s", "other"},
	};
	for (const proof_way &way : proof_ways())
	for (const auto &run : runs) {
		SCOPED_TRACE(std::string(run.what) + ", proven " + way.what);
		run_options opt;
		opt.env = way.env;
		fixture fx;
		const fs::path base = fs::canonical(fx.base);
		fs::path start = base / "p/s";
		for (const char *d : {"a/x", "a/y", "b/x", "b/y"}) {
			fs::create_directories(start / d);
			fs::create_directories(base / "other" / d);
		}
		fs::create_directory(base / "out");
		fs::path moved = base / run.moved, to = base / run.to;
		std::string link = *run.link ? (base / run.link).string() : "";
		fs::path first = start / listed_folders(start.string())[0];
		fs::path from = first / listed_folders(first.string())[0];
		std::ofstream(from / "move-me") << moved.string() << "\n"
						<< to.string() << "\n" << link << "\n";
		// Every folder once: up to the one whose command moves where
		// it was, the rest where the move took it.
		std::vector<fs::path> order = walk_order(start), expected;
		bool after = false;
		for (const fs::path &p : order) {
			expected.push_back(after ? to / p.lexically_relative(moved) : p);
			after = after || p == from;
		}

		run_result r = run_program(
			kovrin_program(),
			{"probe pwd; if test -f move-me; then m=\"$(sed -n 1p "
			 "move-me)\"; l=\"$(sed -n 3p move-me)\"; mv \"$m\" "
			 "\"$(sed -n 2p move-me)\" && { test -z \"$l\" || "
			 "ln -s \"$l\" \"$m\"; }; fi"},
			start.string(), opt);

		EXPECT_EQ(r.out, cwd_lines(expected));
		EXPECT_EQ(r.status, 0);
		EXPECT_TRUE(fs::is_directory(to)) << "nothing was moved";
	}
}

// A command that removes the folder it ran in, or the folder above it,
// the start folder too, ends the walk of the folder removed and nothing
// else: there is nothing left below it, not even what its listing still
// held, and the way back is by the descriptor, not by a path that is gone.
// The folder removed has a later sibling, and the command that removes it
// from below runs in its first subfolder, with a later one still to come.
TEST(kovrin_posix, goes_on_after_a_command_removes_the_folder_it_ran_in_or_one_above)
{
	static const struct {
		const char *what;
		bool start;    // the start removed, else the first folder below
		bool from_below; // by a command in its first subfolder
	} runs[] = {
		{"the start, by its own command", true, false},
		{"a folder below, by its own command", false, false},
		{"the start, from below", true, true},
		{"a folder below, from below", false, true},
	};
	for (const proof_way &way : proof_ways())
	for (const auto &run : runs) {
		SCOPED_TRACE(std::string(run.what) + ", proven " + way.what);
		run_options opt;
		opt.env = way.env;
		fixture fx("a/x/ a/y/ b/x/ b/y/ c/x/");
		fs::path removed = run.start ? fx.root
					     : fx.root / listed_folders(fx.root_text())[0];
		fs::path from = run.from_below
					? removed / listed_folders(removed.string())[0]
					: removed;
		std::ofstream(from / "remove-me") << removed.string() << "\n";
		// Every folder up to the one whose command removes, then all
		// but those below the folder removed.
		std::vector<fs::path> order = walk_order(fx.root), expected;
		auto ran = std::find(order.begin(), order.end(), from);
		ASSERT_NE(ran, order.end());
		expected.assign(order.begin(), ran + 1);
		for (auto p = ran + 1; p != order.end(); ++p)
			if (p->string().rfind(removed.string() + "/", 0) != 0)
				expected.push_back(*p);

		run_result r = run_program(
			kovrin_program(),
			{"probe pwd; if test -f remove-me; then rm -rf \"$(cat remove-me)\"; fi"},
			fx.root.string(), opt);

		EXPECT_EQ(r.out, cwd_lines(expected));
		EXPECT_EQ(r.status, 0);
		EXPECT_FALSE(fs::exists(removed)) << "nothing was removed";
	}
}

static const char UNSHARE[] = "/usr/bin/unshare";
// $0 is mounted at $1, and kovrin ($3) runs in $2 below the mount.
static const char BIND_SCRIPT[] = "mount --bind \"$0\" \"$1\" && cd \"$2\" && "
				  "exec \"$3\" probe pwd";

// Whether a mount can be had in a mount namespace of its own, as root.
static bool mounts_to_be_had()
{
	fixture fx("from/ to/");
	run_result tried = run_program(
		UNSHARE,
		{"-m", "sh", "-c", BIND_SCRIPT, (fx.root / "from").string(),
		 (fx.root / "to").string(), fx.root.string(), "/bin/true"},
		fx.root.string());
	return geteuid() == 0 && tried.status == 0;
}

// A bind mount shows a folder a second time, with its own device and
// inode: one of the start, of a folder between or of the very folder the
// mount point lies in, below itself, is a folder on the way down, met
// again, and is passed over; one of a folder beside it is another way to
// that folder, and walked as such.  Each in a mount namespace of its own,
// where only root may mount.
TEST(kovrin_posix, walks_no_folder_twice_through_a_bind_mount_back_up)
{
	static const struct {
		const char *source; // below the start, "" for the start itself
		const char *at;
		bool walked;        // the mount point is walked through
	} mounts[] = {
		{"", "a/loop", false},
		{"a", "a/b/loop", false},
		{"a", "a/loop", false},
		{"c", "a/b/loop", true},
	};
	if (!mounts_to_be_had())
		GTEST_SKIP() << "no bind mount in a mount namespace of its own "
				"to be had here (unshare -m as root): a mount "
				"back up the tree is not tried";
	for (const auto &m : mounts) {
		SCOPED_TRACE(std::string("bind mount of \"") + m.source + "\" at " +
			     m.at);
		fixture fx("a/loop/ a/b/loop/ a/b/x/ c/y/");
		fs::path source = *m.source ? fx.root / m.source : fx.root;
		fs::path at = fx.root / m.at;
		// The tree as the walk must see it, the mount point left out
		// or walked as the folder mounted there.
		std::vector<fs::path> expected;
		for (const fs::path &p : walk_order(fx.root)) {
			if (p != at)
				expected.push_back(p);
			else if (m.walked)
				for (const fs::path &q : walk_order(source))
					expected.push_back(
						q == source ? at : at / q.lexically_relative(source));
		}

		run_result r = run_program(UNSHARE,
					   {"-m", "sh", "-c", BIND_SCRIPT, source.string(),
					    at.string(), fx.root.string(), kovrin_program()},
					   fx.root.string());

		EXPECT_EQ(r.out, cwd_lines(expected));
		EXPECT_EQ(r.status, 0);
	}
}

// A folder is the same folder only on the same file system: the root of a
// file system mounted below the start may have the inode of a folder on
// the way down, as the roots of two tmpfs mounts both have inode 1, and
// is walked all the same, with all below it.
TEST(kovrin_posix, walks_a_mounted_file_system_whose_root_has_the_inode_of_one_above)
{
	// A tmpfs at the start ($0) and another at its folder sub, which
	// holds x; kovrin ($1) runs in the start.
	static const char SCRIPT[] =
		"mount -t tmpfs kovrin \"$0\" && mkdir \"$0/sub\" && "
		"mount -t tmpfs kovrin \"$0/sub\" && mkdir \"$0/sub/x\" && "
		"[ \"$(stat -c %i \"$0\")\" = \"$(stat -c %i \"$0/sub\")\" ] || "
		"{ echo \"no two file systems whose roots share an inode\"; exit 1; }; "
		"cd \"$0\" && exec \"$1\" probe pwd";
	if (!mounts_to_be_had())
		GTEST_SKIP() << "no mount in a mount namespace of its own to be had "
				"here (unshare -m as root): two file systems of "
				"one inode are not tried";
	fixture fx;

	run_result r = run_program(UNSHARE,
				   {"-m", "sh", "-c", SCRIPT, fx.root.string(),
				    kovrin_program()},
				   fx.root.string());

	EXPECT_EQ(r.out, cwd_lines({fx.root, fx.root / "sub", fx.root / "sub/x"}));
	EXPECT_EQ(r.status, 0);
}

// The uid and gid an unprivileged run has when the tests run as root.
static const uid_t NOBODY = 65534;

// Gives base and all below it to the user of an unprivileged run, so that
// its commands may move and change the modes of what is there.
static void give_to_unprivileged(const fs::path &base)
{
	if (geteuid() != 0)
		return;
	ASSERT_EQ(lchown(base.c_str(), NOBODY, NOBODY), 0);
	for (const auto &e : fs::recursive_directory_iterator(base))
		ASSERT_EQ(lchown(e.path().c_str(), NOBODY, NOBODY), 0)
			<< e.path();
}

// A look-up the proof needs that is refused is no proof: a command moves
// the start's first folder out of the tree and takes the right to search
// the start away, and the walk stops before the next folder it would
// enter there, with the line that names the folder it stands in, whose
// place it cannot prove, whether the command ran in the folder above it
// or below a folder beside it, on the way back.
TEST(kovrin_posix, stops_where_the_start_can_no_longer_be_searched_to_prove_a_folder)
{
	static const struct {
		const char *what;
		bool from_below; // by a command below the first of B's folders
	} runs[] = {
		{"by the command in the folder above", false},
		{"by a command below it, on the way back", true},
	};
	for (const proof_way &way : proof_ways())
	for (const auto &run : runs) {
		SCOPED_TRACE(std::string(run.what) + ", proven " + way.what);
		run_options opt;
		opt.env = way.env;
		fixture fx("A/B/C/D/ A/B/E/F/ Z/");
		programs bin = programs_for_anyone(fx);
		fs::create_directory(fx.base / "out");
		fs::path b = fx.root / "A/B";
		std::vector<std::string> in_b = listed_folders(b.string());
		ASSERT_EQ(in_b.size(), 2u);
		fs::path from = run.from_below
					? b / in_b[0] / listed_folders((b / in_b[0]).string())[0]
					: b;
		std::ofstream(from / "lock-me") << "x\n";
		std::vector<fs::path> order = walk_order(fx.root), ran;
		auto last = std::find(order.begin(), order.end(), from);
		ASSERT_NE(last, order.end());
		ran.assign(order.begin(), last + 1);
		give_to_unprivileged(fx.base);

		opt.unprivileged = true;
		run_result r = run_program(
			bin.kovrin,
			{bin.probe + " pwd; if test -f lock-me; then mv " +
			 (fx.root / "A").string() + " " + (fx.base / "out/A").string() +
			 " && chmod 000 " + fx.root.string() + "; fi"},
			fx.root.string(), opt);

		EXPECT_EQ(r.out, cwd_lines(ran) + chdir_error(b.string()));
		EXPECT_EQ(r.status, 255);
		EXPECT_TRUE(fs::is_directory(fx.base / "out/A")) << "nothing was moved";
	}
}

// A folder is proven in place by its device and inode both: a command
// that mounts a new tmpfs over the tmpfs folder a, whose root has the same
// inode on another device, has put another folder in a's place, and what
// is left of a's listing, the covered folder beside the one it ran in, is
// no part of the tree any more.
TEST(kovrin_posix, ends_a_level_whose_folder_a_mount_of_another_device_covered)
{
	// A tmpfs at $0/a holding x and y, each with the file remount; kovrin
	// ($1) runs the command $2 in $0.
	static const char SCRIPT[] =
		"mount -t tmpfs kovrin \"$0/a\" && mkdir \"$0/a/x\" \"$0/a/y\" && "
		"touch \"$0/a/x/remount\" \"$0/a/y/remount\" && cd \"$0\" && "
		"exec \"$1\" \"$2\"";
	if (!mounts_to_be_had())
		GTEST_SKIP() << "no mount in a mount namespace of its own to be had "
				"here (unshare -m as root): a folder covered by "
				"a mount is not tried";
	for (const proof_way &way : proof_ways()) {
	SCOPED_TRACE(std::string("proven ") + way.what);
	fixture fx("a/");
	fs::path a = fx.root / "a", same = fx.base / "same-inode";
	// The new root's inode is the old one's, which the proof must not
	// take for the same folder.
	static const char COMMAND[] =
		"probe pwd; if test -f remount; then i=$(stat -c %i \"$A\"); "
		"mount -t tmpfs kovrin \"$A\" && "
		"test \"$(stat -c %i \"$A\")\" = \"$i\" && touch \"$S\"; fi";
	run_options opt;
	opt.env = way.env;
	opt.env.push_back("A=" + a.string());
	opt.env.push_back("S=" + same.string());

	run_result r = run_program(UNSHARE,
				   {"-m", "sh", "-c", SCRIPT, fx.root.string(),
				    kovrin_program(), COMMAND},
				   fx.root.string(), opt);

	ASSERT_TRUE(fs::exists(same)) << "no tmpfs root of the same inode was "
					 "mounted: " << r.out;
	std::string first_x = cwd_lines({fx.root, a, a / "x"});
	std::string first_y = cwd_lines({fx.root, a, a / "y"});
	EXPECT_TRUE(r.out == first_x || r.out == first_y)
		<< "expected:\n" << first_x << "or:\n" << first_y << "actual:\n"
		<< r.out;
	EXPECT_EQ(r.status, 0);
	}
}

// Started in a folder whose parent its user may not search, as after
// "sudo -u" from a private home: the way back needs no path.
TEST(kovrin_posix, walks_the_whole_tree_below_a_parent_the_user_cannot_search)
{
	if (geteuid() != 0)
		GTEST_SKIP() << "only root can start a user below such a parent";
	fixture fx;
	programs bin = programs_for_anyone(fx);
	fs::path inner = fx.base / "private/inner";
	for (const char *d : {"a/x", "b"})
		fs::create_directories(inner / d);
	fs::permissions(fx.base / "private", fs::perms::owner_all);

	run_options as_user;
	as_user.unprivileged = true;
	run_result r = run_program(bin.kovrin, {bin.probe, "pwd"},
				   inner.string(), as_user);

	EXPECT_EQ(r.out, cwd_lines(walk_order(inner)));
	EXPECT_EQ(r.status, 0);
}

// A parent that ignores SIGCHLD passes that on to kovrin: kovrin must
// still see its shell end, and the shell its own commands.
TEST(kovrin_posix, sees_every_command_end_when_started_with_sigchld_ignored)
{
	fixture fx("a/ a/b/ c/");
	std::string each;
	run_options ignoring;
	ignoring.ignored = {SIGCHLD};

	run_result r = run_program(kovrin_program(),
				   {"probe pwd; sh -c 'exit 3'; probe args $?"},
				   fx.root.string(), ignoring);

	for (const fs::path &p : walk_order(fx.root))
		each += cwd_lines({p}) + "[3]\n";
	EXPECT_EQ(r.out, each);
	EXPECT_EQ(r.status, 0);

	// How the shell ended is seen too: one that died of an interrupt
	// ends kovrin by it, after the first folder.
	r = run_program(kovrin_program(), {"probe pwd; kill -INT $$"},
			fx.root.string(), ignoring);

	EXPECT_EQ(r.out, cwd_lines({fx.root}));
	EXPECT_EQ(r.signal, SIGINT) << "status " << r.status;
}

// The descriptors kovrin holds to come back by are its own: every command
// sees exactly those it would see started by hand.
TEST(kovrin_posix, hands_no_descriptor_of_its_own_to_the_commands)
{
	fixture fx("a/ a/b/ a/b/c/");
	run_result alone = run_program(probe_program(), {"fds"},
				       fx.root.string());
	std::string each;
	for (size_t i = 0; i < walk_order(fx.root).size(); i++)
		each += alone.out;

	run_result r = run_program(kovrin_program(), {"probe", "fds"},
				   fx.root.string());

	EXPECT_EQ(alone.out.substr(0, 9), "[0][1][2]");
	EXPECT_EQ(r.out, each);
	EXPECT_EQ(r.status, 0);
}

// kovrin's own lines that could not be written are no success: the usage
// to an output that fails every write (a pipe nobody reads, with SIGPIPE
// ignored, as a full disk fails them) or to a closed standard output ends
// with -1.
TEST(kovrin_posix, fails_when_its_usage_cannot_be_written)
{
	static const struct {
		args_t args;
		const char *redirection; // null: the unread pipe
		int status;
	} runs[] = {
		{{}, nullptr, 255},
		{{"--help"}, nullptr, 255},
		{{"--version"}, ">&-", 255},
		{{"--help"}, ">&-", 255},
		{{"--help"}, ">/dev/null", 0},
	};
	for (const auto &run : runs) {
		std::string shown;
		for (const std::string &a : run.args)
			shown += a + " ";
		const char *redirection = run.redirection ? run.redirection : "";
		SCOPED_TRACE(shown + (run.redirection ? run.redirection
						      : "to a pipe nobody reads"));
		fixture fx;
		args_t args = {"-c", std::string("exec \"$0\" \"$@\" ") +
					     redirection,
			       kovrin_program()};
		args.insert(args.end(), run.args.begin(), run.args.end());
		run_options opt;
		opt.output_unread = run.redirection == nullptr;
		if (opt.output_unread)
			opt.ignored = {SIGPIPE};

		run_result r = run_program("/bin/sh", args, fx.root.string(), opt);

		EXPECT_EQ(r.out, "");
		EXPECT_EQ(r.signal, 0);
		EXPECT_EQ(r.status, run.status);
	}
}

// Mode 0311 lets the walk enter a folder but not list it: the command runs
// there, nothing below it is visited, and that is no failure.
TEST(kovrin_posix, runs_in_a_folder_it_cannot_list_and_goes_on)
{
	fixture fx("a/ a/inner/ b/ c/");
	programs bin = programs_for_anyone(fx);
	fs::permissions(fx.root / "a", fs::perms(0311));
	std::vector<fs::path> expected;
	for (const fs::path &p : walk_order(fx.root))
		if (p != fx.root / "a/inner")
			expected.push_back(p);

	run_options as_user;
	as_user.unprivileged = true;
	run_result r = run_program(bin.kovrin, {bin.probe, "pwd"},
				   fx.root.string(), as_user);

	EXPECT_EQ(r.out, cwd_lines(expected));
	EXPECT_EQ(r.status, 0);
}

// With one process allowed, no interpreter can start: the command ran
// nowhere, and kovrin says so and stops at the first folder, before the
// folder that would keep it out (listed last) is reached.
TEST(kovrin_posix, stops_when_no_interpreter_can_start)
{
	static const struct {
		const char *tree;
		const char *locked; // mode 000, or null
	} trees[] = {
		{"a/ a/b/ c/", nullptr},
		{"deep/ deep/er/ deep/er/est/", "deep/er/est"},
	};
	for (const auto &t : trees) {
		SCOPED_TRACE(t.tree);
		fixture fx(t.tree);
		programs bin = programs_for_anyone(fx);
		if (t.locked != nullptr)
			fs::permissions(fx.root / t.locked, fs::perms::none);
		// Somewhere uid 65534 may write, so that a command that ran
		// would leave its mark.
		fs::create_directory(fx.base / "out");
		fs::permissions(fx.base / "out", fs::perms::all);
		fs::path mark = fx.base / "out/ran";

		run_options one_process;
		one_process.unprivileged = true;
		one_process.process_limit = 1;
		// LeakSanitizer's check at exit starts a task of its own,
		// which the limit refuses too; in other builds this is unread.
		one_process.env = {"ASAN_OPTIONS=detect_leaks=0"};
		run_result r = run_program(bin.kovrin,
					   {"touch", mark.string()},
					   fx.root.string(), one_process);

		EXPECT_EQ(r.out, no_shell_error());
		EXPECT_EQ(r.status, 255);
		EXPECT_FALSE(fs::exists(mark)) << "a command ran";
	}
}

// Every command reads from kovrin's own standard input, one after another.
TEST(kovrin_posix, commands_share_its_standard_input)
{
	fixture fx("a/ a/b/");
	run_options opt;
	opt.input = "one\ntwo\nthree\nfour\n";

	run_result r = run_program(kovrin_program(),
				   {"read line && probe args \"$line\" && probe pwd"},
				   fx.root.string(), opt);

	EXPECT_EQ(r.out, "[one]\n" + cwd_lines({fx.root}) + "[two]\n" +
				 cwd_lines({fx.root / "a"}) + "[three]\n" +
				 cwd_lines({fx.root / "a/b"}));
	EXPECT_EQ(r.status, 0);
}

// Each level of the walk holds a descriptor while it is below: the hold of
// its folder, through which the folder was listed where the system reads
// a listing by a descriptor (getdents64); elsewhere it holds a second,
// the listing of its folder, opened apart.  Started with 0, 1 and 2 alone
// below a limit, the folder at depth k has its hold at k + 3, or at
// 2k + 3 and its listing at 2k + 4 (an odd limit runs out at a hold, an
// even one at a listing).  Either way the walk stops there with the
// listing line, before it runs anything more, and never leaves the rest
// of the tree out as if it were not there.  The holds are let go on the
// way back, so a tree of more folders than the limit is walked whole.
TEST(kovrin_posix, walks_whole_or_stops_with_the_listing_line_when_descriptors_run_out)
{
	static const char CHAIN[] = "a/b/c/d/e/f/g/h/";
	static const char WIDE[] = "a/x/ b/x/ c/x/ d/x/ e/x/ f/x/ g/x/ h/x/ "
				   "i/x/ j/x/";
	static const struct {
		const char *tree;
		int limit;
		size_t ran;  // folders the command runs in, in walk order
		bool stops;  // with the listing line and -1
	} runs[] = {
#if KOVRIN_LIST_BY_HOLD
		{CHAIN, 9, 6, true},   // the hold of f, the seventh, would be 9
		{CHAIN, 11, 8, true},  // the hold of h, the deepest, would be 11
		{CHAIN, 12, 9, false},
		{WIDE, 6, 21, false},  // 21 folders; the deepest hold is 5
#else
		{CHAIN, 9, 3, true},   // the hold of c, the fourth, would be 9
		{CHAIN, 10, 4, true},  // the listing of c would be 10
		{CHAIN, 20, 9, true},  // the listing of h, the deepest, would be 20
		{CHAIN, 21, 9, false},
		{WIDE, 12, 21, false}, // 21 folders; the deepest listing is 8
#endif
	};
	for (const auto &run : runs) {
		SCOPED_TRACE(std::string(run.tree) + " below a limit of " +
			     std::to_string(run.limit) + " descriptors");
		fixture fx(run.tree);
		std::vector<fs::path> order = walk_order(fx.root);
		ASSERT_GE(order.size(), run.ran);
		std::vector<fs::path> ran(order.begin(), order.begin() + run.ran);
		run_options opt;
		opt.descriptor_limit = run.limit;

		run_result r = run_program(kovrin_program(), {"probe", "pwd"},
					   fx.root.string(), opt);

		EXPECT_EQ(r.out, cwd_lines(ran) + (run.stops ? broken_listing_error()
							     : ""));
		EXPECT_EQ(r.signal, 0);
		EXPECT_EQ(r.status, run.stops ? 255 : 0);
	}
}

// With no descriptor beside standard input, output and error the start
// cannot be marked: kovrin says so with the listing line, once, and
// starts nothing, not even an interpreter that would fail to load and say
// so on the error output, which the run writes to standard output too.
TEST(kovrin_posix, stops_with_the_listing_line_where_the_start_cannot_be_marked)
{
	if (!LINKED_STATICALLY)
		GTEST_SKIP() << "kovrin is linked dynamically: its loader needs "
				"a descriptor more than the limit leaves";
	fixture fx("a/");

	run_result r = run_program(
		"/bin/sh",
		{"-c", "exec 2>&1; ulimit -n 3 && exec \"$0\" probe pwd",
		 kovrin_program()},
		fx.root.string());

	EXPECT_EQ(r.out, broken_listing_error());
	EXPECT_EQ(r.signal, 0);
	EXPECT_EQ(r.status, 255);
}

// While its command runs, a SIGINT is the command's: sent to kovrin
// alone, it ends nothing.  A SIGINT that kovrin's parent ignored stays
// ignored in kovrin and in the commands: a command that sends it to its
// own shell ends nothing either.
TEST(kovrin_posix, goes_on_through_an_interrupt_that_kovrin_or_its_parent_ignores)
{
	static const struct {
		const char *parent; // what the shell that starts kovrin does first
		const char *command;
	} runs[] = {
		{"", "kill -INT $PPID; probe pwd"},
		{"trap '' INT; ", "kill -INT $$; probe pwd"},
	};
	for (const auto &run : runs) {
		SCOPED_TRACE(std::string(run.parent) + run.command);
		fixture fx("a/ a/b/ c/");
		args_t args = {"-c", std::string(run.parent) + "exec \"$0\" \"$@\"",
			       kovrin_program(), run.command};

		run_result r = run_program("/bin/sh", args, fx.root.string());

		EXPECT_EQ(r.out, cwd_lines(walk_order(fx.root)));
		EXPECT_EQ(r.signal, 0);
		EXPECT_EQ(r.status, 0);
	}
}

// A name longer than a listing entry holds, as readdir gives on macOS (up
// to 1,023 bytes), is not one kovrin can enter by: the walk stops at it
// with one line that shows it cut to fit, before a character the cut
// would split in the codeset the line is written in (UTF-8 without one
// named), and writes nothing past the entry.  Linux keeps no
// name that long; a build whose listing makes one up stands in for it.
TEST(kovrin_posix, stops_at_a_name_longer_than_an_entry_holds_and_shows_it_cut)
{
	const std::string a = "\xe3\x81\x82";         // U+3042, 3 bytes
	const std::string face = "\xf0\x9f\x98\x80"; // U+1F600, 4 bytes
	const std::string ka = "\x83\x41";          // katakana A, Shift_JIS
	const std::string half = "\xb1";             // its half-width form
	static const char SJIS[] = "LC_ALL=ja_JP.SJIS";
	auto times = [](const std::string &s, int n) {
		std::string out;
		for (int i = 0; i < n; i++)
			out += s;
		return out;
	};
	const struct {
		const char *what;
		std::string name;
		size_t shown;       // bytes of it in the line
		const char *locale; // or null
	} names[] = {
		{"259 bytes, which fit", std::string(259, 'n'), 259, nullptr},
		{"260 bytes", std::string(260, 'n'), 259, nullptr},
		{"1,023 bytes, the most macOS gives", std::string(1023, 'n'), 259,
		 nullptr},
		{"a 3-byte character at the cut", times(a, 100), 258, nullptr},
		{"a 3-byte character just after it", "n" + times(a, 100), 259,
		 nullptr},
		{"a 4-byte character at its last byte", times(face, 70), 256, nullptr},
		{"bytes that are no UTF-8", std::string(300, '\x80'), 259, nullptr},
		{"a lead byte with more trail bytes than a character has",
		 std::string(255, 'n') + "\xf0" + std::string(44, '\x80'), 259,
		 nullptr},
		{"Shift_JIS, a two-byte character at the cut", times(ka, 150), 258,
		 SJIS},
		{"Shift_JIS, a two-byte character just after it",
		 half + times(ka, 150), 259, SJIS},
	};
	std::string program = self_folder() + "/kovrin_broken_listing";

	for (const auto &n : names) {
		SCOPED_TRACE(n.what);
		fixture fx("long/");
		std::ofstream(fx.root / "long/name", std::ios::binary) << n.name;
		run_options opt;
		if (n.locale != nullptr)
			opt.env = {n.locale};

		run_result r = run_program(program, {"probe", "pwd"},
					   fx.root.string(), opt);

		EXPECT_EQ(r.out, cwd_lines({fx.root, fx.root / "long"}) +
					 chdir_error(n.name.substr(0, n.shown),
						     n.locale != nullptr
							     ? ENCODING_SHIFT_JIS
							     : ENCODING_SHIFT_JIS_RAW_NAME));
		EXPECT_EQ(r.signal, 0);
		EXPECT_EQ(r.status, 255);
	}
}

// What a walk with "probe shake" came to, from its log: "" where it holds
// to every rule, else the first rule broken.  Every run is in the start
// tree, by its physical path, wherever the start is by then; a folder (by
// device and inode) runs a second time only at or below a path that a
// command made or moved a folder to after its first run.
static std::string broken_rule(const std::string &log, fs::path top)
{
	std::istringstream lines(log);
	std::string line;
	std::vector<std::string> news; // every "new" path so far
	struct first_run {
		std::string id;
		size_t news_before;
	};
	std::vector<first_run> runs;
	auto at_or_below = [](const std::string &p, const std::string &q) {
		return p == q || p.rfind(q + "/", 0) == 0;
	};

	while (std::getline(lines, line)) {
		if (line.rfind("new ", 0) == 0)
			news.push_back(line.substr(4));
		// The start moved, and what was made or moved below it with
		// it.
		if (line.rfind("top ", 0) == 0) {
			fs::path now = line.substr(4);
			for (std::string &n : news)
				if (at_or_below(n, top.string()))
					n = n == top.string()
						    ? now.string()
						    : (now / fs::path(n).lexically_relative(top))
							      .string();
			top = now;
		}
		if (line.rfind("ran ", 0) != 0)
			continue;
		std::istringstream fields(line.substr(4));
		std::string id, path;
		fields >> id;
		std::getline(fields >> std::ws, path);
		if (!at_or_below(path, top.string()))
			return "ran outside the start tree: " + line;
		auto seen = std::find_if(runs.begin(), runs.end(),
					 [&id](const first_run &f) { return f.id == id; });
		if (seen == runs.end()) {
			runs.push_back({id, news.size()});
			continue;
		}
		bool anew = std::any_of(news.begin() + (long)seen->news_before,
					news.end(), [&](const std::string &n) {
						return at_or_below(path, n);
					});
		if (!anew)
			return "ran twice, neither made nor moved anew: " + line;
		seen->news_before = news.size();
	}
	return "";
}

// The device and inode of the folder path, as "probe shake" logs them.
static std::string folder_id(const fs::path &path)
{
	struct stat st;

	if (stat(path.c_str(), &st) != 0)
		return "";
	return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

// A folder that was in the tree when the walk began, by its path below the
// start and its identity.
struct first_folder {
	fs::path below;
	std::string id;
};

// Which folder a walk with "probe shake" that wrote no line left out, from
// its log: "" where none.  A folder must have run where no command moved,
// removed, replaced or locked it, or a folder between it and the start,
// the start itself but for a move (a change that failed counts all the
// same); a folder above the start and a move of the start change nothing.
static std::string left_out(const std::string &log, fs::path top,
			    const std::vector<first_folder> &folders)
{
	std::istringstream lines(log);
	std::string line;
	std::vector<fs::path> touched; // below the start; "" the start itself
	std::vector<std::string> ran;

	while (std::getline(lines, line)) {
		std::istringstream words(line);
		std::string kind, verb, a, b;
		words >> kind >> verb >> a >> b;
		if (kind == "top")
			top = verb;
		if (kind == "ran")
			ran.push_back(verb);
		if (kind != "did" || verb == "mkdir" || verb == "ln")
			continue;
		// rm -rf PATH, mv FROM TO, chmod MODE PATH
		fs::path p = verb == "rm" ? b : verb == "mv" ? a : b;
		if (verb == "mv" && p == top)
			continue;
		std::string rel = p.lexically_relative(top).string();
		if (p == top)
			touched.push_back("");
		else if (!rel.empty() && rel.rfind("..", 0) != 0)
			touched.push_back(rel);
	}
	for (const first_folder &f : folders) {
		bool spared = std::none_of(touched.begin(), touched.end(),
					   [&f](const fs::path &t) {
			std::string at = f.below.string(), by = t.string();
			return by.empty() || at == by || at.rfind(by + "/", 0) == 0;
		});
		if (spared && std::find(ran.begin(), ran.end(), f.id) == ran.end())
			return "left out, untouched: " + f.below.string();
	}
	return "";
}

// Whether out is one "_chdir" line, the line of a walk that stopped where
// it could not go in or prove a folder.
static bool one_chdir_line(const std::string &out)
{
	const std::string line = chdir_error("");
	const size_t name_at = line.find("\"\")") + 1;
	const std::string before = line.substr(0, name_at);
	const std::string after = line.substr(name_at);

	return out.size() >= line.size() && out.rfind(before, 0) == 0 &&
	       out.compare(out.size() - after.size(), after.size(), after) == 0 &&
	       std::count(out.begin(), out.end(), '\n') == 1;
}

// The walk against commands that change the tree while it runs, as the
// number of each draw has them: folders made, removed, renamed, moved
// within the tree and out of it and back in, two swapped, a link (to a
// folder outside, one walked already, ".", "..", itself, nothing) or a
// file put in a folder's place, rights to search or list taken away, the
// folder above the start renamed, the start moved out, a link to it or to
// another folder left at its old path.  After each walk: every run was in
// the start tree, wherever the start was by then, and no folder ran twice
// unless a command made or moved it anew; the walk ended by itself in
// time, and wrote no line with 0, having run in every folder no command
// touched, or, only where rights were taken away, one "_chdir" line with
// -1.  The commands run as an ordinary user, whom
// a mode keeps out.  A draw that fails is printed with its log; with
// KOVRIN_DRAW set to its number only that draw is walked again.
TEST(kovrin_posix, walks_only_the_tree_and_each_folder_once_whatever_random_commands_change)
{
	// Draws in all: some 30 seconds of walks on the development machine.
	static const unsigned DRAWS = 300;
	// Ample for a tree of some dozens of folders.
	static const int SECONDS = 20;
	const char *only = getenv("KOVRIN_DRAW");
	unsigned first = only ? (unsigned)strtoul(only, nullptr, 10) : 1;
	unsigned last = only ? first : DRAWS;

	for (unsigned draw = first; draw <= last; draw++) {
		fixture fx;
		programs bin = programs_for_anyone(fx);
		fs::create_directory(fx.base / "out");
		// The start below a folder of its own, which a command may
		// rename.
		const fs::path start = fx.base / "up/tree";
		fs::create_directories(start);
		// A tree of 6 to 17 folders below the start, each in one
		// made before it, as the number draws.
		std::vector<fs::path> made = {start};
		unsigned long long r = draw;
		for (unsigned i = 0, n = 6 + draw % 12; i < n; i++) {
			r = r * 6364136223846793005ull + 1442695040888963407ull;
			fs::path p = made[(r >> 33) % made.size()] / ("d" + std::to_string(i));
			fs::create_directory(p);
			made.push_back(p);
		}
		std::vector<first_folder> folders;
		for (const fs::path &p : made)
			folders.push_back({p == start ? "" : p.lexically_relative(start),
					   folder_id(p)});
		fs::path log = fx.base / "log";
		give_to_unprivileged(fx.base);
		run_options opt;
		opt.time_limit = SECONDS;
		opt.unprivileged = true;
		// Every other draw proves each folder's place name by name.
		std::vector<proof_way> ways = proof_ways();
		opt.env = ways[draw % ways.size()].env;

		run_result res = run_program(
			bin.kovrin,
			{bin.probe, "shake", std::to_string(draw), log.string(),
			 start.string(), (fx.base / "out").string()},
			start.string(), opt);

		std::ifstream in(log);
		std::string ran((std::istreambuf_iterator<char>(in)),
				std::istreambuf_iterator<char>());
		std::string rule = broken_rule(ran, start);
		if (rule.empty() && res.out.empty())
			rule = left_out(ran, start, folders);
		bool ended = !res.timed_out && res.signal == 0;
		bool locked = ran.find("\ndid chmod ") != std::string::npos;
		bool said = res.out.empty() ? res.status == 0
					    : locked && one_chdir_line(res.out) &&
						      res.status == 255;
		bool held = rule.empty() && ended && said;
		EXPECT_TRUE(held)
			<< "draw " << draw << " (KOVRIN_DRAW=" << draw
			<< " walks it again): " << (rule.empty() ? "" : rule + "; ")
			<< (res.timed_out ? "no end within the time limit; " : "")
			<< "signal " << res.signal << ", status " << res.status
			<< ", lines [" << res.out << "]\nlog:\n"
			<< ran;
		if (!held)
			break;
	}
}
