// steps [--no-spawn] [--getdents] [--by-path]: walks the working
// directory the way kovrin does (read the path, hold the folder by a
// descriptor, enter, read it again, run ":" through system(), list, walk
// each subdirectory, go back by the descriptor) and prints the time each
// step took per directory.  With --no-spawn the interpreter is not
// started, which shows what the same steps cost when no start has cooled
// the caches in between.  With --getdents the listing reads getdents64
// into a small buffer on the stack instead of going through opendir,
// which allocates a 32 KB buffer and calls fstat.  With --by-path the way
// back is chdir by the saved path, and no descriptor is taken, as kovrin
// went back before.  Linux.

#include <sys/syscall.h>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Subdirectories one level may hold; the trees this is run on have ten.
static const int MAX_CHILDREN = 64;
// Room for a path or a name, as in kovrin.
static const int NAME_SIZE = 260;
// Enough for the entries of a small directory in one getdents64 call.
static const int GETDENTS_BUFFER = 2048;

enum step { GETCWD_1, HOLD, CHDIR_IN, GETCWD_2, LIST, BACK, STEPS };
static const char *step_names[STEPS] = {
	"getcwd", "open a hold", "chdir in", "getcwd again", "list",
	"back (fchdir, close)"};

static double spent[STEPS];
static long dirs;
static bool spawn = true, raw_listing = false, by_path = false;

static double now()
{
	return std::chrono::duration<double>(
		       std::chrono::steady_clock::now().time_since_epoch())
		.count();
}

static bool wanted(const char *name, bool is_dir)
{
	return is_dir && strcmp(name, ".") != 0 && strcmp(name, "..") != 0;
}

static int list_with_opendir(char (*names)[NAME_SIZE])
{
	int n = 0;
	DIR *d = opendir(".");
	if (d == nullptr)
		return 0;
	for (const dirent *e; (e = readdir(d)) != nullptr;)
		if (wanted(e->d_name, e->d_type == DT_DIR) && n < MAX_CHILDREN)
			snprintf(names[n++], NAME_SIZE, "%s", e->d_name);
	closedir(d);
	return n;
}

// The layout of what getdents64 returns; the C library has no type for it.
struct raw_entry {
	unsigned long long ino;
	long long off;
	unsigned short reclen;
	unsigned char type;
	char name[1];
};

static int list_with_getdents(char (*names)[NAME_SIZE])
{
	alignas(8) char buf[GETDENTS_BUFFER];
	int n = 0;
	int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (fd < 0)
		return 0;
	for (long got; (got = syscall(SYS_getdents64, fd, buf, sizeof buf)) > 0;)
		for (long at = 0; at < got;) {
			const raw_entry *e = reinterpret_cast<const raw_entry *>(buf + at);
			if (wanted(e->name, e->type == DT_DIR) && n < MAX_CHILDREN)
				snprintf(names[n++], NAME_SIZE, "%s", e->name);
			at += e->reclen;
		}
	close(fd);
	return n;
}

static void walk(const char *dir) // NOLINT(misc-no-recursion): one level a folder, as deep as a path fits
{
	char saved[NAME_SIZE], entered[NAME_SIZE];
	char names[MAX_CHILDREN][NAME_SIZE];
	double t[GETCWD_2 + 2]; // at the start and after each of the first steps
	int hold = -1;

	t[0] = now();
	if (getcwd(saved, sizeof saved) == nullptr)
		return;
	t[1] = now();
	if (!by_path && (hold = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC)) < 0)
		return;
	t[2] = now();
	if (chdir(dir) != 0)
		return;
	t[3] = now();
	if (getcwd(entered, sizeof entered) == nullptr)
		return;
	t[4] = now();
	if (spawn && system(":") == -1) // NOLINT(cert-env33-c): the point of it
		return;
	dirs++;
	double listed = now();
	int n = raw_listing ? list_with_getdents(names) : list_with_opendir(names);
	spent[LIST] += now() - listed;
	for (int i = GETCWD_1; i <= GETCWD_2; i++)
		spent[i] += t[i + 1] - t[i];
	for (int i = 0; i < n; i++)
		walk(names[i]);
	double back = now();
	if (by_path ? chdir(saved) != 0 : fchdir(hold) != 0 || close(hold) != 0)
		return;
	spent[BACK] += now() - back;
}

int main(int argc, char **argv)
{
	for (int i = 1; i < argc; i++) {
		if (strcmp(argv[i], "--no-spawn") == 0) {
			spawn = false;
		} else if (strcmp(argv[i], "--getdents") == 0) {
			raw_listing = true;
		} else if (strcmp(argv[i], "--by-path") == 0) {
			by_path = true;
		} else {
			printf("usage: steps [--no-spawn] [--getdents] [--by-path]\n");
			return 2;
		}
	}
	if (by_path)
		step_names[BACK] = "back (chdir by path)";
	walk(".");
	double sum = 0;
	printf("%ld directories, microseconds per directory%s:\n", dirs,
	       spawn ? ", each after a start of the interpreter" : "");
	for (int i = 0; i < STEPS; i++) {
		printf("  %-20s %6.2f\n", step_names[i], spent[i] / (double)dirs * 1e6);
		sum += spent[i];
	}
	printf("  %-20s %6.2f\n", "all", sum / (double)dirs * 1e6);
	return 0;
}
