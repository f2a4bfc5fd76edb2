#pragma once
// The process-wide configuration store: in-run values over environment (ZEM_ prefix)
// over the configuration file, keys matched without regard to letter case.

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/value.hpp"
#include "util/error.hpp"

namespace zem::config {

class Store {
 public:
    // Looks up one environment variable; an unset variable gives std::nullopt.
    using EnvLookup = std::function<std::optional<std::string>(const std::string& name)>;

    Store();

    // Returns the value as text: the in-run layer, then the environment ("ZEM_" and the key in
    // upper case) when set and not empty, then the file. Empty when the key is unknown; a
    // boolean or number from the file comes in its text form ("true", "8443").
    std::string getString(std::string_view key) const;

    // Returns the value as a boolean: booleans as they are, numbers true when not zero, texts
    // true only for "1", "t", "T", "true", "TRUE" and "True".
    bool getBool(std::string_view key) const;

    // Sets a value in the in-run layer, above the environment and the file.
    void set(std::string_view key, std::string value);
    void set(std::string_view key, bool value);
    // Keeps a text literal from binding to the boolean overload.
    void set(std::string_view key, const char* value) { set(key, std::string(value)); }

    // Writes the file's own values with the in-run values over them (never a value from the
    // environment) to the file in use, in that file's format; a symbolic link is written
    // through to its target, and one that leads to no file is refused (a new file is never
    // created through a link). An existing file keeps its permissions; a new one is created
    // readable and writable by its owner only. Fails with ErrorKind::notFound when no file is
    // in use, and when the permission bits of an existing file do not let this process write
    // it, also as the superuser; nothing is written on any failure.
    Result<void> write();

    // Returns the text `write` would write to `path` (in the format its name says); with
    // `tokenMask`, every token in it (a key named "token" at any depth) reads as the mask.
    Result<std::string> textToWrite(const std::filesystem::path& path,
                                    std::optional<std::string_view> tokenMask = std::nullopt) const;

    // Makes `path` the file in use, then writes as `write` does; a file the search passed
    // over as untrusted is refused.
    Result<void> writeAs(const std::filesystem::path& path);

    const std::optional<std::filesystem::path>& fileInUse() const { return m_fileInUse; }

    // Selects the profile whose host, token, insecure and token_command the file layer gives
    // (from "profiles.<name>" in the file); empty selects the file's top level. A value set in
    // the run is then written into that profile.
    void selectProfile(std::string name) { m_profile = std::move(name); }
    const std::string& profile() const { return m_profile; }

    // Lists the profiles the file holds, spelt as the file spells them, in key order.
    std::vector<std::string> profiles() const;

    // Fails when the selected profile is not in the file: "Profile "x" not found in <file>;
    // profiles: a, b".
    Result<void> checkProfile() const;

    // Returns the token: the in-run value, else ZEM_TOKEN, else the output of ZEM_TOKEN_COMMAND,
    // else the file's (or profile's) token or the output of its token_command. A token_command
    // runs once per run, only from a file the user owns and nobody else may write, found in the
    // home folder or named explicitly; token and token_command in one place are ambiguous.
    // Empty when none is set.
    Result<std::string> token();

    // Where a key's value comes from.
    struct Origin {
        enum class Kind { none, inRun, environment, file, command } kind = Kind::none;
        std::string variable;  // environment: the variable's name
    };
    Origin originOf(std::string_view key) const;

    // The files the search passed over as untrusted.
    const std::vector<std::filesystem::path>& ignored() const { return m_ignored; }

    // The folders the search looks in, in order (empty when a file was named).
    const std::vector<std::filesystem::path>& searched() const { return m_searched; }

    // Loads the file layer: `cfgFile` when not empty (relative to `cwd`), else the first
    // ".zem.<ext>" in `cwd`, then in `home`. A found file owned by another user (not the
    // superuser) or writable by group or others is passed over with one line on standard
    // error, as if it were absent. Read failures are silent and leave the file layer empty; a
    // found file stays the file in use even when it cannot be read. Fails only when the search
    // needs `home` and it is absent or empty.
    Result<void> load(const std::string& cfgFile, const std::filesystem::path& cwd,
                      const std::optional<std::filesystem::path>& home);

    // Replaces the environment lookup, so that tests need not touch the real environment.
    void setEnvironment(EnvLookup lookup);

    // Forgets every value, the file in use and a replaced environment lookup.
    void reset();

 private:
    std::optional<Value> resolve(std::string_view key) const;
    std::optional<std::string> environment(std::string_view key) const;
    const Value* fileValue(std::string_view key) const;
    std::string profileKey(std::string_view key) const;
    std::string where() const;
    void readFileLayer(const std::filesystem::path& path);

    std::map<std::string, Value> m_inRun;
    Map m_file;
    std::optional<std::filesystem::path> m_fileInUse;
    // Files the search found but did not trust.
    std::vector<std::filesystem::path> m_ignored;
    std::vector<std::filesystem::path> m_searched;
    // The file in use was found in the working folder (not also the home folder).
    bool m_inWorkingFolder = false;
    std::string m_profile;
    // What each token_command gave, so that it runs once per run.
    std::map<std::string, Result<std::string>> m_commandTokens;
    EnvLookup m_env;
};

// Returns the one store of the process.
Store& store();

// Loads the configuration as the root command's initialiser does: the home folder from
// $HOME (else the password database), the search in "." then the home folder, silent on
// every read failure. Fails only when the home folder is needed and cannot be determined.
Result<void> initConfig(const std::string& cfgFile, const std::string& profile = {});

}  // namespace zem::config
