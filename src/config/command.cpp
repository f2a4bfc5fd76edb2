/*
 * Runs a shell command in a child process and collects its standard output through a pipe until
 * end of output, the size cap or the deadline. The parent then closes the pipe, kills the process
 * group if a limit was hit, reaps the child, and only after that turns the outcome into a token or
 * an error.
 */
#include "config/command.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "util/strings.hpp"

namespace zem::config {
namespace {

constexpr std::size_t kMaxOutput = 1 << 20;

}  // namespace

Result<std::string> runTokenCommand(const std::string& command, std::chrono::milliseconds limit) {
    int out[2];
    // O_CLOEXEC closes both pipe ends when the child executes the shell. The copy that dup2 puts
    // on standard output does not carry the flag and stays open.
    if (::pipe2(out, O_CLOEXEC) != 0) return fail(std::string("token_command could not be started: ") + std::strerror(errno));
    const pid_t pid = ::fork();
    if (pid < 0) {
        // Saved first because the close calls may overwrite errno.
        const int error = errno;
        ::close(out[0]);
        ::close(out[1]);
        return fail(std::string("token_command could not be started: ") + std::strerror(error));
    }
    if (pid == 0) {
        // Its own process group, so that a command past its time is stopped with whatever it started.
        ::setpgid(0, 0);
        int devNull = ::open("/dev/null", O_RDWR);
        ::dup2(devNull, STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(devNull, STDERR_FILENO);
        // A blocked signal mask and an ignored SIGPIPE would both survive exec, so they are reset
        // for the command.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::signal(SIGPIPE, SIG_DFL);
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::setpgid(pid, pid);
    ::close(out[1]);
    std::string output;
    bool overflow = false, timedOut = false;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
        // Recomputed on each pass, so interrupted polls and slow output cannot extend the limit.
        // Less than one millisecond left rounds down to 0 and counts as timed out.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd fd{out[0], POLLIN, 0};
        int ready = ::poll(&fd, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) continue;
        char buffer[4096];
        ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        // Checked before appending, so `output` never exceeds the cap; exactly 1 MiB is still
        // accepted.
        if (output.size() + static_cast<std::size_t>(n) > kMaxOutput) {
            overflow = true;
            break;
        }
        output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    // The negative pid addresses the whole group. The child has not been reaped yet, so its pid
    // cannot have been reused.
    if (timedOut || overflow) ::kill(-pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Tested before the status, which would otherwise report the SIGKILL sent above. A limit of
    // 5000 ms reads "5 s", 1500 ms reads "1500 ms".
    if (timedOut) {
        const auto count = limit.count();
        const std::string within = count % 1000 == 0 ? std::to_string(count / 1000) + " s" : std::to_string(count) + " ms";
        return fail("token_command did not finish within " + within + " and was stopped");
    }
    if (overflow) return fail("token_command printed more than 1 MiB");
    if (WIFSIGNALED(status)) return fail("token_command was ended by signal " + std::to_string(WTERMSIG(status)));
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (code != 0) return fail("token_command failed with exit status " + std::to_string(code));
    std::string token(trim(output));
    if (token.empty()) return fail("token_command printed no token (exit status 0)");
    return token;
}

}  // namespace zem::config
