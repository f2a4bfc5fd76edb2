// The flags of unattended runs (--timeout, --retry, --retry-max-time, --no-input, --exit-codes,
// --error-format), listed under "Run Flags:" on every command that sends requests, and read once
// before the command runs; --dry-run on the commands that change something.

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/call.hpp"
#include "api/dry_run.hpp"
#include "api/exit_codes.hpp"
#include "api/retry.hpp"
#include "api/run_options.hpp"
#include "cli/command.hpp"
#include "cmd/families.hpp"
#include "json/output.hpp"
#include "util/duration.hpp"
#include "util/error.hpp"
#include "util/strings.hpp"
#include "util/try.hpp"

namespace zem::cmd {
namespace {

constexpr const char* kHeading = "Run";

// Returns the variable's value; unset and empty are alike.
std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
}

// Reads a duration given in the environment variable `name`, refused with a line naming it.
std::optional<std::chrono::milliseconds> durationFromEnvironment(const char* name) {
    const auto text = environment(name);
    if (!text) return std::nullopt;
    auto duration = parseDuration(*text);
    if (!duration)
        fatal("invalid " + std::string(name) + " " + quote(*text) + ": " + duration.error().message, ErrorKind::usage);
    return *duration;
}

// The most retries taken: --retry-max-time bounds a run anyway, this keeps the count sane.
constexpr std::int64_t kMaxRetries = 100;

Result<int> parseRetries(std::string_view text) {
    auto n = parseDecimal(text);
    if (!n || *n < 0 || *n > kMaxRetries)
        return fail("use a whole number from 0 to " + std::to_string(kMaxRetries));
    return static_cast<int>(*n);
}

Result<void> checkRetries(std::string_view text) {
    ZEM_TRY(parseRetries(text));
    return {};
}

Result<void> checkDuration(std::string_view text) {
    ZEM_TRY(parseDuration(text));
    return {};
}

constexpr const char* kDryRun = "dry-run";

constexpr const char* kDryRunTopic = R"(Trying a command without changing anything

--dry-run, on every command that changes something, sends the reads the command needs (the
record to publish, an instruction's history, login's check of host and token) but none of its
changes. Instead of its usual result it prints one JSON list of the requests it would send, in
order, and exits with status 0:

  {"method": "PATCH", "path": "api/order/7", "query": "lang=de", "body": {"state": "active"}}

path is relative to the host; query is the encoded query ("" when none); body is the JSON the
request would carry (null when none; a string when a body given on standard input or with
--input is no JSON). A file upload shows the file instead of its bytes (size is null for a
pipe or device):

  "body": {"file": "plan.pdf", "size": 48213, "partHeader": "Content-Disposition: form-data; ..."}

zem login --dry-run checks host and token and shows the configuration file it would write,
every token in it masked:

  {"file": "./.zem.yml", "content": "host: https://acme.example
insecure: false
token: "********"
"}

When a later step needs the answer of a change that was not sent (the id of a created record,
the version of an instruction opened for editing, the state of an updated instruction before
it is published, the report the server generates), the list ends there with an element naming
the answer that was missing:

  {"missing": "id of the created global part"}

A read that fails ends the command with its usual error line and exit status 1, and no list.
The lines a command writes on standard error about changes it made are left out. --jq and
--raw work on the list; --fields and --ndjson do not apply to it.

  zem order delete 42 --dry-run
  zem instruction update 5 --name "New name" --dry-run --jq '.[].path' --raw
)";

// The transports installed for the run, innermost first; each wraps the one before it.
std::vector<std::unique_ptr<api::TransportScope>>& runTransports() {
    static std::vector<std::unique_ptr<api::TransportScope>> scopes;
    return scopes;
}

// Removes the transports of an earlier run in this process, outermost first.
void removeRunTransports() {
    auto& scopes = runTransports();
    while (!scopes.empty()) scopes.pop_back();
}

template <class T, class... Args>
void installRunTransport(Args&&... args) {
    runTransports().push_back(std::make_unique<api::TransportScope>(
        std::make_unique<T>(api::transport(), std::forward<Args>(args)...)));
}

// Makes `cmd` a dry run: its writes are planned, its own result and notices held back, and
// once its handler ended (or stopped where an answer it needed was missing) the plan printed.
void startDryRun(cli::Command& cmd) {
    static api::Plan plan;
    plan = api::Plan{};
    api::setDryRunPlan(&plan);
    installRunTransport<api::DryRunTransport>(plan);
    json::output().setDiscarding(true);
    cmd.run = [run = std::move(cmd.run)](cli::Command& self, const cli::Args& args) {
        try {
            run(self, args);
        } catch (const api::PlanEnds&) {
        } catch (...) {
            holdBackLogLines(false);
            throw;
        }
        holdBackLogLines(false);
        json::output().setDiscarding(false);
        valueOrFatal(json::output().print(json::ReceivedValue{plan.text()}));
    };
}

// Adds a text flag that takes one of two words, the first its default.
cli::Flag& addChoice(cli::FlagSet& flags, const char* name, const char* first, const char* second, std::string usage) {
    cli::Flag& flag = flags.addText(name, "", first, std::move(usage));
    flag.choices = {first, second};
    const std::string reason = std::string("use ") + first + " or " + second;
    flag.check = [first, second, reason](std::string_view text) -> Result<void> {
        if (text == first || text == second) return {};
        return fail(reason);
    };
    return flag;
}

}  // namespace

void registerRunFlags(cli::Command& root) {
    auto& flags = root.persistentFlags();
    cli::Flag* timeout = &flags.addText(
        "timeout", "", "",
        "Time limit of each request, such as 30s, 2m or 1h, instead of 60s (600s for media uploads); "
        "default from ZEM_TIMEOUT");
    timeout->check = checkDuration;
    cli::Flag* retry = &flags.addInt(
        "retry", "", 0,
        "Try a request that failed for a passing cause (connection refused or cut, time-out, 429, 502, 503, 504) "
        "up to N more times; POST and PATCH only when nothing was sent; default from ZEM_RETRY");
    retry->check = checkRetries;
    cli::Flag* retryMaxTime =
        &flags.addText("retry-max-time", "", "2m", "Stop retrying once this much time has passed since the first try");
    retryMaxTime->check = checkDuration;
    cli::Flag* noInput = &flags.addBool(
        "no-input", "", false, "Never wait for input on a terminal: fail at once, naming the value that is missing");
    cli::Flag* exitCodes = &addChoice(flags, "exit-codes", "plain", "detailed",
                                      "Exit status of a failure: plain (always 1) or detailed (a code for each kind "
                                      "of failure; see zem help exit-codes)");
    cli::Flag* errorFormat = &addChoice(flags, "error-format", "text", "json",
                                        "How a failure is written on stderr: text (one line) or json (one object; see "
                                        "zem help exit-codes)");
    for (cli::Flag* flag : {timeout, retry, retryMaxTime, noInput, exitCodes, errorFormat}) flag->heading = kHeading;
    root.addHelpTopic("exit-codes", "Exit statuses of failures for scripts, and the JSON error object",
                      api::exitCodesHelp());
    root.addHelpTopic("dry-run", "Try a command without changing anything: --dry-run", kDryRunTopic);

    root.addPreflight([=](cli::Command& cmd) {
        // The framework's own commands (help, completion) send nothing and ignore the run's settings.
        if (cmd.prints && cmd.prints->kind == cli::PrintsKind::text) return false;
        auto& options = api::runOptions();
        // The line as parsed settles what the raw scan of the fatal path guessed.
        options.exitCodes = exitCodes->textValue == "detailed" ? api::ExitCodes::detailed : api::ExitCodes::plain;
        api::setErrorFormat(errorFormat->textValue == "json" ? api::ErrorFormat::json : api::ErrorFormat::text);
        if (timeout->changed) options.timeout = *parseDuration(timeout->textValue);
        else options.timeout = durationFromEnvironment("ZEM_TIMEOUT");
        options.noInput = noInput->boolValue;
        options.retry.maxTime = *parseDuration(retryMaxTime->textValue);
        if (retry->changed) {
            options.retry.retries = static_cast<int>(retry->intValue);
        } else if (const auto text = environment("ZEM_RETRY")) {
            auto n = parseRetries(*text);
            if (!n) fatal("invalid ZEM_RETRY " + quote(*text) + ": " + n.error().message, ErrorKind::usage);
            options.retry.retries = *n;
        }
        // Every request of the command passes through these until the process ends: the
        // retries innermost, so a dry run's writes never reach them.
        removeRunTransports();
        if (options.retry.retries > 0) installRunTransport<api::RetryTransport>(options.retry);
        if (!cmd.writes) installRunTransport<api::ReadOnlyTransport>(cmd.commandPath());
        else if (cmd.flags().find(kDryRun)->boolValue) startDryRun(cmd);
        return false;
    });
}

void addDryRunFlags(cli::Command& cmd) {
    if (cmd.writes) {
        cli::Flag& dryRun = cmd.flags().addBool(
            kDryRun, "", false,
            "Send no change: print the requests that would change something as a JSON list (reads are sent)");
        dryRun.heading = kHeading;
    }
    for (const auto& child : cmd.children()) addDryRunFlags(*child);
}

}  // namespace zem::cmd
