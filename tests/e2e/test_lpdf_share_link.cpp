// Local PDFs (from a global PDF, or a file uploaded as a multipart form) and internal share links,
// with the exact requests they send.

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cases.hpp"

namespace zem::e2e {
namespace {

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

TEST(Lpdf, CreateFromGlobal) {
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
    for (const auto& c : cases) runCase(c);
}

// A server that takes one multipart upload of a local PDF and keeps the form as it arrived
// parsed: the stub server of the other tests keeps raw bodies only.
class UploadServer {
public:
    UploadServer() {
        m_server.Post(".*", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(m_mutex);
            ++m_requests;
            m_path = req.path;
            auto q = req.target.find('?');
            m_query = q == std::string::npos ? "" : req.target.substr(q + 1);
            m_contentType = req.get_header_value("Content-Type");
            m_authorization = req.get_header_value("Authorization");
            for (const auto& [key, part] : req.files) m_parts.push_back(part);
            res.status = 201;
            res.set_content(kLPDFReply, "application/json");
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~UploadServer() {
        m_server.stop();
        m_thread.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port); }

    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    std::mutex m_mutex;
    int m_requests = 0;
    std::string m_path, m_query, m_contentType, m_authorization;
    std::vector<httplib::MultipartFormData> m_parts;
};

// Runs `lpdf create` uploading `file` (written with `content` into the working folder) and
// checks the one multipart request it sends.
void expectUpload(const std::vector<std::string>& args, const std::string& file, const std::string& content,
                  const std::string& wantQuery) {
    SCOPED_TRACE(file);
    UploadServer server;
    Sandbox box;
    box.writeFile(".zem.yaml", "host: " + server.url() + "\ntoken: secret\n");
    box.writeFile(file, content);
    auto r = box.run(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, kLPDFPrinted);
    std::lock_guard lock(server.m_mutex);
    EXPECT_EQ(server.m_requests, 1);
    EXPECT_EQ(server.m_path, "/api/instruction/3/local-pdf/");
    EXPECT_EQ(server.m_query, wantQuery);
    EXPECT_TRUE(server.m_contentType.starts_with("multipart/form-data; boundary=")) << server.m_contentType;
    EXPECT_EQ(server.m_authorization, "Bearer secret");
    ASSERT_EQ(server.m_parts.size(), 1u);
    EXPECT_EQ(server.m_parts[0].name, "file");
    EXPECT_EQ(server.m_parts[0].filename, file);
    EXPECT_EQ(server.m_parts[0].content_type, "application/octet-stream");
    EXPECT_EQ(server.m_parts[0].content, content);
}

TEST(Lpdf, CreateByUpload) {
    expectUpload({"lpdf", "create", "--instruction-id=3", "-f", "doc.pdf", "-l", "de"}, "doc.pdf", "%PDF-1.4 body",
                 "lang=de");
    // The file name goes into the form as typed, folders included.
    expectUpload({"lpdf", "create", "--instruction-id=3", "--file=./sub/My Doc.pdf"}, "./sub/My Doc.pdf",
                 std::string("%PDF\0\x01\xff\r\n--x", 11), "");
}

TEST(Lpdf, UploadRefused) {
    StubServer server;
    server.reply("POST", "/api/instruction/3/local-pdf/", 413, "too large");
    Sandbox box;
    box.configure(server);
    box.writeFile("doc.pdf", "%PDF");
    auto r = box.run({"lpdf", "create", "--instruction-id=3", "-f", "doc.pdf"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Error creating media: The server returned the following error: too large\nRequest url: " +
                         server.url() + "/api/instruction/3/local-pdf/\n");
    server.verify();
}

TEST(ShareLink, Instruction) {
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

TEST(LpdfShareLink, Help) {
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
