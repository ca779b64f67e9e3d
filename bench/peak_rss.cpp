// peak_rss COMMAND [ARGUMENTS...]: runs the command with this program's
// standard streams and prints its peak resident memory in KiB on standard
// error, "peak_rss_kib N", once it has ended; exits with its status.
//
// The command is started with posix_spawn from this small process, whose
// own few pages are all that the child's count can inherit before exec.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>

extern char** environ;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: peak_rss COMMAND [ARGUMENTS...]\n", stderr);
    return 2;
  }
  pid_t child;
  if (posix_spawnp(&child, argv[1], nullptr, nullptr, argv + 1, environ) != 0) {
    std::perror(argv[1]);
    return 127;
  }
  int status = 0;
  struct rusage usage;
  if (wait4(child, &status, 0, &usage) < 0) {
    std::perror("wait4");
    return 127;
  }
  std::fprintf(stderr, "peak_rss_kib %ld\n", usage.ru_maxrss);
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + WTERMSIG(status);
}
