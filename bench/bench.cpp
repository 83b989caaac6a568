// bench: what kovrin costs above the interpreter start that every directory
// needs, against the floor helper, find -exec and fd -x.
//
//   bench [--sizes 1000,10000,100000] [--rounds R] [--wine] [--memory-only]
//         [--cpu-only] [--before PATH]
//
// For each size it makes a balanced tree of that many directories (the
// start directory included) in a temporary folder, times every contender
// in rounds of shuffled order so that drift of the machine falls on all alike,
// and reports median wall times and their ratios.  A separate pass has
// kovrin's command read kovrin's own peak resident memory and stack pointer
// from /proc, and valgrind counts the heap use of the whole process.  With
// --wine, the Windows build is timed against the Windows floor under Wine.
// --memory-only skips the timing.  In the same rounds, where perf is
// installed, each of kovrin, the floor and find -type d runs once more
// under perf stat --no-inherit, which counts the program's own CPU and not
// its children's: what each spends itself, which a loaded machine blurs far
// less than wall time.  strace counts the system calls each makes itself.
// --cpu-only does only that; --before PATH times another kovrin beside,
// in the same rounds, for a before and after.  The trees are removed at
// the end.

#include <sys/wait.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// Directories per level of the generated trees.
static const int FANOUT = 10;

struct contender {
	std::string name;
	std::vector<std::string> argv;
	bool cpu = false;             // timed by perf stat for its own CPU
	std::vector<double> seconds;  // wall, or its own CPU where cpu
	std::vector<long> read_kb; // read from disk during each run
	std::vector<bool> ok;      // whether each run ended with status 0
};

static contender contender_of(const std::string &name,
			      const std::vector<std::string> &argv)
{
	contender c;
	c.name = name;
	c.argv = argv;
	return c;
}

// The times of the runs that succeeded: a run cut short by a failure
// would make its contender look fast.
static std::vector<double> ok_seconds(const contender &c)
{
	std::vector<double> v;
	for (size_t i = 0; i < c.seconds.size(); i++)
		if (c.ok[i])
			v.push_back(c.seconds[i]);
	return v;
}

static std::string here;  // folder of this program, where floor lies
static std::string build; // folder of kovrin

// Makes a tree of n directories, root included, breadth first with FANOUT
// children each: every one holds a file, every third a dotted file too;
// every seventh directory name is hidden and every fifth has a dot in it.
static void make_tree(const fs::path &root, long n)
{
	std::vector<fs::path> queue = {root};
	fs::create_directory(root);
	long made = 1;
	for (size_t at = 0; at < queue.size(); at++) {
		const fs::path dir = queue[at]; // a copy: the queue grows below
		std::ofstream(dir / "file.txt") << "x\n";
		if (at % 3 == 0)
			std::ofstream(dir / ".dotfile") << "x\n";
		for (int c = 0; c < FANOUT && made < n; c++, made++) {
			std::string name = made % 7 == 0   ? ".h" + std::to_string(made)
					   : made % 5 == 0 ? "d." + std::to_string(made)
							   : "d" + std::to_string(made);
			queue.push_back(dir / name);
			fs::create_directory(queue.back());
		}
	}
}

// A new tree leaves its blocks to be written back (some 500 MB at 100,000
// directories), which would fall on the first rounds timed: write them now.
static void settle()
{
	sync();
}

// Kilobytes the whole machine has read from its disks so far.  A tree
// whose blocks the machine dropped from its cache is read again by whoever
// walks it next, which the floor never does: rounds that read are marked.
static long disk_read_kb()
{
	std::ifstream in("/proc/vmstat");
	std::string key;
	long value = 0;
	while (in >> key >> value)
		if (key == "pgpgin")
			return value;
	return 0;
}

// Reads below this much are the machine's own business (about 1 MB a
// minute on the machine the results were taken on), not the tree.
static const long TREE_READ_KB = 4096;

// Runs argv in cwd with output to /dev/null; returns wall seconds.
static double run_timed(const std::vector<std::string> &argv,
			const fs::path &cwd, int *status)
{
	std::vector<char *> a;
	for (const std::string &s : argv)
		a.push_back(const_cast<char *>(s.c_str()));
	a.push_back(nullptr);

	auto t0 = std::chrono::steady_clock::now();
	pid_t pid = fork();
	if (pid == 0) {
		int null = open("/dev/null", O_WRONLY);
		dup2(null, 1);
		if (chdir(cwd.c_str()) != 0)
			_exit(126);
		execvp(a[0], a.data());
		_exit(127);
	}
	int st = 0;
	waitpid(pid, &st, 0);
	auto t1 = std::chrono::steady_clock::now();
	*status = st;
	return std::chrono::duration<double>(t1 - t0).count();
}

// Where perf stat writes what it counted, one run at a time.
static std::string perf_out;

// The task-clock that perf stat -x, wrote to perf_out, in seconds; -1
// where there is none.
static double perf_task_clock()
{
	std::ifstream in(perf_out);
	for (std::string line; std::getline(in, line);) {
		if (line.find(",task-clock") == std::string::npos)
			continue;
		return std::atof(line.c_str()) * 1e-3; // msec
	}
	return -1;
}

// Runs argv under perf stat, counting its own CPU and not its children's
// (--no-inherit); gives that CPU in seconds, or -1.
static double run_own_cpu(const std::vector<std::string> &argv,
			  const fs::path &cwd, int *status)
{
	std::vector<std::string> a = {"perf", "stat", "--no-inherit", "-x,",
				      "-e", "task-clock", "-o", perf_out, "--"};
	a.insert(a.end(), argv.begin(), argv.end());
	(void)run_timed(a, cwd, status);
	return perf_task_clock();
}

static double median(std::vector<double> v)
{
	std::sort(v.begin(), v.end());
	size_t n = v.size();
	if (n == 0)
		return NAN; // every run failed: no time to report
	return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The two ran next to each other in every round, so the ratio of each
// round is freer of the machine's drift than the ratio of the medians.
// Gives the rounds' ratios sorted, for their median and spread.
// With clean_only, only rounds in which neither read the disk count.
static std::vector<double> round_ratios(const contender &a, const contender &b,
					bool clean_only)
{
	std::vector<double> r;
	for (size_t i = 0; i < a.seconds.size() && i < b.seconds.size(); i++)
		if (a.ok[i] && b.ok[i] &&
		    (!clean_only || (a.read_kb[i] < TREE_READ_KB &&
				     b.read_kb[i] < TREE_READ_KB)))
			r.push_back(a.seconds[i] / b.seconds[i]);
	std::sort(r.begin(), r.end());
	return r;
}

// Prints the median of the rounds' ratios and the middle half of them
// (lower and upper quartile), which shows how far the noise reaches.
static void print_round_ratios(const contender &a, const contender &b,
			       bool clean_only = false)
{
	std::vector<double> r = round_ratios(a, b, clean_only);
	size_t n = r.size();
	if (n == 0)
		return;
	printf(" (rounds' own ratios: median %.4f, middle half %.4f to %.4f)",
	       median(r), r[n / 4], r[(3 * n) / 4 - (n % 4 == 0 ? 1 : 0)]);
}

// Failed runs are left out of the times and ratios, and said so.
static void print_failures(const std::vector<contender> &cs)
{
	for (const contender &c : cs) {
		long failed = std::count(c.ok.begin(), c.ok.end(), false);
		if (failed > 0)
			printf("  %-8s failed in %ld of %zu rounds; those are left out\n",
			       c.name.c_str(), failed, c.ok.size());
	}
}

// Times every contender rounds times, in a fresh order each round, so that
// none always follows the same one (what a run leaves behind, in caches
// and in the kernel's own clean-up, falls on whoever comes next).
static void time_all(std::vector<contender> *cs, const fs::path &cwd,
		     int rounds)
{
	std::mt19937 shuffle(20261220); // fixed: the same orders every time
	std::vector<size_t> order(cs->size());
	for (size_t i = 0; i < order.size(); i++)
		order[i] = i;
	for (int r = 0; r < rounds; r++) {
		std::shuffle(order.begin(), order.end(), shuffle);
		for (size_t i : order) {
			contender &c = (*cs)[i];
			int st;
			long kb = disk_read_kb();
			double s = c.cpu ? run_own_cpu(c.argv, cwd, &st)
					 : run_timed(c.argv, cwd, &st);
			kb = disk_read_kb() - kb;
			c.seconds.push_back(s);
			bool ok = WIFEXITED(st) && WEXITSTATUS(st) == 0 && s >= 0;
			c.read_kb.push_back(kb);
			c.ok.push_back(ok);
			fprintf(stderr, "  round %d %-12s %8.3f s%s  %ld kB read%s\n",
				r + 1, c.name.c_str(), s, c.cpu ? " CPU" : "",
				kb, ok ? "" : "  (failed)");
		}
	}
}

static std::string slurp(const fs::path &p)
{
	std::ifstream in(p);
	std::stringstream s;
	s << in.rdbuf();
	return s.str();
}

static bool have(const char *cmd)
{
	std::string s = std::string("command -v ") + cmd + " >/dev/null 2>&1";
	return system(s.c_str()) == 0;
}

struct watch {
	long hwm_kb = -1;      // VmHWM at the last command
	long rss_kb = -1;      // highest VmRSS seen while a command ran
	long stack_bytes = -1; // deepest stack pointer below the first one seen
	double own_cpu = -1;   // seconds on a CPU of the process itself
};

// Runs argv with a command that reads the running program's own /proc
// files with shell builtins alone, so that it adds no process of its own:
// $PPID is the program, waiting for its command; the second-last field
// of its syscall file is its stack pointer once it sleeps in that wait (the
// file says "running" until then, as it may under load, so the command
// reads it again until it does), and the first field of its schedstat
// file, read at the last directory, is the time it has spent on a CPU
// itself, in nanoseconds, without that of its commands: what the walk's own
// work costs, which the noise of wall times cannot hide.  Its status file
// gives VmHWM, and VmRSS in every directory: the peak also catches pages
// that a command's start touches in the program's memory before its exec,
// while VmRSS shows what the program itself holds as the walk goes on.
static watch watch_run(std::vector<std::string> argv, const fs::path &root,
		       const fs::path &dir)
{
	watch w;
	fs::remove_all(dir); // the logs of another size would mix in
	fs::create_directories(dir);
	fs::path sp_log = dir / "sp.log", hwm = dir / "hwm", cpu = dir / "cpu";
	// kovrin takes 259 bytes of command line: the folder goes in $W.
	setenv("W", dir.c_str(), 1);
	std::string cmd =
		"while read -r l </proc/$PPID/syscall&&[ \"$l\" = running ];do :;done;"
		"echo \"$l\">>$W/sp.log;"
		"read -r l </proc/$PPID/schedstat;echo \"$l\">$W/cpu;"
		"while read -r k v u;do case $k in VmHWM:)echo $v>$W/hwm;;"
		"VmRSS:)echo $v>>$W/rss;;esac;done </proc/$PPID/status";
	argv.push_back(cmd);
	int st;
	run_timed(argv, root, &st);

	w.hwm_kb = std::atol(slurp(hwm).c_str());
	std::ifstream rss_in(dir / "rss");
	for (long kb; rss_in >> kb;)
		w.rss_kb = std::max(w.rss_kb, kb);
	std::istringstream lines(slurp(sp_log));
	std::string line;
	// Only samples taken in the same system call compare: the one the walk
	// waits in for its command (wait4), a few frames below each level, is
	// the one most samples were taken in, whichever came first.  The stack
	// grows down, so the first level's wait is the highest pointer of that
	// call and the deepest level's the lowest.
	std::map<std::string, std::vector<unsigned long>> by_call;
	while (std::getline(lines, line)) {
		std::vector<std::string> f;
		std::istringstream words(line);
		for (std::string x; words >> x;)
			f.push_back(x);
		if (f.size() != 9)
			continue; // not blocked in a system call, or not permitted
		by_call[f[0]].push_back(
			std::stoul(f[f.size() - 2], nullptr, 16));
	}
	const std::vector<unsigned long> *wait = nullptr;
	for (const auto &c : by_call)
		if (!wait || c.second.size() > wait->size())
			wait = &c.second;
	if (wait) {
		auto range = std::minmax_element(wait->begin(), wait->end());
		w.stack_bytes = (long)(*range.second - *range.first);
	}

	std::string ns = slurp(cpu);
	if (!ns.empty())
		w.own_cpu = std::atof(ns.c_str()) * 1e-9;
	return w;
}

struct heap {
	bool own_alloc_symbols = true; // kovrin's own code imports an allocator
	long allocs = -1, bytes = -1, in_use = -1; // whole process, valgrind
};

static long number_after(const std::string &log, const char *label)
{
	const char *at = strstr(log.c_str(), label);
	if (at == nullptr)
		return -1;
	std::string s(at + strlen(label));
	s.erase(std::remove(s.begin(), s.end(), ','), s.end());
	return std::atol(s.c_str());
}

// Whether kovrin's own code could allocate at all (it imports no
// allocator), and what the whole process took, counted by valgrind.
static heap measure_heap(const std::string &kovrin, const fs::path &root,
			 const fs::path &scratch, bool with_valgrind)
{
	heap h;
	std::string nm = "nm -uD " + kovrin +
			 " | grep -Eq ' (malloc|calloc|realloc|_Znwm|_Znam)@'";
	h.own_alloc_symbols = system(nm.c_str()) == 0;
	if (!with_valgrind || !have("valgrind"))
		return h;
	fs::path vg = scratch / "valgrind.log";
	std::string cmd = "cd '" + root.string() + "' && valgrind --log-file=" +
			  vg.string() + " " + kovrin + " : >/dev/null 2>&1";
	if (system(cmd.c_str()) == -1)
		return h;
	std::string log = slurp(vg);
	h.allocs = number_after(log, "total heap usage:");
	h.bytes = number_after(log, "frees, "); // "N bytes allocated"
	h.in_use = number_after(log, "in use at exit:");
	return h;
}

static bool memory_only = false;
static bool cpu_only = false;
static std::string before; // another kovrin to time beside, or empty

// The system calls argv makes itself, not its children (strace -c without
// -f), or -1 where strace cannot count them.
static long syscalls_of(const std::vector<std::string> &argv,
			const fs::path &cwd, const fs::path &scratch)
{
	fs::path log = scratch / "strace.log";
	std::vector<std::string> a = {"strace", "-c", "-o", log.string()};
	a.insert(a.end(), argv.begin(), argv.end());
	int st;
	(void)run_timed(a, cwd, &st);
	std::ifstream in(log);
	long calls = -1;
	// The last line, "100.00 seconds usecs/call calls [errors] total".
	for (std::string line; std::getline(in, line);) {
		std::istringstream f(line);
		std::vector<std::string> w;
		for (std::string x; f >> x;)
			w.push_back(x);
		if (w.size() >= 5 && w.back() == "total")
			calls = std::atol(w[3].c_str());
	}
	return calls;
}

// The own CPU a directory of each program perf timed, the medians of the
// rounds, and kovrin's less the floor's beside find's: what kovrin itself
// does above starting the interpreter, against what a walk of the tree
// that starts nothing costs.  Then the system calls a directory of each.
static void print_own_cpu(const std::vector<contender> &cs, long n,
			  const fs::path &root, const fs::path &scratch)
{
	std::map<std::string, double> per_dir;
	printf("  own CPU per directory (perf stat --no-inherit, median of the"
	       " rounds):");
	for (const contender &c : cs) {
		if (!c.cpu)
			continue;
		per_dir[c.name] = median(ok_seconds(c)) / (double)n * 1e6;
		printf(" %s %.1f us,", c.name.c_str(), per_dir[c.name]);
	}
	printf("\n");
	for (const char *k : {"kovrin", "before"}) {
		std::string name = std::string(k) + " cpu";
		if (per_dir.count(name) && per_dir.count("floor cpu") &&
		    per_dir.count("find -type d"))
			printf("  %s's own CPU less the floor's: %.1f us per directory,"
			       " find -type d's %.1f us\n",
			       k, per_dir[name] - per_dir["floor cpu"],
			       per_dir["find -type d"]);
	}
	if (!have("strace"))
		return;
	printf("  system calls per directory (strace -c, the program itself):");
	for (const contender &c : cs)
		if (c.cpu) {
			long calls = syscalls_of(c.argv, root, scratch);
			if (calls >= 0)
				printf(" %s %.1f,", c.name.c_str(),
				       (double)calls / (double)n);
		}
	printf("\n");
}

static void bench_native(long n, int rounds, const fs::path &scratch)
{
	fs::path root = scratch / ("tree" + std::to_string(n));
	make_tree(root, n);
	settle();
	std::string kovrin = build + "/kovrin";

	std::vector<contender> cs = {
		contender_of("kovrin", {kovrin, ":"}),
		contender_of("floor", {here + "/floor", std::to_string(n), ":"}),
		contender_of("find", {"find", ".", "-type", "d", "-exec", "sh", "-c",
				      "cd \"$1\" && :", "_", "{}", ";"}),
	};
	if (have("fdfind"))
		cs.push_back(contender_of("fd", {"fdfind", "-H", "-I", "-t", "d",
						 "-j1", "-x", "sh", "-c",
						 "cd \"$1\" && :", "_", "{}"}));
	if (!before.empty())
		cs.push_back(contender_of("before", {before, ":"}));
	if (cpu_only)
		cs.clear();
	size_t walls = cs.size();
	if (have("perf")) {
		std::vector<contender> cpu = {
			contender_of("kovrin cpu", {kovrin, ":"}),
			contender_of("floor cpu", {here + "/floor", std::to_string(n), ":"}),
			contender_of("find -type d", {"find", ".", "-type", "d"}),
		};
		if (!before.empty())
			cpu.push_back(contender_of("before cpu", {before, ":"}));
		for (contender &c : cpu) {
			c.cpu = true;
			cs.push_back(c);
		}
	}
	fprintf(stderr, "%ld directories, %d rounds\n", n, rounds);
	if (!memory_only)
		time_all(&cs, root, rounds);
	if (cpu_only) {
		printf("\n%ld directories (median of %d rounds)\n", n, rounds);
		print_own_cpu(cs, n, root, scratch);
		fflush(stdout);
		fs::remove_all(root);
		return;
	}
	watch wk = watch_run({kovrin}, root, scratch / "watch-kovrin");
	watch wf = watch_run({here + "/floor", std::to_string(n)}, root,
			     scratch / "watch-floor");
	heap h = measure_heap(kovrin, root, scratch, n <= 10000);
	int depth = 0;
	for (auto it = fs::recursive_directory_iterator(root);
	     it != fs::recursive_directory_iterator(); ++it)
		depth = std::max(depth, it.depth() + 1);

	printf("\n%ld directories, depth %d", n, depth);
	if (!memory_only) {
		double k = median(ok_seconds(cs[0])), f = median(ok_seconds(cs[1]));
		printf(" (median of %d rounds)\n", rounds);
		for (size_t i = 0; i < walls; i++)
			printf("  %-8s %9.3f s\n", cs[i].name.c_str(),
			       median(ok_seconds(cs[i])));
		printf("  kovrin/floor %.4f", k / f);
		print_round_ratios(cs[0], cs[1]);
		printf("\n");
		print_failures(cs);
		size_t clean = round_ratios(cs[0], cs[1], true).size();
		printf("  rounds in which neither read the disk: %zu of %d", clean,
		       rounds);
		if (clean > 0)
			print_round_ratios(cs[0], cs[1], true);
		printf("\n");
		for (const contender &c : cs) {
			long most = *std::max_element(c.read_kb.begin(), c.read_kb.end());
			if (most >= TREE_READ_KB)
				printf("  %-8s read the disk in %ld of %d rounds, at most %.1f MB\n",
				       c.name.c_str(),
				       (long)std::count_if(c.read_kb.begin(), c.read_kb.end(),
							   [](long kb) { return kb >= TREE_READ_KB; }),
				       rounds, most / 1024.0);
		}
		for (size_t i = 2; i < walls; i++)
			printf("  kovrin/%-5s %.4f\n", cs[i].name.c_str(),
			       k / median(ok_seconds(cs[i])));
		printf("  kovrin above floor per directory, wall: %.1f us\n",
		       (k - f) / (double)n * 1e6);
		if (walls < cs.size())
			print_own_cpu(cs, n, root, scratch);
	} else {
		printf("\n");
	}
	if (wk.own_cpu >= 0 && wf.own_cpu >= 0) {
		double extra = (wk.own_cpu - wf.own_cpu) / (double)n;
		printf("  own CPU per directory, without the commands: kovrin %.1f us,"
		       " floor %.1f us, kovrin's own work %.1f us",
		       wk.own_cpu / (double)n * 1e6, wf.own_cpu / (double)n * 1e6,
		       extra * 1e6);
		if (!memory_only)
			printf(" (%.2f%% of the floor's time per directory)",
			       extra / (median(ok_seconds(cs[1])) / (double)n) * 100);
		printf("\n");
	} else {
		printf("  own CPU: not readable (no schedstat)\n");
	}
	printf("  kovrin peak resident memory (VmHWM): %ld kB (floor %ld kB)\n",
	       wk.hwm_kb, wf.hwm_kb);
	printf("  kovrin resident memory while its commands ran, highest of every"
	       " directory's VmRSS: %ld kB (floor %ld kB)\n",
	       wk.rss_kb, wf.rss_kb);
	if (wk.stack_bytes >= 0)
		printf("  kovrin stack below the first level, deepest: %ld bytes\n",
		       wk.stack_bytes);
	else
		printf("  kovrin stack: not readable (needs ptrace access)\n");
	printf("  allocator imported by kovrin's own code: %s\n",
	       h.own_alloc_symbols ? "yes" : "none");
	if (h.allocs >= 0)
		printf("  heap of the whole process (valgrind): %ld allocs, %ld bytes,"
		       " %ld in use at exit\n",
		       h.allocs, h.bytes, h.in_use);
	fflush(stdout);
	fs::remove_all(root);
}

// Under Wine only ratios mean anything: both programs pay the same Wine
// start, and cmd.exe runs the ":" of both.
static void bench_wine(long n, int rounds, const fs::path &scratch)
{
	fs::path root = scratch / ("wtree" + std::to_string(n));
	make_tree(root, n);
	settle();
	std::string win = std::string(KOVRIN_SOURCE_DIR) + "/build/windows";
	std::string run = std::string(KOVRIN_SOURCE_DIR) + "/cmake/wine-run.sh";
	if (!fs::exists(win + "/kovrin.exe") ||
	    !fs::exists(win + "/bench/floor.exe")) {
		printf("\nWine: build/windows lacks kovrin.exe or floor.exe\n");
		return;
	}
	setenv("WINEPREFIX", (fs::canonical(win) / "wineprefix").c_str(), 1);
	std::vector<contender> cs = {
		contender_of("kovrin", {"sh", run, win + "/kovrin.exe", ":"}),
		contender_of("floor", {"sh", run, win + "/bench/floor.exe",
				       std::to_string(n), ":"}),
	};
	fprintf(stderr, "Wine, %ld directories, %d rounds\n", n, rounds);
	time_all(&cs, root, rounds);
	double k = median(ok_seconds(cs[0])), f = median(ok_seconds(cs[1]));
	printf("\nWindows build under Wine, %ld directories (median of %d rounds)\n",
	       n, rounds);
	printf("  kovrin.exe/floor.exe %.4f", k / f);
	print_round_ratios(cs[0], cs[1]);
	printf("\n");
	print_failures(cs);
	fs::remove_all(root);
}

int main(int argc, char **argv)
{
	std::vector<long> sizes = {1000, 10000, 100000};
	int rounds = 0;
	bool wine = false;

	for (int i = 1; i < argc; i++) {
		std::string a = argv[i];
		if (a == "--sizes" && i + 1 < argc) {
			sizes.clear();
			std::istringstream s(argv[++i]);
			for (std::string x; std::getline(s, x, ',');)
				sizes.push_back(std::atol(x.c_str()));
		} else if (a == "--rounds" && i + 1 < argc) {
			rounds = std::atoi(argv[++i]);
		} else if (a == "--wine") {
			wine = true;
		} else if (a == "--memory-only") {
			memory_only = true;
		} else if (a == "--cpu-only") {
			cpu_only = true;
		} else if (a == "--before" && i + 1 < argc) {
			before = fs::absolute(argv[++i]).string();
		} else {
			fprintf(stderr, "usage: bench [--sizes N,...] [--rounds R] [--wine]"
				" [--memory-only] [--cpu-only] [--before PATH]\n");
			return 2;
		}
	}
	here = fs::canonical("/proc/self/exe").parent_path().string();
	build = here + "/..";
	fs::path scratch = fs::temp_directory_path() / ("kovrin-bench-" +
						       std::to_string(getpid()));
	fs::create_directories(scratch);
	perf_out = (scratch / "perf.out").string();

	long cores = sysconf(_SC_NPROCESSORS_ONLN);
	printf("kovrin benchmark: %ld cores\n", cores);
	for (long n : sizes)
		bench_native(n, rounds > 0 ? rounds : n >= 100000 ? 5 : n >= 10000 ? 11 : 21,
			     scratch);
	if (wine)
		bench_wine(1000, rounds > 0 ? rounds : 5, scratch);
	fs::remove_all(scratch);
	return 0;
}
