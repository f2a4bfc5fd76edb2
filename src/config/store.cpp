#include "config/store.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "config/codec.hpp"
#include "config/command.hpp"
#include "util/interrupt.hpp"
#include "util/signal_cleanup.hpp"
#include "util/strings.hpp"

namespace zem::config {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kEnvPrefix = "ZEM_";
constexpr std::string_view kFileName = ".zem";
constexpr std::chrono::seconds kTokenCommandLimit{30};

std::optional<std::string> processEnv(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (!value) return std::nullopt;
    return std::string(value);
}

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string systemError(std::string_view operation, const fs::path& path, int error) {
    return std::string(operation) + " " + path.string() + ": " + std::strerror(error);
}

Result<Format> formatOf(const fs::path& path) {
    std::string name = path.filename().string();
    std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot + 1 == name.size())
        return fail("config type could not be determined for " + path.string());
    std::string extension = name.substr(dot + 1);
    auto format = formatForExtension(extension);
    if (!format) return fail("Unsupported Config Type \"" + extension + "\"");
    return *format;
}

Result<void> writeAll(int fd, const std::string& content, const fs::path& path) {
    std::size_t done = 0;
    while (done < content.size()) {
        ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(systemError("write", path, errno));
        }
        done += static_cast<std::size_t>(n);
    }
    return {};
}

// Rewrites the file in place; used only where no sibling file can be created. A link put in
// the file's place is not followed, and a file that did not exist is created, never opened.
Result<void> writeInPlace(const fs::path& path, const std::string& content, bool exists) {
    const int flags = O_WRONLY | O_CLOEXEC | O_NOFOLLOW | (exists ? O_TRUNC : O_CREAT | O_EXCL);
    int fd = ::open(path.c_str(), flags, 0600);
    if (fd < 0) return fail(systemError("open", path, errno));
    auto written = writeAll(fd, content, path);
    if (::close(fd) != 0 && written) return fail(systemError("close", path, errno));
    return written;
}

bool inGroup(gid_t group) {
    if (group == ::getegid()) return true;
    int count = ::getgroups(0, nullptr);
    if (count <= 0) return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    count = ::getgroups(count, groups.data());
    for (int i = 0; i < count; ++i)
        if (groups[static_cast<std::size_t>(i)] == group) return true;
    return false;
}

// Tells whether the file's permission bits let this process write it: the owner's bits when
// it owns the file, the group's when one of its groups does, else everyone else's. The
// superuser is held to the same bits, so that a file made read-only (0444, 0400) is never
// replaced behind its owner's back.
bool writableByMode(const struct stat& info) {
    if (info.st_uid == ::geteuid()) return (info.st_mode & S_IWUSR) != 0;
    if (inGroup(info.st_gid)) return (info.st_mode & S_IWGRP) != 0;
    return (info.st_mode & S_IWOTH) != 0;
}

// The temporary file of a write-back in progress, for the signal handler to remove.
char g_temporary[4096];
volatile sig_atomic_t g_temporaryArmed = 0;

void armTemporary(const std::string& path) {
    path.copy(g_temporary, sizeof g_temporary - 1);
    g_temporary[path.size()] = '\0';
    g_temporaryArmed = 1;
}

void removeTemporary(int) {
    if (g_temporaryArmed) ::unlink(g_temporary);
}

// Replaces the file as a whole through a sibling temporary file, so that a failure half
// way leaves the old content intact; the mode of an existing file is carried over. A file
// the process may not write is refused rather than renamed over, as opening it would be.
// A new file is never created through a symbolic link: whoever planted the link would choose
// where the token goes.
Result<void> replaceFile(const fs::path& path, const std::string& content) {
    std::error_code ec;
    fs::path target = path;
    if (fs::is_symlink(path, ec)) {
        // Writing through the link keeps it a link.
        fs::path resolved = fs::canonical(path, ec);
        if (ec)
            return fail(path.string() + " is a symbolic link to no file: a new config file is not created through a link",
                        ErrorKind::localFile);
        target = resolved;
    }
    struct stat info {};
    bool exists = ::stat(target.c_str(), &info) == 0;
    if (exists && !S_ISREG(info.st_mode)) return fail(path.string() + " is not a regular file");
    if (exists && !writableByMode(info)) return fail(systemError("open", path, EACCES));
    mode_t mode = exists ? (info.st_mode & 07777) : 0600;

    fs::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    std::string pattern = (folder / ("." + target.filename().string() + ".tmp-XXXXXX")).string();
    if (pattern.size() >= sizeof g_temporary) return fail(systemError("open", path, ENAMETOOLONG));
    // The temporary file holds the new token: a signal that ends the process removes it.
    InterruptGuard guard(removeTemporary);
    int fd = -1;
    {
        // No signal between the file's creation and its arming: it would leave the file behind.
        signals::Held held;
        fd = ::mkstemp(pattern.data());
        if (fd >= 0) armTemporary(pattern);
    }
    if (fd < 0) {
        if (errno == EACCES || errno == EPERM || errno == EROFS) return writeInPlace(target, content, exists);
        return fail(systemError("open", path, errno));
    }
    fs::path temporary = pattern;
    struct Disarm {
        ~Disarm() { g_temporaryArmed = 0; }
    } disarm;
    auto cleanUp = [&](std::string message) -> Result<void> {
        ::close(fd);
        ::unlink(temporary.c_str());
        return fail(std::move(message));
    };
    if (auto written = writeAll(fd, content, path); !written) return cleanUp(written.error().message);
    if (::fchmod(fd, mode) != 0) return cleanUp(systemError("chmod", path, errno));
    if (exists && (info.st_uid != ::geteuid() || info.st_gid != ::getegid())) {
        // Keep the owner when allowed to; otherwise the group permissions still hold.
        [[maybe_unused]] int ignored = ::fchown(fd, info.st_uid, info.st_gid);
    }
    if (::fsync(fd) != 0) return cleanUp(systemError("sync", path, errno));
    if (::close(fd) != 0) {
        ::unlink(temporary.c_str());
        return fail(systemError("close", path, errno));
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        int error = errno;
        ::unlink(temporary.c_str());
        return fail(systemError("rename", path, error));
    }
    return {};
}

// Tells why a configuration file found by the search is not to be trusted: owned by someone
// other than the running user or the superuser (the link or what it points to), or writable by
// group or others. Empty when it may be used; a file that cannot be examined is left to the
// reader, which passes over what it cannot read.
std::string distrust(const fs::path& path) {
    struct stat link {};
    struct stat info {};
    if (::lstat(path.c_str(), &link) != 0 || ::stat(path.c_str(), &info) != 0) return {};
    const uid_t self = ::geteuid();
    auto foreign = [&](const struct stat& entry) { return entry.st_uid != self && entry.st_uid != 0; };
    if (foreign(link) || foreign(info)) return "it is owned by another user";
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) return "it is writable by group or others";
    return {};
}

}  // namespace

Store::Store() : m_env(processEnv) {}

std::optional<std::string> Store::environment(std::string_view key) const {
    if (!m_env) return std::nullopt;
    auto env = m_env(std::string(kEnvPrefix) + upper(key));
    if (!env || env->empty()) return std::nullopt;
    return env;
}

// The keys a profile holds; any other key is read from the file's top level.
bool isProfileKey(std::string_view key) {
    for (std::string_view known : {"host", "token", "insecure", "token_command"})
        if (equalsIgnoreCase(key, known)) return true;
    return false;
}

std::string Store::profileKey(std::string_view key) const {
    if (m_profile.empty() || !isProfileKey(key)) return toLower(key);
    return "profiles." + m_profile + "." + toLower(key);
}

const Value* Store::fileValue(std::string_view key) const { return lookup(m_file, profileKey(key)); }

std::optional<Value> Store::resolve(std::string_view key) const {
    std::string lower = toLower(key);
    if (auto it = m_inRun.find(lower); it != m_inRun.end()) return it->second;
    if (auto env = environment(lower)) return Value(*env);
    if (const Value* value = fileValue(lower)) return *value;
    return std::nullopt;
}

Store::Origin Store::originOf(std::string_view key) const {
    std::string lower = toLower(key);
    if (m_inRun.contains(lower)) return {Origin::Kind::inRun, {}};
    if (environment(lower)) return {Origin::Kind::environment, std::string(kEnvPrefix) + upper(lower)};
    if (lower == "token" && !m_inRun.contains("token") && environment("token_command"))
        return {Origin::Kind::command, std::string(kEnvPrefix) + "TOKEN_COMMAND"};
    if (const Value* value = fileValue(lower); value && !textForm(*value).empty()) return {Origin::Kind::file, {}};
    if (lower == "token") {
        if (const Value* command = fileValue("token_command"); command && !textForm(*command).empty())
            return {Origin::Kind::command, {}};
    }
    return {};
}

std::vector<std::string> Store::profiles() const {
    // Nested maps and dotted keys alike: every leaf "profiles.<name>.<setting>".
    std::set<std::string, KeyLess> names;
    for (const auto& [key, value] : flatten(m_file, ".")) {
        if (key.size() <= 9 || !equalsIgnoreCase(std::string_view(key).substr(0, 9), "profiles.")) continue;
        std::string_view rest = std::string_view(key).substr(9);
        std::size_t dot = rest.rfind('.');
        if (dot == std::string_view::npos || dot == 0 || !isProfileKey(rest.substr(dot + 1))) continue;
        names.emplace(rest.substr(0, dot));
    }
    return {names.begin(), names.end()};
}

std::string Store::where() const {
    std::string text = m_fileInUse ? m_fileInUse->string() : std::string("the configuration");
    if (!m_profile.empty()) text += " (profile \"" + m_profile + "\")";
    return text;
}

Result<void> Store::checkProfile() const {
    if (m_profile.empty()) return {};
    std::vector<std::string> names = profiles();
    for (const std::string& name : names)
        if (equalsIgnoreCase(name, m_profile)) return {};
    std::string message = "Profile " + quote(m_profile) + " not found";
    if (!m_fileInUse) return fail(message + ": no config file found");
    message += " in " + m_fileInUse->string() + "; profiles: ";
    return fail(message + (names.empty() ? std::string("none") : join(names, ", ")));
}

Result<std::string> Store::token() {
    if (auto it = m_inRun.find("token"); it != m_inRun.end()) return textForm(it->second);
    auto envToken = environment("token");
    auto envCommand = environment("token_command");
    if (envToken && envCommand)
        return fail("ZEM_TOKEN and ZEM_TOKEN_COMMAND are both set: the token is ambiguous, keep one");
    if (envToken) return *envToken;
    std::string command;
    if (envCommand) {
        command = *envCommand;
    } else {
        const Value* token = fileValue("token");
        const Value* fileCommand = fileValue("token_command");
        std::string tokenText = token ? textForm(*token) : std::string();
        command = fileCommand ? textForm(*fileCommand) : std::string();
        if (!tokenText.empty() && !command.empty())
            return fail("token and token_command are both set in " + where() + ": the token is ambiguous, keep one");
        if (command.empty()) return tokenText;
        // A command from a file runs only when nobody but the user could have put it there.
        if (m_inWorkingFolder)
            return fail("token_command in " + where() +
                        " is refused: a file found in the working folder may not run commands");
        if (std::string reason = distrust(*m_fileInUse); !reason.empty())
            return fail("token_command in " + where() + " is refused: " + reason);
    }
    auto it = m_commandTokens.find(command);
    if (it == m_commandTokens.end())
        it = m_commandTokens.emplace(command, runTokenCommand(command, kTokenCommandLimit)).first;
    return it->second;
}

std::string Store::getString(std::string_view key) const {
    auto value = resolve(key);
    return value ? textForm(*value) : std::string();
}

bool Store::getBool(std::string_view key) const {
    auto value = resolve(key);
    return value && boolForm(*value);
}

void Store::set(std::string_view key, std::string value) { m_inRun[toLower(key)] = Value(std::move(value)); }

void Store::set(std::string_view key, bool value) { m_inRun[toLower(key)] = Value(value); }

namespace {

// Tells whether a key names a token: "token" in any case, alone or as the last level of a key
// that holds dots ("profiles.t.token", as the line formats keep it).
bool namesToken(std::string_view key) {
    const std::size_t dot = key.rfind('.');
    return upper(dot == std::string_view::npos ? key : key.substr(dot + 1)) == "TOKEN";
}

// Replaces the value of every key naming a token (at any depth) by `mask`.
void maskTokens(Map& map, std::string_view mask) {
    for (auto& [key, value] : map) {
        if (namesToken(key) && !value.isNull()) value = Value(std::string(mask));
        else if (auto* nested = std::get_if<Map>(&value.data)) maskTokens(*nested, mask);
    }
}

}  // namespace

Result<void> Store::write() {
    if (!m_fileInUse) return fail("no config file in use", ErrorKind::notFound);
    auto text = textToWrite(*m_fileInUse);
    if (!text) return std::unexpected(text.error());
    return replaceFile(*m_fileInUse, *text);
}

Result<std::string> Store::textToWrite(const fs::path& path, std::optional<std::string_view> tokenMask) const {
    auto format = formatOf(path);
    if (!format) return std::unexpected(format.error());

    // The file's own values and what this run set; a value from the environment is meant for
    // one run and never stored. The file's keys keep their shape (a key that holds dots stays
    // one key), so the copy costs no more than the file itself. A value set in the run takes
    // the place the next run reads it from.
    Map settings = m_file;
    for (const auto& [inRunKey, value] : m_inRun) {
        const std::string key = profileKey(inRunKey);
        if (Value* slot = lookup(settings, key)) *slot = value;
        else if (auto put = insertPath(settings, spellNewKey(*format, key), value); !put)
            return std::unexpected(put.error());
    }
    if (tokenMask) maskTokens(settings, *tokenMask);
    return encode(*format, settings);
}

Result<void> Store::writeAs(const fs::path& path) {
    for (const fs::path& ignored : m_ignored) {
        std::error_code ec;
        if (fs::equivalent(path, ignored, ec))
            return fail(path.string() + " exists and is ignored: " + distrust(ignored));
    }
    m_fileInUse = path;
    return write();
}

void Store::readFileLayer(const fs::path& path) {
    auto format = formatOf(path);
    if (!format) return;
    // Only plain files are read: a pipe or device under the name would block or never end.
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return;
    std::ifstream in(path, std::ios::binary);
    if (!in) return;
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad()) return;
    auto map = decode(*format, content.str());
    if (!map) return;
    m_file = std::move(*map);
}

Result<void> Store::load(const std::string& cfgFile, const fs::path& cwd, const std::optional<fs::path>& home) {
    m_file.clear();
    m_fileInUse.reset();
    m_ignored.clear();
    m_searched.clear();
    m_inWorkingFolder = false;
    m_commandTokens.clear();
    if (!cfgFile.empty()) {
        fs::path path(cfgFile);
        if (path.is_relative() && !cwd.empty()) path = cwd / path;
        m_fileInUse = path;
        readFileLayer(path);
        return {};
    }
    if (!home || home->empty()) return fail("$HOME is not defined");
    m_searched = {cwd, *home};
    std::error_code same;
    const bool homeIsWorkingFolder = fs::equivalent(cwd, *home, same);
    for (const fs::path& folder : {cwd, *home}) {
        for (std::string_view extension : kExtensions) {
            fs::path candidate = folder / (std::string(kFileName) + "." + std::string(extension));
            std::error_code ec;
            auto status = fs::status(candidate, ec);
            if (ec || !fs::exists(status) || fs::is_directory(status)) continue;
            // A file someone else controls could switch certificate checks off or send the
            // token elsewhere: it is neither read nor written.
            if (std::string reason = distrust(candidate); !reason.empty()) {
                logLine("Ignoring config file " + candidate.string() + ": " + reason);
                m_ignored.push_back(candidate);
                continue;
            }
            m_fileInUse = candidate;
            m_inWorkingFolder = folder == cwd && !homeIsWorkingFolder;
            readFileLayer(candidate);
            return {};
        }
    }
    return {};
}

void Store::setEnvironment(EnvLookup lookup) { m_env = std::move(lookup); }

void Store::reset() {
    m_inRun.clear();
    m_file.clear();
    m_fileInUse.reset();
    m_ignored.clear();
    m_searched.clear();
    m_inWorkingFolder = false;
    m_profile.clear();
    m_commandTokens.clear();
    m_env = processEnv;
}

Store& store() {
    static Store instance;
    return instance;
}

Result<void> initConfig(const std::string& cfgFile, const std::string& profile) {
    std::optional<fs::path> home;
    if (const char* env = std::getenv("HOME"); env && *env) {
        home = fs::path(env);
    } else if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir && *entry->pw_dir) {
        home = fs::path(entry->pw_dir);
    }
    std::error_code ec;
    fs::path cwd = fs::current_path(ec);
    if (ec) cwd = ".";
    if (auto loaded = store().load(cfgFile, cwd, home); !loaded) return loaded;
    std::string selected = profile;
    if (selected.empty())
        if (const char* env = std::getenv("ZEM_PROFILE")) selected = env;
    store().selectProfile(std::move(selected));
    return {};
}

}  // namespace zem::config
