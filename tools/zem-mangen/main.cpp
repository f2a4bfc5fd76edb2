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
#include <vector>

#include "api/exit_codes.hpp"
#include "api/input.hpp"
#include "cmd/root.hpp"
#include "manpage.hpp"

namespace fs = std::filesystem;
using zem::cli::Command;
using zem::mangen::documented;
using zem::mangen::page;
using zem::mangen::pageName;
using zem::mangen::Section;

namespace {

// How a run ends: 0 and 1, then the codes of --exit-codes=detailed, from the table that
// `zem help exit-codes` shows.
Section exitStatus() {
    // Only the fixed codes 0 and 1 are written out here; the detailed ones are appended from the
    // table below, so a new row there reaches the page without an edit here.
    Section section{"EXIT STATUS",
                    "With --exit-codes=detailed a failure ends with the code of its class instead of 1 (see the help "
                    "topic exit-codes below); these codes do not change between versions.",
                    {{"0", "The command did its work; also for --help, --version and a group's help."},
                     {"1",
                      "The command failed and wrote one line on standard error saying why: a wrong command, flag or "
                      "argument, no configuration, a request the server refused or could not be reached for, a reply "
                      "that could not be read, a local file that could not be read or written. With "
                      "--exit-codes=detailed, a failure outside the classes below."}}};
    // Each row becomes one entry: the number as the term, and the row's meaning between a fixed
    // opening and a closing full stop, so a meaning should not end in a full stop itself.
    for (const auto& row : zem::api::exitCodeTable())
        section.entries.emplace_back(std::to_string(row.code), std::string("With --exit-codes=detailed: ") + row.meaning + ".");
    return section;
}

// What zem(1) says beyond the command tree: how a run ends, what it reads from its environment
// and files, and a first session.
std::vector<Section> rootSections() {
    // Sections appear on the page in the order of this list. The texts are plain, not roff: page
    // escapes them later, so a hyphen or backslash is written as it should be read. Lines in a
    // section text that start with blanks, such as the sample commands, are set as unfilled
    // blocks, and an empty line starts a new paragraph.
    return {
        exitStatus(),
        {"ENVIRONMENT",
         "A variable that is set but empty counts as unset.",
         {{"ZEM_HOST, ZEM_TOKEN",
           "The address of the Tarvello instance and the token sent with every request; they override the "
           "host and token of the configuration file."},
          {"ZEM_INSECURE",
           "true (or 1, t, T, TRUE, True) stops the checking of server certificates and any other value "
           "keeps it, over the insecure key of the configuration file."},
          {"DEBUG",
           "true (exactly) writes every request and response to standard error, unless certificates are "
           "not checked."},
          {"HTTPS_PROXY, HTTP_PROXY",
           "The proxy for https:// and for http:// addresses (also https_proxy and http_proxy; the "
           "upper-case name wins). Loopback addresses are always reached directly."},
          {"NO_PROXY",
           "Comma-separated hosts reached without a proxy (also no_proxy): * for all, host names (with "
           "their subdomains; a leading . or *. is allowed), IP addresses and CIDR ranges, each with an "
           "optional :port."},
          {"SSL_CERT_FILE",
           "A PEM file of the certificates that server certificates are checked against, instead of the "
           "system's bundle."},
          {"SSL_CERT_DIR",
           "Folders (separated by :) of hashed certificates, instead of the system's /etc/ssl/certs."},
          {"HOME", "The home folder, searched for the configuration file (without it, the user's entry in "
                   "the password database)."}}},
        {"FILES",
         "",
         {{".zem.json, .zem.toml, .zem.yaml, .zem.yml, .zem.properties, .zem.props, .zem.prop, .zem.hcl, "
           ".zem.tfvars, .zem.dotenv, .zem.env, .zem.ini",
           "The configuration: the keys host, token and insecure, in the format the extension names. "
           "Without --config, zem uses the first of these names that exists in the working folder, then "
           "the first in the home folder. A file that cannot be read or parsed is ignored."},
          {"./.zem.yml",
           "Created by zem login when no configuration file is in use (readable and writable by its owner "
           "only); a file in use is rewritten in its own format. Log in from the home folder, or give "
           "--config FILE to every command, to use one login in every folder."}}},
        {"EXAMPLES",
         "Log in once from the home folder, so that commands find the login from any folder, and test it:\n"
         "\n"
         "    cd ~ && zem login --host=acme.example.com --token=TOKEN\n"
         "    zem ping\n"
         "\n"
         "List every order in progress or paused, fetching page after page:\n"
         "\n"
         "    zem order ls --states=in-progress,paused\n"
         "\n"
         "Create a unit from flags, or from a JSON body on standard input or in a file. " +
             std::string(zem::api::kStdinBodyRule) +
             "\n"
             "\n"
             "    zem unit create --name=kg\n"
             "    zem unit create < unit.json\n"
             "    zem unit create --body-file unit.json\n"
         "\n"
         "Use another instance for one command, without changing the login:\n"
         "\n"
         "    ZEM_HOST=https://test.example.com ZEM_TOKEN=TOKEN zem ping\n",
         {}},
    };
}

// Writes the page of cmd and then, depth first, those of its descendants. The count is passed by
// reference so that one total runs through the whole recursion.
void writePages(Command& cmd, const fs::path& dir, const std::string& date, const std::string& source, int& count) {
    // Returning here also leaves out everything below cmd, so a subcommand of an undocumented
    // command gets no page even if it would qualify by itself.
    if (!documented(cmd)) return;
    fs::path file = dir / (pageName(cmd) + ".1");
    // Binary mode keeps line ends as a bare newline on platforms that would otherwise translate
    // them.
    std::ofstream out(file, std::ios::binary);
    // Only the root has no parent, so only its page receives the extra sections; the others get an
    // empty list.
    out << page(cmd, date, source, cmd.parent() ? std::vector<Section>{} : rootSections());
    // The flush pushes buffered text out while an error can still be seen; the destructor would
    // swallow it. A file that failed to open is caught here too, because the stream is already in
    // a failed state.
    if (!out.flush()) throw std::runtime_error("cannot write " + file.string());
    // Counted only after the flush succeeded, so the total covers pages handed over in full.
    ++count;
    for (const auto& c : cmd.children()) writePages(*c, dir, date, source, count);
}

}  // namespace

int main(int argc, char** argv) {
    // The program name counts as an argument, so 2 means a directory alone and 3 a directory with
    // a date. A wrong call ends with 2, which keeps it apart from the 1 of a failed run.
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: zem-mangen OUTPUT-DIR [DATE]\n");
        return 2;
    }
    try {
        fs::path dir = argv[1];
        // Without a date the page header receives an empty string; the current day is not filled
        // in, so the output does not change from one day to the next.
        std::string date = argc > 2 ? argv[2] : "";
        // An existing directory is accepted, and missing parents are created. This has to come
        // before the loop below, since iterating over a missing directory throws.
        fs::create_directories(dir);
        // Old pages go before new ones are written; the other way round, the loop would delete the
        // fresh output. Anything directly in the directory with the extension .1 is removed,
        // whatever wrote it, while subdirectories are not searched.
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.path().extension() == ".1") fs::remove(entry.path());
        auto root = zem::buildRootCommand();
        int count = 0;
        // The source string is the root's name and version joined by a space, and the same one is
        // put on each page.
        writePages(*root, dir, date, root->name() + " " + root->version, count);
        std::printf("zem-mangen: %d manual pages in %s\n", count, dir.c_str());
    } catch (const std::exception& e) {
        // Failures of the filesystem calls and of writePages both arrive here as exceptions. Pages
        // written before the failure stay in the directory.
        std::fprintf(stderr, "zem-mangen: %s\n", e.what());
        return 1;
    }
    return 0;
}
