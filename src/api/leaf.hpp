#pragma once
// A leaf command declared as a typed value: its flags declared and bound in one call each, by
// member of its own options struct, and a run function that returns what the leaf prints.
//
//   struct UnitGetOptions {
//       std::int32_t unitID = 0;
//   };
//   records::unit runUnitGet(Env& env, const UnitGetOptions& options);  // or Result<records::unit>
//
//   api::leaf(unit, "get", "Retrieve a single unit by ID", runUnitGet, {.args = cli::maximumNArgs(1)})
//       .flag(&UnitGetOptions::unitID, "unit-id", "The ID of the unit", {.orFirstArg = true});
//
// The framework gives each run a fresh options value filled from the flags, checks the
// configuration where the leaf said, calls the run function with the command's `Env` and
// prints its result through the command's output; the result's type says what the leaf prints
// (`cli::Command::prints`), so no declaration repeats it.

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "api/env.hpp"
#include "api/input.hpp"
#include "api/pagination.hpp"
#include "api/request.hpp"
#include "cli/command.hpp"
#include "json/describe.hpp"
#include "json/output.hpp"

namespace zem::api {

// When a leaf needs the configuration: at its first request (`fetch` checks it before sending,
// after the identifiers and the body were read), or first of all, before its identifiers.
enum class ConfigCheck { atFirstRequest, first };

// How a leaf shows itself and runs. Designated initializers name the fields in this order.
struct LeafTraits {
    std::vector<std::string> aliases = {};
    cli::ArgRule args = {};  // empty: any number of arguments
    bool writes = false;     // may send a change: takes --dry-run
    std::string longHelp = {};
    std::string example = {};
    ConfigCheck config = ConfigCheck::atFirstRequest;
    json::Layout layout = {};  // of the printed result
    bool hidden = false;
};

// How a flag is declared besides its name, help and default (the options member's own initial
// value). Designated initializers name the fields in this order.
struct FlagTraits {
    std::string_view shorthand = {};
    bool required = false;
    // An integer identifier that the first argument may give instead (`getID`): the flag wins
    // unless it is 0; without either, "No <flag> specified"; an argument that is no 32-bit
    // decimal integer, "Cannot parse <flag>". Resolved before the run function is called; the
    // member is a `std::int32_t`.
    bool orFirstArg = false;
    // Builds the request body: refused beside --body-file, which `.stdinBody` declares after it.
    bool body = false;
    bool wholeValues = false;  // a text list whose every value is one element, commas included
    bool filename = false;     // names a local file: shells complete file names
    std::vector<std::string> choices = {};  // the fixed values shells offer
    std::string deprecated = {};            // non-empty: hidden, this notice when used
    bool hidden = false;
};

// A text flag that the first argument may stand in for, read where the handler needs it:
// `get()` returns the flag's value unless it is empty, else the first argument as typed, else
// ends the command with "No <flag> specified" (`getName`).
struct TextOrArg {
    std::string value;
    cli::Args args;
    std::string_view flag;
    std::string get() const { return getName(value, args, flag); }
};

// What a leaf prints, when it is no record: a local file it wrote (nothing on standard output
// unless an output option asks), or plain text that is no JSON.
struct WrittenFile {
    std::string path;
};
struct Text {
    std::string text;
};

// A list read with the leaf's paging flags: every page, or the one asked for, printed as one
// list of the envelope's items (see `runPaginatedList`).
template <class Envelope>
struct Paged {
    using Page = Envelope;
    using Item = typename decltype(Envelope::Items)::value_type::value_type;
    std::string path;
    http::Values query;
    PagingOptions paging;
    Paging mode = Paging::optional;
};

namespace detail {

template <class T>
struct ResultOf {
    using type = T;
    static constexpr bool isResult = false;
};
template <class T>
struct ResultOf<Result<T>> {
    using type = T;
    static constexpr bool isResult = true;
};

using json::detail::IsOptional;

template <class T>
struct IsPaged : std::false_type {};
template <class E>
struct IsPaged<Paged<E>> : std::true_type {};

// What a result of type `T` prints, declared for help, completion, the output options and `zem schema`.
template <class T>
cli::Prints printsOf() {
    if constexpr (std::is_void_v<T>) return json::printsNothing();
    else if constexpr (std::is_same_v<T, WrittenFile>) return json::printsFile();
    else if constexpr (std::is_same_v<T, Text>) return cli::Prints{cli::PrintsKind::text, {}};
    else if constexpr (std::is_same_v<T, json::ReceivedValue> || std::is_same_v<T, json::Value>) return json::printsRaw();
    else if constexpr (IsPaged<T>::value) return json::prints<json::List<typename T::Item>>();
    else return json::prints<T>();
}

// Prints `result` through the command's output (or ends the command with its error).
template <class T>
void deliver(Env& env, T&& result, const json::Layout& layout) {
    using V = std::remove_cvref_t<T>;
    if constexpr (ResultOf<V>::isResult) {
        if constexpr (std::is_void_v<typename ResultOf<V>::type>) valueOrFatal(std::move(result));
        else deliver(env, valueOrFatal(std::move(result)), layout);
    } else if constexpr (std::is_same_v<V, WrittenFile>) {
        valueOrFatal(env.output->fileWritten(result.path));
    } else if constexpr (std::is_same_v<V, Text>) {
        writeStdout(result.text);
    } else if constexpr (IsPaged<V>::value) {
        runPaginatedList<typename V::Page>(result.paging, result.path, std::move(result.query),
                                                                  result.mode);
    } else {
        valueOrFatal(env.output->print(result, layout));
    }
}

// The flag type a member of type `M` takes.
template <class M>
constexpr cli::FlagType flagTypeOf() {
    if constexpr (IsOptional<M>::value)
        return flagTypeOf<typename M::value_type>();
    else if constexpr (std::is_same_v<M, bool>) return cli::FlagType::boolean;
    else if constexpr (std::is_same_v<M, std::int64_t> || std::is_same_v<M, std::int32_t>) return cli::FlagType::integer;
    else if constexpr (std::is_same_v<M, std::string> || std::is_same_v<M, TextOrArg>) return cli::FlagType::text;
    else if constexpr (std::is_same_v<M, std::vector<std::int64_t>>) return cli::FlagType::intList;
    else if constexpr (std::is_same_v<M, std::vector<std::string>>) return cli::FlagType::textList;
    else static_assert(!sizeof(M), "an options member of a type no flag has");
}

// Copies the value of `flag` into `target` (an optional only when the flag was given).
template <class M>
void copyFlag(const cli::Flag& flag, M& target) {
    if constexpr (IsOptional<M>::value) {
        if (!flag.changed) return target.reset();
        typename M::value_type value{};
        copyFlag(flag, value);
        target = std::move(value);
    } else if constexpr (std::is_same_v<M, bool>) {
        target = flag.boolValue;
    } else if constexpr (std::is_same_v<M, std::int64_t>) {
        target = flag.intValue;
    } else if constexpr (std::is_same_v<M, std::string>) {
        target = flag.textValue;
    } else if constexpr (std::is_same_v<M, std::vector<std::int64_t>>) {
        target = flag.intList;
    } else if constexpr (std::is_same_v<M, std::vector<std::string>>) {
        target = flag.textList;
    }
}

// Declares the flag `name` on `cmd` with `defaultValue` (its type says the flag's).
template <class M>
cli::Flag& declareFlag(cli::Command& cmd, std::string name, std::string usage, const FlagTraits& traits, const M& defaultValue) {
    std::string shorthand(traits.shorthand);
    cli::FlagSet& flags = cmd.flags();
    if constexpr (IsOptional<M>::value)
        return declareFlag(cmd, std::move(name), std::move(usage), traits, defaultValue.value_or(typename M::value_type{}));
    else if constexpr (std::is_same_v<M, bool>) return flags.addBool(name, shorthand, defaultValue, usage);
    else if constexpr (std::is_integral_v<M>) return flags.addInt(name, shorthand, defaultValue, usage);
    else if constexpr (std::is_same_v<M, std::string>) return flags.addText(name, shorthand, defaultValue, usage);
    else if constexpr (std::is_same_v<M, TextOrArg>) return flags.addText(name, shorthand, defaultValue.value, usage);
    else if constexpr (std::is_same_v<M, std::vector<std::int64_t>>) return flags.addIntList(name, shorthand, usage);
    else return flags.addTextList(name, shorthand, usage);
}

// Applies what `traits` says beyond the declaration to `flag` of `cmd`.
void markFlag(cli::Command& cmd, cli::Flag& flag, const FlagTraits& traits);

// Returns the flag `name` that `cmd` inherits, of `type`; a missing one, or another type, is a
// programming error that aborts while the tree is built.
const cli::Flag& inheritedFlag(const cli::Command& cmd, std::string_view name, cli::FlagType type);

}  // namespace detail

// The registration of one leaf: flags, arguments and body source, each declared and bound in
// one call. Returned by `api::leaf`; every call returns the same builder, to chain the next.
template <class Options>
class Leaf {
public:
    struct State {
        Options defaults{};
        std::vector<std::function<void(Options&, const cli::Args&)>> fills;
        std::vector<std::unique_ptr<PagingOptions>> paging;  // bound the way the paging flags bind
        std::vector<std::string> bodyFlags;                  // the flags --body-file replaces
    };

    Leaf(cli::Command& cmd, std::shared_ptr<State> state) : m_cmd(cmd), m_state(std::move(state)) {}

    // Declares the flag `name` (default: the member's initial value in `Options`) and binds it
    // to `member`; an `std::optional` member is set only when the flag was given.
    template <class M, class Owner>
    Leaf& flag(M Owner::*member, std::string name, std::string usage, FlagTraits traits = {}) {
        static_assert(std::is_base_of_v<Owner, Options>, "a member of another options struct");
        M Options::*own = member;
        detail::flagTypeOf<M>();
        cli::Flag& flag =
            detail::declareFlag(m_cmd, std::move(name), std::move(usage), traits, m_state->defaults.*own);
        detail::markFlag(m_cmd, flag, traits);
        if (traits.body) {
            if (m_cmd.flags().find(kBodyFileFlag)) cli::programmingError("--" + flag.name + " is declared after --body-file");
            m_state->bodyFlags.push_back(flag.name);
        }
        bindFlag(flag, own, traits.orFirstArg);
        return *this;
    }

    // Binds `member` to the flag `name` that a group above declared for its leaves (--lang).
    template <class M, class Owner>
    Leaf& inherited(M Owner::*member, std::string_view name) {
        static_assert(std::is_base_of_v<Owner, Options>, "a member of another options struct");
        M Options::*own = member;
        bindFlag(detail::inheritedFlag(m_cmd, name, detail::flagTypeOf<M>()), own, false);
        return *this;
    }

    // Binds the first argument as typed to `member` (empty without one).
    template <class Owner>
    Leaf& firstArg(std::string Owner::*member) {
        std::string Options::*own = member;
        m_state->fills.push_back([own](Options& options, const cli::Args& args) {
            options.*own = args.empty() ? std::string() : args[0];
        });
        return *this;
    }

    // Binds every argument to `member`.
    template <class Owner>
    Leaf& args(std::vector<std::string> Owner::*member) {
        std::vector<std::string> Options::*own = member;
        m_state->fills.push_back([own](Options& options, const cli::Args& args) { options.*own = args; });
        return *this;
    }

    // Adds the paging flags bound to `member`: --page-size and --page-index, the page size
    // optional (empty: every page) or forced (default "100", "all" for every page).
    template <class Owner>
    Leaf& paging(PagingOptions Owner::*member, Paging mode) {
        PagingOptions Options::*own = member;
        auto& bound = *m_state->paging.emplace_back(std::make_unique<PagingOptions>());
        if (mode == Paging::forced) addForcePaginationFlags(m_cmd, bound);
        else addPaginationFlags(m_cmd, bound);
        m_state->fills.push_back([own, &bound](Options& options, const cli::Args&) { options.*own = bound; });
        return *this;
    }

    // Says in the help when standard input is the request body and adds --body-file, bound to
    // `member`, which the run function passes to `givenBody`; the flags declared before it with
    // `{.body = true}` and --body-file are refused together (`markBodyFlags`).
    template <class Owner>
    Leaf& stdinBody(std::optional<std::string> Owner::*member) {
        std::optional<std::string> Options::*own = member;
        describeStdinBody(m_cmd);
        bindFlag(*m_cmd.flags().find(kBodyFileFlag), own, false);
        if (!m_state->bodyFlags.empty())
            markBodyFlags(m_cmd, std::vector<std::string_view>(m_state->bodyFlags.begin(), m_state->bodyFlags.end()));
        return *this;
    }

    cli::Command& command() { return m_cmd; }

private:
    template <class M>
    void bindFlag(const cli::Flag& flag, M Options::*member, bool orFirstArg) {
        m_cmd.readsFlag(flag);
        const cli::Flag* read = &flag;
        if constexpr (std::is_same_v<M, std::int32_t>) {
            if (!orFirstArg) cli::programmingError("--" + flag.name + " of a 32-bit member takes the first argument too");
            m_state->fills.push_back([read, member](Options& options, const cli::Args& args) {
                options.*member = getID(read->intValue, args, read->name);
            });
        } else if constexpr (std::is_same_v<M, TextOrArg>) {
            m_state->fills.push_back([read, member](Options& options, const cli::Args& args) {
                options.*member = TextOrArg{read->textValue, args, read->name};
            });
        } else {
            if (orFirstArg) cli::programmingError("--" + flag.name + " takes the first argument only into a 32-bit member");
            m_state->fills.push_back(
                [read, member](Options& options, const cli::Args&) { detail::copyFlag(*read, options.*member); });
        }
    }

    cli::Command& m_cmd;
    std::shared_ptr<State> m_state;
};

// A leaf without flags of its own.
struct NoOptions {};

namespace detail {

// Adds the leaf `use` under `parent` as `traits` describes it.
cli::Command& addLeaf(cli::Command& parent, std::string use, std::string shortHelp, LeafTraits& traits);

template <class Options, class Run>
Leaf<Options> makeLeaf(cli::Command& parent, std::string use, std::string shortHelp, Run run, LeafTraits traits) {
    using Returned = std::invoke_result_t<Run, Env&, const Options&>;
    cli::Command& cmd = addLeaf(parent, std::move(use), std::move(shortHelp), traits);
    cmd.prints = printsOf<typename ResultOf<Returned>::type>();
    auto state = std::make_shared<typename Leaf<Options>::State>();
    cmd.run = [state, run, config = traits.config, layout = traits.layout](cli::Command&, const cli::Args& args) {
        if (config == ConfigCheck::first) requireConfig();
        Options options = state->defaults;
        for (const auto& fill : state->fills) fill(options, args);
        Env env = commandEnv();
        if constexpr (std::is_void_v<Returned>) run(env, options);
        else deliver(env, run(env, options), layout);
    };
    return Leaf<Options>(cmd, std::move(state));
}

}  // namespace detail

// Adds the leaf `use` ("get", "update [group-id]") under `parent`, run by `run(env, options)`.
template <class R, class Options>
Leaf<Options> leaf(cli::Command& parent, std::string use, std::string shortHelp, R (*run)(Env&, const Options&),
                   LeafTraits traits = {}) {
    return detail::makeLeaf<Options>(parent, std::move(use), std::move(shortHelp), run, std::move(traits));
}

// The same for a leaf without flags of its own, run by `run(env)`.
template <class R>
Leaf<NoOptions> leaf(cli::Command& parent, std::string use, std::string shortHelp, R (*run)(Env&), LeafTraits traits = {}) {
    return detail::makeLeaf<NoOptions>(parent, std::move(use), std::move(shortHelp),
                                       [run](Env& env, const NoOptions&) { return run(env); }, std::move(traits));
}

}  // namespace zem::api
