// Progresses: listing, inspection, renaming, locking, reopening, CSV export, report PDFs
// made by a job that stays pending for a few reads, and media feedback downloads.

#include <algorithm>

#include "files.hpp"
#include "server.hpp"

namespace standin {
namespace {

// The on/off settings of a report PDF, by JSON key. generatePdf checks, stores and compares them
// and reportRecord answers them, so a key added here takes part in all of these steps at once. Two
// requests that differ in one switch lead to two separate jobs.
const char* const kSwitches[] = {
    "onlyCustomRows",         "includeStatusSection",        "includeOrderSection",
    "includeMaterialSection", "includeInstructionMetadataSection", "includeTimestamps",
    "useDatetime",            "useFullUsername",             "showMandatoryMarkup",
    "includeAttachedMediaSection", "includeCommentsSection", "includeStepOverviewSection",
    "includeCustomerAddress", "includePassedStatus",         "includeInstructionClassifiers",
    "includeStepLogSection",  "includeListOfParticipants",   "includeCompletedBy",
    "includeOrderHeader",
};

// Keys and fallbacks of one answered history entry; nullptr stands for JSON null. shape() copies
// just these keys, so the note that reopen stores with a change stays in the store and is not
// listed. Keep updatedBy and updatedByUserName together, because fillUserNames sets a name only
// where a record has both.
const Shape kHistory = {
    {"id", 0},          {"progressId", 0},  {"fromState", nullptr}, {"toState", nullptr},       {"fromPassed", nullptr},
    {"toPassed", nullptr}, {"updatedAt", nullptr}, {"updatedBy", nullptr}, {"updatedByUserName", nullptr},
};

// An entry stored without a passed value is answered as "unknown", the same default that
// progressRecord uses for a whole progress.
const Shape kStepLog = {
    {"id", 0},          {"stepId", 0},        {"timestamp", nullptr},   {"updatedBy", nullptr},
    {"updatedByUserName", nullptr}, {"stepPosition", 0}, {"progressPercentage", 0.0}, {"passed", "unknown"},
};

// archivedAt doubles as the archive flag: the media-feedback route counts an entry as archived
// when this field is a text, whatever archivedBy holds. Its fallback is therefore null, while a
// missing createdAt becomes an empty text.
const Shape kMediaFeedback = {
    {"id", 0},          {"interactionId", 0}, {"type", ""},           {"stepPosition", 0},
    {"createdAt", ""},  {"createdBy", nullptr}, {"createdByUserName", nullptr}, {"archivedAt", nullptr},
    {"archivedBy", nullptr}, {"archivedByUserName", nullptr},
};

// The words listProgresses accepts in its states filter. Any other word is refused with an error
// that names these four, so the message there has to change along with this list.
const std::vector<std::string> kStates = {"in-progress", "problem", "paused", "done"};

// Returns the stored progress itself, so writing through the reference changes the store. notFound
// throws, which is why the pointer can be dereferenced after the check. Adding an item to
// "progresses" may move the items in memory, so don't use the reference after that.
Json& progressOr404(Store& store, std::int64_t id) {
    Json* progress = store.byId("progresses", id);
    if (!progress) notFound("Progress", id);
    return *progress;
}

// Builds the answered form of a progress and leaves the stored one as it is. The instruction may
// be missing: the record then has a null instructionName, zero steps and no available locales
// instead of failing.
Json progressRecord(Store& store, const Json& stored, const std::string& lang) {
    const Json* instruction = store.byId("instructions", stored.get("instructionId").asInt());
    Json locales = instruction ? instruction->get("locales") : Json::array();
    // An empty lang means the progress's own language. Otherwise chooseLocale decides: with
    // locales ["de","en"], "en" stays "en", while "fr" becomes "de", the first in the list.
    std::string locale = lang.empty() ? stored.get("localeCode").asString() : chooseLocale(locales, lang);
    // Reached when no lang was given and the progress has no localeCode. The result is the
    // instruction's first locale, or "en" when it lists none.
    if (locale.empty()) locale = chooseLocale(locales, "");
    Json out = Json::object();
    out["id"] = stored.get("id");
    out["name"] = stored.get("name");
    out["instructionId"] = stored.get("instructionId");
    out["instructionName"] = instruction ? localized(instruction->get("name"), locale, "en") : Json();
    out["comments"] = stored.get("comments");
    out["numOfSteps"] = Json(instruction ? std::int64_t(instruction->get("stepIds").items().size()) : 0);
    out["stepIndex"] = Json(stored.get("stepIndex").asInt());
    for (const char* key : {"createdAt", "createdBy", "createdByUserName", "updatedAt", "updatedBy", "updatedByUserName"})
        out[key] = stored.get(key);
    // Must come after the loop above, since it looks up names only for keys the record already
    // has. It replaces the stored names with the current ones from the user list.
    fillUserNames(store, out);
    out["orderId"] = stored.get("orderId");
    out["state"] = stored.get("state");
    out["offline"] = Json(stored.get("offline").asBool());
    out["passed"] = stored.has("passed") ? stored.get("passed") : Json("unknown");
    out["localeCode"] = Json(locale);
    out["revision"] = Json(stored.get("revision").asInt(1));
    Json available = Json::array();
    // One entry for each locale of the instruction. generatePdf reads this list to decide which
    // languages it accepts.
    for (const auto& code : locales.items()) {
        Json entry = Json::object();
        entry["instructionId"] = stored.get("instructionId");
        entry["localeCode"] = code;
        available.push(entry);
    }
    out["availableLocales"] = available;
    return out;
}

// The public view of a report job, shared by the progress answers, the job list and generatePdf.
// It leaves out pollsLeft, the countdown that advanceReportJobs keeps on the stored job.
Json reportRecord(const Json& stored) {
    Json out = Json::object();
    out["id"] = stored.get("id");
    out["progressId"] = stored.get("progressId");
    out["localeCode"] = stored.get("localeCode");
    out["status"] = stored.get("status");
    out["statusMessage"] = Json(stored.get("statusMessage").asString());
    for (const char* key : kSwitches) out[key] = Json(stored.get(key).asBool());
    out["revision"] = Json(stored.get("revision").asInt(1));
    out["createdAt"] = stored.get("createdAt");
    return out;
}

// One read of a progress moves its report jobs on: a pending job shows "pending" for as many
// reads as it has left, and is finished on the read after that.
void advanceReportJobs(Store& store, const Json& progress) {
    for (auto& report : store.list("reportPdfs")) {
        // Completed and failed jobs keep their status here; putting a failed job back to pending
        // is generatePdf's part.
        if (report.get("progressId") != progress.get("id") || report.get("status").asString() != "pending") continue;
        std::int64_t left = report.get("pollsLeft").asInt();
        // With pollsLeft 2, the first read leaves 1 and the second leaves 0, both still pending;
        // the third finds 0 and finishes the job. With 0 from the start, the first read finishes
        // it.
        if (left > 0) {
            report["pollsLeft"] = Json(left - 1);
            continue;
        }
        // A text in the progress's reportFailure makes its due jobs fail with that text as the
        // message. The text is not cleared here, so a retried job fails again for as long as it
        // stays on the progress.
        if (progress.get("reportFailure").isString()) {
            report["status"] = Json("failed");
            report["statusMessage"] = progress.get("reportFailure");
        } else {
            report["status"] = Json("completed");
            report["statusMessage"] = Json("");
        }
    }
}

// The progress record plus its report jobs. It only reads job states: the route that wants them
// moved on has to call advanceReportJobs first.
Json fullProgress(Store& store, const Json& progress, const std::string& lang) {
    Json out = progressRecord(store, progress, lang);
    Json pdfs = Json::array();
    for (const auto& report : store.list("reportPdfs"))
        if (report.get("progressId") == progress.get("id")) pdfs.push(reportRecord(report));
    out["pdfs"] = pdfs;
    return out;
}

void listProgresses(Ctx& ctx) {
    std::vector<std::string> states = ctx.queryAll("states");
    // An unknown state is refused before any record is looked at, so a typing error gives an error
    // instead of an empty page.
    for (const auto& state : states)
        if (std::find(kStates.begin(), kStates.end(), state) == kStates.end())
            badRequest("Unknown progress state \"" + state + "\"; use in-progress, problem, paused or done");
    auto created = timeRange(ctx, "createdAt");
    auto updated = timeRange(ctx, "updatedAt");
    auto orderIds = idList(ctx, "orderIds");
    auto offline = boolQuery(ctx, "offline");
    std::string valueSearch = ctx.query("valueSearch");
    if (ctx.hasQuery("valueSearch") && valueSearch.size() < 3)
        badRequest("valueSearch must be at least three characters long");
    // 0 stands for "no filter" in the loop below.
    std::int64_t createdBy = ctx.hasQuery("createdBy") ? std::atoll(ctx.query("createdBy").c_str()) : 0;
    std::int64_t updatedBy = ctx.hasQuery("updatedBy") ? std::atoll(ctx.query("updatedBy").c_str()) : 0;

    std::vector<Json> records;
    for (const auto& progress : ctx.store.list("progresses")) {
        if (progress.get("archived").asBool()) continue;
        // Several states widen the result: a progress passes when its state is one of them. The
        // separate filters, in contrast, must all pass.
        if (!states.empty() &&
            std::find(states.begin(), states.end(), progress.get("state").asString()) == states.end())
            continue;
        if (created && !created->contains(progress.get("createdAt"))) continue;
        if (updated && !updated->contains(progress.get("updatedAt"))) continue;
        // An empty list such as orderIds=[] counts as no filter. A progress without an order is
        // compared as -1, so asking for order 0 does not find it.
        if (orderIds && !orderIds->empty() &&
            std::find(orderIds->begin(), orderIds->end(), progress.get("orderId").asInt(-1)) == orderIds->end())
            continue;
        if (offline && *offline != progress.get("offline").asBool()) continue;
        if (createdBy && progress.get("createdBy").asInt() != createdBy) continue;
        if (updatedBy && progress.get("updatedBy").asInt() != updatedBy) continue;
        // The search runs over the JSON text of each value, so numbers and nested values can match
        // too: "123" finds the number 41234. Upper and lower case count as different.
        if (!valueSearch.empty()) {
            bool hit = false;
            for (const auto& value : ctx.store.list("interactionValues"))
                if (value.get("progressId") == progress.get("id") &&
                    value.get("value").dump().find(valueSearch) != std::string::npos)
                    hit = true;
            if (!hit) continue;
        }
        if (!passesClassifierFilter(ctx, progress)) continue;
        records.push_back(progressRecord(ctx.store, progress, ctx.lang()));
    }
    // Paging comes last, on the filtered records, so a page is short only at the end of the
    // result.
    ctx.send(page(ctx, records));
}

// Sets a finished progress back to "in-progress" and records the change in the history. All checks
// come before the first change, because an error thrown halfway would leave the earlier changes in
// the store.
void reopen(Ctx& ctx) {
    Json& progress = progressOr404(ctx.store, ctx.id());
    Json body = ctx.objectBody();
    if (!body.get("note").isString() || body.get("note").asString().empty())
        badRequest("A note with the reason for reopening is required");
    // The lock is tested before the state, so a locked progress that is also unfinished answers
    // 1402 and not 1401.
    if (progress.get("locked").asBool()) badRequest("Progress " + std::to_string(progress.get("id").asInt()) + " is locked", 1402);
    if (progress.get("state").asString() != "done")
        badRequest("Only finished progresses can be reopened; this one is \"" + progress.get("state").asString() + "\"", 1401);
    Json change = Json::object();
    change["id"] = Json(ctx.store.nextId("progressHistory"));
    change["progressId"] = progress.get("id");
    change["fromState"] = Json("done");
    change["toState"] = Json("in-progress");
    // Reopening leaves the passed value alone, hence the same value on both sides of the change.
    change["fromPassed"] = progress.get("passed");
    change["toPassed"] = progress.get("passed");
    change["updatedAt"] = Json(nowText());
    change["updatedBy"] = Json(actingUser(ctx.store));
    change["note"] = body.get("note");
    ctx.store.list("progressHistory").push_back(change);
    progress["state"] = Json("in-progress");
    // generatePdf compares revisions, so raising this one lets the same report be requested again:
    // a completed job for revision 1 no longer blocks one for revision 2.
    progress["revision"] = Json(progress.get("revision").asInt(1) + 1);
    stamp(ctx.store, progress, false);
    ctx.send(fullProgress(ctx.store, progress, ctx.lang()));
}

// Writes one line for each stored value of the progress, in stored order and not sorted by step,
// and answers the table as a text inside a JSON object.
void exportCsv(Ctx& ctx) {
    const Json& progress = progressOr404(ctx.store, ctx.id());
    bool custom = boolQuery(ctx, "custom").value_or(false);
    // The empty language asks progressRecord for the progress's own locale, so the request's
    // language has no effect on the export.
    std::string locale = progressRecord(ctx.store, progress, "").get("localeCode").asString();
    // Puts a field in quotes when it holds a semicolon, a quote or a line feed, and doubles the
    // quotes inside: a;"b" becomes "a;""b""". Without this such a field would spill into other
    // columns or lines.
    auto quote = [](std::string text) {
        if (text.find_first_of(";\"\n") == std::string::npos) return text;
        std::string out = "\"";
        for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
        return out + "\"";
    };
    std::string csv = "Step;Row;Interaction;Value;Comment;Updated by;Updated at\n";
    for (const auto& value : ctx.store.list("interactionValues")) {
        if (value.get("progressId") != progress.get("id")) continue;
        // Walks from the value up to its interaction, row and step. Each link may be missing, and
        // the columns that depend on it are then empty.
        const Json* interaction = ctx.store.byId("interactions", value.get("interactionId").asInt());
        const Json* row = interaction ? ctx.store.byId("rows", interaction->get("rowId").asInt()) : nullptr;
        const Json* step = row ? ctx.store.byId("steps", row->get("stepId").asInt()) : nullptr;
        // A custom export keeps just the values whose row is marked inCustomReport, so a value
        // whose row can't be found is dropped here although a full export lists it.
        if (custom && !(row && row->get("inCustomReport").asBool())) continue;
        const Json& v = value.get("value");
        csv += quote(step ? localized(step->get("name"), locale, "en").asString() : "") + ";" +
               quote(row ? localized(row->get("header"), locale, "en").asString() : "") + ";" +
               quote(interaction ? interaction->get("key").asString() : "") + ";" +
               quote(v.isString() ? v.asString() : v.dump()) + ";" + quote(value.get("comment").asString()) + ";" +
               quote(userName(ctx.store, value.get("updatedBy")).asString()) + ";" + value.get("updatedAt").asString() +
               "\n";
    }
    Json out = Json::object();
    out["progressId"] = progress.get("id");
    out["updatedAt"] = progress.get("updatedAt");
    out["csv"] = Json(csv);
    ctx.send(out);
}

// Creates a report job or restarts a failed one; both answer 201 with a pending job. No PDF is
// made here: reads of the progress finish the job, and downloadReport makes the file.
void generatePdf(Ctx& ctx) {
    const Json& progress = progressOr404(ctx.store, ctx.id());
    Json body = ctx.objectBody();
    std::string locale = body.get("localeCode").asString();
    if (locale.empty()) badRequest("localeCode is required");
    Json record = progressRecord(ctx.store, progress, "");
    bool known = false;
    // The locales come from the instruction, so a progress whose instruction is missing has none
    // and every language is refused.
    for (const auto& available : record.get("availableLocales").items())
        known = known || available.get("localeCode").asString() == locale;
    if (!known) badRequest("The progress is not available in \"" + locale + "\"");
    for (const char* key : kSwitches)
        if (body.has(key) && !body.get(key).isBool()) badRequest(std::string(key) + " must be true or false");
    std::int64_t revision = progress.get("revision").asInt(1);
    // Looks for a job with the same progress, language, revision and switches. At most one such
    // job is wanted: a failed one is reused under its old id, and a pending or completed one
    // refuses the request with 1005.
    for (auto& report : ctx.store.list("reportPdfs")) {
        if (report.get("progressId") != progress.get("id") || report.get("localeCode").asString() != locale ||
            report.get("revision").asInt(1) != revision)
            continue;
        bool same = true;
        // Both sides go through asBool(), so two requests that leave out the same switch agree on
        // it.
        for (const char* key : kSwitches) same = same && report.get(key).asBool() == body.get(key).asBool();
        if (!same) continue;
        if (report.get("status").asString() != "failed")
            badRequest("Can't retry a job which did not fail.", 1005);
        report["status"] = Json("pending");
        report["statusMessage"] = Json("");
        // The countdown starts afresh; the failed job had used it up, and without this the retry
        // would end on the very next read.
        report["pollsLeft"] = Json(std::int64_t(ctx.store.options.pdfPendingPolls));
        return ctx.send(reportRecord(report), 201);
    }
    Json report = Json::object();
    report["id"] = Json(ctx.store.nextId("reportPdfs"));
    report["progressId"] = progress.get("id");
    report["localeCode"] = Json(locale);
    report["status"] = Json("pending");
    report["statusMessage"] = Json("");
    for (const char* key : kSwitches) report[key] = Json(body.get(key).asBool());
    // The revision is fixed at creation, so the job still tells which revision was asked for after
    // the progress has moved on.
    report["revision"] = Json(revision);
    report["createdAt"] = Json(nowText());
    report["pollsLeft"] = Json(std::int64_t(ctx.store.options.pdfPendingPolls));
    ctx.store.list("reportPdfs").push_back(report);
    ctx.send(reportRecord(report), 201);
}

// Answers the PDF of a completed job. A pending or failed one gives a conflict that names its
// status.
void downloadReport(Ctx& ctx) {
    std::int64_t id = ctx.id();
    const Json* report = ctx.store.byId("reportPdfs", id);
    if (!report) notFound("Report PDF", id);
    if (report->get("status").asString() != "completed")
        conflict("Report PDF " + std::to_string(id) + " is not ready: " + report->get("status").asString());
    const Json* progress = ctx.store.byId("progresses", report->get("progressId").asInt());
    std::vector<std::string> lines = {"Tarvello report", "Report PDF " + std::to_string(id)};
    // The job outlives its progress: if the progress is gone, the PDF still has its title,
    // language and revision lines.
    if (progress) {
        Json record = progressRecord(ctx.store, *progress, report->get("localeCode").asString());
        lines.push_back("Progress " + std::to_string(progress->get("id").asInt()) + ": " + record.get("name").asString());
        lines.push_back("Instruction: " + record.get("instructionName").asString());
        lines.push_back("State: " + record.get("state").asString() + ", passed: " + record.get("passed").asString());
    }
    lines.push_back("Language: " + report->get("localeCode").asString() +
                    ", revision: " + std::to_string(report->get("revision").asInt(1)));
    // The text is turned into a file on the first download and kept under the job's id. Later
    // downloads get the same bytes, even if the progress was renamed in between.
    const Blob& file = storedFile(ctx.store, "report-pdf/" + std::to_string(id),
                                  [&] { return Blob{"application/pdf", makePdf(lines)}; });
    ctx.sendBytes(file.bytes, file.type);
}

// Answers the records of `collection` that belong to the progress in the path, in `recordShape`.
Handler progressRecords(std::string collection, const Shape& recordShape) {
    // The handler keeps its own copy of the collection name but a reference to the shape, so the
    // shape must live as long as the router. The constants at the top of the file do.
    return [collection, &recordShape](Ctx& ctx) {
        const Json& progress = progressOr404(ctx.store, ctx.id());
        Json out = Json::array();
        for (const auto& stored : ctx.store.list(collection))
            if (stored.get("progressId") == progress.get("id")) {
                Json record = shape(stored, recordShape);
                fillUserNames(ctx.store, record);
                out.push(record);
            }
        ctx.send(out);
    };
}

// Makes the download handler for one kind of feedback. The type serves three purposes: it must
// match the stored entry, it is part of the file's key, and it picks the sample file to make.
Handler feedbackDownload(const std::string& type) {
    return [type](Ctx& ctx) {
        std::int64_t id = ctx.id();
        const Json* feedback = ctx.store.byId("mediaFeedback", id);
        // An entry of another type counts as not found, so the id of an image gives 404 on the PDF
        // path.
        if (!feedback || feedback->get("type").asString() != type) notFound(type + " feedback", id);
        const Blob& file = storedFile(ctx.store, type + "-feedback/" + std::to_string(id), [&] {
            if (type == "image") return Blob{"image/jpeg", makeJpeg()};
            if (type == "video") return Blob{"video/mp4", makeMp4()};
            return Blob{"application/pdf", makePdf({"PDF feedback " + std::to_string(id)})};
        });
        ctx.sendBytes(file.bytes, file.type);
    };
}

}  // namespace

void registerProgressRoutes(Router& router) {
    router.add("GET", "api/progress", listProgresses);
    router.add("GET", "api/progress/{id}", [](Ctx& ctx) {
        const Json& progress = progressOr404(ctx.store, ctx.id());
        // Must run before the answer is built, so that a job finished by this read already shows
        // its new status. The other routes here that answer a progress don't move the jobs on.
        advanceReportJobs(ctx.store, progress);
        ctx.send(fullProgress(ctx.store, progress, ctx.lang()));
    });
    router.add("PUT", "api/progress/{id}", [](Ctx& ctx) {
        Json& progress = progressOr404(ctx.store, ctx.id());
        Json body = ctx.objectBody();
        if (progress.get("locked").asBool())
            badRequest("Progress " + std::to_string(progress.get("id").asInt()) + " is locked", 1402);
        if (body.has("name")) {
            if (!body.get("name").isString()) badRequest("name must be a text");
            progress["name"] = body.get("name");
        }
        // Runs even when the body has no name, so an empty object still renews updatedAt and
        // updatedBy. The revision stays the same, as only reopening raises it here.
        stamp(ctx.store, progress, false);
        ctx.send(fullProgress(ctx.store, progress, ctx.lang()));
    });
    router.add("PATCH", "api/progress/{id}/lock", [](Ctx& ctx) {
        Json& progress = progressOr404(ctx.store, ctx.id());
        Json body = ctx.objectBody();
        if (!body.get("locked").isBool()) badRequest("locked must be true or false");
        // The route doesn't look at the current lock, or a locked progress could not be unlocked.
        // It leaves updatedAt and the revision alone.
        progress["locked"] = body.get("locked");
        ctx.noContent();
    });
    router.add("PATCH", "api/progress/{id}/reopen", reopen);
    router.add("GET", "api/progress-history/progress/{id}", progressRecords("progressHistory", kHistory));
    router.add("GET", "api/progress/{id}/step-log-timestamp", progressRecords("stepLogs", kStepLog));
    router.add("GET", "api/progress/{id}/interaction-value", [](Ctx& ctx) {
        const Json& progress = progressOr404(ctx.store, ctx.id());
        auto updated = timeRange(ctx, "updatedAt");
        auto tags = idList(ctx, "interactionTagIds");
        Json out = Json::array();
        for (const auto& value : ctx.store.list("interactionValues")) {
            if (value.get("progressId") != progress.get("id")) continue;
            if (updated && !updated->contains(value.get("updatedAt"))) continue;
            // One matching tag is enough, and an empty list means no filter. A value whose
            // interaction can't be found has no tags and fails the filter.
            if (tags && !tags->empty()) {
                const Json* interaction = ctx.store.byId("interactions", value.get("interactionId").asInt());
                bool tagged = false;
                for (auto tag : *tags) tagged = tagged || (interaction && containsId(interaction->get("tagIds"), tag));
                if (!tagged) continue;
            }
            out.push(interactionValueRecord(ctx.store, value));
        }
        ctx.send(out);
    });
    router.add("GET", "api/progress/{id}/external-classifier-entry", [](Ctx& ctx) {
        ctx.send(attachedEntries(ctx.store, progressOr404(ctx.store, ctx.id())));
    });
    router.add("GET", "api/progress/{id}/media-feedback", [](Ctx& ctx) {
        const Json& progress = progressOr404(ctx.store, ctx.id());
        std::string mode = archiveMode(ctx, "archived", "include");
        Json out = Json::array();
        for (const auto& feedback : ctx.store.list("mediaFeedback")) {
            if (feedback.get("progressId") != progress.get("id")) continue;
            // Without an archived parameter the mode is "include", which lets both archived and
            // current entries through.
            if (!passesArchiveMode(mode, feedback.get("archivedAt").isString())) continue;
            Json record = shape(feedback, kMediaFeedback);
            fillUserNames(ctx.store, record);
            out.push(record);
        }
        ctx.send(out);
    });
    router.add("GET", "api/progress/{id}/csv", exportCsv);
    router.add("POST", "api/progress/{id}/generate-pdf", generatePdf);

    router.add("GET", "api/report-pdf", [](Ctx& ctx) {
        Json out = Json::array();
        for (const auto& report : ctx.store.list("reportPdfs")) out.push(reportRecord(report));
        ctx.send(out);
    });
    router.add("GET", "api/report-pdf/{id}/file", downloadReport);
    router.add("GET", "api/image-feedback/{id}/file", feedbackDownload("image"));
    router.add("GET", "api/pdf-feedback/{id}/file", feedbackDownload("pdf"));
    router.add("GET", "api/video-feedback/{id}/converted", feedbackDownload("video"));
}

}  // namespace standin
