// Runs the built varc binary in a child process with its output captured.
#include "tests/varc_run.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

extern char** environ;

namespace {

// Called in the child between fork and exec, so the test's own environment stays as it is. A
// setting is cut at its first =, so a value may hold more of them; of two settings of one name the
// later one counts.
void apply_environment(const Environment& environment) {
  for (const std::string& setting : environment) {
    size_t equals = setting.find('=');
    if (equals == std::string::npos)
      unsetenv(setting.c_str());
    else
      setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
  }
}

// The monotonic clock does not jump when the system time is set, so a deadline keeps its length.
int64_t now_ms() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

// Reads both pipes to their ends, so that neither child stream can block the other.
// With a deadline (ms of the monotonic clock, -1 for none), gives up at it: false.
bool drain(int out_fd, int err_fd, VarcRun& run, int64_t deadline = -1) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* sinks[2] = {&run.out, &run.err};
  int open_count = 2;
  char buffer[65536];
  while (open_count > 0) {
    int wait = -1;
    if (deadline >= 0) {
      int64_t left = deadline - now_ms();
      if (left <= 0) {
        for (pollfd& fd : fds)
          if (fd.fd >= 0) close(fd.fd);
        return false;
      }
      wait = static_cast<int>(left);
    }
    if (poll(fds, 2, wait) < 0) break;
    for (int i = 0; i < 2; ++i) {
      // poll passes over a negative descriptor and sets its revents to 0, so a stream that has
      // ended is skipped while the other is still read.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
  return true;
}

}  // namespace

// When a pipe cannot be made the pid stays -1, and the finish functions then return at once with
// status -1.
RunningProgram start_program(const std::string& binary, const std::vector<std::string>& args,
                             const Environment& environment, const Prepare& prepare) {
  int out_pipe[2], err_pipe[2];
  RunningProgram program;
  if (pipe(out_pipe) != 0) return program;
  if (pipe(err_pipe) != 0) {
    close(out_pipe[0]);
    close(out_pipe[1]);
    return program;
  }
  pid_t child = fork();
  if (child == 0) {
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    close(out_pipe[0]);
    close(err_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[1]);
    // Input comes from /dev/null, so a program that reads it meets its end at once instead of
    // waiting on the test's terminal.
    int null_fd = open("/dev/null", O_RDONLY);
    if (null_fd >= 0) dup2(null_fd, 0);
    apply_environment(environment);
    if (prepare) prepare(getpid());
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(binary.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    // Reached when execv fails; the test sees status 127. _exit skips the exit handlers and the
    // unwritten output buffers that the child copied from the test process.
    _exit(127);
  }
  // While the parent held a write end itself, the pipes would not come to their end and drain
  // would go on waiting.
  close(out_pipe[1]);
  close(err_pipe[1]);
  program.pid = child;
  program.out_fd = out_pipe[0];
  program.err_fd = err_pipe[0];
  return program;
}

VarcRun finish_program(RunningProgram& program) {
  VarcRun run;
  if (program.pid < 0) return run;
  // The output is read before the wait, because a child blocked on a full pipe would not end.
  drain(program.out_fd, program.err_fd, run);
  int status = 0;
  waitpid(program.pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // Marks the program as collected, so that a second call returns at once and does not wait for it
  // again.
  program.pid = -1;
  return run;
}

VarcRun finish_program_within(RunningProgram& program, int seconds) {
  VarcRun run;
  if (program.pid < 0) return run;
  int64_t deadline = now_ms() + int64_t{seconds} * 1000;
  bool drained = drain(program.out_fd, program.err_fd, run, deadline);
  // Output may end before the program does; it still has until the deadline.
  while (drained && !program_has_ended(program) && now_ms() < deadline) usleep(1000);
  // A deadline met while draining does not decide this: a program that has ended by now keeps its
  // own status. One that is killed here gives 128 + 9 = 137.
  if (!program_has_ended(program)) {
    kill(program.pid, SIGKILL);
    run.timed_out = true;
  }
  int status = 0;
  waitpid(program.pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  program.pid = -1;
  return run;
}

bool program_has_ended(const RunningProgram& program) {
  siginfo_t info{};
  // WNOWAIT leaves the child for waitpid to collect later. With WNOHANG, waitid also returns 0
  // while the child still runs, but si_pid is then 0, hence the comparison.
  return waitid(P_PID, static_cast<id_t>(program.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == program.pid;
}

VarcRun run_program(const std::string& binary, const std::vector<std::string>& args,
                    const Environment& environment, const Prepare& prepare) {
  RunningProgram program = start_program(binary, args, environment, prepare);
  return finish_program(program);
}

VarcRun run_program(const std::string& binary, const std::vector<std::string>& args,
                    const Environment& environment) {
  return run_program(binary, args, environment, nullptr);
}

std::string work_file_name(pid_t pid) {
  char name[32];
  // Process 70000 is 0x11170; cut to 16 bits it is 0x1170, which gives ltmp1170.$$$.
  snprintf(name, sizeof name, "ltmp%x.$$$", static_cast<unsigned>(pid) & 0xFFFF);
  return name;
}

const std::string& varc_binary() {
  static const std::string path = VARC_BINARY;
  return path;
}

const std::string& varc_faults_binary() {
  static const std::string path = VARC_FAULTS_BINARY;
  return path;
}

VarcRun run_varc(const std::vector<std::string>& args, const Environment& environment) {
  return run_program(varc_binary(), args, environment);
}

VarcRun run_varc_faults(const std::vector<std::string>& args, const Environment& environment) {
  return run_program(varc_faults_binary(), args, environment);
}

std::string banner_text() {
  return "\nVELK VARC  Ver 2.5\n"
         "Librarian of the program libraries of the VELK run time\n"
         "Adds, deletes, lists and extracts library members\n\n";
}
