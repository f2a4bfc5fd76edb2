/*
 * Pairs plain value structs with constexpr field tables that bind JSON keys to members, so the
 * generic codec can decode, encode and describe a record without code written for it. The codec
 * reaches a table by overload on Tag<T>, so a struct and its table live in the same namespace.
 * Data nests by value: steps hold rows, rows hold interactions, and interactions hold tags and
 * choices, so the inner types come first. The structs check nothing themselves. After the
 * namespace closes, the record list declares the codec instances that records/instruction.cpp
 * defines.
 */
#pragma once
// Records of instructions and their parts: steps, rows, interactions, interaction values,
// local PDFs, share links and the bodies that nest instructions.

#include "records/common.hpp"
#include "records/envelope.hpp"

namespace zem::records {

// clang-format off

// One language in which an instruction or progress is available.
struct instructionLocale {
    // Travels as instructionId, not id: the number names the instruction, and the entry has no
    // identifier of its own.
    std::int32_t ID = 0;
    std::string LocaleCode;
};
// The Tag argument carries no data; it picks this overload at compile time, and argument-dependent
// lookup finds it through the record's namespace. A constexpr function is implicitly inline, so
// several source files can include the header, and the deduced return type requires the body to be
// visible before use. The other tables here follow the same pattern. A member without an entry
// still compiles but takes no part in decoding or printing.
constexpr auto fieldTable(Tag<instructionLocale>) {
    return Fields{
        field("instructionId", &instructionLocale::ID),
        field("localeCode",    &instructionLocale::LocaleCode),
    };
}

// An instruction in one language and version.
struct instruction {
    std::int32_t ID = 0;
    // Nullable, so an instruction without a name can be told from one whose name is empty text.
    JSONNullString Name;
    std::string Version;
    bool Visible = false;
    bool HasVariables = false;
    bool ProgressHidden = false;
    std::string State;
    std::string Changenotes;
    std::string Notes;
    CustomTimeFormat CreatedAt;
    // The user is nullable while CreatedAt is not, so code must cope with a creation time that has
    // no user beside it.
    JSONNullInt64 CreatedBy;
    JSONNullString CreatedByUserName;
    CustomTimeFormat UpdatedAt;
    JSONNullInt64 UpdatedBy;
    JSONNullString UpdatedByUserName;
    // The review members are nullable, unlike CreatedAt and UpdatedAt, so an instruction can exist
    // without a review. The struct does not force the three to be set or null as a group.
    JSONNullTime ReviewedAt;
    JSONNullInt64 ReviewedBy;
    JSONNullString ReviewedByUserName;
    JSONNullTime ValidityDate;
    JSONNullString Confidentiality;
    std::string LocaleCode;
    // Decoded through instructionLocale's own table. LocaleCode gives the language of this record,
    // while the list gives the languages that can be chosen.
    List<instructionLocale> AvailableLocales;
    // Unsigned, while ID is signed. In a direct comparison the signed side is converted, so -1
    // would compare as 4294967295.
    std::uint32_t BaseInstructionID = 0;
};
// instructionWithSteps reuses these entries through embed, so a key added or renamed here changes
// that record too, and a new key must not be called steps.
constexpr auto fieldTable(Tag<instruction>) {
    return Fields{
        field("id",                 &instruction::ID),
        field("name",               &instruction::Name),
        field("version",            &instruction::Version),
        field("visible",            &instruction::Visible),
        field("hasVariables",       &instruction::HasVariables),
        field("progressHidden",     &instruction::ProgressHidden),
        field("state",              &instruction::State),
        field("changenotes",        &instruction::Changenotes),
        field("notes",              &instruction::Notes),
        field("createdAt",          &instruction::CreatedAt),
        field("createdBy",          &instruction::CreatedBy),
        field("createdByUserName",  &instruction::CreatedByUserName),
        field("updatedAt",          &instruction::UpdatedAt),
        field("updatedBy",          &instruction::UpdatedBy),
        field("updatedByUserName",  &instruction::UpdatedByUserName),
        field("reviewedAt",         &instruction::ReviewedAt),
        field("reviewedBy",         &instruction::ReviewedBy),
        field("reviewedByUserName", &instruction::ReviewedByUserName),
        field("validityDate",       &instruction::ValidityDate),
        field("confidentiality",    &instruction::Confidentiality),
        field("localeCode",         &instruction::LocaleCode),
        field("availableLocales",   &instruction::AvailableLocales),
        field("baseInstructionId",  &instruction::BaseInstructionID),
    };
}

// A tag that can be attached to interactions.
struct interactionTag {
    std::uint32_t ID = 0;
    std::string Name;
    std::string InteractionType;
    bool Archived = false;
};
constexpr auto fieldTable(Tag<interactionTag>) {
    return Fields{
        field("id",              &interactionTag::ID),
        field("name",            &interactionTag::Name),
        field("interactionType", &interactionTag::InteractionType),
        field("archived",        &interactionTag::Archived),
    };
}

// One choice of an interaction.
struct interactionChoice {
    std::uint32_t ID = 0;
    JSONNullString Key;
    std::uint32_t VersionPersistentID = 0;
};
constexpr auto fieldTable(Tag<interactionChoice>) {
    return Fields{
        field("id",                  &interactionChoice::ID),
        field("key",                 &interactionChoice::Key),
        field("versionPersistentId", &interactionChoice::VersionPersistentID),
    };
}

// An interaction of a row.
struct interaction {
    std::uint32_t ID = 0;
    std::uint32_t VersionPersistentID = 0;
    // Text rather than an enum, so the type can hold a kind that this code has no name for.
    std::string Type;
    JSONNullString Key;
    bool Mandatory = false;
    bool AllowAdditionalFeedback = false;
    bool CanBeNotApplicable = false;
    std::uint32_t Position = 0;
    std::string LocaleCode;
    // Refers to the row by number, not by pointer, so an interaction can be decoded alone or
    // inside row::Interactions. Nothing here checks that it equals the ID of the enclosing row.
    std::uint32_t RowID = 0;
    // Tags are nested as full records, not as identifiers, so a tag used by two interactions
    // appears twice in the JSON.
    List<interactionTag> InteractionTags;
    List<interactionChoice> InteractionChoices;
};
constexpr auto fieldTable(Tag<interaction>) {
    return Fields{
        field("id",                      &interaction::ID),
        field("versionPersistentId",     &interaction::VersionPersistentID),
        field("type",                    &interaction::Type),
        field("key",                     &interaction::Key),
        field("mandatory",               &interaction::Mandatory),
        field("allowAdditionalFeedback", &interaction::AllowAdditionalFeedback),
        field("canBeNotApplicable",      &interaction::CanBeNotApplicable),
        field("position",                &interaction::Position),
        field("localeCode",              &interaction::LocaleCode),
        field("rowId",                   &interaction::RowID),
        field("interactionTags",         &interaction::InteractionTags),
        field("interactionChoices",      &interaction::InteractionChoices),
    };
}

// An interaction of the number kind, with its nominal value.
struct numberInteraction {
    // The twelve members of interaction are repeated here rather than inherited, with NominalValue
    // and ShowNominalValue added, so a change to a shared key has to be made in both structs and
    // both tables.
    std::uint32_t ID = 0;
    std::uint32_t VersionPersistentID = 0;
    std::string Type;
    JSONNullString Key;
    bool Mandatory = false;
    bool AllowAdditionalFeedback = false;
    bool CanBeNotApplicable = false;
    std::uint32_t Position = 0;
    std::string LocaleCode;
    std::uint32_t RowID = 0;
    // Nullable text rather than a floating-point number, so digits keep their written form: "2.50"
    // does not become 2.5. Code that calculates with it must handle null and parse the text
    // itself.
    JSONNullString NominalValue;
    // Independent of NominalValue: the flag can be true while the value is null, so test both
    // before displaying it.
    bool ShowNominalValue = false;
    List<interactionTag> InteractionTags;
    List<interactionChoice> InteractionChoices;
};
constexpr auto fieldTable(Tag<numberInteraction>) {
    return Fields{
        field("id",                      &numberInteraction::ID),
        field("versionPersistentId",     &numberInteraction::VersionPersistentID),
        field("type",                    &numberInteraction::Type),
        field("key",                     &numberInteraction::Key),
        field("mandatory",               &numberInteraction::Mandatory),
        field("allowAdditionalFeedback", &numberInteraction::AllowAdditionalFeedback),
        field("canBeNotApplicable",      &numberInteraction::CanBeNotApplicable),
        field("position",                &numberInteraction::Position),
        field("localeCode",              &numberInteraction::LocaleCode),
        field("rowId",                   &numberInteraction::RowID),
        field("nominalValue",            &numberInteraction::NominalValue),
        field("showNominalValue",        &numberInteraction::ShowNominalValue),
        field("interactionTags",         &numberInteraction::InteractionTags),
        field("interactionChoices",      &numberInteraction::InteractionChoices),
    };
}

// Reply of interaction creation for interactions other than the number kind.
struct createConfirmInteraction {
    // A nested object, not an embedded one: a reply with {"interaction":{"id":7}} puts 7 in
    // Interaction.ID. It is held by value, so interaction must be a complete type by this point.
    interaction Interaction;
};
constexpr auto fieldTable(Tag<createConfirmInteraction>) {
    return Fields{
        field("interaction", &createConfirmInteraction::Interaction),
    };
}

// Reply of interaction creation for the number kind.
struct createNumberInteraction {
    // Shares the key interaction with createConfirmInteraction, so the key does not tell the kinds
    // apart and the caller must pick the type from the kind it created. The other type has no
    // member to receive nominalValue or showNominalValue.
    numberInteraction Interaction;
};
constexpr auto fieldTable(Tag<createNumberInteraction>) {
    return Fields{
        field("interaction", &createNumberInteraction::Interaction),
    };
}

// A row of a step.
struct row {
    std::uint32_t ID = 0;
    std::uint32_t StepID = 0;
    std::string Header;
    bool InCustomReport = false;
    std::string LocaleCode;
    std::uint32_t VersionPersistentID = 0;
    // The elements are plain interaction records, so a number interaction listed here has no
    // member for its nominal value.
    List<interaction> Interactions;
};
constexpr auto fieldTable(Tag<row>) {
    return Fields{
        field("id",                  &row::ID),
        field("stepId",              &row::StepID),
        field("header",              &row::Header),
        field("inCustomReport",      &row::InCustomReport),
        field("localeCode",          &row::LocaleCode),
        field("versionPersistentId", &row::VersionPersistentID),
        field("interactions",        &row::Interactions),
    };
}

// Reply of row creation.
struct createdRow {
    // A reply with {"row":{"id":4,"stepId":2}} gives Row.ID 4 and Row.StepID 2; the row's members
    // are not lifted to the top level.
    row Row;
};
constexpr auto fieldTable(Tag<createdRow>) {
    return Fields{
        field("row", &createdRow::Row),
    };
}

// A step of an instruction.
struct step {
    std::uint32_t ID = 0;
    std::uint32_t InstructionID = 0;
    std::string Name;
    std::string Type;
    std::string LocaleCode;
    std::uint32_t VersionPersistentID = 0;
    // Closes the tree: decoding a step also decodes its rows and their interactions through the
    // nested tables. A list may be empty, so check its size before indexing.
    List<row> Rows;
};
constexpr auto fieldTable(Tag<step>) {
    return Fields{
        field("id",                  &step::ID),
        field("instructionId",       &step::InstructionID),
        field("name",                &step::Name),
        field("type",                &step::Type),
        field("localeCode",          &step::LocaleCode),
        field("versionPersistentId", &step::VersionPersistentID),
        field("rows",                &step::Rows),
    };
}

// Reply of step creation.
struct createdStep {
    step Step;
};
constexpr auto fieldTable(Tag<createdStep>) {
    return Fields{
        field("step", &createdStep::Step),
    };
}

// One entry of an instruction's step list, holding only the step's identifier.
struct steps {
    // Signed, while step::ID is unsigned. This is a separate type from step, so a list entry
    // offers a number but no name or rows to show with it.
    std::int32_t ID = 0;
};
constexpr auto fieldTable(Tag<steps>) {
    return Fields{
        field("id", &steps::ID),
    };
}

// An instruction with its steps; the instruction's members print at the top level.
struct instructionWithSteps : instruction {
    // Public inheritance lets code written for an instruction reference accept this record, but
    // copying it into an instruction value drops Steps.
    List<step> Steps;
};
// Tag<instructionWithSteps> and Tag<instruction> are different types, so the derived record needs
// its own table even though its members are inherited.
constexpr auto fieldTable(Tag<instructionWithSteps>) {
    // Embedding keeps the base's keys beside steps instead of under a key of their own: the 23
    // entries of instruction plus the one below make 24 keys at one level.
    return Fields{
        embed<instruction>(),
        field("steps", &instructionWithSteps::Steps),
    };
}

// A user reduced to identifier and display name.
struct minimalUser {
    // Both members are nullable, so code that shows a user needs a fallback for a missing display
    // name and must not assume that an ID is present.
    JSONNullInt64 ID;
    JSONNullString DisplayName;
};
constexpr auto fieldTable(Tag<minimalUser>) {
    return Fields{
        field("id",          &minimalUser::ID),
        field("displayName", &minimalUser::DisplayName),
    };
}

// The value recorded for an interaction in a progress.
struct interactionValue {
    std::uint32_t ID = 0;
    // Nullable here, unlike instruction::UpdatedAt, so a value can exist without an update time.
    JSONNullTime UpdatedAt;
    JSONNullInt64 UpdatedBy;
    JSONNullString UpdatedByUserName;
    // Stored apart from ChangesBy, and nothing in the record makes the number agree with the
    // length of that list.
    std::uint32_t NumberOfChanges = 0;
    List<minimalUser> ChangesBy;
    // Refers to the interaction that was answered; ID above identifies the recorded value itself,
    // so the two are not interchangeable.
    std::uint32_t InteractionID = 0;
    std::uint32_t StepPosition = 0;
    JSONNullObject Value;
    JSONNullString Comment;
    // A flag of its own, so a null Value does not by itself say that the interaction was marked as
    // not applicable.
    bool NotApplicable = false;
    // Text, unlike the boolean NotApplicable, so testing it takes a string comparison. It is empty
    // in a newly constructed record.
    std::string Passed;
};
constexpr auto fieldTable(Tag<interactionValue>) {
    return Fields{
        field("id",                &interactionValue::ID),
        field("updatedAt",         &interactionValue::UpdatedAt),
        field("updatedBy",         &interactionValue::UpdatedBy),
        field("updatedByUserName", &interactionValue::UpdatedByUserName),
        field("numberOfChanges",   &interactionValue::NumberOfChanges),
        field("changesBy",         &interactionValue::ChangesBy),
        field("interactionId",     &interactionValue::InteractionID),
        field("stepPosition",      &interactionValue::StepPosition),
        field("value",             &interactionValue::Value),
        field("comment",           &interactionValue::Comment),
        field("notApplicable",     &interactionValue::NotApplicable),
        field("passed",            &interactionValue::Passed),
    };
}

// One earlier state of an interaction value.
struct interactionValueHistory {
    // Nullable, while InteractionValueID is not. Use the latter to match an entry with its
    // interactionValue::ID.
    JSONNullInt64 ID;
    std::uint32_t InteractionValueID = 0;
    JSONNullTime UpdatedAt;
    JSONNullInt64 UpdatedBy;
    JSONNullString UpdatedByUserName;
    // The value, comment and notApplicable keys match those of interactionValue, but passed has no
    // counterpart here, so an entry does not describe the earlier state in full.
    JSONNullObject Value;
    JSONNullString Comment;
    bool NotApplicable = false;
};
constexpr auto fieldTable(Tag<interactionValueHistory>) {
    return Fields{
        field("id",                 &interactionValueHistory::ID),
        field("interactionValueId", &interactionValueHistory::InteractionValueID),
        field("updatedAt",          &interactionValueHistory::UpdatedAt),
        field("updatedBy",          &interactionValueHistory::UpdatedBy),
        field("updatedByUserName",  &interactionValueHistory::UpdatedByUserName),
        field("value",              &interactionValueHistory::Value),
        field("comment",            &interactionValueHistory::Comment),
        field("notApplicable",      &interactionValueHistory::NotApplicable),
    };
}

// A PDF that belongs to one instruction.
struct lPDF {
    std::int32_t ID = 0;
    std::string Type;
    std::string Name;
    CustomTimeFormat CreatedAt;
    JSONNullInt64 CreatedBy;
    JSONNullString CreatedByUserName;
    CustomTimeFormat UpdatedAt;
    JSONNullInt64 UpdatedBy;
    JSONNullString UpdatedByUserName;
    // Nullable, unlike InstructionID, so a PDF can belong to an instruction without naming a
    // global one.
    JSONNullInt64 GlobalPdfID;
    // Bound to the key localeCode. The table works through member pointers, so the member's
    // spelling does not affect the JSON.
    std::string LocalCode;
    std::int32_t InstructionID = 0;
};
constexpr auto fieldTable(Tag<lPDF>) {
    return Fields{
        field("id",                &lPDF::ID),
        field("type",              &lPDF::Type),
        field("name",              &lPDF::Name),
        field("createdAt",         &lPDF::CreatedAt),
        field("createdBy",         &lPDF::CreatedBy),
        field("createdByUserName", &lPDF::CreatedByUserName),
        field("updatedAt",         &lPDF::UpdatedAt),
        field("updatedBy",         &lPDF::UpdatedBy),
        field("updatedByUserName", &lPDF::UpdatedByUserName),
        field("globalPdfId",       &lPDF::GlobalPdfID),
        field("localeCode",        &lPDF::LocalCode),
        field("instructionId",     &lPDF::InstructionID),
    };
}

// Reply of the internal share-link request.
struct shareLink {
    // Empty until decoded; the struct does not check that the text is a well-formed link.
    std::string Link;
};
constexpr auto fieldTable(Tag<shareLink>) {
    return Fields{
        field("link", &shareLink::Link),
    };
}

// One instruction to nest, named by its identifier.
struct childInstructionPayload {
    // Sent as instructionId. It is unsigned while instruction::ID is signed, so filling it from a
    // record converts the number; in a braced initialiser that needs an explicit cast.
    std::uint32_t ChildInstructionID = 0;
    // Starts as false, so a caller that wants the latest instruction must set it for that entry.
    bool UseLatestInstruction = false;
};
constexpr auto fieldTable(Tag<childInstructionPayload>) {
    return Fields{
        field("instructionId",        &childInstructionPayload::ChildInstructionID),
        field("useLatestInstruction", &childInstructionPayload::UseLatestInstruction),
    };
}

// Request body that nests instructions by instruction identifier.
struct addChildInstructionPayload {
    // One position serves the whole request; the entries carry none. Position 2 with child 5 and
    // its flag set is written as
    // {"position":2,"instructions":[{"instructionId":5,"useLatestInstruction":true}]}.
    std::uint32_t Position = 0;
    List<childInstructionPayload> Instructions;
};
constexpr auto fieldTable(Tag<addChildInstructionPayload>) {
    return Fields{
        field("position",     &addChildInstructionPayload::Position),
        field("instructions", &addChildInstructionPayload::Instructions),
    };
}

// One instruction to nest, named by its base instruction identifier.
struct childBaseInstructionPayload {
    // Both payload kinds use unsigned 32-bit identifiers, so the compiler cannot notice an
    // instruction's ID placed here by mistake. Unlike childInstructionPayload, the entry has no
    // flag for the latest instruction.
    std::uint32_t BaseInstructionID = 0;
};
constexpr auto fieldTable(Tag<childBaseInstructionPayload>) {
    return Fields{
        field("baseInstructionId", &childBaseInstructionPayload::BaseInstructionID),
    };
}

// Request body that nests instructions by base instruction identifier.
struct addChildBaseInstructionPayload {
    std::uint32_t Position = 0;
    // The separate element type stops a childInstructionPayload from being added to this list,
    // where its key would differ.
    List<childBaseInstructionPayload> Instructions;
};
constexpr auto fieldTable(Tag<addChildBaseInstructionPayload>) {
    return Fields{
        field("position",     &addChildBaseInstructionPayload::Position),
        field("instructions", &addChildBaseInstructionPayload::Instructions),
    };
}

// clang-format on

// Paging envelopes of the lists of these records.
using paginatedInstruction = paginated<instruction>;

}  // namespace zem::records

// The records of this header; records/instruction.cpp compiles their codecs once (records/instances.hpp).
#define ZEM_INSTRUCTION_RECORDS(X) \
    X(instructionLocale) X(instruction) X(interactionTag) X(interactionChoice) X(interaction) \
    X(numberInteraction) X(createConfirmInteraction) X(createNumberInteraction) X(row) X(createdRow) X(step) \
    X(createdStep) X(steps) X(instructionWithSteps) X(minimalUser) X(interactionValue) \
    X(interactionValueHistory) X(lPDF) X(shareLink) X(childInstructionPayload) X(addChildInstructionPayload) \
    X(childBaseInstructionPayload) X(addChildBaseInstructionPayload) X(paginatedInstruction)
// Must stay outside the namespaces, because it expands to explicit instantiation declarations of
// zem::json templates with fully qualified names. Each entry yields four, so the 24 entries give
// 96. The source file expands the same list with the defining macro, which keeps both sides in
// step. A page type needs its alias to be listed, since the macro puts ::zem::records:: in front
// of the name only.
ZEM_INSTRUCTION_RECORDS(ZEM_EXTERN_RECORD_CODEC)
