/*
 * Gets a command's input from its flags, arguments, a file or standard input: ids and names on one
 * side, the JSON request body on the other. describeStdinBody must run before markBodyFlags, which
 * looks up the --body-file flag it adds. Bad input ends the run through fatal, and the code after
 * such a call relies on it not returning.
 */
#include "api/input.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>

#include "api/run_options.hpp"
#include "http/transfer.hpp"
#include "util/error.hpp"
#include "util/strings.hpp"
#include "util/try.hpp"

namespace zem::api {

std::int32_t getID(std::int64_t value, const cli::Args& args, std::string_view flagname) {
    const std::string name(flagname);
    // Zero stands for a flag that was not given, so an explicit 0 also falls through to the
    // argument.
    if (value != 0) {
        // A flag value beyond 32 bits names no object; refuse it rather than wrap it around.
        if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
            fatal("Cannot parse " + name, ErrorKind::usage);
        return static_cast<std::int32_t>(value);
    }
    if (args.empty()) fatal("No " + name + " specified", ErrorKind::usage);
    auto parsed = parseDecimal(args[0]);
    // The range is tested before the cast: "2147483648" is one above the largest 32-bit value and
    // is refused, not wrapped.
    if (!parsed || *parsed < std::numeric_limits<std::int32_t>::min() || *parsed > std::numeric_limits<std::int32_t>::max())
        fatal("Cannot parse " + name, ErrorKind::usage);
    return static_cast<std::int32_t>(*parsed);
}

std::string getName(const std::string& value, const cli::Args& args, std::string_view flagname) {
    if (!value.empty()) return value;
    if (args.empty()) fatal("No " + std::string(flagname) + " specified", ErrorKind::usage);
    return args[0];
}

void describeStdinBody(cli::Command& leaf) {
    std::string text = leaf.longHelp.empty() ? leaf.shortHelp : leaf.longHelp;
    leaf.longHelp = text + "\n\n" + std::string(kStdinBodyRule) + std::string(kStdinBodyHelp);
    leaf.flags().addText(std::string(kBodyFileFlag), "", "",
                         "Send the JSON body from this file instead of building it from the flags (- for standard input)");
    leaf.markFilename(kBodyFileFlag);
}

namespace {

// The reason a body flag and --body-file are refused together.
std::string bodyFileConflict(std::string_view what) {
    return "--body-file gives the whole body, so " + std::string(what) + " would be dropped: give one of them";
}

}  // namespace

void markBodyFlags(cli::Command& leaf, const std::vector<std::string_view>& bodyFlags) {
    // What the line gave so far: the checks run as the flags are parsed, in the order written.
    struct Given {
        bool bodyFile = false;
        std::string bodyFlag;  // the first body flag, as "--name"
    };
    // The checks run during parsing, after this function has returned, so they share their state
    // through a pointer that keeps it alive.
    auto given = std::make_shared<Given>();
    std::vector<cli::Flag*> flags;
    for (std::string_view name : bodyFlags) {
        cli::Flag* flag = leaf.flags().find(name);
        if (flag == nullptr)
            cli::programmingError("command " + leaf.commandPath() + " has no body flag --" + std::string(name));
        flags.push_back(flag);
        // The flag's earlier check goes first, so a bad value reports its own error. Whichever of
        // the two flags comes second on the line finds the other already recorded and fails.
        flag->check = [given, previous = flag->check, name = "--" + flag->name](std::string_view text) -> Result<void> {
            if (previous) ZEM_TRY(previous(text));
            if (given->bodyFlag.empty()) given->bodyFlag = name;
            if (given->bodyFile) return fail(bodyFileConflict(name));
            return {};
        };
    }
    cli::Flag* file = leaf.flags().find(kBodyFileFlag);
    if (file == nullptr) cli::programmingError("command " + leaf.commandPath() + " has no --body-file");
    file->check = [given, flags](std::string_view) -> Result<void> {
        given->bodyFile = true;
        // The file supplies the whole body, so its flags stop being required. This works only if
        // missing flags are looked for after parsing.
        for (cli::Flag* flag : flags) flag->required = false;
        if (!given->bodyFlag.empty()) return fail(bodyFileConflict(given->bodyFlag));
        return {};
    };
}

std::optional<std::string> givenBody(const std::optional<std::string>& bodyFile, const cli::Args& nameArgs) {
    if (bodyFile && !nameArgs.empty())
        fatal(bodyFileConflict("the argument \"" + nameArgs[0] + "\""), ErrorKind::usage);
    if (bodyFile) return readBodySource(*bodyFile);
    struct stat st {};
    if (fstat(STDIN_FILENO, &st) != 0) return std::nullopt;
    // A redirected file of 20 bytes has size 20 and is read without being asked for. An input that
    // reports size 0, such as a terminal, is left alone, since reading it could wait forever.
    if (st.st_size > 0) return getDataFromStdin();
    if (S_ISFIFO(st.st_mode)) logLine("standard input is a pipe and was not read; pass --body-file - to send it");
    return std::nullopt;
}

std::string readBodySource(std::string_view source) {
    // A file that is really named "-" has to be given as "./-".
    if (source == "-") return getDataFromStdin();
    auto content = http::readWholeFile(std::string(source));
    if (!content) fatal("Error reading the request body: " + content.error().message, ErrorKind::localFile);
    return std::move(*content);
}

std::string getDataFromStdin() {
    // Only a terminal is refused; a pipe or file is still read under --no-input.
    if (runOptions().noInput && isatty(STDIN_FILENO) == 1)
        fatal("Missing request body: standard input is a terminal and --no-input forbids waiting on it; pipe the JSON in",
              ErrorKind::usage);
    std::string data;
    char buf[65536];
    while (true) {
        ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            // A signal can interrupt read before any data arrives; trying again keeps the body
            // collected so far.
            if (errno == EINTR) continue;
            fatal(std::string("Error reading json from stdin: ") + std::strerror(errno));
        }
        data.append(buf, static_cast<std::size_t>(n));
    }
    return data;
}

}  // namespace zem::api
