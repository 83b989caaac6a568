#include "harness.h"
#include "harness_posix.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <iconv.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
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

// The locale a run starts with: none, unless the case sets one.
static void set_environment(const std::vector<std::string> &env)
{
	for (const char *var : {"LC_ALL", "LC_CTYPE", "LANG"})
		unsetenv(var);
	for (const std::string &e : env) {
		size_t eq = e.find('=');
		if (eq == std::string::npos)
			unsetenv(e.c_str());
		else
			setenv(e.substr(0, eq).c_str(), e.c_str() + eq + 1, 1);
	}
}

// Leaves the child 0, 1 and 2 open below limit, whatever the test program
// holds, and limits it there.  A descriptor at or above the limit takes no
// number the program could get.
static void limit_descriptors(int limit)
{
	struct rlimit rl = {(rlim_t)limit, (rlim_t)limit};

	// A closed standard input or error would lend its number to the
	// program's first open.
	for (int fd : {0, 2})
		if (fcntl(fd, F_GETFD) < 0 && open("/dev/null", O_RDWR) != fd)
			fail_child("opening /dev/null");
	for (int fd = 3; fd < limit; fd++)
		(void)close(fd);
	if (setrlimit(RLIMIT_NOFILE, &rl) != 0)
		fail_child("setrlimit");
}

// The signals as opt says: those it names ignored, every other at its
// default, none held back, whatever the test program has.
static void set_signals(const run_options &opt)
{
	sigset_t none;

	for (int sig = 1; sig < NSIG; sig++)
		if (sig != SIGKILL && sig != SIGSTOP)
			(void)signal(sig, SIG_DFL);
	for (int sig : opt.ignored)
		if (signal(sig, SIG_IGN) == SIG_ERR)
			fail_child("ignoring a signal");
	sigemptyset(&none);
	(void)sigprocmask(SIG_SETMASK, &none, nullptr);
}

pid_t start_program(const std::string &program,
		    const std::vector<std::string> &args,
		    const std::string &cwd, const run_options &opt, int in_fd,
		    int out_fd, int err_fd)
{
	std::vector<char *> argv;

	argv.push_back(const_cast<char *>(program.c_str()));
	for (const std::string &a : args)
		argv.push_back(const_cast<char *>(a.c_str()));
	argv.push_back(nullptr);

	pid_t pid = fork();
	if (pid != 0)
		return pid;
	if (opt.own_group && setpgid(0, 0) != 0)
		fail_child("setpgid");
	if (dup2(out_fd, 1) < 0 || (in_fd >= 0 && dup2(in_fd, 0) < 0) ||
	    (err_fd >= 0 && dup2(err_fd, 2) < 0))
		fail_child("dup2");
	set_environment(opt.env);
	// Entered before the change of user, so that a case can start the
	// program in a folder whose parents its user may not search.
	if (chdir(cwd.c_str()) != 0)
		fail_child(cwd.c_str());
	set_signals(opt);
	if (opt.unprivileged && geteuid() == 0) {
		if (setgroups(0, nullptr) != 0 || setgid(NOBODY) != 0 ||
		    setuid(NOBODY) != 0)
			fail_child("dropping to uid 65534");
	}
	// Set after the change of user, so that it holds for the new one
	// and the start of the program itself is not refused.
	if (opt.process_limit > 0) {
		struct rlimit rl = {(rlim_t)opt.process_limit,
				    (rlim_t)opt.process_limit};
		if (setrlimit(RLIMIT_NPROC, &rl) != 0)
			fail_child("setrlimit");
	}
	if (opt.descriptor_limit > 0)
		limit_descriptors(opt.descriptor_limit);
	// Kept across the exec, and not handed on to the program's children.
	if (opt.time_limit > 0)
		(void)alarm((unsigned)opt.time_limit);
	execv(program.c_str(), argv.data());
	fail_child(program.c_str());
	return -1;
}

void finish_program(pid_t pid, const run_options &opt, run_result *r)
{
	int status;

	while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
		;
	if (WIFEXITED(status))
		r->status = WEXITSTATUS(status);
	else if (WIFSIGNALED(status))
		r->signal = WTERMSIG(status);
	r->timed_out = opt.time_limit > 0 && r->signal == SIGALRM;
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
	int in[2] = {-1, -1}, err[2] = {-1, -1};

	if (pipe(fds) != 0 || (!opt.input.empty() && pipe(in) != 0) ||
	    (opt.capture_err && pipe(err) != 0)) {
		r.status = -1000;
		return r;
	}
	if (opt.output_unread)
		close(fds[0]);
	pid_t pid = start_program(program, args, cwd, opt, in[0], fds[1], err[1]);
	close(fds[1]);
	if (err[1] >= 0)
		close(err[1]);
	if (in[0] >= 0) {
		// Small enough for the pipe: written whole before reading.
		close(in[0]);
		if (write(in[1], opt.input.data(), opt.input.size()) < 0)
			r.status = -1000;
		close(in[1]);
	}
	if (!opt.output_unread) {
		read_all(fds[0], &r.out);
		close(fds[0]);
	}
	if (err[0] >= 0) {
		// Small, as kovrin writes nothing there: read after the output.
		read_all(err[0], &r.err);
		close(err[0]);
	}
	finish_program(pid, opt, &r);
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
	run_options opt;
	opt.own_group = true;
	pid_t pid = start_program(program, args, cwd, opt, -1, fds[1], -1);
	close(fds[1]);
	// The command makes ready when it runs; then it waits to be hit,
	// as a user's command would when Ctrl-C comes.  Give up after 20 s.
	for (int i = 0; i < 2000 && access(ready.c_str(), F_OK) != 0; i++)
		usleep(10000);
	kill(-pid, sig);
	read_all(fds[0], &r.out);
	close(fds[0]);
	finish_program(pid, opt, &r);
	return r;
}

std::string self_folder()
{
	return KOVRIN_TESTS_FOLDER;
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

std::string native_name(const std::string &utf8)
{
	return utf8;
}

bool code_page_holds(const std::string &utf8)
{
	(void)utf8;
	return true;
}

bool make_folder(const std::string &parent, const std::string &utf8)
{
	return mkdir((parent + "/" + utf8).c_str(), 0777) == 0;
}

std::vector<std::string> listed_folders(const std::string &dir)
{
	std::vector<std::string> out;
	DIR *d = opendir(dir.c_str());
	const struct dirent *e;

	if (d == nullptr)
		return out;
	while ((e = readdir(d)) != nullptr) {
		std::string name = e->d_name;
		struct stat st;
		bool folder = e->d_type == DT_UNKNOWN
				      ? lstat((dir + "/" + name).c_str(), &st) == 0 &&
						S_ISDIR(st.st_mode)
				      : e->d_type == DT_DIR;
		if (folder && name != "." && name != "..")
			out.push_back(name);
	}
	closedir(d);
	return out;
}

kept_out::kept_out(const std::string &folder) : path(folder)
{
	(void)chmod(folder.c_str(), 0);
}

kept_out::~kept_out()
{
	(void)chmod(path.c_str(), 0700);
}

unsigned ansi_code_page()
{
	return 0;
}

// text converted by iconv from the encoding from to the encoding to, in
// at most most bytes; empty where it does not convert whole.
static std::string converted(const char *to, const char *from,
			     const std::string &text, size_t most)
{
	iconv_t cd = iconv_open(to, from);
	std::string in = text;
	std::string out(most, '\0');
	char *at = &in[0];
	char *put = &out[0];
	size_t in_left = in.size();
	size_t out_left = out.size();
	size_t done;

	if (cd == (iconv_t)-1)
		return "";
	done = iconv(cd, &at, &in_left, &put, &out_left);
	iconv_close(cd);
	if (done == (size_t)-1 || in_left != 0)
		return "";
	out.resize(out.size() - out_left);
	return out;
}

// CP932, as Windows reads code page 932: glibc's SHIFT_JIS differs in a
// few characters (0x5C, 0x7E, 0x8160).
std::string utf8_from_shift_jis(const std::string &bytes)
{
	// At most three bytes of UTF-8 for each byte of Shift_JIS.
	return converted("UTF-8", "CP932", bytes, bytes.size() * 3);
}

std::string shift_jis_from_utf8(const std::string &utf8)
{
	// No character takes more bytes in Shift_JIS than in UTF-8.
	return converted("CP932", "UTF-8", utf8, utf8.size());
}
