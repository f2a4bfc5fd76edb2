/*
 * Creates a local PDF for an instruction, either from an uploaded file or as a copy of a global
 * PDF. Registration ties the flags to the options object that handle returns, and the handler
 * reads its input from there. The handler settles the instruction ID, insists on one of the two
 * sources, and then either sends a POST without a body for the copy or passes the file to the
 * shared media upload. Both ways work with the same record type.
 */
#include <string>

#include "api/input.hpp"
#include "api/media.hpp"
#include "api/query.hpp"
#include "api/request.hpp"
#include "cmd/families.hpp"
#include "records/instruction.hpp"

namespace zem::cmd {
namespace {

constexpr const char* kLPDFCreateLong =
    "Creates a local PDF for an instruction by uploading a PDF file (--file) and returns the metadata of the new local "
    "PDF.\n"
    "If a language is given with --lang, the file name becomes the name of the PDF in that language, otherwise in the "
    "default language.\n"
    "With --from-global the local PDF is copied from a global PDF instead, and no file is uploaded.";

struct LPDFCreateOptions {
    std::string lang;
    std::int64_t instructionID = 0;
    std::int64_t fromGlobal = 0;
    std::string file;
};

void runLPDFCreate(const LPDFCreateOptions& options, const cli::Args& args) {
    api::requireConfig();
    auto instructionID = api::getID(options.instructionID, args, "instruction-id");
    const std::int64_t fromGlobal = options.fromGlobal;
    const std::string& file = options.file;
    if (fromGlobal == 0 && file.empty())
        fatal("Error, either a 'from-global' or 'file' flag is required", ErrorKind::usage);

    // The slash at the end matters, since the copy appends to this path: instruction 7 and global
    // PDF 3 give api/instruction/7/local-pdf/from-global/3.
    const std::string instructionPath = "api/instruction/" + std::to_string(instructionID) + "/local-pdf/";
    records::lPDF lpdf;
    // A global PDF takes precedence: when both flags are given, the file is not uploaded.
    if (fromGlobal != 0) {
        auto resp = api::sendOrFail(api::call("POST", instructionPath + "from-global/" + std::to_string(fromGlobal), std::nullopt, api::langQuery(options.lang)),
                                    "Error creating local PDF: ");
        api::printReply(resp, lpdf);
        return;
    }
    api::runDefaultMediaCreate(file, options.lang, instructionPath, lpdf);
}

}  // namespace

void registerLpdfCommands(cli::Command& root) {
    cli::Command& lpdf = root.at("lpdf");
    lpdf.persistentFlags().addText("lang", "l", "",
                                   "Language to use. If not set the servers default is used. Does not always have an effect.");

    auto& create = lpdf.add("create", "Create local pdf", {}, cli::noArgs());
    create.writes = true;
    create.prints = json::prints<records::lPDF>();
    create.aliases = {"new"};
    create.longHelp = kLPDFCreateLong;
    create.flags().addInt("instruction-id", "", 0, "The ID of the related instruction");
    create.flags().addInt("from-global", "", 0,
                          "The global PDF ID from where to create the local PDF (required if no file is provided)");
    auto& options = create.handle(runLPDFCreate);
    // The file cannot be a required flag, because --from-global replaces it; runLPDFCreate checks
    // that one of the two is there.
    api::addDefaultMediaCreateFlags(create, options.file, api::Required::no);
    create.markRequired("instruction-id");
    create.bind("lang", options.lang);
    create.bind("instruction-id", options.instructionID);
    create.bind("from-global", options.fromGlobal);
}

}  // namespace zem::cmd
