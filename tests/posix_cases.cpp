// Behaviour that only the POSIX build has: access modes, symbolic links
// and the interrupt from the terminal.

#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <vector>

#include "fixture.h"
#include "harness.h"
#include "harness_posix.h"

// Root is not kept out by mode 000, so the run drops to uid 65534, which
// needs its own copies of the programs in a place it may read.
TEST(kovrin_posix, stops_at_a_folder_whose_mode_keeps_it_out)
{
	fixture fx("a/ b/ c/ a/inner/ b/inner/ c/inner/");
	fs::create_directory(fx.base / "bin");
	fs::copy_file(kovrin_program(), fx.base / "bin/kovrin");
	fs::copy_file(probe_program(), fx.base / "bin/probe");
	std::vector<fs::path> order = walk_order(fx.root);
	// order: root, first, first/inner, second, ...: lock the second.
	fs::path locked = order[3];
	fs::permissions(locked, fs::perms::none);
	std::vector<fs::path> before(order.begin(), order.begin() + 3);

	run_options as_user;
	as_user.unprivileged = true;
	run_result r = run_program((fx.base / "bin/kovrin").string(),
				   {(fx.base / "bin/probe").string(), "pwd"},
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
