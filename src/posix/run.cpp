// The POSIX layer's command interpreter: /bin/sh -c, started with
// posix_spawn and waited for.

#include <sys/wait.h>

#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>

#include "platform.h"

// The environment the shell inherits; not every system declares it.
extern char **environ;

// Sets how sig is handled to handler, keeping the old way in *old.
static void set_handler(int sig, void (*handler)(int), struct sigaction *old)
{
	struct sigaction sa = {};

	sa.sa_handler = handler;
	sigemptyset(&sa.sa_mask);
	(void)sigaction(sig, &sa, old);
}

// Runs cmdline with "/bin/sh -c" as system() runs it: SIGINT and SIGQUIT
// ignored here while it runs and as they were in the shell, SIGCHLD held
// back, waited for.  system() reports a shell that could not be started
// as a shell that ended with 127, as for a command it could not find;
// posix_spawn tells the two apart.  SIGCHLD has its default action here
// whatever the parent left it at, and the shell inherits that: were it
// ignored, the kernel would reap the shell before waitpid saw it end, and
// reap the shell's commands before the shell saw them end.  Returns 0,
// with the wait status in *status where it could be had (a shell that
// started has run), or -1 when no shell started.
static int run_shell(const char *cmdline, int *status)
{
	static char sh[] = "sh", dash_c[] = "-c", end_of_options[] = "--";
	// posix_spawn takes the arguments as not const; it only reads them.
	char *const argv[] = {sh, dash_c, end_of_options,
			      const_cast<char *>(cmdline), nullptr};
	struct sigaction old_int, old_quit, old_chld;
	sigset_t held, old_mask, defaults;
	posix_spawnattr_t attr;
	pid_t pid;
	int err;

	set_handler(SIGINT, SIG_IGN, &old_int);
	set_handler(SIGQUIT, SIG_IGN, &old_quit);
	set_handler(SIGCHLD, SIG_DFL, &old_chld);
	sigemptyset(&held);
	sigaddset(&held, SIGCHLD);
	sigprocmask(SIG_BLOCK, &held, &old_mask);
	sigemptyset(&defaults);
	if (old_int.sa_handler != SIG_IGN)
		sigaddset(&defaults, SIGINT);
	if (old_quit.sa_handler != SIG_IGN)
		sigaddset(&defaults, SIGQUIT);

	err = posix_spawnattr_init(&attr);
	if (err == 0) {
		posix_spawnattr_setsigdefault(&attr, &defaults);
		posix_spawnattr_setsigmask(&attr, &old_mask);
		posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF |
							POSIX_SPAWN_SETSIGMASK);
		err = posix_spawn(&pid, "/bin/sh", nullptr, &attr, argv, environ);
		posix_spawnattr_destroy(&attr);
	}
	// The shell started: whatever waitpid says, the command ran.
	while (err == 0 && waitpid(pid, status, 0) == -1 && errno == EINTR)
		;

	(void)sigaction(SIGINT, &old_int, nullptr);
	(void)sigaction(SIGQUIT, &old_quit, nullptr);
	(void)sigaction(SIGCHLD, &old_chld, nullptr);
	sigprocmask(SIG_SETMASK, &old_mask, nullptr);
	return err == 0 ? 0 : -1;
}

// kovrin ignores SIGINT and SIGQUIT while a command runs, as system()
// does, so a Ctrl-C would end only the command and the walk would go on.
// On Windows the interrupt ends the program with its command; to give the
// same result here, when the command died of one of these signals, kovrin
// dies of it too.
int run_command(const char *cmdline)
{
	int status = 0;
	int sig;

	// Running the user's command line is what kovrin is for.
	if (run_shell(cmdline, &status) != 0)
		return -1;
	if (!WIFSIGNALED(status))
		return 0;
	sig = WTERMSIG(status);
	if (sig != SIGINT && sig != SIGQUIT)
		return 0;
	if (signal(sig, SIG_DFL) != SIG_ERR)
		(void)raise(sig);
	// Still here only if the signal is blocked: end as a shell reports it.
	_exit(128 + sig);
}
