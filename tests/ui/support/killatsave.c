/* Preloaded into a child of the whole-program tests: ends the process with SIGKILL as it is about
 * to make its K-th file under a folder appear (rename, renameat, renameat2 or linkat onto a path
 * below ZEB_KILL_FOLDER), as a crash or a power cut at that point would. ZEB_KILL_AT=K (0: never)
 * chooses the call; ZEB_KILL_LOG names a file that gets one line per such call, "<n> <path>", so a
 * run without a kill tells how many there are. Counts over all threads, in the order of the calls.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static atomic_long calls;

static void before_save(const char *target) {
    const char *folder = getenv("ZEB_KILL_FOLDER");
    if (!folder || !*folder || !target || strncmp(target, folder, strlen(folder)) != 0) return;
    const long n = atomic_fetch_add(&calls, 1) + 1;
    const char *log = getenv("ZEB_KILL_LOG");
    if (log && *log) {
        char line[4200];
        const int length = snprintf(line, sizeof line, "%ld %s\n", n, target);
        const int fd = open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd >= 0) {
            if (length > 0) (void)!write(fd, line, (size_t)length < sizeof line ? (size_t)length : sizeof line - 1);
            close(fd);
        }
    }
    const char *at = getenv("ZEB_KILL_AT");
    if (at && atol(at) == n) raise(SIGKILL);
}

#define NEXT(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))

int rename(const char *from, const char *to) {
    before_save(to);
    return NEXT(rename)(from, to);
}

int renameat(int fromDir, const char *from, int toDir, const char *to) {
    before_save(to);
    return NEXT(renameat)(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char *from, int toDir, const char *to, unsigned flags) {
    before_save(to);
    return NEXT(renameat2)(fromDir, from, toDir, to, flags);
}

int linkat(int fromDir, const char *from, int toDir, const char *to, int flags) {
    before_save(to);
    return NEXT(linkat)(fromDir, from, toDir, to, flags);
}
