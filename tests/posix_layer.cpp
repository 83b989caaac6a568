// The POSIX layer seen from outside: the interrupt from the terminal at
// any moment of a walk, kovrin's own lines to a pipe whose reader is gone,
// the signals the commands start with, and a listing that fails after its
// folder was moved away.  The cases of signals start the program as a
// shell or a terminal would, with the signals the case gives it.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "fixture.h"
#include "harness.h"
#include "harness_posix.h"

using args_t = std::vector<std::string>;

// A line kovrin cannot write whole is no success, and a pipe whose reader
// is gone is no exception: the banner, the usage and a line of a walk
// that fails end with -1 (255), not by SIGPIPE, and say nothing
// elsewhere either.  With SIGPIPE ignored by the parent it is the same.
TEST(kovrin_posix, ends_with_255_and_no_other_line_when_its_own_line_goes_to_a_closed_pipe)
{
	static const struct {
		const char *what;
		args_t args;
		std::vector<int> ignored;
	} runs[] = {
		{"the banner and the usage", {}, {}},
		{"the version", {"--version"}, {}},
		{"a command line too long", {std::string(300, 'x')}, {}},
		{"the usage, SIGPIPE ignored", {"--help"}, {SIGPIPE}},
	};
	for (const auto &run : runs) {
		SCOPED_TRACE(run.what);
		fixture fx("a/");
		run_options opt;
		opt.output_unread = true;
		opt.capture_err = true;
		opt.ignored = run.ignored;

		run_result r = run_program(kovrin_program(), run.args,
					   fx.root.string(), opt);

		EXPECT_EQ(r.signal, 0) << strsignal(r.signal);
		EXPECT_EQ(r.status, 255);
		EXPECT_EQ(r.err, "");
	}
}

// The standard signals (1 to 31) of each "SigIgn:" line of a status
// file, in hexadecimal, a line each: the C library keeps the signals above
// them for itself, and posix_spawn sets those to their defaults.
static std::string standard_ignored(const std::string &lines)
{
	std::string out;
	size_t at = 0;

	while ((at = lines.find("SigIgn:", at)) != std::string::npos) {
		unsigned long long mask = strtoull(lines.c_str() + at + 7, nullptr, 16);
		char buf[32];
		snprintf(buf, sizeof buf, "%llx\n", mask & 0x7fffffffULL);
		out += buf;
		at += 7;
	}
	return out;
}

// Every command starts with the signals kovrin was started ignoring
// ignored, SIGPIPE among them, and no other: a command in a pipeline must
// still end by SIGPIPE.  What the kernel shows of a command started by
// kovrin is what it shows of the same command started directly.  (The
// mask cannot be seen this way: dash clears it as it starts.)
TEST(kovrin_posix, starts_every_command_with_the_signals_it_was_started_with)
{
	static const struct {
		const char *what;
		std::vector<int> ignored;
	} runs[] = {
		{"none ignored", {}},
		{"SIGINT, SIGQUIT and SIGPIPE ignored", {SIGINT, SIGQUIT, SIGPIPE}},
		{"SIGPIPE ignored", {SIGPIPE}},
		{"SIGINT ignored", {SIGINT}},
	};
	const std::string show = "grep -E '^SigIgn' /proc/self/status";
	for (const auto &run : runs) {
		SCOPED_TRACE(run.what);
		fixture fx("a/ a/b/");
		run_options opt;
		opt.ignored = run.ignored;
		run_result alone =
			run_program("/bin/sh", {"-c", show}, fx.root.string(), opt);
		std::string each;
		for (size_t i = 0; i < walk_order(fx.root).size(); i++)
			each += alone.out;

		run_result o = run_program(kovrin_program(), {show},
					   fx.root.string(), opt);

		ASSERT_NE(alone.out.find("SigIgn"), std::string::npos) << alone.out;
		EXPECT_EQ(standard_ignored(o.out), standard_ignored(each));
		EXPECT_EQ(o.status, 0);
	}
}

// The walk of 20 folders of 20 folders each: kovrin's own moments
// (listing, entering, starting the shell, the instant after a command
// ended) are a fair part of a walk of ":", the commands' starts the rest.
// A SIGINT sent to the job at a random moment of the walk, as the
// terminal sends Ctrl-C, must end kovrin by SIGINT every time: a walk that
// goes on to its end lost it.  The moments are drawn afresh on each run;
// the draw's start is shown on failure.
TEST(kovrin_posix, ends_by_an_interrupt_at_any_moment_of_a_walk_of_quick_commands)
{
	static const int TRIES = 60;
	fixture fx;
	for (int i = 0; i < 20; i++)
		for (int j = 0; j < 20; j++)
			fs::create_directories(fx.root / ("d" + std::to_string(i)) /
					       ("e" + std::to_string(j)));
	auto t0 = std::chrono::steady_clock::now();
	run_result whole = run_program(kovrin_program(), {":"}, fx.root.string());
	long walk_us = (long)std::chrono::duration_cast<std::chrono::microseconds>(
			       std::chrono::steady_clock::now() - t0)
			       .count();
	ASSERT_EQ(whole.status, 0) << whole.out;

	unsigned first = std::random_device{}();
	SCOPED_TRACE("draw from " + std::to_string(first) + ", a whole walk " +
		     std::to_string(walk_us) + " us");
	std::mt19937 draw(first);
	// Within the first half of a walk, past the start of kovrin itself.
	std::uniform_int_distribution<long> moment(walk_us / 20, walk_us / 2);
	int hit = 0;
	for (int t = 0; t < TRIES; t++) {
		long at = moment(draw);
		int out = open("/dev/null", O_WRONLY);
		run_options job;
		job.own_group = true;
		pid_t pid = start_program(kovrin_program(), {":"},
					  fx.root.string(), job, -1, out, -1);
		close(out);
		(void)setpgid(pid, pid); // whichever of the two comes first
		usleep((useconds_t)at);
		siginfo_t info = {};
		// A walk already over (a slow draw of the machine) tells
		// nothing: the try is not counted.
		bool over = waitid(P_PID, (id_t)pid, &info,
				   WEXITED | WNOHANG | WNOWAIT) == 0 &&
			    info.si_pid == pid;
		if (!over) {
			(void)kill(-pid, SIGINT);
			hit++;
		}
		run_result o;
		finish_program(pid, job, &o);
		if (!over) {
			EXPECT_EQ(o.signal, SIGINT)
				<< "try " << t << ", SIGINT at " << at
				<< " us: status " << o.status << ", signal "
				<< o.signal;
		}
	}
	EXPECT_GE(hit, TRIES / 2) << "too few tries came during the walk";
}

// A command that catches the interrupt for its own use, as an editor or a
// pager does, keeps the walk going, though the interrupt went to the whole
// job, kovrin too: the command was there to take it.  Whether the command
// sends it itself, or it comes from outside while the command waits, as
// the terminal sends Ctrl-C.
TEST(kovrin_posix, goes_on_where_the_command_caught_the_interrupt_sent_to_the_job)
{
	fixture fx("a/ b/");
	run_options job;
	job.own_group = true;
	std::string each;
	for (const fs::path &p : walk_order(fx.root))
		each += "caught\n" + cwd_lines({p});

	run_result o = run_program(kovrin_program(),
				   {"trap 'echo caught' INT; kill -INT 0;"
				    " sleep 0.2; probe pwd"},
				   fx.root.string(), job);

	EXPECT_EQ(o.out, each);
	EXPECT_EQ(o.signal, 0) << strsignal(o.signal);
	EXPECT_EQ(o.status, 0);

	// From outside: the first command says it is ready and waits until
	// its trap has run; the rest find that it has.
	std::string ready = (fx.base / "ready").string();
	std::string hit = (fx.base / "hit").string();
	run_result r = run_and_interrupt(
		kovrin_program(),
		{"trap 'echo caught; : > " + hit + "' INT; test -f " + ready +
		 " || { : > " + ready + "; while ! test -f " + hit +
		 "; do sleep 0.05; done; }; probe pwd"},
		fx.root.string(), ready, SIGINT);

	EXPECT_EQ(r.out, "caught\n" + cwd_lines(walk_order(fx.root)));
	EXPECT_EQ(r.signal, 0) << strsignal(r.signal);
	EXPECT_EQ(r.status, 0);
}

// A command in the first subfolder of "brittle" moves brittle out of the
// tree: what is left of its listing is no part of the tree, and the level
// ends there, before it reads on.  The test build's listing of a folder
// named brittle fails at its end (EIO), as a disk that fails would, so a
// walk that read on past the moved folder's next subfolder would report
// the failure of a listing that no longer concerns it.
TEST(kovrin_posix, ends_the_level_of_a_moved_folder_before_reading_on_in_its_listing)
{
	fixture fx("brittle/ brittle/x/ brittle/y/");
	fs::path out = fx.base / "out", once = fx.base / "once";
	fs::create_directory(out);
	std::string first = listed_folders((fx.root / "brittle").string())[0];
	std::string program = self_folder() + "/kovrin_broken_listing";
	std::string command = "probe pwd; case $PWD in */brittle/?) mkdir " +
			      once.string() + " && mv " +
			      (fx.root / "brittle").string() + " " +
			      out.string() + ";; esac";

	run_result r = run_program(program, {command}, fx.root.string());

	EXPECT_EQ(r.out, cwd_lines({fx.root, fx.root / "brittle",
				    fx.root / "brittle" / first}));
	EXPECT_EQ(r.status, 0);
	EXPECT_TRUE(fs::is_directory(out / "brittle")) << "nothing was moved";
}
