// The shell started by vfork and execve: the child shares kovrin's memory
// until its exec, and does nothing but set its signals and call execve,
// which makes a start a few system calls.

#include <signal.h>
#include <unistd.h>

#include <sys/wait.h>

#include "start.h"

// The environment the shell inherits; not every system declares it.
extern char **environ;

// Set by a child whose execve failed: until it ends, the child runs in
// kovrin's memory, and kovrin runs again only once it has.
static volatile sig_atomic_t exec_failed;

// The child does nothing but set its signals and call execve, or _exit
// where that fails.  Until the signals of defaults are at their default
// action, one of them that comes runs kovrin's handler in the child, which
// finds no shell running and ends the child by it, as the shell would end.
// The child says first of all that it is the shell, in the memory it
// shares with kovrin: once it has called execve, the shell may run, and
// signal kovrin, before kovrin runs again.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the mask, then the defaults, as posix_spawn's attributes
pid_t start_shell(char *const argv[], const sigset_t *mask,
		  const sigset_t *defaults, volatile sig_atomic_t *shell)
{
	static const int interrupts[] = {SIGINT, SIGQUIT};
	struct sigaction sa = {};
	pid_t pid;
	int status;

	sa.sa_handler = SIG_DFL;
	sigemptyset(&sa.sa_mask);
	exec_failed = 0;
	// NOLINTBEGIN(clang-analyzer-unix.Vfork,clang-analyzer-security.insecureAPI.vfork): the child calls only getpid, sigaction, sigprocmask, execve and _exit, which are system calls, and writes only the two flags kovrin reads of it
	pid = vfork();
	if (pid == 0) {
		*shell = getpid();
		for (int sig : interrupts)
			if (sigismember(defaults, sig) == 1)
				(void)sigaction(sig, &sa, nullptr);
		(void)sigprocmask(SIG_SETMASK, mask, nullptr);
		(void)execve("/bin/sh", argv, environ);
		exec_failed = 1;
		_exit(127);
	}
	// NOLINTEND(clang-analyzer-unix.Vfork,clang-analyzer-security.insecureAPI.vfork)
	if (pid > 0 && exec_failed != 0) {
		(void)waitpid(pid, &status, 0);
		pid = -1;
	}
	if (pid < 0)
		*shell = 0;
	return pid;
}
