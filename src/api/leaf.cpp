/*
 * Turns the traits of a leaf and its flags into settings on the command tree. The builder calls
 * addLeaf first, then markFlag for a flag it has just declared or inheritedFlag for one declared
 * further up. A flag type that does not fit is a programming error.
 */
#include "api/leaf.hpp"

namespace zem::api::detail {

void markFlag(cli::Command& cmd, cli::Flag& flag, const FlagTraits& traits) {
    if (traits.required) cmd.markRequired(flag.name);
    if (!traits.deprecated.empty()) cmd.markDeprecated(flag.name, traits.deprecated);
    if (traits.filename) flag.filename = true;
    if (!traits.choices.empty()) flag.choices = traits.choices;
    if (traits.wholeValues) {
        if (flag.type != cli::FlagType::textList)
            cli::programmingError("--" + flag.name + " takes whole values but is no text list");
        flag.wholeValues = true;
    }
    if (traits.hidden) flag.hidden = true;
}

const cli::Flag& inheritedFlag(const cli::Command& cmd, std::string_view name, cli::FlagType type) {
    const cli::Flag* flag = cmd.lookupFlag(name);
    // The type has to match because copyFlag later reads only the value field that belongs to the
    // member's type.
    if (flag == nullptr || flag->type != type)
        cli::programmingError("command \"" + cmd.commandPath() + "\" inherits no flag \"" + std::string(name) +
                              "\" of the member's type");
    return *flag;
}

// Moves the argument rule, aliases and help texts out of `traits`, but leaves config and layout
// intact, which makeLeaf reads afterwards.
cli::Command& addLeaf(cli::Command& parent, std::string use, std::string shortHelp, LeafTraits& traits) {
    cli::Command& cmd = parent.add(std::move(use), std::move(shortHelp), {}, std::move(traits.args));
    cmd.aliases = std::move(traits.aliases);
    cmd.writes = traits.writes;
    cmd.longHelp = std::move(traits.longHelp);
    cmd.example = std::move(traits.example);
    cmd.hidden = traits.hidden;
    return cmd;
}

}  // namespace zem::api::detail
