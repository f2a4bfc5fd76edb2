/*
 * Pairs each member of a set of plain data structs with its JSON key, so that one table serves
 * both decoding and encoding. Each struct only holds values; the fieldTable overload beside it,
 * picked by a Tag of the struct's type, supplies the keys. The single progress inherits from the
 * record that the paged list uses as its item, so a change to that base reaches both. The macro at
 * the end lists the records once for two expansions, one here and one in records/progress.cpp.
 */
#pragma once
// Records of progresses (executions of instructions) and what belongs to them: report
// PDFs, history, step log, media feedback and the CSV export.

#include "records/common.hpp"
#include "records/envelope.hpp"
#include "records/instruction.hpp"

namespace zem::records {

// clang-format off

// A progress without its report PDFs.
struct progressWithoutPDFProperty {
    // The initial values matter when a record is created without being decoded: a bare integer or
    // bool would then be indeterminate, while a std::string starts empty by itself.
    std::uint32_t ID = 0;
    JSONNullString Name;
    std::uint32_t InstructionID = 0;
    JSONNullString InstructionName;
    JSONNullString Comments;
    std::uint32_t NumOfSteps = 0;
    std::uint32_t StepIndex = 0;
    CustomTimeFormat CreatedAt;
    JSONNullInt64 CreatedBy;
    JSONNullString CreatedByUserName;
    CustomTimeFormat UpdatedAt;
    JSONNullInt64 UpdatedBy;
    JSONNullString UpdatedByUserName;
    // Unlike InstructionID, which is a plain number, this one may be null, so a progress without
    // an order is not expressed as order 0.
    JSONNullInt64 OrderID;
    std::string State;
    bool Offline = false;
    // Text and not a bool, so it has to be compared with a string. It is empty until something
    // fills it.
    std::string Passed;
    std::string LocaleCode;
    std::uint32_t Revision = 0;
    // The keys inside each element come from the field table of instructionLocale, not from the
    // table below.
    List<instructionLocale> AvailableLocales;
};
// The Tag argument carries no data and only selects the overload. A member added to the struct
// needs a row here too, because the table check demands that every member is listed and that keys
// differ by more than letter case.
constexpr auto fieldTable(Tag<progressWithoutPDFProperty>) {
    // The strings are the JSON side and the member pointers the C++ side: InstructionID travels as
    // "instructionId". Renaming a member leaves the JSON alone, while editing a string changes
    // what is read and written.
    return Fields{
        field("id",                &progressWithoutPDFProperty::ID),
        field("name",              &progressWithoutPDFProperty::Name),
        field("instructionId",     &progressWithoutPDFProperty::InstructionID),
        field("instructionName",   &progressWithoutPDFProperty::InstructionName),
        field("comments",          &progressWithoutPDFProperty::Comments),
        field("numOfSteps",        &progressWithoutPDFProperty::NumOfSteps),
        field("stepIndex",         &progressWithoutPDFProperty::StepIndex),
        field("createdAt",         &progressWithoutPDFProperty::CreatedAt),
        field("createdBy",         &progressWithoutPDFProperty::CreatedBy),
        field("createdByUserName", &progressWithoutPDFProperty::CreatedByUserName),
        field("updatedAt",         &progressWithoutPDFProperty::UpdatedAt),
        field("updatedBy",         &progressWithoutPDFProperty::UpdatedBy),
        field("updatedByUserName", &progressWithoutPDFProperty::UpdatedByUserName),
        field("orderId",           &progressWithoutPDFProperty::OrderID),
        field("state",             &progressWithoutPDFProperty::State),
        field("offline",           &progressWithoutPDFProperty::Offline),
        field("passed",            &progressWithoutPDFProperty::Passed),
        field("localeCode",        &progressWithoutPDFProperty::LocaleCode),
        field("revision",          &progressWithoutPDFProperty::Revision),
        field("availableLocales",  &progressWithoutPDFProperty::AvailableLocales),
    };
}

// A report PDF generated for a progress, with the options it was generated with.
struct reportPdf {
    std::uint32_t ID = 0;
    // Repeats the number of the owning progress, so a report still names its progress when it is
    // handled outside the PDFs list.
    std::uint32_t ProgressID = 0;
    std::string LocaleCode;
    // The type sets no limit on the values, so code that branches on the status needs a path for
    // text it does not know.
    std::string Status;
    std::string StatusMessage;
    // This and the flags down to IncludeOrderHeader are independent of each other. A bool has no
    // third state, so once decoded a flag that was missing looks the same as one sent as false.
    bool OnlyCustomRows = false;
    bool IncludeStatusSection = false;
    bool IncludeOrderSection = false;
    bool IncludeMaterialSection = false;
    bool IncludeInstructionMetadataSection = false;
    bool IncludeTimestamps = false;
    bool UseDatetime = false;
    bool UseFullUsername = false;
    bool ShowMandatoryMarkup = false;
    bool IncludeAttachedMediaSection = false;
    bool IncludeCommentsSection = false;
    bool IncludeStepOverviewSection = false;
    bool IncludeCustomerAddress = false;
    bool IncludePassedStatus = false;
    bool IncludeInstructionClassifiers = false;
    bool IncludeStepLogSection = false;
    bool IncludeListOfParticipants = false;
    bool IncludeCompletedBy = false;
    bool IncludeOrderHeader = false;
    std::uint32_t Revision = 0;
    CustomTimeFormat CreatedAt;
};
// The flags all share one member type, so two swapped member pointers would still compile and pass
// the check for completeness. Compare key and member by eye when adding a row.
constexpr auto fieldTable(Tag<reportPdf>) {
    return Fields{
        field("id",                                &reportPdf::ID),
        field("progressId",                        &reportPdf::ProgressID),
        field("localeCode",                        &reportPdf::LocaleCode),
        field("status",                            &reportPdf::Status),
        field("statusMessage",                     &reportPdf::StatusMessage),
        field("onlyCustomRows",                    &reportPdf::OnlyCustomRows),
        field("includeStatusSection",              &reportPdf::IncludeStatusSection),
        field("includeOrderSection",               &reportPdf::IncludeOrderSection),
        field("includeMaterialSection",            &reportPdf::IncludeMaterialSection),
        field("includeInstructionMetadataSection", &reportPdf::IncludeInstructionMetadataSection),
        field("includeTimestamps",                 &reportPdf::IncludeTimestamps),
        field("useDatetime",                       &reportPdf::UseDatetime),
        field("useFullUsername",                   &reportPdf::UseFullUsername),
        field("showMandatoryMarkup",               &reportPdf::ShowMandatoryMarkup),
        field("includeAttachedMediaSection",       &reportPdf::IncludeAttachedMediaSection),
        field("includeCommentsSection",            &reportPdf::IncludeCommentsSection),
        field("includeStepOverviewSection",        &reportPdf::IncludeStepOverviewSection),
        field("includeCustomerAddress",            &reportPdf::IncludeCustomerAddress),
        field("includePassedStatus",               &reportPdf::IncludePassedStatus),
        field("includeInstructionClassifiers",     &reportPdf::IncludeInstructionClassifiers),
        field("includeStepLogSection",             &reportPdf::IncludeStepLogSection),
        field("includeListOfParticipants",         &reportPdf::IncludeListOfParticipants),
        field("includeCompletedBy",                &reportPdf::IncludeCompletedBy),
        field("includeOrderHeader",                &reportPdf::IncludeOrderHeader),
        field("revision",                          &reportPdf::Revision),
        field("createdAt",                         &reportPdf::CreatedAt),
    };
}

// A progress with its report PDFs; the progress members print at the top level.
struct progress : progressWithoutPDFProperty {
    List<reportPdf> PDFs;
};
// The embedded base contributes its own rows, so they are not repeated here. A key added to either
// table must differ from the keys of both, as they end up in one JSON object.
constexpr auto fieldTable(Tag<progress>) {
    return Fields{
        embed<progressWithoutPDFProperty>(),
        field("pdfs", &progress::PDFs),
    };
}

// One state change of a progress.
struct progressHistory {
    std::uint32_t ID = 0;
    std::uint32_t ProgressID = 0;
    // State and passed value each have a before and an after member, so one entry can hold a
    // change of either or of both.
    JSONNullString FromState;
    JSONNullString ToState;
    JSONNullString FromPassed;
    JSONNullString ToPassed;
    CustomTimeFormat UpdatedAt;
    JSONNullInt64 UpdatedBy;
    JSONNullString UpdatedByUserName;
};
constexpr auto fieldTable(Tag<progressHistory>) {
    return Fields{
        field("id",                &progressHistory::ID),
        field("progressId",        &progressHistory::ProgressID),
        field("fromState",         &progressHistory::FromState),
        field("toState",           &progressHistory::ToState),
        field("fromPassed",        &progressHistory::FromPassed),
        field("toPassed",          &progressHistory::ToPassed),
        field("updatedAt",         &progressHistory::UpdatedAt),
        field("updatedBy",         &progressHistory::UpdatedBy),
        field("updatedByUserName", &progressHistory::UpdatedByUserName),
    };
}

// One entry of a progress's step log.
struct stepLog {
    std::uint32_t ID = 0;
    // ID numbers the log entry and StepID the step it is about. The entry holds no progress
    // number, so the caller has to remember which progress it asked for.
    std::uint32_t StepID = 0;
    // Time types differ between these records: CustomTimeFormat on a progress, JSONNullTime here
    // and text in mediaFeedback. Code that sorts or prints times across them must treat each kind
    // separately.
    JSONNullTime Timestamp;
    JSONNullInt64 UpdatedBy;
    JSONNullString UpdatedByUserName;
    std::uint32_t StepPosition = 0;
    // Nothing here enforces a range, and as a floating-point number it is better compared with a
    // tolerance than for equality.
    double ProgressPercentage = 0;
    std::string Passed;
};
constexpr auto fieldTable(Tag<stepLog>) {
    return Fields{
        field("id",                 &stepLog::ID),
        field("stepId",             &stepLog::StepID),
        field("timestamp",          &stepLog::Timestamp),
        field("updatedBy",          &stepLog::UpdatedBy),
        field("updatedByUserName",  &stepLog::UpdatedByUserName),
        field("stepPosition",       &stepLog::StepPosition),
        field("progressPercentage", &stepLog::ProgressPercentage),
        field("passed",             &stepLog::Passed),
    };
}

// One media feedback (image, video or PDF) given in a progress.
struct mediaFeedback {
    std::uint32_t ID = 0;
    std::uint32_t InteractionID = 0;
    std::string Type;
    std::uint32_t StepPosition = 0;
    // Kept as text, so a malformed date is not noticed at this level and the value must be parsed
    // before any date arithmetic.
    std::string CreatedAt;
    JSONNullInt64 CreatedBy;
    JSONNullString CreatedByUserName;
    JSONNullString ArchivedAt;
    JSONNullInt64 ArchivedBy;
    JSONNullString ArchivedByUserName;
};
constexpr auto fieldTable(Tag<mediaFeedback>) {
    return Fields{
        field("id",                 &mediaFeedback::ID),
        field("interactionId",      &mediaFeedback::InteractionID),
        field("type",               &mediaFeedback::Type),
        field("stepPosition",       &mediaFeedback::StepPosition),
        field("createdAt",          &mediaFeedback::CreatedAt),
        field("createdBy",          &mediaFeedback::CreatedBy),
        field("createdByUserName",  &mediaFeedback::CreatedByUserName),
        field("archivedAt",         &mediaFeedback::ArchivedAt),
        field("archivedBy",         &mediaFeedback::ArchivedBy),
        field("archivedByUserName", &mediaFeedback::ArchivedByUserName),
    };
}

// Reply of the CSV export of a progress.
struct progressCsv {
    std::uint32_t ProgressID = 0;
    CustomTimeFormat UpdatedAt;
    // The whole export is one JSON string, with its quotes and line breaks escaped in the reply.
    // Only this decoded member is usable CSV, not the raw body, and it is held in memory in full.
    std::string CSV;
};
constexpr auto fieldTable(Tag<progressCsv>) {
    return Fields{
        field("progressId", &progressCsv::ProgressID),
        field("updatedAt",  &progressCsv::UpdatedAt),
        field("csv",        &progressCsv::CSV),
    };
}

// clang-format on

// Paging envelopes of the lists of these records.
using paginatedProgress = paginated<progressWithoutPDFProperty>;

}  // namespace zem::records

// The records of this header; records/progress.cpp compiles their codecs once (records/instances.hpp).
#define ZEM_PROGRESS_RECORDS(X) \
    X(progressWithoutPDFProperty) X(reportPdf) X(progress) X(progressHistory) X(stepLog) X(mediaFeedback) \
    X(progressCsv) X(paginatedProgress)
// Expanded after the namespace is closed and with unqualified record names, so the macro passed in
// has to supply the scope. A new record must join the list above to be covered by both expansions.
ZEM_PROGRESS_RECORDS(ZEM_EXTERN_RECORD_CODEC)
