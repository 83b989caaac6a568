// Behaviour that only the POSIX build has: access modes, symbolic links
// and the interrupt from the terminal.

#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <string>
#include <vector>

#include "fixture.h"
#include "harness.h"
#include "harness_posix.h"

// Copies of kovrin and the probe where uid 65534 may run them.
static std::string user_copies(const fixture &fx)
{
	fs::create_directory(fx.base / "bin");
	fs::copy_file(kovrin_program(), fx.base / "bin/kovrin");
	fs::copy_file(probe_program(), fx.base / "bin/probe");
	return (fx.base / "bin").string();
}

// Root is not kept out by mode 000, so the run drops to uid 65534.
TEST(kovrin_posix, stops_at_a_folder_whose_mode_keeps_it_out)
{
	fixture fx("a/ b/ c/ a/inner/ b/inner/ c/inner/");
	std::string bin = user_copies(fx);
	std::vector<fs::path> order = walk_order(fx.root);
	// order: root, first, first/inner, second, ...: lock the second.
	fs::path locked = order[3];
	fs::permissions(locked, fs::perms::none);
	std::vector<fs::path> before(order.begin(), order.begin() + 3);

	run_options as_user;
	as_user.unprivileged = true;
	run_result r = run_program(bin + "/kovrin", {bin + "/probe", "pwd"},
				   fx.root.string(), as_user);

	EXPECT_EQ(r.out, cwd_lines(before) +
				 chdir_error(locked.filename().string()));
	EXPECT_EQ(r.status, 255);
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

// The listing said folder; by the time the walk gets there it is a link
// to a folder outside the tree.  The walk sees where it landed and stops.
TEST(kovrin_posix, stops_where_a_listed_folder_became_a_link_elsewhere)
{
	fixture fx("a/ b/");
	fs::create_directories(fx.base / "outside" / "deep");
	std::vector<std::string> listed = listed_folders(fx.root_text());
	ASSERT_EQ(listed.size(), 2u);
	std::ofstream(fx.root / listed[0] / "victim")
		<< listed[1] << "\n" << (fx.base / "outside").string() << "\n";

	run_result r = run_program(kovrin_program(), {"probe", "relink-sib"},
				   fx.root.string());

	EXPECT_EQ(r.out, cwd_lines({fx.root, fx.root / listed[0]}) +
				 chdir_error(listed[1]));
	EXPECT_EQ(r.status, 255);
	EXPECT_TRUE(fs::is_symlink(fx.root / listed[1])) << "no link was made";
}

// system() ignores SIGINT and SIGQUIT while the command runs; kovrin must
// still end by the signal, as it does on Windows, and go no further.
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

// The way back is by the full path saved on entry: when the command moved
// that directory away, the walk stops there and names the path.
TEST(kovrin_posix, stops_when_the_way_back_is_gone)
{
	fixture fx("a/ a/c/ a/c/marker");

	run_result r = run_program(
		kovrin_program(),
		{"probe pwd; test -f marker && mv ../../a ../../z"},
		fx.root.string());

	EXPECT_EQ(r.out, cwd_lines({fx.root, fx.root / "a", fx.root / "a/c"}) +
				 chdir_error((fx.root / "a").string()));
	EXPECT_EQ(r.status, 255);
}

// Mode 0311 lets the walk enter a folder but not list it: the command runs
// there, nothing below it is visited, and that is no failure.
TEST(kovrin_posix, runs_in_a_folder_it_cannot_list_and_goes_on)
{
	fixture fx("a/ a/inner/ b/ c/");
	std::string bin = user_copies(fx);
	fs::permissions(fx.root / "a", fs::perms(0311));
	std::vector<fs::path> expected;
	for (const fs::path &p : walk_order(fx.root))
		if (p != fx.root / "a/inner")
			expected.push_back(p);

	run_options as_user;
	as_user.unprivileged = true;
	run_result r = run_program(bin + "/kovrin", {bin + "/probe", "pwd"},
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
		std::string bin = user_copies(fx);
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
		run_result r = run_program(bin + "/kovrin",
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
