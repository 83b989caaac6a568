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

// The child's side.  Until the signals of defaults are at their default
// action, one of them that comes runs kovrin's handler here, which finds
// no shell running and ends the child by it, as the shell would end.
[[noreturn]] static void become_shell(char *const argv[], const sigset_t *mask,
				      const sigset_t *defaults)
{
	static const int interrupts[] = {SIGINT, SIGQUIT};
	struct sigaction sa = {};

	sa.sa_handler = SIG_DFL;
	sigemptyset(&sa.sa_mask);
	for (int sig : interrupts)
		if (sigismember(defaults, sig) == 1)
			(void)sigaction(sig, &sa, nullptr);
	(void)sigprocmask(SIG_SETMASK, mask, nullptr);
	(void)execve("/bin/sh", argv, environ);
	exec_failed = 1;
	_exit(127);
}

pid_t start_shell(char *const argv[], const sigset_t *mask,
		  const sigset_t *defaults)
{
	pid_t pid;
	int status;

	exec_failed = 0;
	// NOLINTNEXTLINE(clang-analyzer-security.insecureAPI.vfork): the child only sets its signals and calls execve or _exit
	pid = vfork();
	if (pid == 0)
		become_shell(argv, mask, defaults);
	if (pid > 0 && exec_failed != 0) {
		(void)waitpid(pid, &status, 0);
		return -1;
	}
	return pid;
}
