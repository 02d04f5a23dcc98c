#pragma once
// Starting helper programs from tests: arguments go straight to exec, never through a shell.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

extern char** environ;

namespace kestrune::test {

// Starts `args` (looked up on PATH). With `stdoutPipe`, the child's standard output is the write end of a
// new pipe and *stdoutPipe its read end. Returns the pid, or -1.
inline pid_t spawnChild(const std::vector<std::string>& args, int* stdoutPipe = nullptr, bool quiet = false) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int fds[2] = {-1, -1};
    if (stdoutPipe) {
        if (pipe2(fds, O_CLOEXEC) != 0) return -1;
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    }
    if (quiet) {
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        if (!stdoutPipe) posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    if (stdoutPipe) {
        close(fds[1]);
        if (pid == -1) {
            close(fds[0]);
        } else {
            *stdoutPipe = fds[0];
        }
    }
    return pid;
}

// Runs `args` to the end; its exit status, or -1 when it could not start or was killed.
inline int runChild(const std::vector<std::string>& args, bool quiet = true) {
    pid_t pid = spawnChild(args, nullptr, quiet);
    if (pid == -1) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) == -1) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs `args` to the end with its standard output collected in *output (its standard error is left
// alone); its exit status, or -1 when it could not start or was killed.
inline int runChildOutput(const std::vector<std::string>& args, std::string* output) {
    int pipe = -1;
    const pid_t pid = spawnChild(args, &pipe);
    if (pid == -1) return -1;
    char buffer[4096];
    for (ssize_t n; (n = read(pipe, buffer, sizeof buffer)) != 0;) {
        if (n > 0)
            output->append(buffer, static_cast<std::size_t>(n));
        else if (errno != EINTR)
            break;
    }
    close(pipe);
    int status = 0;
    while (waitpid(pid, &status, 0) == -1) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline void stopChild(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
}

}  // namespace kestrune::test
