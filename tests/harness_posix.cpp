#include "harness.h"
#include "harness_posix.h"

#include <sys/types.h>
#include <sys/wait.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The uid and gid of "nobody" on Debian and most other systems.
static const uid_t NOBODY = 65534;

static void fail_child(const char *what)
{
	// The child cannot report through gtest; a distinctive status does.
	perror(what);
	_exit(127);
}

static pid_t start(const std::string &program,
		   const std::vector<std::string> &args, const std::string &cwd,
		   const run_options &opt, int out_fd, bool own_group)
{
	std::vector<char *> argv;

	argv.push_back(const_cast<char *>(program.c_str()));
	for (const std::string &a : args)
		argv.push_back(const_cast<char *>(a.c_str()));
	argv.push_back(nullptr);

	pid_t pid = fork();
	if (pid != 0)
		return pid;
	if (own_group && setpgid(0, 0) != 0)
		fail_child("setpgid");
	if (dup2(out_fd, 1) < 0)
		fail_child("dup2");
	if (opt.unprivileged && geteuid() == 0) {
		if (setgroups(0, nullptr) != 0 || setgid(NOBODY) != 0 ||
		    setuid(NOBODY) != 0)
			fail_child("dropping to uid 65534");
	}
	if (chdir(cwd.c_str()) != 0)
		fail_child(cwd.c_str());
	execv(program.c_str(), argv.data());
	fail_child(program.c_str());
	return -1;
}

static void finish(pid_t pid, run_result *r)
{
	int status;

	while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
		;
	if (WIFEXITED(status))
		r->status = WEXITSTATUS(status);
	else if (WIFSIGNALED(status))
		r->signal = WTERMSIG(status);
}

static void read_all(int fd, std::string *out)
{
	char buf[4096];
	ssize_t n;

	while ((n = read(fd, buf, sizeof buf)) != 0) {
		if (n < 0) {
			if (errno == EINTR)
				continue;
			break;
		}
		out->append(buf, (size_t)n);
	}
}

run_result run_program(const std::string &program,
		       const std::vector<std::string> &args,
		       const std::string &cwd, const run_options &opt)
{
	run_result r;
	int fds[2];

	if (pipe(fds) != 0) {
		r.status = -1000;
		return r;
	}
	pid_t pid = start(program, args, cwd, opt, fds[1], false);
	close(fds[1]);
	read_all(fds[0], &r.out);
	close(fds[0]);
	finish(pid, &r);
	return r;
}

run_result run_and_interrupt(const std::string &program,
			     const std::vector<std::string> &args,
			     const std::string &cwd, const std::string &ready,
			     int sig)
{
	run_result r;
	int fds[2];

	if (pipe(fds) != 0) {
		r.status = -1000;
		return r;
	}
	pid_t pid = start(program, args, cwd, {}, fds[1], true);
	close(fds[1]);
	// The command makes ready when it runs; then it waits to be hit,
	// as a user's command would when Ctrl-C comes.  Give up after 20 s.
	for (int i = 0; i < 2000 && access(ready.c_str(), F_OK) != 0; i++)
		usleep(10000);
	kill(-pid, sig);
	read_all(fds[0], &r.out);
	close(fds[0]);
	finish(pid, &r);
	return r;
}

std::string self_folder()
{
	char buf[PATH_MAX];
	ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);

	if (n <= 0)
		return ".";
	buf[n] = '\0';
	std::string path(buf);
	return path.substr(0, path.rfind('/'));
}

void prepend_to_path(const std::string &folder)
{
	const char *old = getenv("PATH");
	std::string path = folder + ":" + (old ? old : "/usr/bin:/bin");

	setenv("PATH", path.c_str(), 1);
}

bool target_is_windows()
{
	return false;
}

int reported_status(int status)
{
	return status & 0xff;
}

char path_separator()
{
	return '/';
}

const char *line_end()
{
	return "\n";
}
