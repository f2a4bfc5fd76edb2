// Local PDFs (from a global PDF, or a file uploaded as a multipart form) and internal share links,
// with the exact requests they send.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cases.hpp"

namespace zem::e2e {
namespace {

// The reply differs from the printed form on purpose. It holds a null "updatedAt", no "updatedBy"
// or "updatedByUserName", a creation time without fractions, an "&" in a name and a "size" key
// that the output must drop. Adjacent raw literals join into a single string, so the body contains
// no line breaks.
const std::string kLPDFReply =
    R"({"id": 12, "type": "pdf", "name": "doc.pdf", "createdAt": "2024-03-01T10:00:00Z", "createdBy": 4,)"
    R"( "createdByUserName": "Ann & Bob", "updatedAt": null, "globalPdfId": 8, "localeCode": "de", "instructionId": 3,)"
    R"( "size": 100})";
const std::string kLPDFPrinted = R"({
  "id": 12,
  "type": "pdf",
  "name": "doc.pdf",
  "createdAt": "2024-03-01T10:00:00.000Z",
  "createdBy": 4,
  "createdByUserName": "Ann \u0026 Bob",
  "updatedAt": "0001-01-01T00:00:00.000Z",
  "updatedBy": null,
  "updatedByUserName": null,
  "globalPdfId": 8,
  "localeCode": "de",
  "instructionId": 3
}
)";

// The source is chosen by flag: when --from-global is given it wins over -f, so the first case
// names doc.pdf without creating it and still expects a bare POST. Both 200 and 201 count as
// success. With neither flag the command stops with its own message, whereas a missing
// --instruction-id is reported through usageError.
TEST(Lpdf, CreateFromGlobal) {
    // Designated initializers must follow the order in which the members are declared, so a new
    // entry has to keep the field order used here. Entries that stop before sending, such as the
    // missing file, list neither stubs nor requests. In expected text, {url} takes the place of
    // the server address and <*> that of the decoder's message.
    const std::vector<Case> cases = {
        {.name = "from a global PDF: no body, the file flag not read",
         .args = {"lpdf", "create", "--instruction-id=3", "--from-global=8", "-f", "doc.pdf"},
         .stubs = {reply("POST", "/api/instruction/3/local-pdf/from-global/8", 201, kLPDFReply)},
         .out = kLPDFPrinted,
         .requests = {{"POST", "/api/instruction/3/local-pdf/from-global/8"}}},
        {.name = "with the group's language, by the alias",
         .args = {"lpdf", "new", "--instruction-id=3", "--from-global=8", "-l", "de"},
         .stubs = {reply("POST", "/api/instruction/3/local-pdf/from-global/8", 200, kLPDFReply)},
         .out = kLPDFPrinted,
         .requests = {{"POST", "/api/instruction/3/local-pdf/from-global/8", "lang=de"}}},
        {.name = "refused",
         .args = {"lpdf", "create", "--instruction-id=3", "--from-global=8"},
         .stubs = {reply("POST", "/api/instruction/3/local-pdf/from-global/8", 404, "no pdf 8")},
         .err = "Error creating local PDF: Requested resource not found. Original error: no pdf 8\n"
                "Request url: {url}/api/instruction/3/local-pdf/from-global/8\n",
         .status = 1,
         .requests = {{"POST", "/api/instruction/3/local-pdf/from-global/8"}}},
        {.name = "a reply that does not decode",
         .args = {"lpdf", "create", "--instruction-id=3", "--from-global=8"},
         .stubs = {reply("POST", "/api/instruction/3/local-pdf/from-global/8", 200, R"({"globalPdfId":"8"})")},
         .err = "Error parsing response from server: <*>\nOriginal response: {\"globalPdfId\":\"8\"}\n",
         .status = 1,
         .requests = {{"POST", "/api/instruction/3/local-pdf/from-global/8"}}},
        {.name = "neither a global PDF nor a file",
         .args = {"lpdf", "create", "--instruction-id=3"},
         .err = "Error, either a 'from-global' or 'file' flag is required\n",
         .status = 1},
        {.name = "the instruction is required",
         .args = {"lpdf", "create", "--from-global=8"},
         .err = usageError(R"(required flag(s) "instruction-id" not set)"),
         .status = 1},
        {.name = "no arguments allowed",
         .args = {"lpdf", "create", "3", "--instruction-id=3"},
         .err = usageError(R"(unknown command "3" for "zem lpdf create")"),
         .status = 1},
        {.name = "a missing file",
         .args = {"lpdf", "create", "--instruction-id=3", "-f", "missing.pdf"},
         .err = "Error creating media: error reading file: open missing.pdf: no such file or directory\n",
         .status = 1},
    };
    // The whole table runs inside one TEST, so a gtest filter selects the table and not a single
    // case. The case name is what tells the entries apart.
    for (const auto& c : cases) runCase(c);
}

// Without --from-global the file travels as a form upload, and the language stays in the query
// instead of becoming a form field. Failures here begin with "Error creating media", the same
// prefix as an unreadable file, while a refused global PDF says "Error creating local PDF".
TEST(Lpdf, CreateByUpload) {
    // The trailing slash is part of the route. Stub, expected request and error text share this
    // one string, so a changed route is edited in one place.
    const std::string path = "/api/instruction/3/local-pdf/";
    // The binary content is built with an explicit length because a plain literal would end at the
    // embedded zero byte and leave just "%PDF". The same expression appears under files and in
    // upload(), and the two must stay equal. A 413 gets the general "The server returned the
    // following error" wording, unlike the 404 for a global PDF.
    const std::vector<Case> cases = {
        {.name = "with the group's language",
         .args = {"lpdf", "create", "--instruction-id=3", "-f", "doc.pdf", "-l", "de"},
         .files = {{"doc.pdf", "%PDF-1.4 body"}},
         .stubs = {reply("POST", path, 201, kLPDFReply)},
         .out = kLPDFPrinted,
         .requests = {upload("POST", path, "lang=de", "doc.pdf", "%PDF-1.4 body")}},
        // The file name goes into the form as typed, folders included.
        {.name = "the typed path, binary content",
         .args = {"lpdf", "create", "--instruction-id=3", "--file=./sub/My Doc.pdf"},
         .files = {{"./sub/My Doc.pdf", std::string("%PDF\0\x01\xff\r\n--x", 11)}},
         .stubs = {reply("POST", path, 201, kLPDFReply)},
         .out = kLPDFPrinted,
         .requests = {upload("POST", path, "", "./sub/My Doc.pdf", std::string("%PDF\0\x01\xff\r\n--x", 11))}},
        {.name = "refused",
         .args = {"lpdf", "create", "--instruction-id=3", "-f", "doc.pdf"},
         .files = {{"doc.pdf", "%PDF"}},
         .stubs = {reply("POST", path, 413, "too large")},
         .err = "Error creating media: The server returned the following error: too large\nRequest url: {url}" + path +
                "\n",
         .status = 1,
         .requests = {upload("POST", path, "", "doc.pdf", "%PDF")}},
    };
    for (const auto& c : cases) runCase(c);
}

// Just the "link" key is printed: "other" is dropped, and a reply of {} gives an empty link
// instead of an error. Unlike the local PDF output, "&" and "<" stay unescaped here, so the
// printed link can be copied as it is.
TEST(ShareLink, Instruction) {
    // useLatestVersion is sent even when its flag is absent, with the value true. The display
    // target is not checked against a list: "list view" goes out as list+view, the space encoded
    // as a plus. The refused case shows that the reported request url includes the query.
    const std::vector<Case> cases = {
        {.name = "by argument: only useLatestVersion=true",
         .args = {"share-link", "instruction", "12"},
         .stubs = {reply("GET", "/api/internal-shared-link/instruction/12", 200,
                         R"({"link": "https://x.example/s?a=1&b=<2>", "other": 1})")},
         .out = "{\n  \"link\": \"https://x.example/s?a=1&b=<2>\"\n}\n",
         .requests = {{"GET", "/api/internal-shared-link/instruction/12", "useLatestVersion=true"}}},
        {.name = "every option, keys in ascending order",
         .args = {"share-link", "instruction", "--instruction-id=12", "--use-latest-version=false",
                  "--display-target=firstStep", "-l", "de"},
         .stubs = {reply("GET", "/api/internal-shared-link/instruction/12", 200, R"({"link": "l"})")},
         .out = "{\n  \"link\": \"l\"\n}\n",
         .requests = {{"GET", "/api/internal-shared-link/instruction/12",
                       "displayTarget=firstStep&lang=de&useLatestVersion=false"}}},
        {.name = "a display target is passed through unchecked",
         .args = {"share-link", "instruction", "12", "--display-target=list view"},
         .stubs = {reply("GET", "/api/internal-shared-link/instruction/12", 200, R"({})")},
         .out = "{\n  \"link\": \"\"\n}\n",
         .requests = {{"GET", "/api/internal-shared-link/instruction/12", "displayTarget=list+view&useLatestVersion=true"}}},
        {.name = "without an instruction",
         .args = {"share-link", "instruction"},
         .err = "No instruction-id specified\n",
         .status = 1},
        {.name = "refused",
         .args = {"share-link", "instruction", "12"},
         .stubs = {reply("GET", "/api/internal-shared-link/instruction/12", 403, "not shared")},
         .err = "Error running GET api/internal-shared-link/instruction/12: No permissions for this request. "
                "Original error: not shared\nRequest url: {url}/api/internal-shared-link/instruction/12?useLatestVersion=true\n",
         .status = 1,
         .requests = {{"GET", "/api/internal-shared-link/instruction/12", "useLatestVersion=true"}}},
    };
    for (const auto& c : cases) runCase(c);
}

// The help texts are pinned because they state rules the cases above rely on, such as
// --from-global being required when no file is given and --use-latest-version being true by
// default.
TEST(LpdfShareLink, Help) {
    // Three pieces are expected. The last is written as two adjacent literals that the compiler
    // joins; a comma between them would turn it into two separate pieces.
    expectHelp({"lpdf", "create"},
               {"--from-global int The global PDF ID from where to create the local PDF (required if no file is provided)",
                "-f, --file string File to upload",
                "-l, --lang string Language to use. If not set the servers default is used. Does not always have an "
                "effect."});
    expectHelp({"share-link", "instruction"},
               {"Create a share Link for an instruction. You have to give an instruction-id, other flags are optional.",
                "--use-latest-version Set if the most recent version of the instruction should be used. If "
                "--use-latest-version=false is set the version as specified in instruction-id will be used. (default "
                "true)"});
}

}  // namespace
}  // namespace zem::e2e
