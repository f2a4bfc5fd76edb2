#pragma once
// Cases of the commands that write files (CSV export, report PDFs, media feedback): besides
// output, status and requests, every file in the working folder afterwards, name and bytes.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "cases.hpp"

namespace zem::e2e {

// First bytes that Tarvello's files start with, enough for the content check.
inline const std::string kPdfBytes = "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<< /Type /Catalog >>\nendobj\n";
inline const std::string kPngBytes = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x06", 24);
inline const std::string kJpegBytes = std::string("\xff\xd8\xff\xe0\0\x10JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 20);

struct FileCase {
    std::string name;
    std::vector<std::string> args;
    std::vector<Stub> stubs = {};
    std::map<std::string, std::string> before = {};  // files in the working folder before the run
    std::string out = "";
    std::string err = "";  // "{url}" and "<*>" as in Case
    int status = 0;
    std::vector<Want> requests = {};
    std::map<std::string, std::string> files = {};  // every file afterwards (the configuration aside)
    bool configured = true;
};

// Returns every regular file under `dir`, by path relative to it, with its bytes.
inline std::map<std::string, std::string> filesIn(const std::filesystem::path& dir) {
    std::map<std::string, std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        auto name = std::filesystem::relative(entry.path(), dir).string();
        if (name == ".zem.yaml") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        found[name] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return found;
}

inline void runFileCase(const FileCase& c) {
    SCOPED_TRACE(c.name);
    StubServer server;
    for (const auto& stub : c.stubs) server.add(stub);
    Sandbox box;
    if (c.configured) box.configure(server);
    for (const auto& [path, content] : c.before) {
        std::filesystem::create_directories((box.cwd() / path).parent_path());
        box.writeFile(path, content);
    }
    auto r = box.run(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    const std::string wantErr = fill(c.err, server.url());
    EXPECT_TRUE(matches(wantErr, r.err)) << "stderr:\n" << r.err << "\nwant:\n" << wantErr;
    auto got = server.requests();
    std::string lines;
    for (const auto& g : got) lines += g.line() + "\n";
    ASSERT_EQ(got.size(), c.requests.size()) << lines;
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(got[i].line());
        EXPECT_EQ(got[i].method, c.requests[i].method);
        EXPECT_EQ(got[i].path, c.requests[i].path);
        EXPECT_EQ(got[i].query, c.requests[i].query);
        EXPECT_EQ(got[i].body, c.requests[i].body);
    }
    EXPECT_EQ(filesIn(box.cwd()), c.files);
    server.verify();
}

}  // namespace zem::e2e
