// The shell started by posix_spawn, where the system has no vfork.

#include <signal.h>
#include <spawn.h>

#include "start.h"

// The environment the shell inherits; not every system declares it.
extern char **environ;

// posix_spawn tells a shell that could not be started from one that ran.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the mask, then the defaults, as posix_spawn's attributes
// The shell is known here only once posix_spawn returns, when it may have
// run already.
pid_t start_shell(char *const argv[], const sigset_t *mask,
		  const sigset_t *defaults, volatile sig_atomic_t *shell)
{
	posix_spawnattr_t attr;
	pid_t pid;
	int err = posix_spawnattr_init(&attr);

	if (err != 0)
		return -1;
	posix_spawnattr_setsigdefault(&attr, defaults);
	posix_spawnattr_setsigmask(&attr, mask);
	posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF |
						POSIX_SPAWN_SETSIGMASK);
	err = posix_spawn(&pid, "/bin/sh", nullptr, &attr, argv, environ);
	posix_spawnattr_destroy(&attr);
	if (err != 0)
		return -1;
	*shell = pid;
	return pid;
}
