#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cmd/families.hpp"
#include "cmd/ping.hpp"
#include "config/store.hpp"
#include "util/stdout.hpp"
#include "util/strings.hpp"

namespace zem::cmd {
namespace {


// Reads one line from standard input, byte by byte so that nothing after the line break
// is taken from the stream; the line must end with a line break.
Result<std::string> readLine() {
    std::string line;
    while (true) {
        char c;
        ssize_t n = read(STDIN_FILENO, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(std::strerror(errno));
        if (n == 0) return fail("EOF");
        line += c;
        if (c == '\n') return line;
    }
}

// Switches terminal echo off while it lives, when standard input is a terminal.
class EchoOff {
public:
    EchoOff() : m_active(isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &m_saved) == 0) {
        if (!m_active) return;
        termios quiet = m_saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // TCSANOW: a token typed or pasted right after the prompt must not be discarded.
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    ~EchoOff() {
        if (m_active) tcsetattr(STDIN_FILENO, TCSANOW, &m_saved);
    }
    bool active() const { return m_active; }

private:
    termios m_saved{};
    bool m_active;
};

// Asks for a value on standard output and reads the answer, trimmed. A secret is read with
// the terminal's echo off, switched off before the question so no typed byte is shown.
std::string prompt(std::string_view question, bool secret) {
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

void runLogin(cli::Command& cmd, const cli::Args&) {
    std::string host = cmd.getString("host");
    if (host.empty()) host = prompt("URL: ", false);
    std::string token = cmd.getString("token");
    if (token.empty()) token = prompt("Token: ", true);

    auto url = valueOrFatal(http::parseURL(host), "could not parse URL. ");
    bool insecure = cmd.getBool("insecure");

    auto& store = config::store();
    store.set("host", url.str());
    store.set("token", token);
    store.set("insecure", insecure);

    auto reply = valueOrFatal(ping(url, token), "Error pinging server. ");

    if (auto written = store.write(); !written) {
        if (written.error().kind != ErrorKind::notFound) fatal("can not write to config: " + written.error().message);
        logLine("creating new config file");
        valueOrFatal(store.writeAs("./.zem.yml"), "can not write to config: ");
    }

    logLine("Logged in successfully");
    valueOrFatal(printPingOutput(reply), "Error constructing reply: ");
}

}  // namespace

void registerLoginCommand(cli::Command& root) {
    auto& login = root.add("login", "Log into a Tarvello instance. The provided information will be stored in a config file.",
                           runLogin);
    login.prints = json::prints<records::pingOutput>();
    login.flags().addText("host", "", "", "Tarvello instance hostname");
    login.flags().addText("token", "t", "", "OAuth access token");
    login.flags().addBool("insecure", "i", false, "Connect to the server without validating the certificate");
}

}  // namespace zem::cmd
