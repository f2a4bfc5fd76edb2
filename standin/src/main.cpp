// tarvello-standin: a small Tarvello server for trying zem and testing scripts offline.
//
//   tarvello-standin [--port N] [--token T] [--data FILE] [--pdf-pending-polls N] [--quiet]
//
// Listens on 127.0.0.1 (port 0: a free one), prints its base URL as the first line of
// standard output and serves until SIGINT or SIGTERM.

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include <httplib.h>
#include <pthread.h>

#include "json.hpp"
#include "server.hpp"

namespace standin {
extern const unsigned char kSampleData[];
extern const std::size_t kSampleDataSize;
}  // namespace standin

namespace {

constexpr const char* kUsage =
    "Usage: tarvello-standin [--port N] [--token T] [--data FILE] [--pdf-pending-polls N] [--quiet]\n"
    "  --port N               port on 127.0.0.1 to listen on (default 0: a free port)\n"
    "  --token T              the bearer token every request must carry (default \"standin-token\")\n"
    "  --data FILE            data set to serve instead of the bundled sample (same JSON layout)\n"
    "  --pdf-pending-polls N  reads of a progress that still show a new report PDF as pending (default 2)\n"
    "  --quiet                do not log requests to standard error\n";

[[noreturn]] void usageError(const std::string& message) {
    std::fprintf(stderr, "tarvello-standin: %s\n%s", message.c_str(), kUsage);
    std::exit(2);
}

int toInt(const std::string& flag, const std::string& text) {
    try {
        std::size_t used = 0;
        int value = std::stoi(text, &used);
        if (used == text.size() && value >= 0) return value;
    } catch (const std::exception&) {
    }
    usageError(flag + " needs a number that is not negative, not \"" + text + "\"");
}

}  // namespace

int main(int argc, char** argv) {
    // SIGINT and SIGTERM are taken by one thread with sigwait, which stops the server; they are
    // blocked from the start, so every other thread (the server's workers included) inherits
    // the mask and a signal that comes early is handled once the server runs.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    standin::Options options;
    int port = 0;
    std::string dataFile;
    bool quiet = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        bool inlineValue = false;
        if (auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            inlineValue = true;
        }
        auto next = [&]() -> std::string {
            if (inlineValue) return value;
            if (i + 1 >= argc) usageError(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--port") {
            port = toInt(arg, next());
            if (port > 65535) usageError("--port must be at most 65535");
        } else if (arg == "--token") {
            options.token = next();
            if (options.token.empty()) usageError("--token must not be empty");
        } else if (arg == "--data") {
            dataFile = next();
        } else if (arg == "--pdf-pending-polls") {
            options.pdfPendingPolls = toInt(arg, next());
        } else if (arg == "--quiet") {
            quiet = true;
        } else {
            usageError("unknown argument \"" + arg + "\"");
        }
    }

    std::string text;
    if (dataFile.empty()) {
        text.assign(reinterpret_cast<const char*>(standin::kSampleData), standin::kSampleDataSize);
    } else {
        std::ifstream in(dataFile, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "tarvello-standin: cannot read %s: %s\n", dataFile.c_str(), std::strerror(errno));
            return 1;
        }
        std::ostringstream buffer;
        buffer << in.rdbuf();
        text = buffer.str();
    }
    auto data = standin::Json::parse(text);
    if (!data || !data->isObject()) {
        std::fprintf(stderr, "tarvello-standin: %s is not a JSON object: %s\n",
                     dataFile.empty() ? "the bundled data set" : dataFile.c_str(),
                     data ? "another kind of value" : data.error().c_str());
        return 1;
    }

    standin::Store store(std::move(*data), options);
    standin::Router router;
    standin::registerAdminRoutes(router);
    standin::registerInstructionRoutes(router);
    standin::registerContentRoutes(router);
    standin::registerOrderRoutes(router);
    standin::registerProgressRoutes(router);
    standin::registerClassifierRoutes(router);
    standin::registerMediaRoutes(router);

    httplib::Server server;
    server.set_payload_max_length(64 * 1024 * 1024);
    // One catch-all route per method, so that the library reads bodies (and multipart forms)
    // before our router sees the request.
    auto handle = [&](const httplib::Request& req, httplib::Response& res) { router.dispatch(store, req, res); };
    server.Get(".*", handle);
    server.Post(".*", handle);
    server.Put(".*", handle);
    server.Patch(".*", handle);
    server.Delete(".*", handle);
    server.Options(".*", handle);
    if (!quiet) {
        server.set_logger([](const httplib::Request& req, const httplib::Response& res) {
            std::string target = req.path;
            if (auto q = req.target.find('?'); q != std::string::npos) target += req.target.substr(q);
            std::fprintf(stderr, "%s %s -> %d\n", req.method.c_str(), target.c_str(), res.status);
        });
    }

    // The library's default asks for port sharing, which lets a second stand-in listen on the
    // same port and take half of the connections. Only a port left in TIME_WAIT may be reused.
    server.set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    if (port == 0) {
        port = server.bind_to_any_port("127.0.0.1");
        if (port <= 0) {
            std::fprintf(stderr, "tarvello-standin: cannot listen on 127.0.0.1\n");
            return 1;
        }
    } else if (!server.bind_to_port("127.0.0.1", port)) {
        std::fprintf(stderr, "tarvello-standin: cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    std::printf("http://127.0.0.1:%d\n", port);
    std::fflush(stdout);

    std::atomic<bool> finished{false};
    std::thread watcher([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        if (finished) return;  // woken by main after the server ended by itself
        if (!quiet) std::fprintf(stderr, "tarvello-standin: stopping (%s)\n", strsignal(signal));
        // The signal may come before the server loop runs, when a stop would be lost: keep
        // stopping until the loop has ended.
        while (!finished) {
            server.stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    bool ok = server.listen_after_bind();
    finished = true;
    pthread_kill(watcher.native_handle(), SIGTERM);  // stays pending if the watcher is past sigwait
    watcher.join();
    if (!ok) {
        std::fprintf(stderr, "tarvello-standin: the server stopped with an error\n");
        return 1;
    }
    return 0;
}
