#pragma once
// --dry-run: the reads a command needs are sent, its writes are planned instead of sent, and
// the plan is printed at the end as one JSON list.
//
// Each element of the plan is one of:
//   {"method", "path", "query", "body"}  a request that was not sent: `path` as zem writes it
//       ("api/unit/7"), `query` the encoded query ("" when none), `body` the JSON value that
//       would be sent (null when none; a body that is not JSON is shown as a string). The body
//       of a file upload is {"file": the path given, "size": its size in bytes (null for a pipe
//       or device), "partHeader": the headers of the form's one part}.
//   {"file", "content"}  a local file that would be written (login's configuration), with
//       every token in it masked.
//   {"missing": what}  always last: a later step needs this answer of a request that was not
//       sent, so the plan stops there.

#include <string>
#include <string_view>
#include <vector>

#include "api/call.hpp"

namespace zem::api {

// Tells whether the request changes something on the server (anything but GET and HEAD).
bool isWrite(std::string_view method);

// The plan of a dry run, in order.
class Plan {
public:
    // Adds a request that is not sent; an upload's file is looked at (size, part header), and a
    // file that cannot be read fails as the upload would.
    Result<void> addRequest(const Call& call);
    // Adds a local file that is not written, with its content as it would be written.
    void addFile(std::string_view path, std::string_view content);
    // Ends the plan: a later step needs `what`, the answer of a request that was not sent.
    void addMissing(std::string_view what);
    // The plan as compact JSON.
    std::string text() const;

private:
    std::vector<std::string> m_elements;  // each as compact JSON
};

// Records the writes into `plan` and answers each with an empty success (status 200, body
// null, which every record decodes from); reads go on to the inner transport.
class DryRunTransport final : public TransportWrapper {
public:
    DryRunTransport(Transport& inner, Plan& plan) : TransportWrapper(inner), m_plan(plan) {}
    Result<http::Response> send(const Call& call) override;

private:
    Plan& m_plan;
};

// Refuses every write: the transport of a command that did not declare that it writes. A write
// sent from such a command is a programming error (the command would not take --dry-run), so
// the process aborts naming the command, and the first test of that write catches it.
class ReadOnlyTransport final : public TransportWrapper {
public:
    ReadOnlyTransport(Transport& inner, std::string command) : TransportWrapper(inner), m_command(std::move(command)) {}
    Result<http::Response> send(const Call& call) override;

private:
    std::string m_command;
};

// Thrown by `answerNeeded` to end a dry run's command where its next step would use the answer
// of a write that was not sent; the command then prints its plan.
struct PlanEnds {};

// The running dry run's plan, or nullptr outside a dry run.
Plan* dryRunPlan();
// Makes `plan` the running dry run's plan (nullptr: no dry run).
void setDryRunPlan(Plan* plan);

// Says that the command's next step uses `what`, the answer of the write just made. In a dry
// run that answer does not exist: the plan ends with {"missing": what} and the command stops
// (throws `PlanEnds`). Otherwise it does nothing.
void answerNeeded(std::string_view what);

}  // namespace zem::api
