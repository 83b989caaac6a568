// The POSIX layer seen from outside: the interrupt from the terminal at
// any moment of a walk, kovrin's own lines to a pipe whose reader is gone,
// the signals the commands start with, and a listing that fails after its
// folder was moved away.  The cases of signals start the program
// themselves, as a shell or a terminal would, with the signals the case
// gives it.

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

namespace {

using args_t = std::vector<std::string>;

// How a case starts the program.
struct start_as {
	std::vector<int> ignored;  // signals it starts ignoring
	bool reader_gone = false;  // standard output a pipe nobody reads
	bool own_group = false;    // a process group of its own, as a job
};

struct outcome {
	int status = -1; // exit status, -1 where a signal ended it
	int signal = 0;  // the signal that ended it
	std::string out, err;
};

// The child's side: the signals as the case says, SIGPIPE at its default
// unless ignored, none held back, then the program.
[[noreturn]] void become(const args_t &argv, const std::string &cwd,
			 const start_as &how, int out, int err)
{
	std::vector<char *> a;
	sigset_t mask;

	for (const std::string &s : argv)
		a.push_back(const_cast<char *>(s.c_str()));
	a.push_back(nullptr);
	if (how.own_group)
		(void)setpgid(0, 0);
	(void)signal(SIGPIPE, SIG_DFL);
	for (int sig : how.ignored)
		(void)signal(sig, SIG_IGN);
	sigemptyset(&mask);
	(void)sigprocmask(SIG_SETMASK, &mask, nullptr);
	if (dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(cwd.c_str()) != 0)
		_exit(126);
	execv(a[0], a.data());
	_exit(127);
}

void read_all(int fd, std::string *to)
{
	char buf[4096];
	ssize_t n;

	while ((n = read(fd, buf, sizeof buf)) != 0) {
		if (n < 0 && errno == EINTR)
			continue;
		if (n < 0)
			break;
		to->append(buf, (size_t)n);
	}
}

void reap(pid_t pid, outcome *o)
{
	int st;

	while (waitpid(pid, &st, 0) < 0 && errno == EINTR)
		;
	if (WIFEXITED(st))
		o->status = WEXITSTATUS(st);
	else if (WIFSIGNALED(st))
		o->signal = WTERMSIG(st);
}

// Runs argv in cwd and waits for it; standard output and error each on a
// pipe of their own.
outcome run_as(const args_t &argv, const std::string &cwd,
	       const start_as &how)
{
	outcome o;
	int out[2], err[2];

	if (pipe(out) != 0 || pipe(err) != 0)
		return o;
	if (how.reader_gone)
		close(out[0]);
	pid_t pid = fork();
	if (pid == 0)
		become(argv, cwd, how, out[1], err[1]);
	close(out[1]);
	close(err[1]);
	if (!how.reader_gone) {
		read_all(out[0], &o.out);
		close(out[0]);
	}
	read_all(err[0], &o.err);
	close(err[0]);
	reap(pid, &o);
	return o;
}

std::string kovrin() { return kovrin_program(); }

} // namespace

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
		args_t argv = {kovrin()};
		argv.insert(argv.end(), run.args.begin(), run.args.end());
		start_as how;
		how.reader_gone = true;
		how.ignored = run.ignored;

		outcome o = run_as(argv, fx.root.string(), how);

		EXPECT_EQ(o.signal, 0) << strsignal(o.signal);
		EXPECT_EQ(o.status, 255);
		EXPECT_EQ(o.err, "");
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
		start_as how;
		how.ignored = run.ignored;
		outcome alone = run_as({"/bin/sh", "-c", show}, fx.root.string(), how);
		std::string each;
		for (size_t i = 0; i < walk_order(fx.root).size(); i++)
			each += alone.out;

		outcome o = run_as({kovrin(), show}, fx.root.string(), how);

		ASSERT_NE(alone.out.find("SigIgn"), std::string::npos) << alone.err;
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
	outcome whole = run_as({kovrin(), ":"}, fx.root.string(), {});
	long walk_us = (long)std::chrono::duration_cast<std::chrono::microseconds>(
			       std::chrono::steady_clock::now() - t0)
			       .count();
	ASSERT_EQ(whole.status, 0) << whole.out << whole.err;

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
		start_as how;
		how.own_group = true;
		pid_t pid = fork();
		if (pid == 0)
			become({kovrin(), ":"}, fx.root.string(), how, out, 2);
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
		outcome o;
		reap(pid, &o);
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
	start_as how;
	how.own_group = true;
	std::string each;
	for (const fs::path &p : walk_order(fx.root))
		each += "caught\n" + cwd_lines({p});

	outcome o = run_as({kovrin(), "trap 'echo caught' INT; kill -INT 0;"
				      " sleep 0.2; probe pwd"},
			   fx.root.string(), how);

	EXPECT_EQ(o.out, each);
	EXPECT_EQ(o.signal, 0) << strsignal(o.signal);
	EXPECT_EQ(o.status, 0);

	// From outside: the first command says it is ready and waits until
	// its trap has run; the rest find that it has.
	std::string ready = (fx.base / "ready").string();
	std::string hit = (fx.base / "hit").string();
	run_result r = run_and_interrupt(
		kovrin(),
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
