// zem-mangen: writes the manual pages of zem, one per command, from the command tree the
// binary itself builds, so a page can never disagree with `--help`. A build-time tool only.
//
// Usage: zem-mangen OUTPUT-DIR [DATE]
// Writes OUTPUT-DIR/zem.1, OUTPUT-DIR/zem-order.1, OUTPUT-DIR/zem-order-ls.1, ... and removes
// pages of commands that no longer exist.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "cmd/root.hpp"
#include "manpage.hpp"

namespace fs = std::filesystem;
using zem::cli::Command;
using zem::mangen::documented;
using zem::mangen::page;
using zem::mangen::pageName;

namespace {

void writePages(Command& cmd, const fs::path& dir, const std::string& date, const std::string& source, int& count) {
    if (!documented(cmd)) return;
    fs::path file = dir / (pageName(cmd) + ".1");
    std::ofstream out(file, std::ios::binary);
    out << page(cmd, date, source);
    if (!out.flush()) throw std::runtime_error("cannot write " + file.string());
    ++count;
    for (const auto& c : cmd.children()) writePages(*c, dir, date, source, count);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: zem-mangen OUTPUT-DIR [DATE]\n");
        return 2;
    }
    try {
        fs::path dir = argv[1];
        std::string date = argc > 2 ? argv[2] : "";
        fs::create_directories(dir);
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.path().extension() == ".1") fs::remove(entry.path());
        auto root = zem::buildRootCommand();
        int count = 0;
        writePages(*root, dir, date, root->name() + " " + root->version, count);
        std::printf("zem-mangen: %d manual pages in %s\n", count, dir.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zem-mangen: %s\n", e.what());
        return 1;
    }
    return 0;
}
