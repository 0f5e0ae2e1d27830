// One program run as a child process and measured from outside: its exit,
// its processor time (user and system, from wait4), its wall time and its
// peak resident set (wait4's ru_maxrss). The benchmarks that time the
// plumo program as a whole, start to exit, share it.
#pragma once

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

struct ChildRun {
  std::string fault;  // empty when the child ran and exited 0
  double cpuSeconds = 0;
  double wallMs = 0;
  double peakResidentKb = 0;
};

// Runs arguments[0] with arguments and waits for it.
inline ChildRun runChild(const std::vector<std::string>& arguments) {
  ChildRun run;
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
    run.fault = "could not start " + arguments[0];
    return run;
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) {
    run.fault = "lost " + arguments[0];
    return run;
  }
  run.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  run.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  run.peakResidentKb = double(usage.ru_maxrss);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) run.fault = arguments[0] + " did not exit 0";
  return run;
}

}  // namespace bench
