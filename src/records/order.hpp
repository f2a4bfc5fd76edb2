/*
 * Models orders and tasks as value structs whose field tables tell the generic codec which JSON
 * key fills which member. An order nests its instruction assignments as full records but refers to
 * its progresses by number, and a task likewise points to a progress and a row by number, so
 * following those links takes separate lookups. Orders and tasks also get page envelopes for list
 * replies. The record list at the end declares the codec instances that records/order.cpp defines.
 */
#pragma once
// Records of orders, their instruction assignments, scheduled orders and tasks.

#include "records/classifier.hpp"
#include "records/common.hpp"
#include "records/envelope.hpp"

namespace zem::records {

// clang-format off

// One instruction assigned to an order.
struct orderInstructionAssignment {
    std::int32_t ID = 0;
    std::int32_t Position = 0;
    std::int32_t Quantity = 0;
    // Nullable, so an assignment can stand without a sub-assignee; the user name beside it is
    // nullable separately, and nothing here keeps the two in agreement.
    JSONNullInt64 SubAssigneeID;
    JSONNullString SubAssigneeUserName;
    // Both instruction numbers are carried, under different keys. They are signed here, while
    // instruction::BaseInstructionID is unsigned, so convert deliberately when matching the
    // records.
    std::int32_t BaseInstructionID = 0;
    std::int32_t InstructionID = 0;
    bool UseLatestInstruction = false;
};
constexpr auto fieldTable(Tag<orderInstructionAssignment>) {
    return Fields{
        field("id",                   &orderInstructionAssignment::ID),
        field("position",             &orderInstructionAssignment::Position),
        field("quantity",             &orderInstructionAssignment::Quantity),
        field("subAssigneeId",        &orderInstructionAssignment::SubAssigneeID),
        field("subAssigneeUserName",  &orderInstructionAssignment::SubAssigneeUserName),
        field("baseInstructionId",    &orderInstructionAssignment::BaseInstructionID),
        field("instructionId",        &orderInstructionAssignment::InstructionID),
        field("useLatestInstruction", &orderInstructionAssignment::UseLatestInstruction),
    };
}

// An order: instructions assigned to be executed.
struct order {
    std::uint32_t ID = 0;
    // Nullable, so an order can exist without a template; scheduledOrder holds the same key as a
    // plain number.
    JSONNullInt64 TemplateID;
    JSONNullString CustomOrderID;
    std::string Name;
    std::string Description;
    std::string Comments;
    std::int32_t Priority = 0;
    std::string State;
    // The start and due dates are nullable text, not CustomTimeFormat like CreatedAt, so code that
    // compares or sorts them must handle null and interpret the text itself.
    JSONNullString StartDate;
    JSONNullString DueDate;
    JSONNullInt64 AssigneeID;
    JSONNullString AssigneeUserName;
    bool CanBeTakenOver = false;
    // Full records in a list, so one order can hold several assignments, each with its own
    // position and quantity.
    List<orderInstructionAssignment> OrderInstructionAssignments;
    // Bare numbers, so the JSON is an array such as [3,8] rather than a list of objects. The
    // progress details are not part of the order.
    List<std::uint32_t> ProgressIDs;
    CustomTimeFormat CreatedAt;
    JSONNullInt64 CreatedBy;
    JSONNullString CreatedByUserName;
    CustomTimeFormat UpdatedAt;
    JSONNullInt64 UpdatedBy;
    JSONNullString UpdatedByUserName;
    bool Archived = false;
    bool AutomaticCompletion = false;
};
constexpr auto fieldTable(Tag<order>) {
    return Fields{
        field("id",                          &order::ID),
        field("templateId",                  &order::TemplateID),
        field("customOrderId",               &order::CustomOrderID),
        field("name",                        &order::Name),
        field("description",                 &order::Description),
        field("comments",                    &order::Comments),
        field("priority",                    &order::Priority),
        field("state",                       &order::State),
        field("startDate",                   &order::StartDate),
        field("dueDate",                     &order::DueDate),
        field("assigneeId",                  &order::AssigneeID),
        field("assigneeUserName",            &order::AssigneeUserName),
        field("canBeTakenOver",              &order::CanBeTakenOver),
        field("orderInstructionAssignments", &order::OrderInstructionAssignments),
        field("progressIds",                 &order::ProgressIDs),
        field("createdAt",                   &order::CreatedAt),
        field("createdBy",                   &order::CreatedBy),
        field("createdByUserName",           &order::CreatedByUserName),
        field("updatedAt",                   &order::UpdatedAt),
        field("updatedBy",                   &order::UpdatedBy),
        field("updatedByUserName",           &order::UpdatedByUserName),
        field("archived",                    &order::Archived),
        field("automaticCompletion",         &order::AutomaticCompletion),
    };
}

// A scheduled order.
struct scheduledOrder {
    // Not nullable, unlike order::TemplateID. The record has no id member of its own, so this is
    // the number to refer to it by.
    std::uint32_t TemplateID = 0;
    std::string Name;
    std::string Description;
    std::string Comments;
    std::int32_t Priority = 0;
    std::string State;
    JSONNullString StartDate;
    JSONNullString DueDate;
    JSONNullInt64 AssigneeID;
    JSONNullString AssigneeUserName;
    bool CanBeTakenOver = false;
    // Progress numbers are listed here as in order, but the instruction assignments, the custom
    // order identifier and the archived flag of order have no counterpart in this record.
    List<std::uint32_t> ProgressIDs;
    CustomTimeFormat CreatedAt;
    JSONNullInt64 CreatedBy;
    JSONNullString CreatedByUserName;
    CustomTimeFormat UpdatedAt;
    JSONNullInt64 UpdatedBy;
    JSONNullString UpdatedByUserName;
    bool AutomaticCompletion = false;
};
// Nineteen entries against the 23 of order. The two structs share no base, so a change to a common
// key must be made in both tables.
constexpr auto fieldTable(Tag<scheduledOrder>) {
    return Fields{
        field("templateId",          &scheduledOrder::TemplateID),
        field("name",                &scheduledOrder::Name),
        field("description",         &scheduledOrder::Description),
        field("comments",            &scheduledOrder::Comments),
        field("priority",            &scheduledOrder::Priority),
        field("state",               &scheduledOrder::State),
        field("startDate",           &scheduledOrder::StartDate),
        field("dueDate",             &scheduledOrder::DueDate),
        field("assigneeId",          &scheduledOrder::AssigneeID),
        field("assigneeUserName",    &scheduledOrder::AssigneeUserName),
        field("canBeTakenOver",      &scheduledOrder::CanBeTakenOver),
        field("progressIds",         &scheduledOrder::ProgressIDs),
        field("createdAt",           &scheduledOrder::CreatedAt),
        field("createdBy",           &scheduledOrder::CreatedBy),
        field("createdByUserName",   &scheduledOrder::CreatedByUserName),
        field("updatedAt",           &scheduledOrder::UpdatedAt),
        field("updatedBy",           &scheduledOrder::UpdatedBy),
        field("updatedByUserName",   &scheduledOrder::UpdatedByUserName),
        field("automaticCompletion", &scheduledOrder::AutomaticCompletion),
    };
}

// One progress to take out of an order; the request body is a list of these.
struct removeProgressFromOrder {
    // Starts at 0, so a caller has to set it in each element. For progress 12 with the flag set,
    // the body is [{"progressId":12,"archived":true}], a bare array without a surrounding object.
    std::uint32_t ProgressID = 0;
    bool Archived = false;
};
constexpr auto fieldTable(Tag<removeProgressFromOrder>) {
    return Fields{
        field("progressId", &removeProgressFromOrder::ProgressID),
        field("archived",   &removeProgressFromOrder::Archived),
    };
}

// A task; it refers to a progress and a row.
struct task {
    std::uint32_t ID = 0;
    JSONNullInt64 AssigneeID;
    JSONNullString AssigneeUserName;
    // Plain text here and in UpdatedAt, whereas order uses CustomTimeFormat for the same keys, so
    // code shared between the two records cannot treat these members alike.
    std::string CreatedAt;
    JSONNullInt64 CreatedBy;
    JSONNullString CreatedByUserName;
    std::string Description;
    JSONNullString DueDate;
    // Unsigned, while order::Priority is signed; a negative priority fits an order but not a task.
    std::uint32_t Priority = 0;
    // Plain numbers for the progress and the row, not nullable ones, so a null reference has no
    // representation of its own in either member.
    std::uint32_t ProgressID = 0;
    std::uint32_t RowID = 0;
    std::string State;
    std::string Title;
    std::string UpdatedAt;
    JSONNullInt64 UpdatedBy;
    JSONNullString UpdatedByUserName;
};
constexpr auto fieldTable(Tag<task>) {
    return Fields{
        field("id",                &task::ID),
        field("assigneeId",        &task::AssigneeID),
        field("assigneeUserName",  &task::AssigneeUserName),
        field("createdAt",         &task::CreatedAt),
        field("createdBy",         &task::CreatedBy),
        field("createdByUserName", &task::CreatedByUserName),
        field("description",       &task::Description),
        field("dueDate",           &task::DueDate),
        field("priority",          &task::Priority),
        field("progressId",        &task::ProgressID),
        field("rowId",             &task::RowID),
        field("state",             &task::State),
        field("title",             &task::Title),
        field("updatedAt",         &task::UpdatedAt),
        field("updatedBy",         &task::UpdatedBy),
        field("updatedByUserName", &task::UpdatedByUserName),
    };
}

// Reply of the classifier-entry request of a task.
struct classifierEntriesOfTask {
    // The entries arrive inside an object under externalClassifierEntries, not as a bare array and
    // without page numbers. The element type comes from records/classifier.hpp, which must
    // therefore be included before this struct.
    List<classifierEntry> ExternalClassifierEntries;
};
constexpr auto fieldTable(Tag<classifierEntriesOfTask>) {
    return Fields{
        field("externalClassifierEntries", &classifierEntriesOfTask::ExternalClassifierEntries),
    };
}

// clang-format on

// Paging envelopes of the lists of these records.
using paginatedOrder = paginated<order>;
using paginatedTask = paginated<task>;

}  // namespace zem::records

// The records of this header; records/order.cpp compiles their codecs once (records/instances.hpp).
#define ZEM_ORDER_RECORDS(X) \
    X(orderInstructionAssignment) X(order) X(scheduledOrder) X(removeProgressFromOrder) X(task) \
    X(classifierEntriesOfTask) X(paginatedOrder) X(paginatedTask)
// Expands to four explicit instantiation declarations per entry, 32 for the eight entries, so
// files that include this header rely on the definitions in the source file, which must be part of
// the build. The page aliases are listed beside their records because paginated<order> is a type
// distinct from order and needs instances of its own.
ZEM_ORDER_RECORDS(ZEM_EXTERN_RECORD_CODEC)
