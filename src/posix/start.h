// How the POSIX layer starts the shell: by vfork and execve where the
// system has vfork, else by posix_spawn; the build picks the file.
#ifndef KOVRIN_POSIX_START_H
#define KOVRIN_POSIX_START_H

#include <sys/types.h>

#include <signal.h>

// Starts /bin/sh with argv in the working directory, with the signal mask
// mask and the signals of defaults at their default action, and with the
// environment kovrin has.  Returns the shell's process, or -1 where no shell
// could be started (no process left to the user, no /bin/sh to run).
// *shell holds the shell's process from as early as the system lets it be
// known, at the latest once the start returns, and 0 again where no shell
// started: a shell may signal kovrin before kovrin runs again.
pid_t start_shell(char *const argv[], const sigset_t *mask,
		  const sigset_t *defaults, volatile sig_atomic_t *shell);

#endif
