// floor N [COMMAND]: runs COMMAND (default ":") through system() N times in
// the working directory, walking nothing.  The cost of a walk that starts
// the interpreter once per directory cannot go below this.

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
	if (argc < 2) {
		printf("usage: floor N [COMMAND]\n");
		return 2;
	}
	long n = strtol(argv[1], nullptr, 10);
	const char *cmd = argc > 2 ? argv[2] : ":";

	for (long i = 0; i < n; i++)
		if (system(cmd) == -1) // NOLINT(cert-env33-c): the point of it
			return 1;
	return 0;
}
