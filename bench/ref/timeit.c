/* Runs one command and reports its wall time and peak resident memory.
 * The bench script is a large process; a command it forks itself starts as a
 * copy of it, which adds the cost of that fork to the time and the script's
 * own memory to the command's peak. Forked from this small program, neither
 * happens.
 *   timeit FD COMMAND [ARGS...]
 * writes "SECONDS MAXRSS_KIB EXIT_STATUS" and a line feed to the file
 * descriptor FD; the command keeps this program's standard streams. */
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char **argv) {
  if (argc < 3) return 2;
  int fd = atoi(argv[1]);
  struct timespec t0, t1;
  clock_gettime(CLOCK_MONOTONIC, &t0);
  pid_t pid = fork();
  if (pid < 0) return 2;
  if (pid == 0) {
    close(fd);
    execvp(argv[2], argv + 2);
    _exit(127);
  }
  int status;
  struct rusage ru;
  if (wait4(pid, &status, 0, &ru) < 0) return 2;
  clock_gettime(CLOCK_MONOTONIC, &t1);
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  dprintf(fd, "%.9f %ld %d\n",
          (double)(t1.tv_sec - t0.tv_sec) + (double)(t1.tv_nsec - t0.tv_nsec) / 1e9, ru.ru_maxrss,
          code);
  return 0;
}
