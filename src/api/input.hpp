#pragma once
// Identifiers from a flag or the first argument, and request bodies from standard input.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command.hpp"

namespace zem::api {

// Returns the object identifier `flagValue` (the value of the flag `flagname`, 0 when not
// given), or else the first argument; ends the command with "No <flagname> specified" /
// "Cannot parse <flagname>".
std::int32_t getID(std::int64_t flagValue, const cli::Args& args, std::string_view flagname);

// Returns `flagValue` (the value of the text flag `flagname`) unless it is empty, or else the
// first argument unchanged; ends the command with "No <flagname> specified" without either.
std::string getName(const std::string& flagValue, const cli::Args& args, std::string_view flagname);

// The flag that names the request body's file on the commands that take a body instead of
// their flags (`describeStdinBody` adds it).
inline constexpr std::string_view kBodyFileFlag = "body-file";

// Returns the body a command was given instead of its flags: the file `bodyFile` (the value
// of --body-file; standard input for "-", read to its end whatever it is), else standard input
// when it is a non-empty file. Returns nothing when the command is to build its body from its
// flags; then, when standard input is a pipe, one line on stderr says that it was not read.
// `nameArgs` are the arguments that would build the body too (the name that `order create X`
// and `unit create X` take): given beside --body-file they are refused, as the body flags are.
std::optional<std::string> givenBody(const std::optional<std::string>& bodyFile, const cli::Args& nameArgs = {});

// Reads a request body from `source`: standard input for "-", else the local file; a failure
// ends the command ("Error reading the request body: ...").
std::string readBodySource(std::string_view source);

// When standard input is sent as the body: the one statement of it, in the help of every command
// that takes a body and in the manual page.
inline constexpr std::string_view kStdinBodyRule =
    "Standard input is sent as the JSON body instead of the flags when it is a non-empty file\n"
    "(< body.json); a pipe, a terminal or /dev/null is never read.";

// Follows kStdinBodyRule in the help of a command that takes its body from standard input: how a
// loop over a file keeps it from happening by accident, and --body-file.
inline constexpr std::string_view kStdinBodyHelp =
    " A loop that reads a file must give each\n"
    "command < /dev/null (while read n; do zem ... < /dev/null; done < names.txt), or the rest of the file\n"
    "becomes the first command's body. --body-file FILE sends that file instead, and --body-file - sends\n"
    "standard input whatever it is, a pipe included.";

// Appends kStdinBodyRule and kStdinBodyHelp to the long help of `leaf` (after its short help when it has none)
// and gives it the --body-file flag, which the leaf binds to the `bodyFile` its handler passes
// to `givenBody`.
void describeStdinBody(cli::Command& leaf);

// Names the flags of `leaf` that build its body (its own flags, declared with --body-file), which
// the file would replace unseen: --body-file and any of them are refused together, whichever
// comes second on the line while the line is parsed, a usage error before anything is sent.
// Once --body-file is given, a required body flag is no longer required.
void markBodyFlags(cli::Command& leaf, const std::vector<std::string_view>& bodyFlags);

// Reads standard input to its end.
std::string getDataFromStdin();

}  // namespace zem::api
