// A run that a signal ends at a moment the test chooses: the configuration write-back's
// temporary file, the terminal's settings at the token prompt and the progress line on the
// terminal are put right.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "harness.hpp"

namespace zem::e2e {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct SignalCase {
    const char* name;
    int signal;
};
const SignalCase kSignals[] = {{"SIGINT", SIGINT}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}};

// zem started in the sandbox with `stdinFd` as standard input (-1: /dev/null), its standard
// output on a pipe and its standard error on `stderrFd` (-1: /dev/null).
class Running {
public:
    Running(const Sandbox& box, const std::vector<std::string>& args, int stdinFd,
            const std::map<std::string, std::string>& env = {}, int stderrFd = -1) {
        int out[2];
        if (pipe(out) != 0) throw std::runtime_error("pipe failed");
        m_pid = spawnZem(
            {.args = args, .cwd = box.cwd(), .home = box.home(), .env = env, .in = stdinFd, .out = out[1], .err = stderrFd});
        close(out[1]);
        m_out = out[0];
        fcntl(m_out, F_SETFL, fcntl(m_out, F_GETFL) | O_NONBLOCK);
    }
    ~Running() {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        close(m_out);
    }

    // Waits up to 10 s for `ready`, collecting standard output meanwhile.
    bool waitFor(const std::function<bool()>& ready) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < deadline) {
            char buf[4096];
            ssize_t n = read(m_out, buf, sizeof buf);
            if (n > 0) m_stdout.append(buf, static_cast<std::size_t>(n));
            if (ready()) return true;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }

    // Sends `signal` and returns the wait status.
    int signalAndWait(int signal) {
        kill(m_pid, signal);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
        return status;
    }

    const std::string& out() const { return m_stdout; }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    std::string m_stdout;
};

std::vector<std::string> entriesOf(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Login's write-back, stopped by a signal when the new file is written out in full beside the
// old one: the temporary file (holding the new token) goes, the old file stays as it was, and
// the signal still ends the process.
TEST(ConfigInterrupt, SignalDuringTheWriteBackRemovesTheTemporaryFile) {
    for (const auto& c : kSignals) {
        SCOPED_TRACE(c.name);
        StubServer server;
        server.reply("GET", "/api", 200, "");
        server.reply("GET", "/api/version", 200, R"({"version":"1.2.3"})");
        Sandbox box;
        const std::string before = "host: http://old.example\ntoken: old\n";
        box.writeFile(".zem.yaml", before);
        Running zem(box, {"login", "--host=" + server.url(), "--token=new-secret"}, -1,
                    {{"LD_PRELOAD", ZEM_PAUSE_FSYNC_SHIM}, {"ASAN_OPTIONS", "verify_asan_link_order=0"}});
        auto temporaryStands = [&] {
            for (const auto& name : entriesOf(box.cwd()))
                if (name.starts_with("..zem.yaml.tmp-")) return true;
            return false;
        };
        ASSERT_TRUE(zem.waitFor(temporaryStands)) << "no temporary file appeared";
        const int status = zem.signalAndWait(c.signal);
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), c.signal);
        EXPECT_EQ(entriesOf(box.cwd()), std::vector<std::string>{".zem.yaml"});
        EXPECT_EQ(box.readFile(".zem.yaml"), before);
        server.verify();
    }
}

bool echoOn(int terminal) {
    termios settings{};
    EXPECT_EQ(tcgetattr(terminal, &settings), 0);
    return (settings.c_lflag & ECHO) != 0;
}

// The token prompt switches the terminal's echo off; every way out of it switches it back
// on: a signal that ends the process, and the end of input.
TEST(ConfigInterrupt, EveryWayOutOfTheTokenPromptRestoresTheTerminal) {
    struct Case {
        const char* name;
        int signal;  // 0: the input ends instead (Ctrl-D)
    };
    const Case cases[] = {{"SIGINT", SIGINT}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"end of input", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox box;
        int master = -1, slave = -1;
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        ASSERT_TRUE(echoOn(master));
        {
            Running zem(box, {"login", "--host=http://127.0.0.1:1"}, slave);
            ASSERT_TRUE(zem.waitFor([&] { return zem.out() == "Token: " && !echoOn(master); })) << zem.out();
            int status = 0;
            if (c.signal != 0) {
                status = zem.signalAndWait(c.signal);
                ASSERT_TRUE(WIFSIGNALED(status)) << status;
                EXPECT_EQ(WTERMSIG(status), c.signal);
            } else {
                ASSERT_EQ(write(master, "\x04", 1), 1);
                // The line break the hidden input leaves out, then the one before the error line.
                ASSERT_TRUE(zem.waitFor([&] { return zem.out() == "Token: \n\n"; })) << zem.out();
                status = zem.signalAndWait(0);
                ASSERT_TRUE(WIFEXITED(status));
                EXPECT_EQ(WEXITSTATUS(status), 1);
            }
        }
        EXPECT_TRUE(echoOn(master));
        close(slave);
        close(master);
    }
}

// A signal that ends a fetch of every page while the progress line stands on the terminal
// erases the line first: the terminal is left with nothing on it and the cursor at the row's start.
TEST(ConfigInterrupt, ASignalErasesTheProgressLine) {
    for (const auto& c : kSignals) {
        SCOPED_TRACE(c.name);
        StubServer server;
        std::string items;
        for (int i = 1; i <= 200; ++i) items += (i > 1 ? "," : "") + std::string(R"({"id":)") + std::to_string(i) + "}";
        server.add(
            Stub{.method = "GET", .path = "/api/groups", .body = R"({"items":[)" + items + "]}", .repeat = true});
        Sandbox box;
        box.configure(server);
        int master = -1, slave = -1;
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        termios raw{};
        tcgetattr(slave, &raw);
        cfmakeraw(&raw);
        tcsetattr(slave, TCSANOW, &raw);
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
        std::string shown;
        auto drain = [&] {
            char buf[4096];
            for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;) shown.append(buf, static_cast<std::size_t>(n));
        };
        {
            Running zem(box, {"group", "ls", "--page-size=all"}, -1, {}, slave);
            ASSERT_TRUE(zem.waitFor([&] {
                drain();
                return shown.find("Fetched 1 page, 200 records") != std::string::npos;
            })) << shown;
            const int status = zem.signalAndWait(c.signal);
            ASSERT_TRUE(WIFSIGNALED(status)) << status;
            EXPECT_EQ(WTERMSIG(status), c.signal);
        }
        // What the run wrote last may still be on its way through the terminal: read until it
        // stays quiet for half a second.
        for (pollfd p{master, POLLIN, 0}; poll(&p, 1, 500) > 0;) {
            char buf[4096];
            const ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0) break;
            shown.append(buf, static_cast<std::size_t>(n));
        }
        // The last frame, then blanks over all of it between two carriage returns.
        const auto erased = shown.rfind('\r', shown.size() - 2);
        ASSERT_TRUE(shown.ends_with('\r') && erased != std::string::npos) << shown;
        const std::string blanks = shown.substr(erased + 1, shown.size() - erased - 2);
        const auto frame = shown.rfind('\r', erased - 1);
        EXPECT_EQ(blanks, std::string(blanks.size(), ' ')) << shown;
        EXPECT_GE(blanks.size(), erased - frame - 1) << shown;
        close(slave);
        close(master);
    }
}

}  // namespace
}  // namespace zem::e2e
