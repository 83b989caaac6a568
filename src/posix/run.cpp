// The POSIX layer's command interpreter: /bin/sh -c, started by the
// system's own way (start.h) and waited for; and the signals kovrin takes,
// set once, before anything else.

#include <sys/wait.h>

#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform.h"
#include "start.h"

// The mask kovrin was started with, which every shell starts with too.
static sigset_t started_mask;

// SIGINT and SIGQUIT where kovrin takes them (not inherited ignored): set
// to their defaults in the shell, held back while it starts.
static sigset_t interrupts;

// The shell that runs now, 0 while none does: what the interrupt handler
// asks about.
static volatile sig_atomic_t running_shell;

// Ends kovrin by sig, as its default action does.  Async-signal-safe.
[[noreturn]] static void end_by(int sig)
{
	struct sigaction sa = {};
	sigset_t only;

	sa.sa_handler = SIG_DFL;
	sigemptyset(&sa.sa_mask);
	(void)sigaction(sig, &sa, nullptr);
	sigemptyset(&only);
	sigaddset(&only, sig);
	(void)sigprocmask(SIG_UNBLOCK, &only, nullptr);
	(void)raise(sig);
	// Still here only if something else holds the signal back.
	_exit(128 + sig);
}

// A Ctrl-C, or the quit key, while a shell runs is the shell's: it has it
// too (the terminal sends it to the whole group), and kovrin ends by it
// after the shell where the shell ended by it, and goes on where the
// command caught it for its own use.  At any other moment (listing,
// entering, starting a shell, or once the shell has ended, before it is
// reaped even) no one else takes it, and it ends the walk at once: no
// interrupt is lost between two commands.  A shell that has ended but is
// not yet reaped is reaped here; its status is no longer needed.
extern "C" void on_interrupt(int sig)
{
	int saved = errno;
	pid_t shell = running_shell;
	int status;

	if (shell > 0 && waitpid(shell, &status, WNOHANG) == 0) {
		errno = saved;
		return;
	}
	end_by(sig);
}

// Reads how sig is handled, and where kovrin was not started with it
// ignored, catches it and lets the shell have it at its default.  A
// signal kovrin was started ignoring stays ignored in kovrin and in every
// command.
static void take_interrupt(int sig)
{
	struct sigaction old, sa = {};

	if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN)
		return;
	sa.sa_handler = on_interrupt;
	sigemptyset(&sa.sa_mask);
	sa.sa_flags = SA_RESTART;
	if (sigaction(sig, &sa, nullptr) == 0)
		sigaddset(&interrupts, sig);
}

// Once per run, before kovrin writes a line or starts a shell.  SIGCHLD
// has its default action here whatever the parent left it at, and the
// shell inherits that: were it ignored, the kernel would reap the shell
// before waitpid saw it end, and reap the shell's commands before the
// shell saw them end.  SIGPIPE is held back in kovrin, so that a line of
// its own to a pipe whose reader is gone fails as a line to a full disk
// does (the status says so) instead of ending kovrin; a signal held back
// is not passed on, and every shell starts with the mask kovrin was given
// and SIGPIPE as it found it, so that a command in a pipeline still ends
// by it as usual.
void signals_take()
{
	struct sigaction sa = {};
	sigset_t broken_pipe;

	(void)sigprocmask(SIG_SETMASK, nullptr, &started_mask);
	sigemptyset(&interrupts);
	take_interrupt(SIGINT);
	take_interrupt(SIGQUIT);
	sa.sa_handler = SIG_DFL;
	sigemptyset(&sa.sa_mask);
	(void)sigaction(SIGCHLD, &sa, nullptr);
	sigemptyset(&broken_pipe);
	sigaddset(&broken_pipe, SIGPIPE);
	(void)sigprocmask(SIG_BLOCK, &broken_pipe, nullptr);
}

// Starts cmdline with "/bin/sh -c" and waits for it.  The interrupts are
// held back while it starts, in kovrin and in the starting shell, which
// sets them to their defaults and takes the mask kovrin was started with
// just before its exec: an interrupt in that instant then reaches the
// shell, which ends by it, and kovrin after it.  system() reports a shell
// that could not be started as a shell that ended with 127, as for a
// command it could not find; this tells the two apart.  Returns 0, with
// the wait status in *status where it could be had (a shell that started
// has run), or -1 when no shell started.
static int run_shell(const char *cmdline, int *status)
{
	static char sh[] = "sh", dash_c[] = "-c", end_of_options[] = "--";
	// execve takes the arguments as not const; it only reads them.
	char *const argv[] = {sh, dash_c, end_of_options,
			      const_cast<char *>(cmdline), nullptr};
	sigset_t walk_mask;
	pid_t pid;

	(void)sigprocmask(SIG_BLOCK, &interrupts, &walk_mask);
	pid = start_shell(argv, &started_mask, &interrupts);
	if (pid > 0)
		running_shell = pid;
	(void)sigprocmask(SIG_SETMASK, &walk_mask, nullptr);
	if (pid <= 0)
		return -1;
	// The shell started: whatever waitpid says, the command ran.
	while (waitpid(pid, status, 0) == -1 && errno == EINTR)
		;
	running_shell = 0;
	return 0;
}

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
	end_by(sig);
}
