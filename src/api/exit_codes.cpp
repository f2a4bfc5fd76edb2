/*
 * Turns a failure class into an exit status, and a failure or notice into one JSON object. One
 * constant table holds the classes that have a code of their own; exitCodeFor looks codes up in it
 * and exitCodesHelp prints its rows, so the two cannot disagree. classOfStatus gives the class for
 * an HTTP status. The JSON functions do not mask tokens, so the caller must do that first, and
 * nothing here keeps state between calls.
 */
#include "api/exit_codes.hpp"

#include "json/writer.hpp"

namespace zem::api {
namespace {

// clang-format off
constexpr ExitCodeRow kTable[] = {
    {FailureClass::usage,         2,  "usage error: unknown command or flag, bad value or argument, missing value"},
    {FailureClass::notConfigured, 3,  "not configured: no host or token, an unusable host, an unknown profile"},
    {FailureClass::notAuthorized, 4,  "the server refused the token or the permission (401, 403)"},
    {FailureClass::notFound,      5,  "the server did not find the resource (404)"},
    {FailureClass::clientError,   6,  "the server refused the request (another 4xx)"},
    {FailureClass::serverError,   7,  "the server failed (5xx)"},
    {FailureClass::transport,     8,  "no answer: connection, TLS or transfer failure, or time-out"},
    {FailureClass::localFile,     9,  "a local file could not be read or written"},
    {FailureClass::partial,       10, "partial success: some of the work was done, some refused"},
};
// clang-format on

// Returns how many bytes of `text` fit in `limit` without cutting a UTF-8 sequence.
std::size_t utf8Cut(std::string_view text, std::size_t limit) {
    // Returning here also keeps text[cut] below in range, since from now on limit is less than the
    // size.
    if (text.size() <= limit) return text.size();
    // text[cut] is the first byte left out. With "aé" (bytes 61 C3 A9) and limit 2 that byte is
    // A9, a continuation byte, so cut drops to 1, where C3 starts the character, and only "a" is
    // kept.
    std::size_t cut = limit;
    // Steps back over continuation bytes to the start of the sequence that crosses the limit.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return cut;
}

}  // namespace

std::span<const ExitCodeRow> exitCodeTable() { return kTable; }

int exitCodeFor(FailureClass failure, ExitCodes mode) {
    if (mode == ExitCodes::plain) return 1;
    // Rows are matched by class, not by position: the enum starts with other, which has no row, so
    // a class's value is not its index here.
    for (const auto& row : kTable) {
        if (row.failure == failure) return row.code;
    }
    return 1;
}

FailureClass classOfStatus(long status) {
    // The single statuses must be tested before the 4xx range that contains them: 404 becomes
    // notFound, while 409 goes on to clientError.
    if (status == 401 || status == 403) return FailureClass::notAuthorized;
    if (status == 404) return FailureClass::notFound;
    if (status >= 400 && status < 500) return FailureClass::clientError;
    if (status >= 500 && status < 600) return FailureClass::serverError;
    return FailureClass::other;
}

std::string exitCodesHelp() {
    std::string text =
        "Exit statuses for scripts\n"
        "\n"
        "zem ends with 0 when the command succeeded and with 1 when it failed. With\n"
        "--exit-codes=detailed a failure ends with the code of its class instead, so a\n"
        "script can tell a missing record from a server that is down:\n"
        "\n";
    for (const auto& row : kTable) {
        std::string code = std::to_string(row.code);
        // Pads the code to four columns: "2" gets three spaces and "10" two. A code of more than
        // four digits would make the unsigned subtraction wrap around to a huge length.
        text += "  " + code + std::string(4 - code.size(), ' ') + row.meaning + "\n";
    }
    // This text restates by hand what other code decides: the 64 KiB of kErrorBodyLimit, the ***
    // of hideSecrets, the keys of errorJson and noticeJson, the 0 or 10 of partialSuccessReport. A
    // change there needs the same change here.
    text +=
        "\n"
        "A failure outside these classes (a reply that cannot be read, for example) still\n"
        "ends with 1. These codes do not change between versions.\n"
        "\n"
        "Partial success: the command printed its result, but part of its work was\n"
        "refused (instruction update --publish whose publish failed, translation upload\n"
        "with items that were not uploaded). It ends with 0, or with 10 under\n"
        "--exit-codes=detailed. Partial means some of the work was done: a translation\n"
        "upload that uploaded nothing also ends with 0, but under --exit-codes=detailed\n"
        "with the code of its failures' class when they all failed alike, and with 1\n"
        "when they differ. ping --all-profiles, which fails when any profile failed,\n"
        "takes the same rule.\n"
        "\n"
        "With --error-format=json a failure is written on stderr as one JSON object on\n"
        "one line, in place of the error line (and of the usage a refused command line\n"
        "shows): \"error\" (the message) and \"exitCode\", and when a request failed also\n"
        "\"method\", \"path\", \"status\" and \"body\" (the server's answer, cut at 64 KiB;\n"
        "status and body are null when no answer arrived). The token is written as ***,\n"
        "whether it stands as given, JSON-escaped (\\/ for /) or percent-encoded. Only\n"
        "whole occurrences are masked: where the token begins or ends with a letter or\n"
        "digit, one glued to another letter or digit is part of a longer word, so a\n"
        "short token never masks the letters of other words. The errors that zem ping\n"
        "--all-profiles prints hide it the same way. A partial success writes its object\n"
        "too, with the status the run ends with.\n"
        "\n"
        "In this format every line on stderr is one JSON object, also when the command\n"
        "succeeds: each notice (a retry line of --retry, a deprecated flag, a\n"
        "configuration file passed over, a note such as \"Successfully deleted groups\",\n"
        "the request log of DEBUG=true) is written as {\"notice\":\"text\"} on a line of\n"
        "its own, and a failure's object, the only one with \"error\", is the last line.\n"
        "No progress line is drawn.\n"
        "\n"
        "Both flags are read before the rest of the command line, so they apply also when\n"
        "the line itself is refused. A value other than theirs is a usage error; a wrong\n"
        "value of --exit-codes ends with 1.\n"
        "\n"
        "    zem order get 7 --exit-codes=detailed; [ $? -eq 5 ] && echo \"no order 7\"\n";
    return text;
}

std::string errorJson(std::string_view message, int exitCode, const std::optional<FailedRequest>& request) {
    json::Writer out(json::EscapeHTML::no);
    out.beginObject();
    out.plainKey("error");
    out.string(message);
    out.plainKey("exitCode");
    out.integer(exitCode);
    // Without a request the four keys below are left out altogether; with one they are all
    // written, using null for what is absent.
    if (request) {
        out.plainKey("method");
        out.string(request->method);
        out.plainKey("path");
        out.string(request->path);
        out.plainKey("status");
        if (request->status) out.integer(*request->status);
        else out.null();
        out.plainKey("body");
        // The limit counts bytes before JSON escaping, so the written string can be longer than 64
        // KiB. The view makes the cut without copying the body.
        if (request->body) out.string(std::string_view(*request->body).substr(0, utf8Cut(*request->body, kErrorBodyLimit)));
        else out.null();
    }
    out.endObject();
    return out.take();
}

std::string noticeJson(std::string_view text) {
    json::Writer out(json::EscapeHTML::no);
    out.beginObject();
    out.plainKey("notice");
    out.string(text);
    out.endObject();
    return out.take();
}

}  // namespace zem::api
