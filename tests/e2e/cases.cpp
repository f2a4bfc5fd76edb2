/*
 * Runs table-driven command lines against a stub server and compares output, exit status and sent
 * requests with what the case lists. A case is built with reply and upload, whose texts may hold
 * placeholders for values known only at run time. runCase starts the server, prepares a sandbox,
 * runs the command and then fills "{url}" and "{boundary}" before comparing. A "<*>" in the
 * expected stderr switches from equality to the pattern match. Help texts take a separate path
 * that checks single lines regardless of column widths.
 */
#include "cases.hpp"

#include <algorithm>

#include <gtest/gtest.h>

namespace zem::e2e {

Stub reply(std::string method, std::string path, int status, std::string body) {
    return Stub{.method = std::move(method), .path = std::move(path), .status = status, .body = std::move(body)};
}

namespace {

// Replaces every `marker` in `text` with `value`.
std::string replaceAll(std::string text, std::string_view marker, const std::string& value) {
    // The search resumes behind the inserted value, so a value that contains the marker is not
    // expanded again. The marker must not be empty, or the loop would find a match at every
    // position.
    for (auto pos = text.find(marker); pos != std::string::npos; pos = text.find(marker, pos + value.size()))
        text.replace(pos, marker.size(), value);
    return text;
}

}  // namespace

std::string fill(std::string text, const std::string& url) { return replaceAll(std::move(text), "{url}", url); }

Want upload(std::string method, std::string path, std::string query, const std::string& escapedName,
            const std::string& content) {
    // The client picks the boundary, so it stays a placeholder here until runCase reads it from
    // the request. The line break after the content belongs to the closing delimiter, not to the
    // file.
    return Want{.method = std::move(method),
                .path = std::move(path),
                .query = std::move(query),
                .body = "--{boundary}\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + escapedName +
                        "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + content + "\r\n--{boundary}--\r\n",
                .headers = {{"Authorization", "Bearer secret"}, {"User-Agent", kUserAgent}}};
}

// Matches `text` against `pattern`, in which every "<*>" stands for any text.
bool matches(const std::string& pattern, const std::string& text) {
    // The fixed pieces between the markers; n markers give n + 1 pieces, and a marker at either
    // end gives an empty one. "Error: <*>!" becomes "Error: " and "!".
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (auto pos = pattern.find("<*>"); pos != std::string::npos; pos = pattern.find("<*>", start)) {
        parts.push_back(pattern.substr(start, pos - start));
        start = pos + 3;
    }
    parts.push_back(pattern.substr(start));
    if (parts.size() == 1) return pattern == text;
    if (!text.starts_with(parts.front()) || !text.ends_with(parts.back())) return false;
    // Keeps the first and last piece from sharing characters: "ab<*>ba" must not match "aba",
    // where 2 + 2 > 3.
    if (parts.front().size() + parts.back().size() > text.size()) return false;
    std::size_t at = parts.front().size();
    const std::size_t end = text.size() - parts.back().size();
    // Takes the leftmost place for each middle piece, which leaves the most room for those after
    // it. For "a<*>b<*>c" and "axbyc", at starts at 1 and end is 4; b is found at 2, at becomes 3,
    // and the text matches.
    for (std::size_t i = 1; i + 1 < parts.size(); ++i) {
        at = text.find(parts[i], at);
        if (at == std::string::npos || at + parts[i].size() > end) return false;
        at += parts[i].size();
    }
    return true;
}

// The framework's report of a bad command line: the message, the usage, the message again.
std::string usageError(const std::string& message) { return "Error: " + message + "\nUsage:\n<*>\n\n" + message + "\n"; }

// The printed form of a list whose elements print as `records` (each ending in a line break).
std::string printedList(const std::vector<std::string>& records) {
    if (records.empty()) return "[]\n";
    std::string out = "[\n";
    for (std::size_t i = 0; i < records.size(); ++i) {
        // Drops the final line break so that a comma can follow the record. Line breaks inside it
        // are then followed by two blanks, which indents nested lines as well.
        std::string body = records[i].substr(0, records[i].size() - 1);
        out += "  ";
        for (char ch : body) out += ch == '\n' ? std::string("\n  ") : std::string(1, ch);
        out += i + 1 < records.size() ? ",\n" : "\n";
    }
    return out + "]\n";
}

void runCase(const Case& c) {
    SCOPED_TRACE(c.name);
    StubServer server;
    for (const auto& stub : c.stubs) server.add(stub);
    Sandbox box;
    if (c.configured) box.configure(server);
    for (const auto& [path, content] : c.files) box.writeFile(path, content);
    RunOptions options;
    if (c.stdinFile) options = {.stdinData = *c.stdinFile, .stdinKind = StdinKind::file};
    auto r = box.run(c.args, options);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    // The address exists only once the server is running, so it is filled in here and not in the
    // table.
    const std::string wantErr = fill(c.err, server.url());
    if (wantErr.find("<*>") == std::string::npos) EXPECT_EQ(r.err, wantErr);
    else EXPECT_TRUE(matches(wantErr, r.err)) << "stderr:\n" << r.err << "\nwant:\n" << wantErr;
    auto got = server.requests();
    std::string lines;
    for (const auto& g : got) lines += g.line() + "\n";
    // Must stop on a mismatch, since the loop below uses the same index for both lists. The
    // request lines in the message show what was sent instead.
    ASSERT_EQ(got.size(), c.requests.size()) << lines;
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(got[i].line());
        EXPECT_EQ(got[i].method, c.requests[i].method);
        EXPECT_EQ(got[i].path, c.requests[i].path);
        EXPECT_EQ(got[i].query, c.requests[i].query);
        std::string wantBody = c.requests[i].body;
        if (wantBody.find("{boundary}") != std::string::npos) {
            const std::string type = got[i].header("Content-Type");
            const std::string prefix = "multipart/form-data; boundary=";
            EXPECT_TRUE(type.starts_with(prefix) && type.size() > prefix.size()) << "Content-Type: " << type;
            // Without a usable Content-Type the boundary becomes empty, so the body comparison
            // runs on an unfillable expectation rather than cutting at a wrong offset.
            wantBody = replaceAll(wantBody, "{boundary}", type.starts_with(prefix) ? type.substr(prefix.size()) : "");
        }
        EXPECT_EQ(got[i].body, wantBody);
        // Headers the case does not list are not compared.
        for (const auto& [name, value] : c.requests[i].headers) EXPECT_EQ(got[i].header(name), value) << name;
    }
    if (c.connections) {
        EXPECT_EQ(server.connections(), *c.connections);
    }
    server.verify();
}

namespace {

// Returns the lines of a help text with runs of blanks collapsed and the ends trimmed, so that
// checks do not depend on the column widths.
std::vector<std::string> helpLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    // The added line break flushes a last line that has none; text that already ends in one yields
    // an extra empty entry.
    for (char ch : text + "\n") {
        if (ch == '\n') {
            while (!line.empty() && line.back() == ' ') line.pop_back();
            lines.push_back(line);
            line.clear();
        } else if (ch != ' ' || (!line.empty() && line.back() != ' ')) {
            // A blank gets here only after a non-blank character, so "  -l,   --lang" becomes "-l,
            // --lang". Tabs are kept.
            line += ch;
        }
    }
    return lines;
}

}  // namespace

// Checks that the help of `args` holds every line of `want` (blanks collapsed).
void expectHelp(const std::vector<std::string>& args, const std::vector<std::string>& want) {
    // The trace label needs at least two words in args.
    SCOPED_TRACE(args[0] + " " + args[1]);
    Sandbox box;
    auto cmd = args;
    cmd.push_back("--help");
    auto r = box.run(cmd);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    auto lines = helpLines(r.out);
    // Neither the order of the lines nor extra lines in the help matter.
    for (const auto& line : want)
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line << "\nin:\n" << r.out;
}

}  // namespace zem::e2e
