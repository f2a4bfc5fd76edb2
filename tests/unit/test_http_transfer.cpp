#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

#include "http/request.hpp"
#include "http/transfer.hpp"
#include "test_http_stub.hpp"

namespace zem::http {
namespace {

namespace fs = std::filesystem;
using testing::StubServer;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

void writeFile(const fs::path& path, std::string_view content) {
    std::ofstream(path, std::ios::binary) << content;
}

// Gives each test a fresh folder and a store pointing at the stub.
class TransferTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("zem-http-transfer-" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Returns the address of `path` (and `query`) on a server listening at `base`.
    static Url at(const std::string& base, std::string path, const Values& query = {}) {
        Url url = *parseURL(base);
        url.path = std::move(path);
        url.rawQuery = encodeQuery(query);
        return url;
    }

    std::vector<fs::path> files() const {
        std::vector<fs::path> out;
        for (const auto& entry : fs::directory_iterator(m_dir)) out.push_back(entry.path().filename());
        return out;
    }

    testing::NoProxyEnv m_env;
    fs::path m_dir;
};

TEST(MultipartBody, HasOneFilePartWithThePathAsTyped) {
    std::string content("a\r\n--B\0z", 8);
    EXPECT_EQ(multipartBody("B", "./img/a\"b\\c.png", content),
              "--B\r\n"
              "Content-Disposition: form-data; name=\"file\"; filename=\"./img/a\\\"b\\\\c.png\"\r\n"
              "Content-Type: application/octet-stream\r\n"
              "\r\n" +
                  content +
                  "\r\n"
                  "--B--\r\n");
    EXPECT_EQ(multipartBody("xyz", "empty.txt", ""),
              "--xyz\r\nContent-Disposition: form-data; name=\"file\"; filename=\"empty.txt\"\r\n"
              "Content-Type: application/octet-stream\r\n\r\n\r\n--xyz--\r\n");
}

TEST(RandomBoundary, IsFreshHexEachTime) {
    auto a = randomBoundary();
    auto b = randomBoundary();
    EXPECT_EQ(a.size(), 60u);
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(a, b);
}

TEST_F(TransferTest, UploadSendsTheFileAsMultipartWithQuery) {
    testing::RawCapture server("HTTP/1.1 201 Created\r\nContent-Length: 8\r\nConnection: close\r\n\r\n{\"id\":5}");
    std::string content("\x89PNG\r\n\x1A\n\0binary", 16);
    writeFile(m_dir / "a.png", content);
    auto path = (m_dir / "a.png").string();
    Client client(ClientSettings{});
    auto resp = uploadFile(client, at(server.url(), "api/global-image", {{"lang", {"de"}}}), "tok", "POST", path);
    ASSERT_TRUE(resp.has_value()) << resp.error().message;
    EXPECT_EQ(resp->status, 201);
    EXPECT_EQ(resp->body, "{\"id\":5}");

    std::string head = server.head();
    EXPECT_TRUE(head.starts_with("POST /api/global-image?lang=de HTTP/1.1\r\n")) << head;
    EXPECT_NE(head.find("\r\nAuthorization: Bearer tok\r\n"), std::string::npos) << head;
    EXPECT_NE(head.find("\r\nUser-Agent: zem/0.43.0\r\n"), std::string::npos) << head;
    const std::string marker = "\r\nContent-Type: multipart/form-data; boundary=";
    auto at = head.find(marker);
    ASSERT_NE(at, std::string::npos) << head;
    auto boundary = head.substr(at + marker.size(), head.find("\r\n", at + marker.size()) - at - marker.size());
    EXPECT_EQ(boundary.size(), 60u);
    EXPECT_EQ(server.body(), multipartBody(boundary, path, content));
    // The file is read as it is sent, and the request still announces its whole length.
    EXPECT_NE(head.find("\r\nContent-Length: " + std::to_string(server.body().size()) + "\r\n"), std::string::npos)
        << head;
    EXPECT_EQ(head.find("Transfer-Encoding"), std::string::npos) << head;
    EXPECT_EQ(head.find("Expect"), std::string::npos) << head;
}

// A pipe tells no size beforehand: it is read to its end, then sent as the same form.
TEST_F(TransferTest, UploadFromAPipeSendsTheSameForm) {
    testing::RawCapture server("HTTP/1.1 201 Created\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}");
    const auto fifo = (m_dir / "pipe").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string content = std::string(100000, 'p') + "end";
    std::thread feeder([&] { writeFile(fifo, content); });
    Client client(ClientSettings{});
    auto resp = uploadFile(client, at(server.url(), "api/global-image"), "tok", "POST", fifo);
    feeder.join();
    ASSERT_TRUE(resp.has_value()) << resp.error().message;
    std::string head = server.head();
    const std::string marker = "multipart/form-data; boundary=";
    auto boundary = head.substr(head.find(marker) + marker.size(), 60);
    EXPECT_EQ(server.body(), multipartBody(boundary, fifo, content));
}

// A file cut short while it is sent fails the upload with the file's name, instead of
// sending a form whose content is no longer the file's.
TEST_F(TransferTest, UploadOfAFileThatShrinksMeanwhileFails) {
    const auto path = (m_dir / "big.bin").string();
    writeFile(path, std::string(32u << 20, 'b'));
    // Takes the request head, cuts the file down, then reads on until the client gives up.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    socklen_t len = sizeof addr;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    std::thread server([&] {
        const int conn = ::accept(listener, nullptr, nullptr);
        if (conn < 0) return;
        std::string data;
        char buffer[65536];
        bool cut = false;
        while (true) {
            const ssize_t n = ::recv(conn, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            data.append(buffer, static_cast<std::size_t>(n));
            if (!cut && data.find("\r\n\r\n") != std::string::npos) {
                fs::resize_file(path, 1u << 20);
                cut = true;
            }
        }
        ::close(conn);
    });
    Client client(ClientSettings{});
    auto resp = uploadFile(client, at("http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)), "api/global-image"),
                           "tok", "POST", path);
    server.join();
    ::close(listener);
    ASSERT_FALSE(resp.has_value());
    EXPECT_EQ(resp.error().message,
              "error reading file into form: read " + path + ": the file got shorter while it was sent");
}

TEST_F(TransferTest, UploadWithPutAndNoQuery) {
    StubServer server([](const httplib::Request&, httplib::Response& res) { res.set_content("{}", "application/json"); });
    writeFile(m_dir / "b.pdf", "%PDF-");
    Client client(ClientSettings{});
    auto resp = uploadFile(client, at(server.url(), "api/global-pdf/5/original"), "tok", "PUT", (m_dir / "b.pdf").string());
    ASSERT_TRUE(resp.has_value()) << resp.error().message;
    auto seen = server.requests().at(0);
    EXPECT_EQ(seen.method, "PUT");
    EXPECT_EQ(seen.target, "/api/global-pdf/5/original");
    ASSERT_EQ(seen.files.count("file"), 1u);
    EXPECT_EQ(seen.files.find("file")->second.filename, (m_dir / "b.pdf").string());
    EXPECT_EQ(seen.files.find("file")->second.content_type, "application/octet-stream");
    EXPECT_EQ(seen.files.find("file")->second.content, "%PDF-");
}

TEST_F(TransferTest, UploadFailuresAreWorded) {
    StubServer server([](const httplib::Request&, httplib::Response& res) {
        res.status = 403;
        res.set_content("denied", "text/plain");
    });
    Client client(ClientSettings{});
    const Url url = at(server.url(), "api/global-image");
    auto missing = (m_dir / "missing.png").string();
    auto noFile = uploadFile(client, url, "tok", "POST", missing);
    ASSERT_FALSE(noFile.has_value());
    EXPECT_EQ(noFile.error().message, "error reading file: open " + missing + ": no such file or directory");

    auto folder = uploadFile(client, url, "tok", "POST", m_dir.string());
    ASSERT_FALSE(folder.has_value());
    EXPECT_EQ(folder.error().message, "error reading file into form: read " + m_dir.string() + ": is a directory");
    EXPECT_TRUE(server.requests().empty());

    writeFile(m_dir / "c.png", "img");
    auto refused = uploadFile(client, at(server.url(), "api/global-image", {{"lang", {"en"}}}), "tok", "POST",
                              (m_dir / "c.png").string());
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message, "No permissions for this request. Original error: denied\nRequest url: " +
                                           server.url() + "/api/global-image?lang=en");
}

TEST_F(TransferTest, DownloadFailureCreatesNoFile) {
    StubServer server([](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.set_content("gone", "text/plain");
    });
    Client client(ClientSettings{});
    Url url{"http", "127.0.0.1:" + std::to_string(server.port()), "api/progress/1/report/2", ""};
    auto result = downloadFile((m_dir / "report").string(), client, url, "tok");
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message, "Requested resource not found. Original error: gone\nRequest url: " + url.str());
    EXPECT_TRUE(files().empty());
}

TEST_F(TransferTest, DownloadOverwritesAndExtendsThePath) {
    const std::string pdf = "%PDF-1.4\nshort";
    StubServer server([&pdf](const httplib::Request&, httplib::Response& res) { res.set_content(pdf, "application/pdf"); });
    Client client(ClientSettings{});
    Url url{"http", "127.0.0.1:" + std::to_string(server.port()), "api/report", "lang=de"};

    writeFile(m_dir / "old.pdf", std::string(4096, 'x'));
    ASSERT_TRUE(downloadFile((m_dir / "old.pdf").string(), client, url, "tok").has_value());
    EXPECT_EQ(readFile(m_dir / "old.pdf"), pdf);

    ASSERT_TRUE(downloadFile((m_dir / "report").string(), client, url, "tok").has_value());
    EXPECT_EQ(readFile(m_dir / "report.pdf"), pdf);
    EXPECT_FALSE(fs::exists(m_dir / "report"));

    auto seen = server.requests().back();
    EXPECT_EQ(seen.method, "GET");
    EXPECT_EQ(seen.target, "/api/report?lang=de");
    EXPECT_EQ(seen.header("Authorization"), "Bearer tok");
    EXPECT_EQ(seen.header("User-Agent"), "zem/0.43.0");
    EXPECT_EQ(seen.header("Content-Type"), std::nullopt);
}

TEST_F(TransferTest, DownloadHonoursTheCreationMask) {
    StubServer server([](const httplib::Request&, httplib::Response& res) { res.set_content("%PDF-", "application/pdf"); });
    Client client(ClientSettings{});
    Url url{"http", "127.0.0.1:" + std::to_string(server.port()), "api/report", ""};
    mode_t old = ::umask(027);
    auto result = downloadFile((m_dir / "r.pdf").string(), client, url, "tok");
    ::umask(old);
    ASSERT_TRUE(result.has_value()) << result.error().message;
    struct stat info {};
    ASSERT_EQ(::stat((m_dir / "r.pdf").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST_F(TransferTest, DownloadIntoMissingFolderFails) {
    StubServer server([](const httplib::Request&, httplib::Response& res) { res.set_content("%PDF-", "application/pdf"); });
    Client client(ClientSettings{});
    Url url{"http", "127.0.0.1:" + std::to_string(server.port()), "api/report", ""};
    auto target = (m_dir / "no" / "r.pdf").string();
    auto result = downloadFile(target, client, url, "tok");
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message, "open " + target + ": no such file or directory");
}

// A download that breaks off after much of its body was written leaves the old file as it
// was and nothing else: the part written went into a file of its own, which is removed.
TEST_F(TransferTest, BrokenDownloadKeepsTheOldFileAndLeavesNoOther) {
    const std::string half = "%PDF-1.7\n" + std::string(1u << 20, 'n');
    testing::RawCapture server("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(2 * half.size()) +
                               "\r\nConnection: close\r\n\r\n" + half);
    writeFile(m_dir / "kept.pdf", "old bytes");
    Client client(ClientSettings{});
    auto result = downloadFile((m_dir / "kept.pdf").string(), client, at(server.url(), "api/report-pdf/5/file"), "tok");
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().message.starts_with("Get \"" + server.url() + "/api/report-pdf/5/file\": "))
        << result.error().message;
    EXPECT_EQ(files(), std::vector<fs::path>{"kept.pdf"});
    EXPECT_EQ(readFile(m_dir / "kept.pdf"), "old bytes");
}

// A file that is replaced keeps its mode in full and, where the user may give it (root may),
// its owner; the creation mask does not cut the kept mode.
TEST_F(TransferTest, ReplacedFileKeepsItsModeAndOwner) {
    StubServer server([](const httplib::Request&, httplib::Response& res) { res.set_content("%PDF-new", "application/pdf"); });
    Client client(ClientSettings{});
    const auto target = m_dir / "r.pdf";
    writeFile(target, "old");
    ASSERT_EQ(::chmod(target.c_str(), 0664), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
    }
    mode_t old = ::umask(077);
    auto result = downloadFile(target.string(), client, at(server.url(), "api/report"), "tok");
    ::umask(old);
    ASSERT_TRUE(result.has_value()) << result.error().message;
    EXPECT_EQ(readFile(target), "%PDF-new");
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0664u);
    if (root) {
        EXPECT_EQ(info.st_uid, 65534u);
        EXPECT_EQ(info.st_gid, 65534u);
    }
    EXPECT_EQ(files(), std::vector<fs::path>{"r.pdf"});
}

// A symbolic link at the target is followed when the running user owns it (the file it
// leads to is written, the link stays), also when it leads nowhere yet; a link owned by
// anyone else is refused and nothing changes.
TEST_F(TransferTest, LinksAtTheTargetAreFollowedOnlyWhenOwned) {
    StubServer server([](const httplib::Request&, httplib::Response& res) { res.set_content("%PDF-new", "application/pdf"); });
    Client client(ClientSettings{});
    const Url url = at(server.url(), "api/report");
    fs::create_directories(m_dir / "real");

    writeFile(m_dir / "real" / "a.pdf", "old a");
    fs::create_symlink("real/a.pdf", m_dir / "a.pdf");
    auto own = downloadFile((m_dir / "a.pdf").string(), client, url, "tok");
    ASSERT_TRUE(own.has_value()) << own.error().message;
    EXPECT_TRUE(fs::is_symlink(m_dir / "a.pdf"));
    EXPECT_EQ(readFile(m_dir / "real" / "a.pdf"), "%PDF-new");

    fs::create_symlink(m_dir / "real" / "b.pdf", m_dir / "b.pdf");
    auto dangling = downloadFile((m_dir / "b.pdf").string(), client, url, "tok");
    ASSERT_TRUE(dangling.has_value()) << dangling.error().message;
    EXPECT_EQ(readFile(m_dir / "real" / "b.pdf"), "%PDF-new");

    if (::geteuid() != 0) GTEST_SKIP() << "giving a link to another user needs root";
    writeFile(m_dir / "real" / "c.pdf", "old c");
    fs::create_symlink("real/c.pdf", m_dir / "c.pdf");
    ASSERT_EQ(::lchown((m_dir / "c.pdf").c_str(), 65534, 65534), 0);
    const auto planted = (m_dir / "c.pdf").string();
    auto foreign = downloadFile(planted, client, url, "tok");
    ASSERT_FALSE(foreign.has_value());
    EXPECT_EQ(foreign.error().message, "open " + planted + ": refusing to follow a symbolic link owned by another user");
    EXPECT_TRUE(fs::is_symlink(m_dir / "c.pdf"));
    EXPECT_EQ(readFile(m_dir / "real" / "c.pdf"), "old c");
    auto all = files();
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (std::vector<fs::path>{"a.pdf", "b.pdf", "c.pdf", "real"}));
    std::vector<fs::path> real;
    for (const auto& entry : fs::directory_iterator(m_dir / "real")) real.push_back(entry.path().filename());
    std::sort(real.begin(), real.end());
    EXPECT_EQ(real, (std::vector<fs::path>{"a.pdf", "b.pdf", "c.pdf"}));
}

// A device is written in place, and a failed write leaves it where it is, which matters most
// when running as root, where removing or replacing /dev/full would succeed.
TEST(WriteWholeFile, FailedWriteToADeviceLeavesTheDevice) {
    struct stat before {};
    if (::stat("/dev/full", &before) != 0 || !S_ISCHR(before.st_mode)) GTEST_SKIP() << "no /dev/full";
    auto result = writeWholeFile("/dev/full", "data");
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().opened);
    EXPECT_EQ(result.error().message, "write /dev/full: no space left on device");
    struct stat after {};
    ASSERT_EQ(::stat("/dev/full", &after), 0);
    EXPECT_TRUE(S_ISCHR(after.st_mode));
    EXPECT_EQ(after.st_rdev, before.st_rdev);
}

TEST_F(TransferTest, WholeFileReadAndWriteFailuresAreWorded) {
    const auto target = (m_dir / "out.csv").string();
    ASSERT_TRUE(writeWholeFile(target, "a;b\n").has_value());
    EXPECT_EQ(readWholeFile(target).value_or("?"), "a;b\n");

    auto missing = (m_dir / "no" / "x").string();
    auto notRead = readWholeFile(missing);
    ASSERT_FALSE(notRead.has_value());
    EXPECT_FALSE(notRead.error().opened);
    EXPECT_EQ(notRead.error().message, "open " + missing + ": no such file or directory");
    auto folder = readWholeFile(m_dir.string());
    ASSERT_FALSE(folder.has_value());
    EXPECT_TRUE(folder.error().opened);
    EXPECT_EQ(folder.error().message, "read " + m_dir.string() + ": is a directory");

    auto notWritten = writeWholeFile(missing, "x");
    ASSERT_FALSE(notWritten.has_value());
    EXPECT_FALSE(notWritten.error().opened);
    EXPECT_EQ(notWritten.error().message, "open " + missing + ": no such file or directory");
}

}  // namespace
}  // namespace zem::http
