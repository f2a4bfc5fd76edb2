/*
 * Checks the roff text that page() builds from a command tree: the order of sections, the escapes,
 * and which flags and commands are left out. Each test builds a fresh Tree and passes one of its
 * commands to page() with a date, a source text and, in one test, extra sections. The leaf page is
 * compared as a whole, while the group and root pages are searched for the parts under test. The
 * last test asks documented() which commands of the same tree count.
 */
#include "manpage.hpp"

#include <gtest/gtest.h>

namespace zem::mangen {
namespace {

using cli::Command;

// A small tree with what a page must carry: aliases, long help with paragraphs and an
// indented block, an example, typed flags with defaults, shorthands, an inherited flag, a
// deprecated and a hidden flag, a hidden command and roff's special characters.
struct Tree {
    // media and create point into root's tree and stay in use while more commands are added, so
    // add() has to leave earlier children where they are.
    Command root;
    Command* media = nullptr;
    Command* create = nullptr;

    Tree() {
        root.use = "app";
        root.version = "1.0";
        root.persistentFlags().addText("config", "", "", "Config file");
        media = &root.add("media", "Interact with media");
        media->aliases = {"m", "med"};
        create = &media->add("create [media-id]", "Create media", [](Command&, const cli::Args&) {});
        // A dot at the start of a line would be read as a roff request and a backslash as an
        // escape; the blank line separates paragraphs, and the tab marks a block to print line by
        // line.
        create->longHelp = "Creates media.\n.dot at the start, a back\\slash\n\nRun it like this:\n\tapp media create -f x\n";
        create->example = "  app media create --file=a.png";
        create->flags().addText("file", "f", "", "File to upload (required)");
        create->flags().addInt("size", "", 20, "Page size");
        create->flags().addText("format", "", "json-array", "Format of the file");
        create->flags().addInt("old-id", "", 0, "Old");
        create->markDeprecated("old-id", "use --id instead");
        create->flags().addBool("secret", "", false, "Secret").hidden = true;
        media->add("purge", "Purge", [](Command&, const cli::Args&) {}).hidden = true;
        media->add("ls", "List media", [](Command&, const cli::Args&) {});
        // Adds completion, help and __complete below root, which the last test looks up.
        cli::addFrameworkCommands(root);
    }
};

TEST(ManPage, LeafPageCarriesWhatHelpShows) {
    Tree tree;
    EXPECT_EQ(pageName(*tree.create), "app-media-create");
    // Flags come out by name (file, format, help, size) though size was added before format; help
    // is listed although Tree never adds it, and secret is missing. A text default is quoted and
    // 20 is bare, while an empty text and the 0 of old-id show no default.
    EXPECT_EQ(page(*tree.create, "2024-01-02", "app 1.0"),
              ".TH \"APP\\-MEDIA\\-CREATE\" \"1\" \"2024\\-01\\-02\" \"app 1.0\" \"User Commands\"\n"
              ".nh\n.ad l\n"
              ".SH NAME\napp\\-media\\-create \\- Create media\n"
              ".SH SYNOPSIS\n.B app media create [media\\-id] [flags]\n"
              ".SH DESCRIPTION\nCreates media.\n\\&.dot at the start, a back\\eslash\n.PP\nRun it like this:\n"
              ".RS 4\n.nf\napp media create \\-f x\n.fi\n.RE\n"
              ".SH OPTIONS\n"
              ".TP\n\\fB\\-f\\fR, \\fB\\-\\-file\\fR \\fIstring\\fR\nFile to upload (required)\n"
              ".TP\n\\fB\\-\\-format\\fR \\fIstring\\fR\nFormat of the file (default \"json\\-array\")\n"
              ".TP\n\\fB\\-h\\fR, \\fB\\-\\-help\\fR\nhelp for create\n"
              ".TP\n\\fB\\-\\-size\\fR \\fIint\\fR\nPage size (default 20)\n"
              ".SH OPTIONS INHERITED FROM PARENT COMMANDS\n"
              ".TP\n\\fB\\-\\-config\\fR \\fIstring\\fR\nConfig file\n"
              ".SH DEPRECATED OPTIONS\nStill accepted; a notice is written to standard error when used.\n"
              ".TP\n\\fB\\-\\-old\\-id\\fR \\fIint\\fR\nOld\n.br\nDeprecated: use \\-\\-id instead\n"
              ".SH EXAMPLES\n.RS 4\n.nf\n  app media create \\-\\-file=a.png\n.fi\n.RE\n"
              ".SH SEE ALSO\n\\fBapp\\-media\\fR(1)\n");
}

TEST(ManPage, GroupPageListsItsCommandsAndAliases) {
    Tree tree;
    std::string text = page(*tree.media, "", "app 1.0");
    // The alias list starts with the command's own name. purge was added between create and ls, so
    // this match also shows that it is skipped.
    EXPECT_NE(text.find(".SH SYNOPSIS\n.B app media [command]\n.SH DESCRIPTION\nInteract with media\n"
                        ".SH ALIASES\nmedia, m, med\n"
                        ".SH COMMANDS\n.TP\n\\fBapp\\-media\\-create\\fR(1)\nCreate media\n"
                        ".TP\n\\fBapp\\-media\\-ls\\fR(1)\nList media\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("purge"), std::string::npos) << "hidden commands have no page and no mention";
    // The parent comes first, then the children, with a comma after each entry but the last.
    EXPECT_NE(text.find(".SH SEE ALSO\n\\fBapp\\fR(1),\n\\fBapp\\-media\\-create\\fR(1),\n\\fBapp\\-media\\-ls\\fR(1)\n"),
              std::string::npos)
        << text;
}

TEST(ManPage, ExtraSectionsComeAfterTheOptionsAndBeforeSeeAlso) {
    Tree tree;
    std::vector<Section> extra = {
        {"EXIT STATUS", "", {{"0", "Done."}, {"1", "Failed; one line says why."}}},
        {"ENVIRONMENT", "Empty counts as unset.", {{"APP_HOST, APP_TOKEN", "The host and the token-to-use."}}},
        {"EXAMPLES", "Log in:\n\n    app login --host=x\n    app ping\n\nThen list.", {}},
    };
    std::string text = page(tree.root, "", "app 1.0", extra);
    EXPECT_NE(text.find(".SH OPTIONS\n"), std::string::npos) << text;
    // Entries are laid out like options, with a bold term. Four leading blanks mark a verbatim
    // block and are removed from its lines, with a paragraph break before and after it.
    EXPECT_NE(text.find("\n.SH EXIT STATUS\n"
                        ".TP\n\\fB0\\fR\nDone.\n"
                        ".TP\n\\fB1\\fR\nFailed; one line says why.\n"
                        ".SH ENVIRONMENT\nEmpty counts as unset.\n"
                        ".TP\n\\fBAPP_HOST, APP_TOKEN\\fR\nThe host and the token\\-to\\-use.\n"
                        ".SH EXAMPLES\nLog in:\n.PP\n.RS 4\n.nf\napp login \\-\\-host=x\napp ping\n.fi\n.RE\n"
                        ".PP\nThen list.\n"
                        ".SH SEE ALSO\n"),
              std::string::npos)
        << text;
    // Both headings were looked for above, so a missing one, whose position would be npos, is
    // reported there.
    EXPECT_LT(text.find(".SH OPTIONS\n"), text.find(".SH EXIT STATUS\n"));
    EXPECT_EQ(page(tree.root, "", "app 1.0").find(".SH ENVIRONMENT"), std::string::npos)
        << "a page without extra sections has none";
}

TEST(ManPage, OnlyCommandsAUserCanCallArePaged) {
    Tree tree;
    EXPECT_TRUE(documented(tree.root));
    EXPECT_TRUE(documented(*tree.media));
    EXPECT_TRUE(documented(*tree.root.child("completion")->child("bash")));
    EXPECT_FALSE(documented(*tree.media->child("purge")));
    EXPECT_FALSE(documented(*tree.root.child("help")));
    EXPECT_FALSE(documented(*tree.root.child("__complete")));
}

}  // namespace
}  // namespace zem::mangen
