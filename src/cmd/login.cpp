#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "api/dry_run.hpp"
#include "api/run_options.hpp"
#include "cmd/families.hpp"
#include "cmd/ping.hpp"
#include "config/store.hpp"
#include "util/interrupt.hpp"
#include "util/stdout.hpp"
#include "util/strings.hpp"

namespace zem::cmd {
namespace {

// Where login writes the configuration when no file is in use.
constexpr const char* kNewConfigFile = "./.zem.yml";
// What a dry run shows instead of a token.
constexpr std::string_view kTokenMask = "********";


// Reads one line from standard input, byte by byte so that nothing after the line break
// is taken from the stream; the line must end with a line break, or, with `endMayClose`, with
// the end of the input after at least one byte.
Result<std::string> readLine(bool endMayClose = false) {
    std::string line;
    while (true) {
        char c;
        ssize_t n = read(STDIN_FILENO, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(std::strerror(errno));
        if (n == 0 && endMayClose && !line.empty()) return line;
        if (n == 0) return fail("EOF");
        line += c;
        if (c == '\n') return line;
    }
}

// The terminal's settings before the echo went off, for the signal handler to put back.
termios g_savedTerminal{};

void restoreTerminal(int) { tcsetattr(STDIN_FILENO, TCSANOW, &g_savedTerminal); }

// Switches terminal echo off while it lives, when standard input is a terminal. Every way
// out puts the settings back: the end of the scope, an exception, and a signal that ends the
// process (Ctrl-C, a closed terminal).
class EchoOff {
public:
    EchoOff() : m_active(isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &g_savedTerminal) == 0) {
        if (!m_active) return;
        m_guard.emplace(restoreTerminal);
        termios quiet = g_savedTerminal;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // TCSANOW: a token typed or pasted right after the prompt must not be discarded.
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    ~EchoOff() {
        if (m_active) restoreTerminal(0);
    }
    bool active() const { return m_active; }

private:
    bool m_active;
    std::optional<InterruptGuard> m_guard;
};

// Asks for a value on standard output and reads the answer, trimmed. A secret is read with
// the terminal's echo off, switched off before the question so no typed byte is shown.
std::string prompt(std::string_view question, bool secret, std::string_view missing) {
    if (api::runOptions().noInput) fatal(std::string(missing) + " (--no-input forbids asking for it)", ErrorKind::usage);
    Result<std::string> line;
    {
        std::optional<EchoOff> echo;
        if (secret) echo.emplace();
        writeStdoutNow(question);
        line = readLine();
        if (echo && echo->active()) writeStdoutNow("\n");
    }
    if (!line) {
        writeStdoutNow("\n");
        fatal("error reading input: " + line.error().message);
    }
    return std::string(trim(*line));
}

struct LoginOptions {
    std::string host;
    std::optional<std::string> token;  // set when --token was given, even empty
    bool tokenStdin = false;
    bool insecure = false;
};

void runLogin(const LoginOptions& options, const cli::Args&) {
    std::string host = options.host;
    if (host.empty()) host = prompt("URL: ", false, "Missing host: give it with --host");
    std::string token = options.token.value_or("");
    if (options.tokenStdin) {
        // From a pipe or a file: out of the shell's history and the process list.
        if (options.token) fatal("--token and --token-stdin cannot be used together", ErrorKind::usage);
        if (api::runOptions().noInput && isatty(STDIN_FILENO) == 1)
            fatal("Missing token: standard input is a terminal and --no-input forbids waiting on it; pipe the token in",
                  ErrorKind::usage);
        token = std::string(trim(valueOrFatal(readLine(true), "error reading input: ")));
        if (token.empty()) fatal("error reading input: no token on standard input");
    }
    if (token.empty()) token = prompt("Token: ", true, "Missing token: give it with --token or --token-stdin");

    auto parsed = http::parseURL(host);
    if (!parsed) fatal("could not parse URL. " + parsed.error().message, ErrorKind::usage);
    const auto url = std::move(*parsed);
    bool insecure = options.insecure;

    auto& store = config::store();
    store.set("host", url.str());
    store.set("token", token);
    store.set("insecure", insecure);

    auto reply = valueOrFatal(ping(url, token), "Error pinging server. ");

    if (api::Plan* plan = api::dryRunPlan()) {
        // The file the run would write, and what it would hold, without any token in clear.
        const std::filesystem::path path = store.fileInUse().value_or(kNewConfigFile);
        plan->addFile(path.string(), valueOrFatal(store.textToWrite(path, kTokenMask), "can not write to config: "));
        return;
    }

    if (auto written = store.write(); !written) {
        if (written.error().kind != ErrorKind::notFound) fatal("can not write to config: " + written.error().message, ErrorKind::localFile);
        logLine("creating new config file");
        valueOrFatal(store.writeAs(kNewConfigFile), "can not write to config: ");
    }

    logLine("Logged in successfully");
    valueOrFatal(printPingOutput(reply), "Error constructing reply: ");
}

}  // namespace

void registerLoginCommand(cli::Command& root) {
    auto& login = root.add("login", "Log into a Tarvello instance. The provided information will be stored in a config file.",
                           {});
    login.writes = true;
    login.prints = json::prints<records::pingOutput>();
    login.flags().addText("host", "", "", "Tarvello instance hostname");
    login.flags().addText("token", "t", "", "OAuth access token");
    login.flags().addBool("insecure", "i", false, "Connect to the server without validating the certificate");
    login.flags().addBool("token-stdin", "", false, "Read the token from the first line of standard input");
    auto& options = login.handle(runLogin);
    login.bind("host", options.host);
    login.bind("token", options.token);
    login.bind("token-stdin", options.tokenStdin);
    login.bind("insecure", options.insecure);
}

}  // namespace zem::cmd
