/*
 * Starts child processes for the scenarios and collects what they print. A StandIn forks the
 * server and reads its address from the first line it prints, so its constructor returns only once
 * the URL is known. runProgram instead runs one command to its end and returns its exit status
 * with both output streams. Workspace supplies the temporary folder for such commands; its login
 * goes before commands that rely on the saved configuration, since it leaves that file in the
 * folder.
 */
#include "driver.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>
#include <httplib.h>

namespace standin::scenario {
namespace {

// The array only points into `program` and `args`, so both must outlive it. execv takes non-const
// pointers but does not write through them, and it needs the closing nullptr.
std::vector<char*> argvOf(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    return argv;
}

}  // namespace

Json Result::json() const {
    auto parsed = Json::parse(out);
    // EXPECT, as ASSERT cannot be used in a function that returns a value; the caller then gets a
    // default Json.
    EXPECT_TRUE(parsed.has_value()) << "stdout is not JSON: " << out << "\nstderr: " << err;
    return parsed ? *parsed : Json();
}

StandIn::StandIn(std::vector<std::string> extraArgs, std::string token) : m_token(std::move(token)) {
    std::vector<std::string> args = {"--port", "0", "--token", m_token, "--quiet", "--pdf-pending-polls", "1"};
    // Extra arguments come last, so a test can repeat an option such as "--port" after its default
    // here.
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe failed");
    std::string program = STANDIN_BINARY;
    auto argv = argvOf(program, args);
    m_pid = fork();
    if (m_pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execv(program.c_str(), argv.data());
        // Reached only when execv fails; _exit skips the exit handlers and stdio buffers copied
        // from the test process.
        _exit(127);
    }
    // Without this the parent would hold a write end itself, and read would not report end of file
    // when the child dies early.
    close(out[1]);
    // The first line of standard output is the base URL.
    std::string line;
    char c;
    // The 10 seconds apply to each byte, not to the whole line.
    pollfd pfd{out[0], POLLIN, 0};
    while (poll(&pfd, 1, 10000) > 0 && read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    if (line.rfind("http://127.0.0.1:", 0) != 0) {
        // The destructor does not run when the constructor throws, so the child is ended and
        // reaped here.
        stop(SIGKILL);
        throw std::runtime_error("tarvello-standin printed no base URL: \"" + line + "\"");
    }
    m_url = line;
}

StandIn::~StandIn() {
    if (m_pid > 0) stop(SIGTERM);
}

int StandIn::stop(int signal) {
    if (m_pid <= 0) return -1;
    kill(m_pid, signal);
    int status = 0;
    waitpid(m_pid, &status, 0);
    // Marks the child as reaped, so that the destructor sends no signal to a process number the
    // system may have given away again.
    m_pid = -1;
    // A child ended by SIGKILL (9) gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

Workspace::Workspace() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "standin-scenario-XXXXXX").string();
    // mkdtemp replaces the six X in place, so `tmpl` holds the real folder name afterwards.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    m_dir = tmpl;
}

Workspace::~Workspace() {
    std::error_code ignored;
    // The error_code overload reports failure without throwing out of the destructor.
    std::filesystem::remove_all(m_dir, ignored);
}

void Workspace::write(const std::string& name, const std::string& content) const {
    std::ofstream(path(name), std::ios::binary) << content;
}

std::string Workspace::read(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

Result Workspace::zem(const std::vector<std::string>& args, const std::string* stdinFile) const {
    // STANDIN_SCENARIO_ZEM runs the scenarios with another zem binary.
    const char* other = std::getenv("STANDIN_SCENARIO_ZEM");
    return runProgram(other && *other ? other : ZEM_BINARY, args, m_dir, stdinFile);
}

void Workspace::login(const StandIn& server) const {
    Result r = zem({"login", "--host=" + server.url(), "--token=" + server.token()});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(std::filesystem::exists(path(".zem.yml")));
}

Result runProgram(const std::string& program, const std::vector<std::string>& args, const std::filesystem::path& cwd,
                  const std::string* stdinFile) {
    std::string inputPath = (cwd / ".scenario-stdin").string();
    // The temporary stream closes at the end of this statement, so the input is on disk before the
    // fork.
    if (stdinFile) std::ofstream(inputPath, std::ios::binary) << *stdinFile;
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe failed");
    auto argv = argvOf(program, args);
    pid_t pid = fork();
    if (pid == 0) {
        int in = open(stdinFile ? inputPath.c_str() : "/dev/null", O_RDONLY);
        dup2(in, STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        close(out[0]);
        close(err[0]);
        if (chdir(cwd.c_str()) != 0) _exit(126);
        setenv("HOME", cwd.c_str(), 1);
        // Together with the changed HOME this keeps the caller's own values of these variables
        // from the command.
        for (const char* name : {"ZEM_HOST", "ZEM_TOKEN", "ZEM_INSECURE", "DEBUG"}) unsetenv(name);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    Result result;
    // Both pipes are watched together: draining one first could block forever while the child
    // waits on the other, full one.
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int open = 2;
    char buffer[65536];
    while (open > 0) {
        if (poll(fds, 2, 120000) <= 0) break;
        for (int i = 0; i < 2; ++i) {
            // A finished stream has descriptor -1, which poll ignores. POLLHUP counts too, since
            // read must still run to see the end of file.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            } else {
                (i == 0 ? result.out : result.err).append(buffer, std::size_t(n));
            }
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (stdinFile) std::filesystem::remove(inputPath);
    return result;
}

std::string fetch(const StandIn& server, const std::string& path, int* status) {
    httplib::Client client(server.url());
    auto res = client.Get(path.c_str(), {{"Authorization", "Bearer " + server.token()}});
    // -1 stands for no answer at all, as opposed to an HTTP error status.
    if (status) *status = res ? res->status : -1;
    return res ? res->body : std::string();
}

std::vector<std::int64_t> ids(const Json& list) {
    std::vector<std::int64_t> out;
    for (const auto& item : list.items()) out.push_back(item.get("id").asInt());
    return out;
}

}  // namespace standin::scenario
