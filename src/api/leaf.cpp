#include "api/leaf.hpp"

namespace zem::api::detail {

void markFlag(cli::Command& cmd, cli::Flag& flag, const FlagSpec& spec) {
    if (spec.required) cmd.markRequired(flag.name);
    if (!spec.deprecated.empty()) cmd.markDeprecated(flag.name, spec.deprecated);
    if (spec.filename) flag.filename = true;
    if (!spec.choices.empty()) flag.choices = spec.choices;
    if (spec.wholeValues) {
        if (flag.type != cli::FlagType::textList)
            cli::programmingError("--" + flag.name + " takes whole values but is no text list");
        flag.wholeValues = true;
    }
    if (spec.hidden) flag.hidden = true;
}

const cli::Flag& inheritedFlag(const cli::Command& cmd, std::string_view name, cli::FlagType type) {
    const cli::Flag* flag = cmd.lookupFlag(name);
    if (flag == nullptr || flag->type != type)
        cli::programmingError("command \"" + cmd.commandPath() + "\" inherits no flag \"" + std::string(name) +
                              "\" of the member's type");
    return *flag;
}

cli::Command& addLeaf(cli::Command& parent, std::string use, std::string shortHelp, LeafSpec& spec) {
    cli::Command& cmd = parent.add(std::move(use), std::move(shortHelp), {}, std::move(spec.args));
    cmd.aliases = std::move(spec.aliases);
    cmd.writes = spec.writes;
    cmd.longHelp = std::move(spec.longHelp);
    cmd.example = std::move(spec.example);
    cmd.hidden = spec.hidden;
    return cmd;
}

}  // namespace zem::api::detail
