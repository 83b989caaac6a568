// A library to preload into kovrin that hides openat2, as a kernel before
// Linux 5.6 or a sandbox that filters it does: every other system call
// goes through as it came.  kovrin then proves a folder's place name by
// name, which the tests try as well.

#include <sys/syscall.h>

#include <dlfcn.h>

#include <cerrno>
#include <cstdarg>

// Six arguments, the most a system call takes on Linux, passed on whether
// the caller gave them or not, as the C library's own syscall reads them.
enum { SYSCALL_ARGUMENTS = 6 };

// NOLINTNEXTLINE(cert-dcl50-cpp): the C library's variadic call, replaced
extern "C" long syscall(long number, ...)
{
	using syscall_fn = long (*)(long, ...);
	static const syscall_fn next =
		reinterpret_cast<syscall_fn>(dlsym(RTLD_NEXT, "syscall"));
	long a[SYSCALL_ARGUMENTS];
	va_list ap;

	va_start(ap, number);
	for (long &x : a)
		x = va_arg(ap, long);
	va_end(ap);
	if (number == SYS_openat2) {
		errno = ENOSYS;
		return -1;
	}
	return next(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}
