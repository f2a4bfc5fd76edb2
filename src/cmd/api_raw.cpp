// zem api: a request zem has no command for, sent to the configured instance through the same
// session as every command (host, token, certificates, proxy, redirect rule, request log).

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "api/input.hpp"
#include "api/pagination.hpp"
#include "api/request.hpp"
#include "cmd/families.hpp"
#include "http/request.hpp"
#include "http/transfer.hpp"
#include "json/output.hpp"
#include "json/reader.hpp"
#include "records/envelope.hpp"
#include "util/error.hpp"
#include "util/strings.hpp"
#include "util/terminal.hpp"

namespace zem::cmd {
namespace {

// Held in upper case, because upperMethod converts the typed word before looking it up here.
constexpr std::array<std::string_view, 6> kMethods = {"GET", "POST", "PUT", "PATCH", "DELETE", "HEAD"};

// Headers zem sets from the configuration or from the request itself: a value given for them
// would send the token elsewhere or break the request's framing.
constexpr std::array<std::string_view, 4> kReservedHeaders = {"Authorization", "Host", "Content-Length",
                                                              "Transfer-Encoding"};

// The text repeats rules the code below enforces, such as the method list, the reserved headers
// and the flags that exclude each other, so a change to one needs the same change in the other.
constexpr const char* kLongHelp =
    "Send one request to the configured Tarvello instance, for an endpoint zem has no command for.\n"
    "It goes out like every other request of zem: the configured host and token, the certificate\n"
    "setting, the proxy of the environment, the redirect rule and the request log under DEBUG=true.\n"
    "\n"
    "METHOD is GET, POST, PUT, PATCH, DELETE or HEAD (in any case). PATH is relative to the\n"
    "instance, as in api/order/5; a leading / is dropped. A URL with a scheme or a host is refused:\n"
    "the token goes to the configured instance only. The query goes in --query, one key=value each,\n"
    "encoded like every query zem sends.\n"
    "\n"
    "--input FILE sends the file's bytes unchanged as the body (- reads standard input), with\n"
    "Content-Type: application/json unless --header sets another. --header adds a header or replaces\n"
    "one zem sends (User-Agent, Content-Type); Authorization, Host, Content-Length and\n"
    "Transfer-Encoding cannot be set.\n"
    "\n"
    "A JSON reply (by its Content-Type, or a reply without one that is JSON) is printed indented,\n"
    "with its keys in the order received; --jq applies to it (--fields and --ndjson do not: the\n"
    "reply is no record zem knows). Any other reply is written to standard output as received, or\n"
    "with --output to that file, which appears only once the reply is whole; --output - writes any\n"
    "reply to standard output as received. An empty reply prints nothing. A status outside 2xx ends\n"
    "with the server's answer on standard error, exit status 1.\n"
    "\n"
    "--paginate (GET only) fetches every page of a paged list (pageSize 200, pageIndex from 0, a\n"
    "pause between pages, until a page holds fewer items) and prints the items of all pages as one\n"
    "list.";

constexpr const char* kExample =
    "  zem api GET api/order/5\n"
    "  zem api GET api/unit --query name=Hall --query archived=false\n"
    "  zem api GET api/order --paginate --jq '.[].id'\n"
    "  zem api POST api/unit --input unit.json\n"
    "  jq -n '{name: \"Hall\"}' | zem api PUT api/unit/7 --input -\n"
    "  zem api GET api/report-pdf/3/file --output report.pdf";

// Returns typed text for a message of one line: line breaks and other control characters as
// visible escapes.
std::string shown(std::string_view text) {
    // Line breaks are turned into a backslash and a letter first, and showControls then deals with
    // the other control characters.
    std::string out;
    for (char c : text) {
        if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else out += c;
    }
    return showControls(out);
}

// Accepts any case, so "get" becomes "GET", and ends the command for a method outside kMethods.
std::string upperMethod(std::string_view typed) {
    std::string method(typed);
    std::transform(method.begin(), method.end(), method.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (std::find(kMethods.begin(), kMethods.end(), method) == kMethods.end())
        fatal(fmt::format("Unknown method \"{}\": use GET, POST, PUT, PATCH, DELETE or HEAD", shown(typed)),
              ErrorKind::usage);
    return method;
}

bool hasControl(std::string_view text) {
    // Compared as unsigned char, so the bytes of UTF-8 letters, 0x80 and above, do not count as
    // controls; as negative chars they would fall below 0x20.
    return std::any_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

// Returns the path relative to the instance, or ends the command: a URL (a scheme, or a host
// after "//") would send the token elsewhere, and a query or fragment in it would be sent as
// part of the path.
std::string instancePath(std::string_view typed) {
    // Tested first, so the messages further down can print the path without escaping it.
    if (hasControl(typed))
        fatal(fmt::format("The path \"{}\" holds a control character", shown(typed)), ErrorKind::usage);
    const auto slash = typed.find('/');
    if (typed.starts_with("//") || typed.substr(0, slash).find(':') != std::string_view::npos)
        fatal(fmt::format("\"{}\" is not a path on the configured instance: give the path only, as in api/order/5 "
                          "(the token is sent to the configured host only)",
                          typed),
              ErrorKind::usage);
    for (char mark : {'?', '#'}) {
        if (typed.find(mark) != std::string_view::npos)
            fatal(
                fmt::format("The path \"{}\" holds \"{}\": give query parameters with --query key=value", typed, mark),
                ErrorKind::usage);
    }
    // At most one slash can be left here, as a path starting with two was refused above.
    // /api/order/5 becomes api/order/5.
    if (typed.starts_with('/')) typed.remove_prefix(1);
    return std::string(typed);
}

http::Values queryOf(const std::vector<std::string>& pairs, bool paginate) {
    http::Values query;
    for (const std::string& pair : pairs) {
        // The first "=" splits the pair, so a=b=c gives key a and value b=c. An empty value as in
        // name= is accepted, an empty key is not.
        const auto equals = pair.find('=');
        if (equals == std::string::npos || equals == 0)
            fatal(fmt::format("Flag --query takes key=value, not \"{}\"", shown(pair)), ErrorKind::usage);
        std::string key = pair.substr(0, equals);
        // The paging loop supplies these two itself, so a typed one would compete with it. Without
        // --paginate they are ordinary parameters.
        if (paginate && (key == "pageSize" || key == "pageIndex"))
            fatal(fmt::format("Flag --paginate sets {} itself: leave it out of --query", key), ErrorKind::usage);
        // A repeated key keeps each of its values, in the order typed.
        query[key].push_back(pair.substr(equals + 1));
    }
    return query;
}

std::vector<http::Header> headersOf(const std::vector<std::string>& lines) {
    std::vector<http::Header> headers;
    for (const std::string& line : lines) {
        // Split at the first colon, so a value may contain more of them: "X-Ref: a:b" gives a:b.
        const auto colon = line.find(':');
        if (colon == std::string::npos)
            fatal(fmt::format("Flag --header takes \"Name: value\", not \"{}\"", shown(line)), ErrorKind::usage);
        // The name is not trimmed, so a space before the colon stays part of it and is judged by
        // validHeaderName.
        const std::string name = line.substr(0, colon);
        if (!http::validHeaderName(name))
            fatal(fmt::format("Flag --header: \"{}\" is not a header name (letters, digits and !#$%&'*+-.^_`|~ only)",
                              shown(name)),
                  ErrorKind::usage);
        for (std::string_view reserved : kReservedHeaders) {
            // Header names do not depend on case, so "authorization" has to be caught as well as
            // "Authorization".
            if (equalsIgnoreCase(name, reserved))
                fatal(fmt::format("Flag --header cannot set {}: zem sets it from the {}", reserved,
                                  reserved == "Authorization" ? "configured token" : "request itself"),
                      ErrorKind::usage);
        }
        // Trimmed before it is checked, so the usual space after the colon is not sent as part of
        // the value.
        const std::string value(trim(std::string_view(line).substr(colon + 1)));
        if (!http::validHeaderValue(value))
            fatal(fmt::format("Flag --header: the value of {} holds a control character", name), ErrorKind::usage);
        headers.push_back({name, value});
    }
    return headers;
}

// Tells whether a reply is JSON: by its Content-Type (application/json or a type ending in
// +json), or, when it names none, by its body being one JSON value.
bool isJSONReply(const http::Response& reply) {
    // Without a type the body itself decides, which means the whole of it is checked as JSON.
    if (reply.contentType.empty()) return json::checkValid(reply.body).has_value();
    // Parameters after ";" are cut off and case is ignored: "Application/JSON; charset=utf-8"
    // compares as application/json. Without a ";" the full text is used.
    const std::string type = toLower(trim(std::string_view(reply.contentType).substr(0, reply.contentType.find(';'))));
    return type == "application/json" || type.ends_with("+json");
}

// Values of the command's flags, filled through the bindings made in registerApiCommand. The
// optional fields keep "not given" apart from "given but empty".
struct ApiOptions {
    std::vector<std::string> query;
    std::vector<std::string> headers;
    std::optional<std::string> output;  // set when --output was given, even empty
    std::optional<std::string> input;   // set when --input was given
    bool paginate = false;
};

// Runs in two stages: first the line is checked and the call built, then the configuration is
// required and the request sent along one of four ways out: merged pages, bytes to standard
// output, a file, or a printed reply. exactArgs(2) at registration guarantees that both args
// exist.
void runApi(const ApiOptions& options, const cli::Args& args) {
    const std::string method = upperMethod(args[0]);
    api::Call call;
    call.method = method;
    call.path = instancePath(args[1]);
    const bool paginate = options.paginate;
    call.query = queryOf(options.query, paginate);
    call.extras.headers = headersOf(options.headers);
    // The endpoint is unknown, so no particular status can be expected and each 2xx one counts as
    // success.
    call.extras.success = http::Success::any2xx;
    const std::string output = options.output.value_or("");
    const bool toFile = options.output.has_value();
    // An empty name is refused rather than treated as a missing flag, for instance when a shell
    // variable in --output "$name" is unset.
    if (toFile && output.empty()) fatal("Flag --output needs a file name", ErrorKind::usage);
    if (paginate && method != "GET")
        fatal(fmt::format("Flag --paginate follows the pages of a GET list; it does not apply to {}", method),
              ErrorKind::usage);
    if (paginate && toFile)
        fatal("Flag --paginate prints the merged list; it does not combine with --output", ErrorKind::usage);
    // Output options reshape parsed JSON, while --output passes bytes through unchanged, so asking
    // for both is refused instead of ignoring one.
    if (toFile && json::output().shaper() != nullptr)
        fatal("Flag --output writes the reply as received; the output options do not apply to it", ErrorKind::usage);
    if (options.input) {
        if (method == "HEAD") fatal("A HEAD request sends no body: leave out --input", ErrorKind::usage);
        // Read after the flag combinations were checked, so a wrong line is reported before
        // standard input is consumed.
        call.body = api::readBodySource(*options.input);
    }
    api::requireConfig();

    if (paginate) {
        // The items are read as generic received values, because no record type is known for a
        // freely chosen endpoint. The call is moved away here, so nothing may use it afterwards.
        api::printAllPages<records::paginated<json::ReceivedValue>>(std::move(call), "Error printing reply: ",
                                                                    api::kFetchAllPageSize, api::MissingItems::fail);
        return;
    }
    // Must come before the general file case, which would otherwise take "-" as the name of a
    // file.
    if (toFile && output == "-") {
        // "-" is standard output: the reply as received, as for a reply that is no JSON.
        const http::Response reply = api::sendOrFailRunning(call);
        valueOrFatal(json::output().printBytes(reply.body), "Error printing reply: ");
        return;
    }
    if (toFile) {
        // The target is set on the call before it is sent, so the transfer itself writes the file;
        // the reply returned here is not needed. fileWritten follows only once sending has
        // succeeded.
        call.downloadTo = output;
        call.downloadName = http::TargetName::exact;
        api::sendOrFailRunning(call);
        valueOrFatal(json::output().fileWritten(output));
        return;
    }
    const http::Response reply = api::sendOrFailRunning(call);
    // Has to precede the JSON test: a reply to HEAD can name a JSON type and still have no body,
    // and there would be nothing to parse.
    if (reply.body.empty()) return;
    if (isJSONReply(reply)) {
        // Only this way goes through the JSON printer, where the output options apply; other
        // replies leave below byte for byte.
        json::ReceivedValue value;
        api::printReply(reply, value);
        return;
    }
    valueOrFatal(json::output().printBytes(reply.body), "Error printing reply: ");
}

}  // namespace

// Declares the command, its flags and its handler. Each flag is added first and then bound by the
// same name to a field of ApiOptions, which execute has filled by the time runApi starts.
void registerApiCommand(cli::Command& root) {
    auto& leaf = root.add("api METHOD PATH", "Send a request to an endpoint of the configured instance", {},
                          cli::exactArgs(2));
    // One command serves all methods, so the mark covers the whole leaf, GET requests included.
    leaf.writes = true;
    leaf.longHelp = kLongHelp;
    leaf.example = kExample;
    leaf.prints = json::printsRaw();
    auto& flags = leaf.flags();
    flags.addTextList("query", "", "Add key=value to the query (repeatable; encoded like every query zem sends)");
    flags.addText("input", "", "",
                  "Send the bytes of this file as the request body, with Content-Type: application/json (- reads "
                  "standard input)");
    flags.addTextList("header", "", "Add the header \"Name: value\" or replace one zem sends (repeatable)");
    flags.addText("output", "o", "", "Write the reply as received to this file, which appears only once whole");
    flags.addBool("paginate", "", false,
                  "GET every page of a paged list (pageSize 200, pageIndex from 0) and print the items as one list");
    // Keeps commas inside a value: --query ids=1,2 stays one pair instead of becoming "ids=1" and
    // "2", the second of which queryOf would refuse. The result of find is used unchecked, so both
    // names must have been added above.
    for (const char* name : {"query", "header"}) flags.find(name)->wholeValues = true;
    leaf.markFilename("input");
    leaf.markFilename("output");
    // The options object belongs to the handler registration; the bindings below write into it
    // through this reference. A flag left without a bind would still parse, but its field would
    // keep the default.
    auto& options = leaf.handle(runApi);
    leaf.bind("query", options.query);
    leaf.bind("header", options.headers);
    leaf.bind("output", options.output);
    leaf.bind("input", options.input);
    leaf.bind("paginate", options.paginate);
}

}  // namespace zem::cmd
