/* Preloaded into the game by the kill test: the Nth write to a SQLite log file ("-wal")
 * writes only half its bytes and then the process is killed with SIGKILL, as if power went
 * out inside a save write. N comes from UNEARTH_KILL_AT_LOG_WRITE. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

static long writes_left = -2; /* -2: not read yet, -1: off */

static int is_log(int fd) {
  char link[64], path[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, path, sizeof path - 1);
  if (n < 4) return 0;
  path[n] = '\0';
  return strcmp(path + n - 4, "-wal") == 0;
}

/* Whether this write to `fd` is the one to die in. */
static int dies_now(int fd) {
  if (writes_left == -2) {
    const char* n = getenv("UNEARTH_KILL_AT_LOG_WRITE");
    writes_left = n ? atol(n) : -1;
  }
  if (writes_left < 0 || !is_log(fd)) return 0;
  return --writes_left == 0;
}

typedef ssize_t (*pwrite_fn)(int, const void*, size_t, off_t);
typedef ssize_t (*write_fn)(int, const void*, size_t);

ssize_t pwrite64(int fd, const void* buf, size_t count, off_t offset) {
  static pwrite_fn real;
  if (!real) real = (pwrite_fn)dlsym(RTLD_NEXT, "pwrite64");
  if (dies_now(fd)) {
    real(fd, buf, count / 2, offset);
    raise(SIGKILL);
  }
  return real(fd, buf, count, offset);
}

ssize_t pwrite(int fd, const void* buf, size_t count, off_t offset) {
  static pwrite_fn real;
  if (!real) real = (pwrite_fn)dlsym(RTLD_NEXT, "pwrite");
  if (dies_now(fd)) {
    real(fd, buf, count / 2, offset);
    raise(SIGKILL);
  }
  return real(fd, buf, count, offset);
}

ssize_t write(int fd, const void* buf, size_t count) {
  static write_fn real;
  if (!real) real = (write_fn)dlsym(RTLD_NEXT, "write");
  if (dies_now(fd)) {
    real(fd, buf, count / 2);
    raise(SIGKILL);
  }
  return real(fd, buf, count);
}
