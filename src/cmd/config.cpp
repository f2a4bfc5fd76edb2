// zem config: what the configuration in use holds and where it comes from.

#include <cstdio>
#include <filesystem>

#include "cmd/families.hpp"
#include "config/store.hpp"
#include "json/output.hpp"
#include "json/codec.hpp"
#include "json/describe.hpp"
#include "json/value.hpp"

namespace zem::cmd {
namespace {
namespace fs = std::filesystem;

std::string absolutePath(const fs::path& path) {
    std::error_code ec;
    fs::path full = fs::absolute(path, ec);
    return (ec ? path : full.lexically_normal()).string();
}

// Prints through the command's output, so that --jq applies to the document; a document that
// cannot be encoded (a path that is no UTF-8) fails first, in this command's own words.
void print(const json::Value& value) {
    valueOrFatal(json::JSONMarshalIndentNoEscape(value, "", "  "), "Error constructing reply: ");
    valueOrFatal(json::output().print(value));
}

// The file in use and the profile, or where the search looked and what it passed over.
json::Value::Object fileMembers(const config::Store& store) {
    json::Value::Object out;
    if (store.fileInUse()) {
        out.emplace("file", json::Value(absolutePath(*store.fileInUse())));
    } else {
        out.emplace("file", json::Value());
        json::Value::Array searched;
        for (const fs::path& folder : store.searched()) searched.push_back(json::Value(absolutePath(folder)));
        out.emplace("searched", json::Value(std::move(searched)));
    }
    if (!store.ignored().empty()) {
        json::Value::Array ignored;
        for (const fs::path& file : store.ignored()) ignored.push_back(json::Value(absolutePath(file)));
        out.emplace("ignored", json::Value(std::move(ignored)));
    }
    if (!store.profile().empty()) out.emplace("profile", json::Value(store.profile()));
    return out;
}

void runConfigPath(cli::Command&, const cli::Args&) { print(json::Value(fileMembers(config::store()))); }

// Where a key's value comes from, as members of the key's object.
void addOrigin(json::Value::Object& out, const config::Store::Origin& origin) {
    using Kind = config::Store::Origin::Kind;
    switch (origin.kind) {
        case Kind::none: out.emplace("source", json::Value("unset")); break;
        case Kind::inRun: out.emplace("source", json::Value("run")); break;
        case Kind::environment: out.emplace("source", json::Value("environment")); break;
        case Kind::file: out.emplace("source", json::Value("file")); break;
        case Kind::command: out.emplace("source", json::Value("token_command")); break;
    }
    if (!origin.variable.empty()) out.emplace("variable", json::Value(origin.variable));
}

void runConfigView(cli::Command&, const cli::Args&) {
    auto& store = config::store();
    if (auto checked = store.checkProfile(); !checked) fatal(checked.error().message);
    json::Value::Object out = fileMembers(store);

    json::Value::Object host;
    host.emplace("value", json::Value(store.getString("host")));
    addOrigin(host, store.originOf("host"));
    out.emplace("host", json::Value(std::move(host)));

    json::Value::Object insecure;
    insecure.emplace("value", json::Value(store.getBool("insecure")));
    addOrigin(insecure, store.originOf("insecure"));
    out.emplace("insecure", json::Value(std::move(insecure)));

    // The token itself is never shown: whether it is set, and its last four characters.
    std::string token = valueOrFatal(store.token(), "Error loading config: ");
    json::Value::Object tokenInfo;
    tokenInfo.emplace("set", json::Value(!token.empty()));
    // A short token would be given away by its last characters.
    if (token.size() >= 8) tokenInfo.emplace("lastFour", json::Value(token.substr(token.size() - 4)));
    addOrigin(tokenInfo, store.originOf("token"));
    out.emplace("token", json::Value(std::move(tokenInfo)));
    print(json::Value(std::move(out)));
}

}  // namespace

void registerConfigCommands(cli::Command& root) {
    auto& group = root.at("config");
    group.add("path", "Print the configuration file in use, or where zem looked for one", runConfigPath, cli::noArgs())
        .prints = json::printsRaw();
    auto& view = group.add("view", "Print the effective settings and where each comes from", runConfigView, cli::noArgs());
    view.longHelp =
        "Print host, insecure and token as this command line would use them, each with its source:\n"
        "the configuration file (and profile), an environment variable or token_command. The token\n"
        "itself is never printed: only whether it is set and its last four characters.";
    view.prints = json::printsRaw();
}

}  // namespace zem::cmd
