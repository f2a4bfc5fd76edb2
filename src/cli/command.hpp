#pragma once
// The nested-command framework: a tree of commands with aliases, persistent and local flags,
// argument rules, generated help and usage, and one entry point, `execute`.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/flags.hpp"
#include "cli/prints.hpp"

namespace zem::cli {

class Command;
using Args = std::vector<std::string>;

// Checks the positional arguments; returns the violation's message.
using ArgRule = std::function<std::optional<std::string>(const Command&, const Args&)>;
ArgRule noArgs();
ArgRule exactArgs(int n);
ArgRule maximumNArgs(int n);

using Handler = std::function<void(Command&, const Args&)>;

// One node of the command tree. A command without handler is a group: it prints its help.
class Command {
public:
    std::string use;  // name and argument placeholder, "get [group-id]"
    std::vector<std::string> aliases;
    std::string shortHelp;
    std::string longHelp;
    std::string example;
    std::string version;  // root only: enables --version/-v
    ArgRule args;         // empty: any number of arguments
    Handler run;
    bool hidden = false;
    bool disableFlagParsing = false;  // every word after the command is a positional argument
    // The handler may send requests that change something (or, for login, write the
    // configuration): the leaf takes --dry-run, and only such a leaf may send a write.
    bool writes = false;
    // Root only: false leaves a framework error (unknown command or flag, bad value, arguments)
    // to the caller alone: `execute` returns it without writing "Error: …" and the usage.
    bool writeErrors = true;
    // What the handler prints; every leaf declares it (`json::prints<T>()` and friends).
    std::optional<Prints> prints;

    // Adds `child` under this command and returns it.
    Command& add(std::unique_ptr<Command> child);
    // Adds a new child built from its description and returns it.
    Command& add(std::string use, std::string shortHelp, Handler run = {}, ArgRule args = {});
    // Returns the child named `name` (or one of its aliases), or nullptr.
    Command* child(std::string_view name) const;
    // Returns the child named `name`; a missing child is a programming error that aborts.
    Command& at(std::string_view name) const;

    FlagSet& flags() { return m_local; }
    FlagSet& persistentFlags() { return m_persistent; }

    // Looks a flag up among this command's own flags and those inherited from its parents.
    Flag* lookupFlag(std::string_view name);
    const Flag* lookupFlag(std::string_view name) const;

    // Marks a flag required; a missing one stops the command before its handler.
    void markRequired(std::string_view name);
    // Marks a flag deprecated: hidden from help, a notice on stderr when used.
    void markDeprecated(std::string_view name, std::string note);

    std::string name() const;
    std::string commandPath() const;
    std::string useLine() const;
    Command* parent() const { return m_parent; }
    Command& root();
    const std::vector<std::unique_ptr<Command>>& children() const { return m_children; }
    bool isGroup() const { return !run; }
    bool isAvailable() const { return !hidden; }

    // Binds the flag `name` (the command's own or inherited) to `target`: before the handler
    // runs, the flag's value (its default when not given) is copied there; an optional target
    // is set only when the flag was given. A name the command does not have, or a target of
    // the wrong type, is a programming error that aborts while the tree is built.
    void bind(std::string_view name, bool& target);
    void bind(std::string_view name, std::int64_t& target);
    void bind(std::string_view name, std::string& target);
    void bind(std::string_view name, std::vector<std::int64_t>& target);
    void bind(std::string_view name, std::vector<std::string>& target);
    void bind(std::string_view name, std::optional<bool>& target);
    void bind(std::string_view name, std::optional<std::int64_t>& target);
    void bind(std::string_view name, std::optional<std::string>& target);
    // Records that the handler reads `flag` itself when it runs (a typed leaf copies its flags
    // into a fresh options value for each run), so `isBound` counts it as reaching the handler.
    void readsFlag(const Flag& flag) { m_bindings.push_back(Binding{&flag, {}}); }
    // Copies the bound flags' values into their targets; `execute` calls it before the handler.
    void applyBindings() const;
    // Tells whether `flag` reaches this command's handler through a binding.
    bool isBound(const Flag& flag) const;

    // Makes `run(options, args)` the handler, with an `Options` value that lives as long as the
    // command; returns it, for the flags to be bound to its fields.
    template <class Options>
    Options& handle(void (*run)(const Options&, const Args&)) {
        return handleWith<Options>(run);
    }
    // The same for any callable `run(const Options&, const Args&)`.
    template <class Options, class Run>
    Options& handleWith(Run run) {
        auto options = std::make_shared<Options>();
        Options& bound = *options;
        m_options.push_back(std::move(options));
        this->run = [&bound, run = std::move(run)](Command&, const Args& args) { run(bound, args); };
        return bound;
    }

    // Marks a flag whose value names a local file, so shell completion offers file names.
    void markFilename(std::string_view name) { const_cast<Flag&>(flagOf(name, std::nullopt)).filename = true; }

    // Names the fixed values a flag takes, which shell completion offers (each element of a
    // list flag's value is completed on its own).
    void markChoices(std::string_view name, std::vector<std::string> choices) {
        const_cast<Flag&>(flagOf(name, std::nullopt)).choices = std::move(choices);
    }

    // The help text (`--help`) and the usage text (printed after framework errors).
    std::string helpText();
    std::string usageText();

    // Runs functions after flag parsing and before argument checks (the configuration loader).
    void addInitializer(std::function<void(Command&)> init) { m_initializers.push_back(std::move(init)); }
    const std::vector<std::function<void(Command&)>>& initializers() const { return m_initializers; }
    // Runs functions after flag parsing and before the initializers, the argument rule and the
    // required flags; one that returns true has answered the command itself, as --help does.
    void addPreflight(std::function<bool(Command&)> check) { m_preflights.push_back(std::move(check)); }
    const std::vector<std::function<bool(Command&)>>& preflights() const { return m_preflights; }

    // Adds a help topic to the root: `zem help <name>` prints `text`.
    void addHelpTopic(std::string name, std::string shortHelp, std::string text) {
        m_topics.push_back({std::move(name), std::move(shortHelp), std::move(text)});
    }
    struct HelpTopic {
        std::string name;
        std::string shortHelp;
        std::string text;
    };
    const std::vector<HelpTopic>& helpTopics() const { return m_topics; }

    // Adds the framework's own flags (--help everywhere, --version on the root).
    void ensureFrameworkFlags();
    // Returns the flags shown under "Flags:" and under "Global Flags:" in help.
    std::vector<Flag*> localFlags();
    std::vector<Flag*> inheritedFlags();
    // Returns the flags help lists under headings of their own ("Output Flags:"), each heading
    // once in the order the inherited flags first bring it, flags by name; help lists them after the global flags, and
    // the output flags only on leaves that print JSON, the run flags only on leaves that are not
    // the framework's own text commands.
    std::vector<std::pair<std::string, std::vector<Flag*>>> headedFlags();

private:
    // Returns the flag `name` (the command's own or inherited) of type `type`; a name the command
    // does not have, or another type, is a programming error that aborts naming both, so a
    // misspelt name stops the first build of the tree.
    const Flag& flagOf(std::string_view name, std::optional<FlagType> type) const;

    Command* m_parent = nullptr;
    std::vector<std::unique_ptr<Command>> m_children;
    FlagSet m_local;
    FlagSet m_persistent;
    std::vector<std::function<void(Command&)>> m_initializers;
    std::vector<std::function<bool(Command&)>> m_preflights;
    std::vector<HelpTopic> m_topics;
    // Where the bound flags' values go before the handler runs.
    struct Binding {
        const Flag* flag;
        std::function<void(const Flag&)> apply;
    };
    void addBinding(std::string_view name, FlagType type, std::function<void(const Flag&)> apply);
    std::vector<Binding> m_bindings;
    std::vector<std::shared_ptr<void>> m_options;
};

// Reports a mistake in zem's own code ("zem: programming error: …" on stderr) and aborts.
[[noreturn]] void programmingError(const std::string& message);

// Runs `root` on `args` (without the program name). Help and version go to stdout; framework
// errors are printed with usage to stderr and returned, for the caller's fatal line.
// A handler's fatal ends the run by throwing `Fatal` through this function.
std::optional<std::string> execute(Command& root, const Args& args);

// Adds the `help`, `completion` and hidden completion-request commands to `root`.
void addFrameworkCommands(Command& root);

}  // namespace zem::cli
