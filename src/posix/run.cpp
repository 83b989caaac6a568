// The POSIX layer's command interpreter: /bin/sh -c, started by the
// system's own way (start.h) and waited for; and the signals kovrin takes,
// set once, before anything else.

#include <sys/wait.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform.h"
#include "start.h"

// The mask kovrin was started with, which every shell starts with too.
static sigset_t started_mask;

// SIGINT and SIGQUIT where kovrin takes them (not inherited ignored): set
// to their defaults in the shell.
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

// The most digits a process number has; what is read of a process's
// files in /proc, which holds what is asked of them.
enum { PID_DIGITS = 20, PROC_READ = 4096 };

// Linux's flag of a process that has begun to end (PF_EXITING): a signal
// sent to it from then on is dropped.
static const unsigned long ENDING_FLAG = 0x4;

// Reads the start of /proc/<pid>/<file> into buf, as a string.  Returns
// false where it cannot be read: no /proc, or another system's.
// Async-signal-safe, as all below: open, read and close only.
static bool read_proc(pid_t pid, const char *file, char *buf, size_t size)
{
	static const char head[] = "/proc/";
	char path[sizeof head + PID_DIGITS + PATH_BUFFER], digits[PID_DIGITS];
	size_t n = 0, d = 0;
	ssize_t got;
	int fd;

	for (unsigned long v = (unsigned long)pid; v > 0 && d < PID_DIGITS; v /= 10)
		digits[d++] = (char)('0' + v % 10);
	for (const char *p = head; *p != '\0'; p++)
		path[n++] = *p;
	while (d > 0)
		path[n++] = digits[--d];
	path[n++] = '/';
	for (const char *p = file; *p != '\0' && n + 1 < sizeof path; p++)
		path[n++] = *p;
	path[n] = '\0';
	fd = open(path, O_RDONLY | O_CLOEXEC);
	if (fd < 0)
		return false;
	got = read(fd, buf, size - 1);
	(void)close(fd);
	if (got <= 0)
		return false;
	buf[got] = '\0';
	return true;
}

// The number in base (10 or 16) at text.
static unsigned long long number_at(const char *text, unsigned base)
{
	unsigned long long v = 0;

	for (;; text++) {
		unsigned digit;

		if (*text >= '0' && *text <= '9')
			digit = (unsigned)(*text - '0');
		else if (base == 16 && *text >= 'a' && *text <= 'f')
			digit = (unsigned)(*text - 'a' + 10);
		else
			return v;
		v = v * base + digit;
	}
}

// The signal mask of the line key ("ShdPnd:") of a status file, 0 where
// it has none.
static unsigned long long mask_of(const char *status, const char *key)
{
	const char *at = strstr(status, key);

	if (at == nullptr)
		return 0;
	at += strlen(key);
	while (*at == '\t' || *at == ' ')
		at++;
	return number_at(at, 16);
}

// Whether the process pid has begun to end, which Linux shows in the
// flags of /proc/<pid>/stat, the ninth field.  The name, the second, is
// in parentheses and may hold any byte but a zero: the fields after it
// begin after its last ')'.
static bool is_ending(pid_t pid)
{
	char stat[PROC_READ];
	const char *at;

	if (!read_proc(pid, "stat", stat, sizeof stat))
		return false;
	at = strrchr(stat, ')');
	for (int field = 2; at != nullptr && field < 9; field++)
		at = strchr(at + 1, ' ');
	return at != nullptr && (number_at(at + 1, 10) & ENDING_FLAG) != 0;
}

// Whether the signal of the mask bit waits, not yet taken, in the process
// pid, which does not catch it: at its default, it ends the process when taken, and is lost
// where the process ends first, having called exit in the same instant.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the process, then its signal
static bool waits_uncaught(pid_t pid, unsigned long long bit)
{
	char status[PROC_READ];

	if (!read_proc(pid, "status", status, sizeof status))
		return false;
	return ((mask_of(status, "SigPnd:") | mask_of(status, "ShdPnd:")) & bit) != 0 &&
	       (mask_of(status, "SigCgt:") & bit) == 0;
}

// Whether the shell pid is there to take sig, sent to the whole job: it
// has not ended (then it is reaped here; its status is no longer needed),
// nor begun to, and takes sig as it takes signals of its own: by a handler
// of its own, or at once.  Where it is to end by sig, kovrin ends now.
static bool takes_signal(pid_t pid, int sig)
{
	int status;

	return pid > 0 && waitpid(pid, &status, WNOHANG) == 0 &&
	       !is_ending(pid) && !waits_uncaught(pid, 1ULL << (sig - 1));
}

// A Ctrl-C, or the quit key, while a shell runs is the shell's: it has it
// too (the terminal sends it to the whole group), and kovrin ends by it
// after the shell where the shell ended by it, and goes on where the
// command caught it for its own use.  At any other moment (listing,
// entering, starting a shell, or once the shell has begun to end, before
// it is reaped even) no one else takes it, and it ends the walk at once:
// no interrupt is lost between two commands.  One that the shell itself
// sent (to kovrin alone, or to the job) came while it ran, however late
// kovrin takes it: it is the command's doing, and the shell's end decides.
extern "C" void on_interrupt(int sig, siginfo_t *info, void *context)
{
	int saved = errno;
	pid_t shell = running_shell;

	(void)context;
	if ((shell > 0 && info != nullptr && info->si_code <= 0 &&
	     info->si_pid == shell) ||
	    takes_signal(shell, sig)) {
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
	sa.sa_sigaction = on_interrupt;
	sigemptyset(&sa.sa_mask);
	sa.sa_flags = SA_RESTART | SA_SIGINFO;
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

// Starts cmdline with "/bin/sh -c" and waits for it.  Nothing is held
// back while the shell starts: an interrupt before the start ends kovrin
// there, and one while it starts reaches the starting shell too, which
// ends by it (kovrin's handler, until the shell sets its signals, ends
// it as it would end kovrin), and kovrin with it.  Linux makes sure that
// a signal sent to the job while a process is made reaches the new one
// too, or the making starts again after it.  system() reports a shell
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
	pid_t pid = start_shell(argv, &started_mask, &interrupts, &running_shell);

	if (pid <= 0)
		return -1;
	// The shell started: whatever waitpid says, the command ran.
	while (waitpid(pid, status, 0) == -1 && errno == EINTR)
		;
	running_shell = 0;
	return 0;
}

// A command that died of the interrupt, which the whole job got, was
// stopped by the user, who meant the walk: kovrin ends by the same signal,
// as a shell waiting for its command would.  One that caught it and ended
// otherwise kept it for its own use.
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
