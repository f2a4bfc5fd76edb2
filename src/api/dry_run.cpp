/*
 * Lets a command run without changing anything on the server, collecting what it would have
 * written as a JSON array. The dry-run transport passes reads to the inner transport and turns
 * writes into plan elements answered with a made-up success. Each element is stored as finished
 * JSON text, and text() joins them in the order they were added. A process-wide pointer tells
 * other code whether a plan is active; the read-only transport is the counterpart that stops
 * commands which write without declaring it.
 */
#include "api/dry_run.hpp"

#include "cli/command.hpp"
#include "http/transfer.hpp"
#include "http/url.hpp"
#include "json/reader.hpp"
#include "json/writer.hpp"

namespace zem::api {
namespace {

Plan*& currentPlan() {
    static Plan* plan = nullptr;
    return plan;
}

// Writes `text` as the JSON value it holds, or as a string when it holds none.
void writeBody(json::Writer& writer, const std::string& text) {
    if (json::checkValid(text)) writer.receivedValue(text);
    else writer.string(text);
}

}  // namespace

// The comparison is exact and case-sensitive, so any other spelling or method counts as a write
// and is kept from the server.
bool isWrite(std::string_view method) { return method != "GET" && method != "HEAD"; }

// The element is stored only at the end, so a failed upload preview returns its error and leaves
// the plan unchanged.
Result<void> Plan::addRequest(const Call& call) {
    json::Writer writer(json::EscapeHTML::no);
    writer.beginObject();
    writer.plainKey("method");
    writer.string(call.method);
    writer.plainKey("path");
    std::string_view path = call.path;  // relative to the host, however the command wrote it
    // Makes both spellings look alike in the plan: "/api/unit/7" is recorded as "api/unit/7". Only
    // one slash is removed.
    if (path.starts_with('/')) path.remove_prefix(1);
    writer.string(path);
    writer.plainKey("query");
    writer.string(http::encodeQuery(call.query));
    writer.plainKey("body");
    if (call.upload) {
        auto preview = http::previewUpload(*call.upload);
        if (!preview) return std::unexpected(preview.error());
        writer.beginObject();
        writer.plainKey("file");
        writer.string(*call.upload);
        writer.plainKey("size");
        // The preview may not know the size; null keeps that distinct from an empty file's 0.
        if (preview->size) writer.unsignedInteger(*preview->size);
        else writer.null();
        writer.plainKey("partHeader");
        writer.string(preview->partHeader);
        writer.endObject();
    } else if (call.body) {
        writeBody(writer, *call.body);
    } else {
        writer.null();
    }
    writer.endObject();
    m_elements.push_back(writer.take());
    return {};
}

void Plan::addFile(std::string_view path, std::string_view content) {
    json::Writer writer(json::EscapeHTML::no);
    writer.beginObject();
    writer.plainKey("file");
    writer.string(path);
    writer.plainKey("content");
    writer.string(content);
    writer.endObject();
    m_elements.push_back(writer.take());
}

void Plan::addMissing(std::string_view what) {
    json::Writer writer(json::EscapeHTML::no);
    writer.beginObject();
    writer.plainKey("missing");
    writer.string(what);
    writer.endObject();
    m_elements.push_back(writer.take());
}

// The commas are added here, between elements only, so an empty plan gives "[]".
std::string Plan::text() const {
    std::string text = "[";
    for (std::size_t i = 0; i < m_elements.size(); ++i) {
        if (i > 0) text += ',';
        text += m_elements[i];
    }
    text += ']';
    return text;
}

Result<http::Response> DryRunTransport::send(const Call& call) {
    if (!isWrite(call.method)) return inner().send(call);
    if (auto planned = m_plan.addRequest(call); !planned) return std::unexpected(planned.error());
    // What the command says next about this write ("Successfully ...") did not happen.
    holdBackLogLines(true);
    http::Response reply;
    reply.status = 200;
    // The literal null is valid JSON, so a caller that parses the reply does not fail on an empty
    // body.
    reply.body = "null";
    reply.contentType = "application/json";
    return reply;
}

Result<http::Response> ReadOnlyTransport::send(const Call& call) {
    if (isWrite(call.method))
        cli::programmingError("command \"" + m_command + "\" sends " + call.method + " " + call.path +
                              " but was not declared as writing");
    return inner().send(call);
}

Plan* dryRunPlan() { return currentPlan(); }

// The pointer does not own the plan: whoever sets it must keep the plan alive until it is replaced
// or set to null.
void setDryRunPlan(Plan* plan) { currentPlan() = plan; }

// Without a plan this returns and the command goes on to ask. With one, the missing answer is
// recorded first and the throw then ends the command, so it must be the plan's last element.
void answerNeeded(std::string_view what) {
    Plan* plan = currentPlan();
    if (plan == nullptr) return;
    plan->addMissing(what);
    throw PlanEnds{};
}

}  // namespace zem::api
