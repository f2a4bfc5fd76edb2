// Compile-time checks of every field table: each member has an entry, and no two keys of
// a record can match the same JSON key.

#include "records/admin.hpp"
#include "records/classifier.hpp"
#include "records/instruction.hpp"
#include "records/media.hpp"
#include "records/order.hpp"
#include "records/paging.hpp"
#include "records/ping.hpp"
#include "records/progress.hpp"
#include "records/translation.hpp"

namespace zem::records {

namespace {

template <class... T>
constexpr bool tablesAreSound() {
    return ((json::detail::tableCoversMembers<T>() && json::detail::keysAreDistinct<T>()) && ...);
}

// clang-format off
static_assert(tablesAreSound<
    instructionLocale, instruction, interactionTag, interactionChoice, interaction, numberInteraction,
    createConfirmInteraction, createNumberInteraction, row, createdRow, step, createdStep, steps,
    instructionWithSteps, minimalUser, interactionValue, interactionValueHistory, lPDF, shareLink,
    childInstructionPayload, addChildInstructionPayload, childBaseInstructionPayload,
    addChildBaseInstructionPayload, Translation, UploadName, Response,
    orderInstructionAssignment, order, scheduledOrder, removeProgressFromOrder, task, classifierEntriesOfTask,
    progressWithoutPDFProperty, reportPdf, progress, progressHistory, stepLog, mediaFeedback, progressCsv,
    classifier, classifierFilter, classifierEntry, classifiersPayload, updateClassifierEntriesAssets,
    globalMedia, gPart,
    user, pushResponse, group, permission, role, unit,
    pingOutput, VersionInfo,
    paginatedInstruction, paginatedOrder, paginatedProgress, paginatedTask, paginatedGroup,
    paginatedClassifierEntry>());
// clang-format on

}  // namespace

}  // namespace zem::records
