// Every record: a realistic reply decodes and prints back in the record's field order, and
// the records with special layouts (embedded records, an omitted member) print as intended.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "json/codec.hpp"
#include "json/output.hpp"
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

using Printer = std::function<Result<std::string>(std::string_view)>;

// Decodes `reply` into a fresh `T` and prints it as results are printed.
template <class T>
Result<std::string> decodeAndPrint(std::string_view reply) {
    // The braces value-initialise the record, so a field that the reply does not mention prints a
    // defined empty value. The record is local to the call, which keeps one reply from leaving
    // anything behind for the next one.
    T value{};
    // A reply that does not fit the record ends here: the decoder's error is handed to the caller
    // and nothing is printed from a half-filled record. The test can then show that error's
    // message next to the name of the record.
    if (auto decoded = json::decode(reply, value); !decoded) return std::unexpected(decoded.error());
    // The empty prefix and the two-blank indent have to match the arguments the main test gives to
    // indentJSON, or each comparison there would fail on layout alone. This call also ends its
    // text with a line break, which the expected texts account for.
    return json::JSONMarshalIndentNoEscape(value, "", "  ");
}

// clang-format off
const std::map<std::string_view, Printer>& printers() {
    // The map is built on the first call and lives until the program ends. Each entry instantiates
    // decodeAndPrint for one record type and stores it as a Printer, so records with unrelated
    // types can be driven by the same loop. The keys are views of string literals and therefore
    // stay valid. A new record needs an entry here and a row in kRecordCases: with the entry
    // alone, the size check at the end of the main test fails, and with the row alone, the lookup
    // fails.
    static const std::map<std::string_view, Printer> kPrinters = {
        {"instructionLocale", decodeAndPrint<instructionLocale>},
        {"instruction", decodeAndPrint<instruction>},
        {"instructionWithSteps", decodeAndPrint<instructionWithSteps>},
        {"steps", decodeAndPrint<steps>},
        {"step", decodeAndPrint<step>},
        {"createdStep", decodeAndPrint<createdStep>},
        {"row", decodeAndPrint<row>},
        {"createdRow", decodeAndPrint<createdRow>},
        {"interaction", decodeAndPrint<interaction>},
        {"numberInteraction", decodeAndPrint<numberInteraction>},
        {"createConfirmInteraction", decodeAndPrint<createConfirmInteraction>},
        {"createNumberInteraction", decodeAndPrint<createNumberInteraction>},
        {"interactionTag", decodeAndPrint<interactionTag>},
        {"interactionChoice", decodeAndPrint<interactionChoice>},
        {"interactionValue", decodeAndPrint<interactionValue>},
        {"minimalUser", decodeAndPrint<minimalUser>},
        {"interactionValueHistory", decodeAndPrint<interactionValueHistory>},
        {"lPDF", decodeAndPrint<lPDF>},
        {"shareLink", decodeAndPrint<shareLink>},
        {"addChildInstructionPayload", decodeAndPrint<addChildInstructionPayload>},
        {"childInstructionPayload", decodeAndPrint<childInstructionPayload>},
        {"addChildBaseInstructionPayload", decodeAndPrint<addChildBaseInstructionPayload>},
        {"childBaseInstructionPayload", decodeAndPrint<childBaseInstructionPayload>},
        {"Translation", decodeAndPrint<Translation>},
        {"UploadName", decodeAndPrint<UploadName>},
        {"Response", decodeAndPrint<Response>},
        {"order", decodeAndPrint<order>},
        {"orderInstructionAssignment", decodeAndPrint<orderInstructionAssignment>},
        {"scheduledOrder", decodeAndPrint<scheduledOrder>},
        {"removeProgressFromOrder", decodeAndPrint<removeProgressFromOrder>},
        {"task", decodeAndPrint<task>},
        {"classifierEntriesOfTask", decodeAndPrint<classifierEntriesOfTask>},
        {"progressWithoutPDFProperty", decodeAndPrint<progressWithoutPDFProperty>},
        {"progress", decodeAndPrint<progress>},
        {"reportPdf", decodeAndPrint<reportPdf>},
        {"progressHistory", decodeAndPrint<progressHistory>},
        {"stepLog", decodeAndPrint<stepLog>},
        {"mediaFeedback", decodeAndPrint<mediaFeedback>},
        {"progressCsv", decodeAndPrint<progressCsv>},
        {"classifier", decodeAndPrint<classifier>},
        {"classifierFilter", decodeAndPrint<classifierFilter>},
        {"classifierEntry", decodeAndPrint<classifierEntry>},
        {"updateClassifierEntriesAssets", decodeAndPrint<updateClassifierEntriesAssets>},
        {"classifiersPayload", decodeAndPrint<classifiersPayload>},
        {"gImage", decodeAndPrint<gImage>},
        {"gPDF", decodeAndPrint<gPDF>},
        {"gVideo", decodeAndPrint<gVideo>},
        {"gPart", decodeAndPrint<gPart>},
        {"user", decodeAndPrint<user>},
        {"pushResponse", decodeAndPrint<pushResponse>},
        {"group", decodeAndPrint<group>},
        {"role", decodeAndPrint<role>},
        {"permission", decodeAndPrint<permission>},
        {"unit", decodeAndPrint<unit>},
        {"pingOutput", decodeAndPrint<pingOutput>},
        {"VersionInfo", decodeAndPrint<VersionInfo>},
        {"paginatedInstruction", decodeAndPrint<paginatedInstruction>},
        {"paginatedOrder", decodeAndPrint<paginatedOrder>},
        {"paginatedProgress", decodeAndPrint<paginatedProgress>},
        {"paginatedTask", decodeAndPrint<paginatedTask>},
        {"paginatedGroup", decodeAndPrint<paginatedGroup>},
        {"paginatedClassifierEntry", decodeAndPrint<paginatedClassifierEntry>},
    };
    // Callers get a reference to the one map, not a copy. The main test relies on this when it
    // compares an iterator from one call of printers() with end() from another, which is
    // meaningful for the same container only.
    return kPrinters;
}

// One row of the round trip: the name selects the printer, the reply goes in, and the printed text
// is what must come out. The members are plain pointers to string literals, so the table owns
// nothing and its rows can be viewed without copying.
struct RecordCase {
    // Has to equal a key of printers() character by character, letter case included: Translation
    // and VersionInfo start with a capital, task and order do not. A name without an entry stops
    // the main test at that row, and the rows behind it are not run.
    const char* record;
    // The fields come in reverse, the last one first, so a printed text in declaration order
    // cannot be an echo of the reply. The field declared first is the one with changed letters, as
    // in "ID" for id or "INSTRUCTIONID" for instructionId. unknownKey holds an object with a list,
    // another object and a null, so passing over it means stepping over a nested value and not
    // just a single word. Embedded lists of records carry the same extra key, which puts the
    // nested decoders to the same test.
    const char* reply;    // keys in another order and letter case, plus a key the record lacks
    const char* printed;  // compact: every field in declaration order under its own key
};

// Each field carries a value of its own, so a table entry pointing at the wrong member shows.
const RecordCase kRecordCases[] = {
    {"instructionLocale",
     R"json({"unknownKey": {"nested": [1, {"x": null}]}, "localeCode": "text 2", "INSTRUCTIONID": 1})json",
     R"json({"instructionId":1,"localeCode":"text 2"})json"},
    {"instruction",
     R"json({"unknownKey": {"nested": [1, {"x": null}]}, "baseInstructionId": 270, "availableLocales": [{"unknownKey": {"nested": [1, {"x": null}]}, "localeCode": "text 26", "INSTRUCTIONID": 25}], "localeCode": "text 23", "confidentiality": "user22", "validityDate": null, "reviewedByUserName": "user20", "reviewedBy": 1900, "reviewedAt": null, "updatedByUserName": "Anna & Ben 17", "updatedBy": 1600, "updatedAt": "2022-11-16T10:15:30.987654Z", "createdByUserName": "user14", "createdBy": 1300, "createdAt": "2022-11-13T00:12:05+01:00", "notes": "text 11", "changenotes": "A & B <10>", "state": "text 9", "progressHidden": false, "hasVariables": true, "visible": false, "version": "A & B <5>", "name": "user4", "ID": 3})json",
     R"json({"id":3,"name":"user4","version":"A & B <5>","visible":false,"hasVariables":true,"progressHidden":false,"state":"text 9","changenotes":"A & B <10>","notes":"text 11","createdAt":"2022-11-12T23:12:05.000Z","createdBy":1300,"createdByUserName":"user14","updatedAt":"2022-11-16T10:15:30.987Z","updatedBy":1600,"updatedByUserName":"Anna \u0026 Ben 17","reviewedAt":null,"reviewedBy":1900,"reviewedByUserName":"user20","validityDate":null,"confidentiality":"user22","localeCode":"text 23","availableLocales":[{"instructionId":25,"localeCode":"text 26"}],"baseInstructionId":270})json"},
    {"instructionWithSteps",
     R"json({"unknownKey": {"nested": [1, {"x": null}]}, "steps": [{"unknownKey": {"nested": [1, {"x": null}]}, "rows": [{"unknownKey": {"nested": [1, {"x": null}]}, "interactions": [{"unknownKey": {"nested": [1, {"x": null}]}, "interactionChoices": [], "interactionTags": [], "rowId": 770, "localeCode": "text 76", "position": 750, "canBeNotApplicable": false, "allowAdditionalFeedback": true, "mandatory": false, "key": "Anna & Ben 71", "type": "A & B <70>", "versionPersistentId": 690, "ID": 680}], "versionPersistentId": 660, "localeCode": "A & B <65>", "inCustomReport": false, "header": "text 63", "stepId": 620, "ID": 610}], "versionPersistentId": 590, "localeCode": "text 58", "type": "text 57", "name": "text 56", "instructionId": 550, "ID": 540}], "baseInstructionId": 520, "availableLocales": [{"unknownKey": {"nested": [1, {"x": null}]}, "localeCode": "text 51", "INSTRUCTIONID": 50}], "localeCode": "text 48", "confidentiality": "Anna & Ben 47", "validityDate": "2021-05-19T08:46:30.120000+02:00", "reviewedByUserName": null, "reviewedBy": 4400, "reviewedAt": "2021-05-16T08:43:30.120000+02:00", "updatedByUserName": null, "updatedBy": 4100, "updatedAt": "2022-11-13T00:40:05+01:00", "createdByUserName": null, "createdBy": 3800, "createdAt": "2022-11-10T10:37:30.987654Z", "notes": "text 36", "changenotes": "A & B <35>", "state": "text 34", "progressHidden": true, "hasVariables": false, "visible": true, "version": "A & B <30>", "name": "Anna & Ben 29", "ID": -28})json",
     R"json({"id":-28,"name":"Anna \u0026 Ben 29","version":"A & B <30>","visible":true,"hasVariables":false,"progressHidden":true,"state":"text 34","changenotes":"A & B <35>","notes":"text 36","createdAt":"2022-11-10T10:37:30.987Z","createdBy":3800,"createdByUserName":null,"updatedAt":"2022-11-12T23:40:05.000Z","updatedBy":4100,"updatedByUserName":null,"reviewedAt":"2021-05-16T08:43:30.12+02:00","reviewedBy":4400,"reviewedByUserName":null,"validityDate":"2021-05-19T08:46:30.12+02:00","confidentiality":"Anna \u0026 Ben 47","localeCode":"text 48","availableLocales":[{"instructionId":50,"localeCode":"text 51"}],"baseInstructionId":520,"steps":[{"id":540,"instructionId":550,"name":"text 56","type":"text 57","localeCode":"text 58","versionPersistentId":590,"rows":[{"id":610,"stepId":620,"header":"text 63","inCustomReport":false,"localeCode":"A & B <65>","versionPersistentId":660,"interactions":[{"id":680,"versionPersistentId":690,"type":"A & B <70>","key":"Anna \u0026 Ben 71","mandatory":false,"allowAdditionalFeedback":true,"canBeNotApplicable":false,"position":750,"localeCode":"text 76","rowId":770,"interactionTags":[],"interactionChoices":[]}]}]}]})json"},
    {"steps",
     R"json({"unknownKey": {"nested": [1, {"x": null}]}, "ID": -80})json",
     R"json({"id":-80})json"},
    {"step",
     R"json({"unknownKey": {"nested": [1, {"x": null}]}, "rows": [{"unknownKey": {"nested": [1, {"x": null}]}, "interactions": [{"unknownKey": {"nested": [1, {"x": null}]}, "interactionChoices": [{"unknownKey": {"nested": [1, {"x": null}]}, "versionPersistentId": 1130, "key": "user112", "ID": 1110}], "interactionTags": [{"unknownKey": {"nested": [1, {"x": null}]}, "archived": true, "interactionType": "text 108", "name": "text 107", "ID": 1060}], "rowId": 1040, "localeCode": "text 103", "position": 1020, "canBeNotApplicable": true, "allowAdditionalFeedback": false, "mandatory": true, "key": "user98", "type": "text 97", "versionPersistentId": 960, "ID": 950}], "versionPersistentId": 930, "localeCode": "text 92", "inCustomReport": true, "header": "A & B <90>", "stepId": 890, "ID": 880}], "versionPersistentId": 860, "localeCode": "A & B <85>", "type": "text 84", "name": "text 83", "instructionId": 820, "ID": 810})json",
     R"json({"id":810,"instructionId":820,"name":"text 83","type":"text 84","localeCode":"A & B <85>","versionPersistentId":860,"rows":[{"id":880,"stepId":890,"header":"A & B <90>","inCustomReport":true,"localeCode":"text 92","versionPersistentId":930,"interactions":[{"id":950,"versionPersistentId":960,"type":"text 97","key":"user98","mandatory":true,"allowAdditionalFeedback":false,"canBeNotApplicable":true,"position":1020,"localeCode":"text 103","rowId":1040,"interactionTags":[{"id":1060,"name":"text 107","interactionType":"text 108","archived":true}],"interactionChoices":[{"id":1110,"key":"user112","versionPersistentId":1130}]}]}]})json"},
    {"createdStep",
     R"json({"unknownKey": {"nested": [1, {"x": null}]}, "STEP": {"unknownKey": {"nested": [1, {"x": null}]}, "rows": [{"unknownKey": {"nested": [1, {"x": null}]}, "interactions": [{"unknownKey": {"nested": [1, {"x": null}]}, "interactionChoices": [], "interactionTags": [], "rowId": 1380, "localeCode": "text 137", "position": 1360, "canBeNotApplicable": true, "allowAdditionalFeedback": false, "mandatory": true, "key": null, "type": "text 131", "versionPersistentId": 1300, "ID": 1290}], "versionPersistentId": 1270, "localeCode": "text 126", "inCustomReport": true, "header": "text 124", "stepId": 1230, "ID": 1220}], "versionPersistentId": 1200, "localeCode": "text 119", "type": "text 118", "name": "text 117", "instructionId": 1160, "ID": 1150}})json",
     R"json({"step":{"id":1150,"instructionId":1160,"name":"text 117","type":"text 118","localeCode":"text 119","versionPersistentId":1200,"rows":[{"id":1220,"stepId":1230,"header":"text 124","inCustomReport":true,"localeCode":"text 126","versionPersistentId":1270,"interactions":[{"id":1290,"versionPersistentId":1300,"type":"text 131","key":null,"mandatory":true,"allowAdditionalFeedback":false,"canBeNotApplicable":true,"position":1360,"localeCode":"text 137","rowId":1380,"interactionTags":[],"interactionChoices":[]}]}]}})json"},
    {"row",
     R"json({"unknownKey": {"nested": [1, {"x": null}]}, "interactions": [{"unknownKey": {"nested": [1, {"x": null}]}, "interactionChoices": [{"unknownKey": {"nested": [1, {"x": null}]}, "versionPersistentId": 1660, "key": null, "ID": 1640}], "interactionTags": [{"unknownKey": {"nested": [1, {"x": null}]}, "archived": false, "interactionType": "text 161", "name": "A & B <160>", "ID": 1590}], "rowId": 1570, "localeCode": "text 156", "position": 1550, "canBeNotApplicable": false, "allowAdditionalFeedback": true, "mandatory": false, "key": "Anna & Ben 151", "type": "A & B <150>", "versionPersistentId": 1490, "ID": 1480}], "versionPersistentId": 1460, "localeCode": "A & B <145>", "inCustomReport": false, "header": "text 143", "stepId": 1420, "ID": 1410})json",
     R"json({"id":1410,"stepId":1420,"header":"text 143","inCustomReport":false,"localeCode":"A & B <145>","versionPersistentId":1460,"interactions":[{"id":1480,"versionPersistentId":1490,"type":"A & B <150>","key":"Anna \u0026 Ben 151","mandatory":false,"allowAdditionalFeedback":true,"canBeNotApplicable":false,"position":1550,"localeCode":"text 156","rowId":1570,"interactionTags":[{"id":1590,"name":"A & B <160>","interactionType":"text 161","archived":false}],"interactionChoices":[{"id":1640,"key":null,"versionPersistentId":1660}]}]})json"},
    {"createdRow",
     R"json({"unknownKey": {"nested": [1, {"x": null}]}, "ROW": {"unknownKey": {"nested": [1, {"x": null}]}, "interactions": [{"unknownKey": {"nested": [1, {"x": null}]}, "interactionChoices": [{"unknownKey": {"nested": [1, {"x": null}]}, "versionPersistentId": 1930, "key": null, "ID": 1910}], "interactionTags": [{"unknownKey": {"nested": [1, {"x": null}]}, "archived": true, "interactionType": "text 188", "name": "text 187", "ID": 1860}], "rowId": 1840, "localeCode": "text 183", "position": 1820, "canBeNotApplicable": true, "allowAdditionalFeedback": false, "mandatory": true, "key": "user178", "type": "text 177", "versionPersistentId": 1760, "ID": 1750}], "versionPersistentId": 1730, "localeCode": "text 172", "inCustomReport": true, "header": "A & B <170>", "stepId": 1690, "ID": 1680}})json",
     R"json({"row":{"id":1680,"stepId":1690,"header":"A & B <170>","inCustomReport":true,"localeCode":"text 172","versionPersistentId":1730,"interactions":[{"id":1750,"versionPersistentId":1760,"type":"text 177","key":"user178","mandatory":true,"allowAdditionalFeedback":false,"canBeNotApplicable":true,"position":1820,"localeCode":"text 183","rowId":1840,"interactionTags":[{"id":1860,"name":"text 187","interactionType":"text 188","archived":true}],"interactionChoices":[{"id":1910,"key":null,"versionPersistentId":1930}]}]}})json"},
    {"interaction",
     R"json({"unknownKey": {"nested": [1, {"x": null}]}, "interactionChoices": [{"unknownKey": {"nested": [1, {"x": null}]}, "versionPersistentId": 2120, "key": "Anna & Ben 211", "ID": 2100}], "interactionTags": [{"unknownKey": {"nested": [1, {"x": null}]}, "archived": false, "interactionType": "text 207", "name": "text 206", "ID": 2050}], "rowId": 2030, "localeCode": "text 202", "position": 2010, "canBeNotApplicable": false, "allowAdditionalFeedback": true, "mandatory": false, "key": "Anna & Ben 197", "type": "text 196", "versionPersistentId": 1950, "ID": 1940})json",
     R"json({"id":1940,"versionPersistentId":1950,"type":"text 196","key":"Anna \u0026 Ben 197","mandatory":false,"allowAdditionalFeedback":true,"canBeNotApplicable":false,"position":2010,"localeCode":"text 202","rowId":2030,"interactionTags":[{"id":2050,"name":"text 206","interactionType":"text 207","archived":false}],"interactionChoices":[{"id":2100,"key":"Anna \u0026 Ben 211","versionPersistentId":2120}]})json"},
    {"numberInteraction",
     R"json({"unknownKey": {"nested": [1, {"x": null}]}, "interactionChoices": [{"unknownKey": {"nested": [1, {"x": null}]}, "versionPersistentId": 2330, "key": "user232", "ID": 2310}], "interactionTags": [{"unknownKey": {"nested": [1, {"x": null}]}, "archived": true, "interactionType": "text 228", "name": "text 227", "ID": 2260}], "showNominalValue": false, "nominalValue": "Anna & Ben 223", "rowId": 2220, "localeCode": "text 221", "position": 2200, "canBeNotApplicable": true, "allowAdditionalFeedback": false, "mandatory": true, "key": null, "type": "A & B <215>", "versionPersistentId": 2140, "ID": 2130})json",
     R"json({"id":2130,"versionPersistentId":2140,"type":"A & B <215>","key":null,"mandatory":true,"allowAdditionalFeedback":false,"canBeNotApplicable":true,"position":2200,"localeCode":"text 221","rowId":2220,"nominalValue":"Anna \u0026 Ben 223","showNominalValue":false,"interactionTags":[{"id":2260,"name":"text 227","interactionType":"text 228","archived":true}],"interactionChoices":[{"id":2310,"key":"user232","versionPersistentId":2330}]})json"},
    {"createConfirmInteraction",
     R"json({"unknownKey": {"nested": [1, {"x": null}]}, "INTERACTION": {"unknownKey": {"nested": [1, {"x": null}]}, "interactionChoices": [{"unknownKey": {"nested": [1, {"x": null}]}, "versionPersistentId": 2530, "key": null, "ID": 2510}], "interactionTags": [{"unknownKey": {"nested": [1, {"x": null}]}, "archived": true, "interactionType": "text 248", "name": "text 247", "ID": 2460}], "rowId": 2440, "localeCode": "text 243", "position": 2420, "canBeNotApplicable": true, "allowAdditionalFeedback": false, "mandatory": true, "key": "user238", "type": "text 237", "versionPersistentId": 2360, "ID": 2350}})json",
     R"json({"interaction":{"id":2350,"versionPersistentId":2360,"type":"text 237","key":"user238","mandatory":true,"allowAdditionalFeedback":false,"canBeNotApplicable":true,"position":2420,"localeCode":"text 243","rowId":2440,"interactionTags":[{"id":2460,"name":"text 247","interactionType":"text 248","archived":true}],"interactionChoices":[{"id":2510,"key":null,"versionPersistentId":2530}]}})json"},
    {"createNumberInteraction",
     R"json({"unknownKey": {"nested": [1, {"x": null}]}, "INTERACTION": {"unknownKey": {"nested": [1, {"x": null}]}, "interactionChoices": [{"unknownKey": {"nested": [1, {"x": null}]}, "versionPersistentId": 2750, "key": "user274", "ID": 2730}], "interactionTags": [{"unknownKey": {"nested": [1, {"x": null}]}, "archived": true, "interactionType": "A & B <270>", "name": "text 269", "ID": 2680}], "showNominalValue": false, "nominalValue": "Anna & Ben 265", "rowId": 2640, "localeCode": "text 263", "position": 2620, "canBeNotApplicable": true, "allowAdditionalFeedback": false, "mandatory": true, "key": null, "type": "text 257", "versionPersistentId": 2560, "ID": 2550}})json",
     R"json({"interaction":{"id":2550,"versionPersistentId":2560,"type":"text 257","key":null,"mandatory":true,"allowAdditionalFeedback":false,"canBeNotApplicable":true,"position":2620,"localeCode":"text 263","rowId":2640,"nominalValue":"Anna \u0026 Ben 265","showNominalValue":false,"interactionTags":[{"id":2680,"name":"text 269","interactionType":"A & B <270>","archived":true}],"interactionChoices":[{"id":2730,"key":"user274","versionPersistentId":2750}]}})json"},
    {"interactionTag",
     R"json({"unknownKey": {"nested": [1, {"x": null}]}, "archived": true, "interactionType": "text 278", "name": "text 277", "ID": 2760})json",
     R"json({"id":2760,"name":"text 277","interactionType":"text 278","archived":true})json"},
    {"interactionChoice",
     R"json({"unknownKey": {"nested": [1, {"x": null}]}, "versionPersistentId": 2820, "key": "Anna & Ben 281", "ID": 2800})json",
     R"json({"id":2800,"key":"Anna \u0026 Ben 281","versionPersistentId":2820})json"},
    {"interactionValue",
     R"json({"unknownKey": {"nested": [1, {"x": null}]}, "passed": "text 296", "notApplicable": true, "comment": null, "value": { "k": [293, "v<"] }, "stepPosition": 2920, "interactionId": 2910, "changesBy": [{"unknownKey": {"nested": [1, {"x": null}]}, "displayName": "user290", "ID": 28900}], "numberOfChanges": 2870, "updatedByUserName": "user286", "updatedBy": null, "updatedAt": "2021-05-05T08:44:30.120000+02:00", "ID": 2830})json",
     R"json({"id":2830,"updatedAt":"2021-05-05T08:44:30.12+02:00","updatedBy":null,"updatedByUserName":"user286","numberOfChanges":2870,"changesBy":[{"id":28900,"displayName":"user290"}],"interactionId":2910,"stepPosition":2920,"value":{"k":[293,"v\u003c"]},"comment":null,"notApplicable":true,"passed":"text 296"})json"},
    {"minimalUser",
     R"json({"unknownKey": {"nested": [1, {"x": null}]}, "displayName": "user298", "ID": null})json",
     R"json({"id":null,"displayName":"user298"})json"},
    {"interactionValueHistory",
     R"json({"unknownKey": {"nested": [1, {"x": null}]}, "notApplicable": false, "comment": "Anna & Ben 305", "value": { "k": [304, "v<"] }, "updatedByUserName": null, "updatedBy": 30200, "updatedAt": "2021-05-22T08:01:30.120000+02:00", "interactionValueId": 3000, "ID": 29900})json",
     R"json({"id":29900,"interactionValueId":3000,"updatedAt":"2021-05-22T08:01:30.12+02:00","updatedBy":30200,"updatedByUserName":null,"value":{"k":[304,"v\u003c"]},"comment":"Anna \u0026 Ben 305","notApplicable":false})json"},
    {"lPDF",
     R"json({"unknownKey": {"nested": [1, {"x": null}]}, "instructionId": 318, "localeCode": "text 317", "globalPdfId": 31600, "updatedByUserName": null, "updatedBy": 31400, "updatedAt": "2022-11-06T10:13:30.987654Z", "createdByUserName": null, "createdBy": 31100, "createdAt": "2022-11-03T00:10:05+01:00", "name": "text 309", "type": "text 308", "ID": 307})json",
     R"json({"id":307,"type":"text 308","name":"text 309","createdAt":"2022-11-02T23:10:05.000Z","createdBy":31100,"createdByUserName":null,"updatedAt":"2022-11-06T10:13:30.987Z","updatedBy":31400,"updatedByUserName":null,"globalPdfId":31600,"localeCode":"text 317","instructionId":318})json"},
    {"shareLink",
     R"json({"unknownKey": {"nested": [1, {"x": null}]}, "LINK": "text 319"})json",
     R"json({"link":"text 319"})json"},
    {"addChildInstructionPayload",
     R"json({"unknownKey": {"nested": [1, {"x": null}]}, "instructions": [{"unknownKey": {"nested": [1, {"x": null}]}, "useLatestInstruction": true, "INSTRUCTIONID": 3220}], "POSITION": 3200})json",
     R"json({"position":3200,"instructions":[{"instructionId":3220,"useLatestInstruction":true}]})json"},
    {"childInstructionPayload",
     R"json({"unknownKey": {"nested": [1, {"x": null}]}, "useLatestInstruction": true, "INSTRUCTIONID": 3240})json",
     R"json({"instructionId":3240,"useLatestInstruction":true})json"},
    {"addChildBaseInstructionPayload",
     R"json({"unknownKey": {"nested": [1, {"x": null}]}, "instructions": [{"unknownKey": {"nested": [1, {"x": null}]}, "BASEINSTRUCTIONID": 3280}], "POSITION": 3260})json",
     R"json({"position":3260,"instructions":[{"baseInstructionId":3280}]})json"},
    {"childBaseInstructionPayload",
     R"json({"unknownKey": {"nested": [1, {"x": null}]}, "BASEINSTRUCTIONID": 3290})json",
     R"json({"baseInstructionId":3290})json"},
    {"Translation",
     R"json({"unknownKey": {"nested": [1, {"x": null}]}, "name": {"en": "Pump 332", "de": "Pumpe & Co"}, "type": "text 331", "VERSIONPERSISTENTID": 330})json",
     R"json({"versionPersistentId":330,"type":"text 331","name":{"de":"Pumpe & Co","en":"Pump 332"}})json"},
    {"UploadName",
     R"json({"unknownKey": {"nested": [1, {"x": null}]}, "NAME": {"en": "Pump 333", "de": "Pumpe & Co"}})json",
     R"json({"name":{"de":"Pumpe & Co","en":"Pump 333"}})json"},
    {"Response",
     R"json({"unknownKey": {"nested": [1, {"x": null}]}, "detail": "text 337", "success": false, "type": "A & B <335>", "VERSIONPERSISTENTID": 334})json",
     R"json({"versionPersistentId":334,"type":"A & B <335>","success":false,"detail":"text 337"})json"},
    {"order",
     R"json({"unknownKey": {"nested": [1, {"x": null}]}, "automaticCompletion": false, "archived": true, "updatedByUserName": "user368", "updatedBy": 36700, "updatedAt": "2022-11-03T00:06:05+01:00", "createdByUserName": "Anna & Ben 365", "createdBy": 36400, "createdAt": "2022-11-28T10:03:30.987654Z", "progressIds": [3610, 3620], "orderInstructionAssignments": [{"unknownKey": {"nested": [1, {"x": null}]}, "useLatestInstruction": true, "instructionId": 358, "baseInstructionId": 357, "subAssigneeUserName": "user356", "subAssigneeId": 35500, "quantity": 354, "position": 353, "ID": -352}], "canBeTakenOver": false, "assigneeUserName": "Anna & Ben 349", "assigneeId": null, "dueDate": "Anna & Ben 347", "startDate": "user346", "state": "A & B <345>", "priority": -344, "comments": "text 343", "description": "text 342", "name": "text 341", "customOrderId": "user340", "templateId": null, "ID": 3380})json",
     R"json({"id":3380,"templateId":null,"customOrderId":"user340","name":"text 341","description":"text 342","comments":"text 343","priority":-344,"state":"A & B <345>","startDate":"user346","dueDate":"Anna \u0026 Ben 347","assigneeId":null,"assigneeUserName":"Anna \u0026 Ben 349","canBeTakenOver":false,"orderInstructionAssignments":[{"id":-352,"position":353,"quantity":354,"subAssigneeId":35500,"subAssigneeUserName":"user356","baseInstructionId":357,"instructionId":358,"useLatestInstruction":true}],"progressIds":[3610,3620],"createdAt":"2022-11-28T10:03:30.987Z","createdBy":36400,"createdByUserName":"Anna \u0026 Ben 365","updatedAt":"2022-11-02T23:06:05.000Z","updatedBy":36700,"updatedByUserName":"user368","archived":true,"automaticCompletion":false})json"},
    {"orderInstructionAssignment",
     R"json({"unknownKey": {"nested": [1, {"x": null}]}, "useLatestInstruction": false, "instructionId": 377, "baseInstructionId": -376, "subAssigneeUserName": null, "subAssigneeId": 37400, "quantity": 373, "position": -372, "ID": 371})json",
     R"json({"id":371,"position":-372,"quantity":373,"subAssigneeId":37400,"subAssigneeUserName":null,"baseInstructionId":-376,"instructionId":377,"useLatestInstruction":false})json"},
    {"scheduledOrder",
     R"json({"unknownKey": {"nested": [1, {"x": null}]}, "automaticCompletion": true, "updatedByUserName": "user398", "updatedBy": 39700, "updatedAt": "2022-11-05T00:36:05+01:00", "createdByUserName": "Anna & Ben 395", "createdBy": 39400, "createdAt": "2022-11-02T10:33:30.987654Z", "progressIds": [3910, 3920], "canBeTakenOver": true, "assigneeUserName": "user388", "assigneeId": null, "dueDate": "user386", "startDate": "Anna & Ben 385", "state": "text 384", "priority": 383, "comments": "text 382", "description": "text 381", "name": "A & B <380>", "TEMPLATEID": 3790})json",
     R"json({"templateId":3790,"name":"A & B <380>","description":"text 381","comments":"text 382","priority":383,"state":"text 384","startDate":"Anna \u0026 Ben 385","dueDate":"user386","assigneeId":null,"assigneeUserName":"user388","canBeTakenOver":true,"progressIds":[3910,3920],"createdAt":"2022-11-02T10:33:30.987Z","createdBy":39400,"createdByUserName":"Anna \u0026 Ben 395","updatedAt":"2022-11-04T23:36:05.000Z","updatedBy":39700,"updatedByUserName":"user398","automaticCompletion":true})json"},
    {"removeProgressFromOrder",
     R"json({"unknownKey": {"nested": [1, {"x": null}]}, "archived": true, "PROGRESSID": 4000})json",
     R"json({"progressId":4000,"archived":true})json"},
    {"task",
     R"json({"unknownKey": {"nested": [1, {"x": null}]}, "updatedByUserName": null, "updatedBy": 41600, "updatedAt": "A & B <415>", "title": "text 414", "state": "text 413", "rowId": 4120, "progressId": 4110, "priority": 4100, "dueDate": "Anna & Ben 409", "description": "text 408", "createdByUserName": "Anna & Ben 407", "createdBy": 40600, "createdAt": "A & B <405>", "assigneeUserName": "user404", "assigneeId": 40300, "ID": 4020})json",
     R"json({"id":4020,"assigneeId":40300,"assigneeUserName":"user404","createdAt":"A & B <405>","createdBy":40600,"createdByUserName":"Anna \u0026 Ben 407","description":"text 408","dueDate":"Anna \u0026 Ben 409","priority":4100,"progressId":4110,"rowId":4120,"state":"text 413","title":"text 414","updatedAt":"A & B <415>","updatedBy":41600,"updatedByUserName":null})json"},
    {"classifierEntriesOfTask",
     R"json({"unknownKey": {"nested": [1, {"x": null}]}, "EXTERNALCLASSIFIERENTRIES": [{"unknownKey": {"nested": [1, {"x": null}]}, "updatedByUserName": null, "archived": false, "updatedBy": 42700, "updatedAt": "text 426", "createdByUserName": "Anna & Ben 425", "createdBy": 42400, "createdAt": "text 423", "data": { "k": [422, "v<"] }, "externalClassifierId": 421, "name": null, "ID": 419}]})json",
     R"json({"externalClassifierEntries":[{"id":419,"name":null,"externalClassifierId":421,"data":{"k":[422,"v\u003c"]},"createdAt":"text 423","createdBy":42400,"createdByUserName":"Anna \u0026 Ben 425","updatedAt":"text 426","updatedBy":42700,"archived":false,"updatedByUserName":null}]})json"},
    {"progressWithoutPDFProperty",
     R"json({"unknownKey": {"nested": [1, {"x": null}]}, "availableLocales": [{"unknownKey": {"nested": [1, {"x": null}]}, "localeCode": "text 451", "INSTRUCTIONID": 450}], "revision": 4480, "localeCode": "text 447", "passed": "text 446", "offline": true, "state": "text 444", "orderId": 44300, "updatedByUserName": "user442", "updatedBy": null, "updatedAt": "2022-11-21T00:20:05+01:00", "createdByUserName": "Anna & Ben 439", "createdBy": null, "createdAt": "2022-11-18T10:17:30.987654Z", "stepIndex": 4360, "numOfSteps": 4350, "comments": "user434", "instructionName": "Anna & Ben 433", "instructionId": 4320, "name": "Anna & Ben 431", "ID": 4300})json",
     R"json({"id":4300,"name":"Anna \u0026 Ben 431","instructionId":4320,"instructionName":"Anna \u0026 Ben 433","comments":"user434","numOfSteps":4350,"stepIndex":4360,"createdAt":"2022-11-18T10:17:30.987Z","createdBy":null,"createdByUserName":"Anna \u0026 Ben 439","updatedAt":"2022-11-20T23:20:05.000Z","updatedBy":null,"updatedByUserName":"user442","orderId":44300,"state":"text 444","offline":true,"passed":"text 446","localeCode":"text 447","revision":4480,"availableLocales":[{"instructionId":450,"localeCode":"text 451"}]})json"},
    {"progress",
     R"json({"unknownKey": {"nested": [1, {"x": null}]}, "pdfs": [{"unknownKey": {"nested": [1, {"x": null}]}, "createdAt": "2022-11-25T00:20:05+01:00", "revision": 4990, "includeOrderHeader": false, "includeCompletedBy": true, "includeListOfParticipants": false, "includeStepLogSection": true, "includeInstructionClassifiers": false, "includePassedStatus": true, "includeCustomerAddress": false, "includeStepOverviewSection": true, "includeCommentsSection": false, "includeAttachedMediaSection": true, "showMandatoryMarkup": false, "useFullUsername": true, "useDatetime": false, "includeTimestamps": true, "includeInstructionMetadataSection": false, "includeMaterialSection": true, "includeOrderSection": false, "includeStatusSection": true, "onlyCustomRows": false, "statusMessage": "text 479", "status": "text 478", "localeCode": "text 477", "progressId": 4760, "ID": 4750}], "availableLocales": [{"unknownKey": {"nested": [1, {"x": null}]}, "localeCode": "text 473", "INSTRUCTIONID": -472}], "revision": 4700, "localeCode": "text 469", "passed": "text 468", "offline": true, "state": "text 466", "orderId": null, "updatedByUserName": "user464", "updatedBy": 46300, "updatedAt": "2022-11-15T00:42:05+01:00", "createdByUserName": "Anna & Ben 461", "createdBy": 46000, "createdAt": "2022-11-12T10:39:30.987654Z", "stepIndex": 4580, "numOfSteps": 4570, "comments": null, "instructionName": "Anna & Ben 455", "instructionId": 4540, "name": null, "ID": 4520})json",
     R"json({"id":4520,"name":null,"instructionId":4540,"instructionName":"Anna \u0026 Ben 455","comments":null,"numOfSteps":4570,"stepIndex":4580,"createdAt":"2022-11-12T10:39:30.987Z","createdBy":46000,"createdByUserName":"Anna \u0026 Ben 461","updatedAt":"2022-11-14T23:42:05.000Z","updatedBy":46300,"updatedByUserName":"user464","orderId":null,"state":"text 466","offline":true,"passed":"text 468","localeCode":"text 469","revision":4700,"availableLocales":[{"instructionId":-472,"localeCode":"text 473"}],"pdfs":[{"id":4750,"progressId":4760,"localeCode":"text 477","status":"text 478","statusMessage":"text 479","onlyCustomRows":false,"includeStatusSection":true,"includeOrderSection":false,"includeMaterialSection":true,"includeInstructionMetadataSection":false,"includeTimestamps":true,"useDatetime":false,"useFullUsername":true,"showMandatoryMarkup":false,"includeAttachedMediaSection":true,"includeCommentsSection":false,"includeStepOverviewSection":true,"includeCustomerAddress":false,"includePassedStatus":true,"includeInstructionClassifiers":false,"includeStepLogSection":true,"includeListOfParticipants":false,"includeCompletedBy":true,"includeOrderHeader":false,"revision":4990,"createdAt":"2022-11-24T23:20:05.000Z"}]})json"},
    {"reportPdf",
     R"json({"unknownKey": {"nested": [1, {"x": null}]}, "createdAt": "2022-11-23T00:46:05+01:00", "revision": 5250, "includeOrderHeader": false, "includeCompletedBy": true, "includeListOfParticipants": false, "includeStepLogSection": true, "includeInstructionClassifiers": false, "includePassedStatus": true, "includeCustomerAddress": false, "includeStepOverviewSection": true, "includeCommentsSection": false, "includeAttachedMediaSection": true, "showMandatoryMarkup": false, "useFullUsername": true, "useDatetime": false, "includeTimestamps": true, "includeInstructionMetadataSection": false, "includeMaterialSection": true, "includeOrderSection": false, "includeStatusSection": true, "onlyCustomRows": false, "statusMessage": "A & B <505>", "status": "text 504", "localeCode": "text 503", "progressId": 5020, "ID": 5010})json",
     R"json({"id":5010,"progressId":5020,"localeCode":"text 503","status":"text 504","statusMessage":"A & B <505>","onlyCustomRows":false,"includeStatusSection":true,"includeOrderSection":false,"includeMaterialSection":true,"includeInstructionMetadataSection":false,"includeTimestamps":true,"useDatetime":false,"useFullUsername":true,"showMandatoryMarkup":false,"includeAttachedMediaSection":true,"includeCommentsSection":false,"includeStepOverviewSection":true,"includeCustomerAddress":false,"includePassedStatus":true,"includeInstructionClassifiers":false,"includeStepLogSection":true,"includeListOfParticipants":false,"includeCompletedBy":true,"includeOrderHeader":false,"revision":5250,"createdAt":"2022-11-22T23:46:05.000Z"})json"},
    {"progressHistory",
     R"json({"unknownKey": {"nested": [1, {"x": null}]}, "updatedByUserName": "Anna & Ben 535", "updatedBy": null, "updatedAt": "2022-11-02T10:53:30.987654Z", "toPassed": "user532", "fromPassed": null, "toState": "user530", "fromState": "Anna & Ben 529", "progressId": 5280, "ID": 5270})json",
     R"json({"id":5270,"progressId":5280,"fromState":"Anna \u0026 Ben 529","toState":"user530","fromPassed":null,"toPassed":"user532","updatedAt":"2022-11-02T10:53:30.987Z","updatedBy":null,"updatedByUserName":"Anna \u0026 Ben 535"})json"},
    {"stepLog",
     R"json({"unknownKey": {"nested": [1, {"x": null}]}, "passed": "text 543", "progressPercentage": 62.50, "stepPosition": 5410, "updatedByUserName": null, "updatedBy": 53900, "timestamp": "2021-05-07T08:58:30.120000+02:00", "stepId": 5370, "ID": 5360})json",
     R"json({"id":5360,"stepId":5370,"timestamp":"2021-05-07T08:58:30.12+02:00","updatedBy":53900,"updatedByUserName":null,"stepPosition":5410,"progressPercentage":62.5,"passed":"text 543"})json"},
    {"mediaFeedback",
     R"json({"unknownKey": {"nested": [1, {"x": null}]}, "archivedByUserName": "Anna & Ben 553", "archivedBy": null, "archivedAt": "Anna & Ben 551", "createdByUserName": "user550", "createdBy": null, "createdAt": "text 548", "stepPosition": 5470, "type": "text 546", "interactionId": 5450, "ID": 5440})json",
     R"json({"id":5440,"interactionId":5450,"type":"text 546","stepPosition":5470,"createdAt":"text 548","createdBy":null,"createdByUserName":"user550","archivedAt":"Anna \u0026 Ben 551","archivedBy":null,"archivedByUserName":"Anna \u0026 Ben 553"})json"},
    {"progressCsv",
     R"json({"unknownKey": {"nested": [1, {"x": null}]}, "csv": "text 556", "updatedAt": "2022-11-24T10:15:30.987654Z", "PROGRESSID": 5540})json",
     R"json({"progressId":5540,"updatedAt":"2022-11-24T10:15:30.987Z","csv":"text 556"})json"},
    {"classifier",
     R"json({"unknownKey": {"nested": [1, {"x": null}]}, "archived": true, "updatedByUserName": null, "updatedBy": 56900, "updatedAt": "text 568", "createdByUserName": null, "createdBy": 56600, "createdAt": "A & B <565>", "columns": ["text 563", "text 564"], "primaryKeyProperty": null, "mainProperty": "user560", "level": 55900, "name": "text 558", "ID": 557})json",
     R"json({"id":557,"name":"text 558","level":55900,"mainProperty":"user560","primaryKeyProperty":null,"columns":["text 563","text 564"],"createdAt":"A & B <565>","createdBy":56600,"createdByUserName":null,"updatedAt":"text 568","updatedBy":56900,"updatedByUserName":null,"archived":true})json"},
    {"classifierFilter",
     R"json({"unknownKey": {"nested": [1, {"x": null}]}, "archived": true, "updatedByUserName": null, "updatedBy": 58700, "updatedAt": "2022-11-27T00:46:05+01:00", "createdByUserName": null, "createdBy": 58400, "createdAt": "2022-11-24T10:43:30.987654Z", "classifierCombination": "text 582", "includeClassifierChildren": true, "includeClassifierParents": false, "selectedClassifierIds": [578, 579], "selectedClassifierEntryIds": [575, -576], "name": "text 573", "ID": -572})json",
     R"json({"id":-572,"name":"text 573","selectedClassifierEntryIds":[575,-576],"selectedClassifierIds":[578,579],"includeClassifierParents":false,"includeClassifierChildren":true,"classifierCombination":"text 582","createdAt":"2022-11-24T10:43:30.987Z","createdBy":58400,"createdByUserName":null,"updatedAt":"2022-11-26T23:46:05.000Z","updatedBy":58700,"updatedByUserName":null,"archived":true})json"},
    {"classifierEntry",
     R"json({"unknownKey": {"nested": [1, {"x": null}]}, "updatedByUserName": null, "archived": true, "updatedBy": 59800, "updatedAt": "text 597", "createdByUserName": "user596", "createdBy": 59500, "createdAt": "text 594", "data": { "k": [593, "v<"] }, "externalClassifierId": -592, "name": null, "ID": 590})json",
     R"json({"id":590,"name":null,"externalClassifierId":-592,"data":{"k":[593,"v\u003c"]},"createdAt":"text 594","createdBy":59500,"createdByUserName":"user596","updatedAt":"text 597","updatedBy":59800,"archived":true,"updatedByUserName":null})json"},
    {"updateClassifierEntriesAssets",
     R"json({"unknownKey": {"nested": [1, {"x": null}]}, "externalClassifiers": {"unknownKey": {"nested": [1, {"x": null}]}, "detach": [604, 605], "ATTACH": [603, 604]}, "ASSETS": {"order": [601]}})json",
     R"json({"assets":{"order":[601]},"externalClassifiers":{"attach":[603,604],"detach":[604,605]}})json"},
    {"classifiersPayload",
     R"json({"unknownKey": {"nested": [1, {"x": null}]}, "detach": [606, 607], "ATTACH": [605, 606]})json",
     R"json({"attach":[605,606],"detach":[606,607]})json"},
    {"gImage",
     R"json({"unknownKey": {"nested": [1, {"x": null}]}, "localeCode": "A & B <615>", "updatedByUserName": "user614", "updatedBy": 61300, "updatedAt": "2022-11-25T00:12:05+01:00", "createdByUserName": "Anna & Ben 611", "createdBy": 61000, "createdAt": "2022-11-22T10:09:30.987654Z", "name": "text 608", "ID": 607})json",
     R"json({"id":607,"name":"text 608","createdAt":"2022-11-22T10:09:30.987Z","createdBy":61000,"createdByUserName":"Anna \u0026 Ben 611","updatedAt":"2022-11-24T23:12:05.000Z","updatedBy":61300,"updatedByUserName":"user614","localeCode":"A & B <615>"})json"},
    {"gPDF",
     R"json({"unknownKey": {"nested": [1, {"x": null}]}, "localeCode": "text 624", "updatedByUserName": "Anna & Ben 623", "updatedBy": 62200, "updatedAt": "2022-11-06T10:21:30.987654Z", "createdByUserName": "user620", "createdBy": 61900, "createdAt": "2022-11-03T00:18:05+01:00", "name": "text 617", "ID": -616})json",
     R"json({"id":-616,"name":"text 617","createdAt":"2022-11-02T23:18:05.000Z","createdBy":61900,"createdByUserName":"user620","updatedAt":"2022-11-06T10:21:30.987Z","updatedBy":62200,"updatedByUserName":"Anna \u0026 Ben 623","localeCode":"text 624"})json"},
    {"gVideo",
     R"json({"unknownKey": {"nested": [1, {"x": null}]}, "localeCode": "text 633", "updatedByUserName": "user632", "updatedBy": 63100, "updatedAt": "2022-11-15T00:30:05+01:00", "createdByUserName": "Anna & Ben 629", "createdBy": 62800, "createdAt": "2022-11-12T10:27:30.987654Z", "name": "text 626", "ID": 625})json",
     R"json({"id":625,"name":"text 626","createdAt":"2022-11-12T10:27:30.987Z","createdBy":62800,"createdByUserName":"Anna \u0026 Ben 629","updatedAt":"2022-11-14T23:30:05.000Z","updatedBy":63100,"updatedByUserName":"user632","localeCode":"text 633"})json"},
    {"gPart",
     R"json({"unknownKey": {"nested": [1, {"x": null}]}, "localeCode": "A & B <645>", "updatedByUserName": "user644", "updatedBy": 64300, "updatedAt": "2022-11-27T00:42:05+01:00", "createdByUserName": "Anna & Ben 641", "createdBy": 64000, "createdAt": "2022-11-24T10:39:30.987654Z", "hasImage": false, "categoryId": 63700, "key": "text 636", "customId": "A & B <635>", "ID": 634})json",
     R"json({"id":634,"customId":"A & B <635>","key":"text 636","categoryId":63700,"hasImage":false,"createdAt":"2022-11-24T10:39:30.987Z","createdBy":64000,"createdByUserName":"Anna \u0026 Ben 641","updatedAt":"2022-11-26T23:42:05.000Z","updatedBy":64300,"updatedByUserName":"user644","localeCode":"A & B <645>"})json"},
    {"user",
     R"json({"unknownKey": {"nested": [1, {"x": null}]}, "roles": { "k": [655, "v<"] }, "defaultLocale": null, "job": "Anna & Ben 653", "email": "user652", "lastName": null, "firstName": "user650", "displayName": "Anna & Ben 649", "archived": false, "name": "text 647", "ID": 646})json",
     R"json({"id":646,"name":"text 647","archived":false,"displayName":"Anna \u0026 Ben 649","firstName":"user650","lastName":null,"email":"user652","job":"Anna \u0026 Ben 653","defaultLocale":null,"roles":{"k":[655,"v\u003c"]}})json"},
    {"pushResponse",
     R"json({"unknownKey": {"nested": [1, {"x": null}]}, "INSTRUCTIONID": -656})json",
     R"json({"instructionId":-656})json"},
    {"group",
     R"json({"unknownKey": {"nested": [1, {"x": null}]}, "archived": true, "numOfUser": 6660, "updatedByUserName": "Anna & Ben 665", "updatedBy": 66400, "updatedAt": "text 663", "createdByUserName": "user662", "createdBy": 66100, "createdAt": "A & B <660>", "description": "text 659", "name": "text 658", "ID": 657})json",
     R"json({"id":657,"name":"text 658","description":"text 659","createdAt":"A & B <660>","createdBy":66100,"createdByUserName":"user662","updatedAt":"text 663","updatedBy":66400,"updatedByUserName":"Anna \u0026 Ben 665","numOfUser":6660,"archived":true})json"},
    {"role",
     R"json({"unknownKey": {"nested": [1, {"x": null}]}, "permissions": [{"unknownKey": {"nested": [1, {"x": null}]}, "name": "text 672", "ID": 671}], "name": "text 669", "ID": -668})json",
     R"json({"id":-668,"name":"text 669","permissions":[{"id":671,"name":"text 672"}]})json"},
    {"permission",
     R"json({"unknownKey": {"nested": [1, {"x": null}]}, "name": "text 674", "ID": 673})json",
     R"json({"id":673,"name":"text 674"})json"},
    {"unit",
     R"json({"unknownKey": {"nested": [1, {"x": null}]}, "type": "text 677", "name": "text 676", "ID": 675})json",
     R"json({"id":675,"name":"text 676","type":"text 677"})json"},
    {"pingOutput",
     R"json({"unknownKey": {"nested": [1, {"x": null}]}, "version": "text 679", "SERVER": "text 678"})json",
     R"json({"server":"text 678","version":"text 679"})json"},
    {"VersionInfo",
     R"json({"unknownKey": {"nested": [1, {"x": null}]}, "Db": "text 682", "Version": "text 681", "BUILD": "A & B <680>"})json",
     R"json({"Build":"A & B <680>","Version":"text 681","Db":"text 682"})json"},
    {"paginatedInstruction",
     R"json({"unknownKey": {"nested": [1, {"x": null}]}, "items": [{"unknownKey": {"nested": [1, {"x": null}]}, "baseInstructionId": 7100, "availableLocales": [{"unknownKey": {"nested": [1, {"x": null}]}, "localeCode": "text 709", "INSTRUCTIONID": -708}], "localeCode": "text 706", "confidentiality": null, "validityDate": "2021-05-05T08:44:30.120000+02:00", "reviewedByUserName": "Anna & Ben 703", "reviewedBy": null, "reviewedAt": "2021-05-02T08:41:30.120000+02:00", "updatedByUserName": "user700", "updatedBy": null, "updatedAt": "2022-11-27T00:38:05+01:00", "createdByUserName": "Anna & Ben 697", "createdBy": null, "createdAt": "2022-11-24T10:35:30.987654Z", "notes": "text 694", "changenotes": "text 693", "state": "text 692", "progressHidden": true, "hasVariables": false, "visible": true, "version": "text 688", "name": null, "ID": 686}], "pageSize": 6840, "PAGEINDEX": 6830})json",
     R"json({"pageIndex":6830,"pageSize":6840,"items":[{"id":686,"name":null,"version":"text 688","visible":true,"hasVariables":false,"progressHidden":true,"state":"text 692","changenotes":"text 693","notes":"text 694","createdAt":"2022-11-24T10:35:30.987Z","createdBy":null,"createdByUserName":"Anna \u0026 Ben 697","updatedAt":"2022-11-26T23:38:05.000Z","updatedBy":null,"updatedByUserName":"user700","reviewedAt":"2021-05-02T08:41:30.12+02:00","reviewedBy":null,"reviewedByUserName":"Anna \u0026 Ben 703","validityDate":"2021-05-05T08:44:30.12+02:00","confidentiality":null,"localeCode":"text 706","availableLocales":[{"instructionId":-708,"localeCode":"text 709"}],"baseInstructionId":7100}]})json"},
    {"paginatedOrder",
     R"json({"unknownKey": {"nested": [1, {"x": null}]}, "items": [{"unknownKey": {"nested": [1, {"x": null}]}, "automaticCompletion": false, "archived": true, "updatedByUserName": null, "updatedBy": 74300, "updatedAt": "2022-11-15T00:22:05+01:00", "createdByUserName": null, "createdBy": 74000, "createdAt": "2022-11-12T10:19:30.987654Z", "progressIds": [7370, 7380], "orderInstructionAssignments": [{"unknownKey": {"nested": [1, {"x": null}]}, "useLatestInstruction": true, "instructionId": 734, "baseInstructionId": 733, "subAssigneeUserName": null, "subAssigneeId": 73100, "quantity": 730, "position": 729, "ID": -728}], "canBeTakenOver": false, "assigneeUserName": "Anna & Ben 725", "assigneeId": 72400, "dueDate": null, "startDate": "user722", "state": "text 721", "priority": -720, "comments": "text 719", "description": "text 718", "name": "text 717", "customOrderId": "user716", "templateId": 71500, "ID": 7140}], "pageSize": 7120, "PAGEINDEX": 7110})json",
     R"json({"pageIndex":7110,"pageSize":7120,"items":[{"id":7140,"templateId":71500,"customOrderId":"user716","name":"text 717","description":"text 718","comments":"text 719","priority":-720,"state":"text 721","startDate":"user722","dueDate":null,"assigneeId":72400,"assigneeUserName":"Anna \u0026 Ben 725","canBeTakenOver":false,"orderInstructionAssignments":[{"id":-728,"position":729,"quantity":730,"subAssigneeId":73100,"subAssigneeUserName":null,"baseInstructionId":733,"instructionId":734,"useLatestInstruction":true}],"progressIds":[7370,7380],"createdAt":"2022-11-12T10:19:30.987Z","createdBy":74000,"createdByUserName":null,"updatedAt":"2022-11-14T23:22:05.000Z","updatedBy":74300,"updatedByUserName":null,"archived":true,"automaticCompletion":false}]})json"},
    {"paginatedProgress",
     R"json({"unknownKey": {"nested": [1, {"x": null}]}, "items": [{"unknownKey": {"nested": [1, {"x": null}]}, "availableLocales": [{"unknownKey": {"nested": [1, {"x": null}]}, "localeCode": "text 771", "INSTRUCTIONID": 770}], "revision": 7680, "localeCode": "text 767", "passed": "text 766", "offline": true, "state": "text 764", "orderId": 76300, "updatedByUserName": null, "updatedBy": 76100, "updatedAt": "2022-11-05T00:40:05+01:00", "createdByUserName": null, "createdBy": 75800, "createdAt": "2022-11-02T10:37:30.987654Z", "stepIndex": 7560, "numOfSteps": 7550, "comments": "user754", "instructionName": null, "instructionId": 7520, "name": "Anna & Ben 751", "ID": 7500}], "pageSize": 7480, "PAGEINDEX": 7470})json",
     R"json({"pageIndex":7470,"pageSize":7480,"items":[{"id":7500,"name":"Anna \u0026 Ben 751","instructionId":7520,"instructionName":null,"comments":"user754","numOfSteps":7550,"stepIndex":7560,"createdAt":"2022-11-02T10:37:30.987Z","createdBy":75800,"createdByUserName":null,"updatedAt":"2022-11-04T23:40:05.000Z","updatedBy":76100,"updatedByUserName":null,"orderId":76300,"state":"text 764","offline":true,"passed":"text 766","localeCode":"text 767","revision":7680,"availableLocales":[{"instructionId":770,"localeCode":"text 771"}]}]})json"},
    {"paginatedTask",
     R"json({"unknownKey": {"nested": [1, {"x": null}]}, "items": [{"unknownKey": {"nested": [1, {"x": null}]}, "updatedByUserName": "user790", "updatedBy": null, "updatedAt": "text 788", "title": "text 787", "state": "text 786", "rowId": 7850, "progressId": 7840, "priority": 7830, "dueDate": "user782", "description": "text 781", "createdByUserName": null, "createdBy": 77900, "createdAt": "text 778", "assigneeUserName": null, "assigneeId": 77600, "ID": 7750}], "pageSize": 7730, "PAGEINDEX": 7720})json",
     R"json({"pageIndex":7720,"pageSize":7730,"items":[{"id":7750,"assigneeId":77600,"assigneeUserName":null,"createdAt":"text 778","createdBy":77900,"createdByUserName":null,"description":"text 781","dueDate":"user782","priority":7830,"progressId":7840,"rowId":7850,"state":"text 786","title":"text 787","updatedAt":"text 788","updatedBy":null,"updatedByUserName":"user790"}]})json"},
    {"paginatedGroup",
     R"json({"unknownKey": {"nested": [1, {"x": null}]}, "items": [{"unknownKey": {"nested": [1, {"x": null}]}, "archived": false, "numOfUser": 8030, "updatedByUserName": "user802", "updatedBy": null, "updatedAt": "A & B <800>", "createdByUserName": "Anna & Ben 799", "createdBy": null, "createdAt": "text 797", "description": "text 796", "name": "A & B <795>", "ID": 794}], "pageSize": 7920, "PAGEINDEX": 7910})json",
     R"json({"pageIndex":7910,"pageSize":7920,"items":[{"id":794,"name":"A & B <795>","description":"text 796","createdAt":"text 797","createdBy":null,"createdByUserName":"Anna \u0026 Ben 799","updatedAt":"A & B <800>","updatedBy":null,"updatedByUserName":"user802","numOfUser":8030,"archived":false}]})json"},
    {"paginatedClassifierEntry",
     R"json({"unknownKey": {"nested": [1, {"x": null}]}, "items": [{"unknownKey": {"nested": [1, {"x": null}]}, "updatedByUserName": "user818", "archived": true, "updatedBy": null, "updatedAt": "A & B <815>", "createdByUserName": "user814", "createdBy": null, "createdAt": "text 812", "data": { "k": [811, "v<"] }, "externalClassifierId": 810, "name": "Anna & Ben 809", "ID": -808}], "pageSize": 8060, "PAGEINDEX": 8050})json",
     R"json({"pageIndex":8050,"pageSize":8060,"items":[{"id":-808,"name":"Anna \u0026 Ben 809","externalClassifierId":810,"data":{"k":[811,"v\u003c"]},"createdAt":"text 812","createdBy":null,"createdByUserName":"user814","updatedAt":"A & B <815>","updatedBy":null,"archived":true,"updatedByUserName":"user818"}]})json"},
};
// clang-format on

TEST(Records, EveryRecordDecodesAndPrintsInFieldOrder) {
    // Collects the names of the records that the table has exercised. A set is used because a
    // record may have more than one row: a second row must not raise the count that is compared
    // with the number of printers at the end. The views point at the table's literals, so they
    // outlive the loop.
    std::set<std::string_view> covered;
    for (const auto& c : kRecordCases) {
        // The rows share the same few checks below, so a failure's line number says nothing about
        // which record broke. The trace adds the record's name to each failure inside this pass of
        // the loop and is dropped when the pass ends.
        SCOPED_TRACE(c.record);
        // find is used in place of at, so that a misspelled name shows up as a failed check with
        // the trace above and not as an exception out of the test.
        const auto printer = printers().find(c.record);
        // Has to be an assertion that ends the test, because the iterator is dereferenced below
        // and end() must not be.
        ASSERT_NE(printer, printers().end());
        // Inserted after the lookup has succeeded, so the set holds nothing but names that are
        // keys of the map. That is what lets the final check compare sizes alone: a subset with as
        // many members as the whole is the whole.
        covered.insert(c.record);
        // Runs the complete path for one record, decoding and printing, behind the common Printer
        // signature. The Result is kept as it is because the next check needs its error, if there
        // is one, and the check after that its text.
        const auto printed = printer->second(c.reply);
        // Ends the test before *printed is read, since a failed Result has no text to read. The
        // decoder's or printer's own message is added to the failure, which tells a rejected reply
        // from a wrong print.
        ASSERT_TRUE(printed.has_value()) << printed.error().message;
        EXPECT_EQ(*printed, json::indentJSON(c.printed, "", "  ") + "\n");
    }
    // Catches the record that someone registers in printers() without giving it a row in the
    // table. The loop cannot notice this by itself, because it walks the rows and not the
    // printers. The count is of distinct records, so the number of rows may be larger than the
    // number of printers.
    EXPECT_EQ(covered.size(), printers().size());
}

// A record decoded from {} prints every field with its empty value.
TEST(Records, EmptyReplyPrintsEmptyValues) {
    // lPDF is a good sample because its few fields cover the different kinds of empty value: whole
    // numbers, plain texts, time stamps, and numbers and texts that can be null. at throws if the
    // name is missing from the map, which gtest reports as a failure of this test.
    const auto printed = printers().at("lPDF")("{}");
    // The text is dereferenced in the next check, so a failed decode has to end the test here.
    ASSERT_TRUE(printed.has_value());
    // Shows what a missing key turns into for each kind of field. A plain number prints 0 and a
    // plain text "", while createdBy and globalPdfId, which can be null, print null. An unset time
    // stamp is not null: it prints as the first instant of year 1, in the same form with
    // milliseconds and Z that a decoded time has. No field is left out, so a reader of the output
    // finds the same keys whatever the reply held. The final line break is part of the result.
    EXPECT_EQ(*printed,
              "{\n"
              "  \"id\": 0,\n"
              "  \"type\": \"\",\n"
              "  \"name\": \"\",\n"
              "  \"createdAt\": \"0001-01-01T00:00:00.000Z\",\n"
              "  \"createdBy\": null,\n"
              "  \"createdByUserName\": null,\n"
              "  \"updatedAt\": \"0001-01-01T00:00:00.000Z\",\n"
              "  \"updatedBy\": null,\n"
              "  \"updatedByUserName\": null,\n"
              "  \"globalPdfId\": null,\n"
              "  \"localeCode\": \"\",\n"
              "  \"instructionId\": 0\n"
              "}\n");
    // Repeats the empty reply for the whole map, so a record added to printers() is covered here
    // without a further entry. It fixes the rule that no record has a required field: a reply
    // without any key decodes and prints.
    for (const auto& [name, printer] : printers()) {
        SCOPED_TRACE(name);
        // Checks for success alone and leaves the text open, since the exact empty values are
        // spelled out above for one record. A failure does not stop the loop, so one run names all
        // the records that refuse an empty object.
        EXPECT_TRUE(printer("{}").has_value());
    }
}

// A record that extends another one shares a single JSON object with it: the fields of the inner
// record stand at the top level, followed by those the outer record adds. The test looks at both
// directions for instructionWithSteps and at printing for progress, and it checks the two ends of
// the text, where a nested object or a wrong order would show.
TEST(Records, EmbeddedRecordsPrintFlat) {
    instructionWithSteps withSteps;
    // The reply puts steps, the outer record's own list, in front of id and localeCode, which
    // belong to the embedded part. Keys of the two parts may therefore be mixed in any order in
    // one object. The assertion ends the test on failure, as the checks below read the decoded
    // record.
    ASSERT_TRUE(json::decode(R"({"steps":[{"id":4}],"id":9,"localeCode":"de","baseInstructionId":2})", withSteps)
                    .has_value());
    // Two ids are in the reply, 9 for the instruction and 4 for the step inside the list. The
    // outer record has to take the 9, which shows that the key of the nested object does not leak
    // into the embedded field of the same name.
    EXPECT_EQ(withSteps.ID, 9);
    // The compact form has no line breaks or blanks between its parts, which keeps the two partial
    // comparisons below short. HTML escaping is off, as it is when results are printed.
    const auto compact = json::encodeCompact(withSteps, json::EscapeHTML::no);
    // With a start position of 0, rfind can match at the very beginning or not at all, so a result
    // of 0 means that the text starts with this prefix. The id comes right after the opening
    // brace, which rules out a wrapper object around the embedded fields. The reply has no name,
    // and an instruction's name can be null, so null is what follows.
    EXPECT_EQ(compact.rfind(R"({"id":9,"name":null,)", 0), 0u) << compact;
    // The end of the text pins the order where the two parts meet: baseInstructionId closes the
    // embedded fields and steps comes next at the same level. It also shows two kinds of list
    // without a value: availableLocales and the step's rows were not in the reply and print as
    // null, not as []. The step itself got nothing but an id, so its other fields print 0 or an
    // empty text.
    const std::string tail =
        R"("localeCode":"de","availableLocales":null,"baseInstructionId":2,"steps":[{"id":4,"instructionId":0,)"
        R"("name":"","type":"","localeCode":"","versionPersistentId":0,"rows":null}]})";
    // Takes as many characters from the end as the expected tail has, so the closing brackets are
    // compared too and nothing may follow them. With EXPECT_EQ a mismatch prints both pieces side
    // by side, which a bare search would not do.
    EXPECT_EQ(compact.substr(compact.size() - tail.size()), tail);

    // This record is filled in by hand, so the second half of the test depends on the printer
    // alone and not on the decoder.
    progress p;
    // ID and Revision belong to the embedded part, yet they are set directly on the outer record.
    // They are chosen because they lie far apart in the output: id opens the object and revision
    // stands close to its end.
    p.ID = 3;
    p.Revision = 2;
    // Without an argument, emplace makes the list present but empty. That is a different state
    // from a list that was not set: this one prints as [], while availableLocales, left alone
    // here, prints as null. Dropping this line would turn the expected "pdfs":[] into "pdfs":null.
    p.PDFs.emplace();
    const auto printed = json::encodeCompact(p, json::EscapeHTML::no);
    // The same start-of-text test as above. The embedded fields open the object directly, with id
    // first, then a name that is null because it was not set, and an instructionId of 0.
    EXPECT_EQ(printed.rfind(R"({"id":3,"name":null,"instructionId":0,)", 0), 0u) << printed;
    // pdfs has to come after the embedded fields, whose last two are revision and
    // availableLocales, and the closing brace in the pattern shows that it ends the object. The
    // pattern also puts both list states next to each other, null for the one not set and [] for
    // the one that is present and empty.
    EXPECT_NE(printed.find(R"("revision":2,"availableLocales":null,"pdfs":[]})"), std::string::npos) << printed;
}

// detail is the exception to the rule that a record prints each of its fields: an empty text
// removes the key as well, instead of printing "detail":"". The same two results are printed
// compact and indented, since the rule has to hold in both layouts.
TEST(Records, ResponseLeavesOutAnEmptyDetail) {
    // The values follow the declaration order of the fields: versionPersistentId, type, success,
    // detail. The first result has an empty detail and the second a text with <, > and &, so one
    // list covers the left-out key and both ways of writing those three characters.
    const std::vector<Response> results = {{7, "step", true, ""}, {8, "row", false, "Error <404> & more"}};
    // In the first object the closing brace follows success directly, so no comma is left over
    // from the key that was dropped. In the second, detail is present and <404> and & stand
    // unescaped, because escaping is switched off for this call. The vector as a whole prints as a
    // JSON array in the order of its elements.
    EXPECT_EQ(json::encodeCompact(results, json::EscapeHTML::no),
              R"([{"versionPersistentId":7,"type":"step","success":true},)"
              R"({"versionPersistentId":8,"type":"row","success":false,"detail":"Error <404> & more"}])");
    // The upload prints its results with four blanks and HTML escaping.
    const auto printed = json::marshalIndent(results, "", "    ", json::EscapeHTML::yes);
    // marshalIndent hands back a Result, unlike encodeCompact above, whose text is compared
    // directly. It has to be checked before the text is read.
    ASSERT_TRUE(printed.has_value());
    EXPECT_EQ(*printed,
              "[\n"
              "    {\n"
              "        \"versionPersistentId\": 7,\n"
              "        \"type\": \"step\",\n"
              "        \"success\": true\n"
              "    },\n"
              "    {\n"
              "        \"versionPersistentId\": 8,\n"
              "        \"type\": \"row\",\n"
              "        \"success\": false,\n"
              "        \"detail\": \"Error \\u003c404\\u003e \\u0026 more\"\n"
              "    }\n"
              "]");
}

// These records travel the other way: the program fills them in and sends them. What counts here
// is that the order of the keys is fixed and that a list nobody filled is still sent as a list.
TEST(Records, RequestBodiesKeepFieldOrderAndSendEmptyLists) {
    updateClassifierEntriesAssets body;
    // Indexing creates the entry, so order needs no setup beforehand. The keys under assets are
    // data and not fields of the record, which is why they are written as strings here. The braces
    // make a list with the single number 17, which the expected "order":[17] confirms.
    body.Assets["order"] = json::Value::Array{17};
    // Detach is left untouched on purpose. It is the list whose empty form the next check looks
    // at.
    body.ExternalClassifiers.Attach = {3, 4};
    // detach prints as [] although nothing was assigned to it. That differs from the lists in the
    // embedded-record test, such as availableLocales, which print null while they are not set.
    // Changing Attach or Detach to a list that can be null would change what is sent for a body in
    // which one of them is empty. assets comes first, as declared, whatever the order in which the
    // code fills the members.
    EXPECT_EQ(json::encodeCompact(body, json::EscapeHTML::yes),
              R"({"assets":{"order":[17]},"externalClassifiers":{"attach":[3,4],"detach":[]}})");

    // The locales are given with en first so that the printed order cannot be mistaken for the
    // order of insertion. The outer braces fill the record, the next ones its name, and the inner
    // pairs are one locale and its text each.
    const UploadName upload{{{"en", "Pump"}, {"de", "Pumpe"}}};
    // de comes out before en, so the names are sorted by locale key. The same contents therefore
    // give the same body however they were entered, and the exact text can be compared.
    EXPECT_EQ(json::encodeCompact(upload, json::EscapeHTML::yes), R"({"name":{"de":"Pumpe","en":"Pump"}})");

    // The body is a list even when a single progress is removed, which is why the record is
    // wrapped in a vector. The two values are progressId and archived, in declaration order.
    const std::vector<removeProgressFromOrder> removal{{5, true}};
    // One element still prints with its brackets: the list must not collapse into a bare object.
    // The keys follow the declaration, progressId before archived.
    EXPECT_EQ(json::encodeCompact(removal, json::EscapeHTML::yes), R"([{"progressId":5,"archived":true}])");
}

// Name has one state more than a plain map: absent. The test walks through the three ways a reply
// can speak about a name, an empty object, no key and null, and then through two replies of the
// wrong shape that must be refused.
TEST(Records, TranslationTellsAMissingNameFromAnEmptyOne) {
    // One vector takes all three decodes of this test. The two that are meant to fail come last,
    // after the elements have been checked, so nothing below depends on what a failed decode
    // leaves in it.
    std::vector<Translation> elements;
    // The three elements differ in their name and carry the ids 1 to 3 in order, so index 0 is the
    // empty object, index 1 the missing key and index 2 the null. The assertion guards the reads
    // that follow.
    ASSERT_TRUE(json::decode(R"([{"versionPersistentId":1,"type":"step","name":{}},)"
                             R"({"versionPersistentId":2,"type":"row"},)"
                             R"({"versionPersistentId":3,"type":"row","name":null}])",
                             elements)
                    .has_value());
    // Has to end the test if it fails: the checks below index elements 0 to 2, and operator[] on a
    // vector does not test its range.
    ASSERT_EQ(elements.size(), 3u);
    // An empty object is a name that is present and has no locales. Code that asks for has_value
    // alone will therefore treat this element as named, and must look into the map to learn that
    // it holds no text.
    EXPECT_TRUE(elements[0].Name.has_value());
    // The key is not in the reply, and the field keeps the absent state it started with. Decoding
    // does not fail over it, in line with the rule that records have no required fields.
    EXPECT_FALSE(elements[1].Name.has_value());
    // An explicit null is read the same way as a missing key. After decoding, the two can no
    // longer be told apart, so code that needs to know which of them was sent cannot learn it from
    // Name.
    EXPECT_FALSE(elements[2].Name.has_value());
    // The id is sent as the text "1" and not as the number 1. The decoder does not convert between
    // the two, and one field of the wrong type fails the entire decode, although the list around
    // it is well formed.
    EXPECT_FALSE(json::decode(R"([{"versionPersistentId":"1"}])", elements).has_value());
    // The object would be a valid element, but the target is a list. A single object is not taken
    // as a list of one, so the reply is refused because of its outermost shape.
    EXPECT_FALSE(json::decode(R"({"versionPersistentId":1})", elements).has_value());
}

// Two records with a createdAt of different kinds: classifierEntry keeps the characters it was
// sent, gImage reads them as a point in time. The same input goes to both, so the results can be
// compared directly: the first returns all six digits of the fraction, the second prints three.
TEST(Records, TimeStampsArePlainTextsOrParsedAsTheRecordSays) {
    classifierEntry entry;
    // yesterday is no time stamp in any format, and the decode has to succeed all the same, since
    // this record treats updatedAt as a text like any other. A change to a parsed time would make
    // replies of this kind fail here.
    ASSERT_TRUE(json::decode(R"({"createdAt":"2018-10-04T10:35:52.984000Z","updatedAt":"yesterday"})", entry)
                    .has_value());
    // The six digits are still there, zeros included. A value that had passed through a time type
    // would come back as .984Z, as it does for gImage below, so an equal text proves that nothing
    // was parsed on the way.
    EXPECT_EQ(entry.CreatedAt, "2018-10-04T10:35:52.984000Z");
    // Whoever reads this field must be ready for a text that cannot be ordered or compared as a
    // time: the record gives no promise about its form.
    EXPECT_EQ(entry.UpdatedAt, "yesterday");

    gImage image;
    // The same characters as for classifierEntry above. updatedAt is missing and does no harm,
    // since a parsed time has an empty value of its own, the year 1 that the lPDF test prints.
    ASSERT_TRUE(json::decode(R"({"createdAt":"2018-10-04T10:35:52.984000Z"})", image).has_value());
    const auto printed = json::encodeCompact(image, json::EscapeHTML::no);
    // .984000 comes out as .984, so the text was taken apart and written anew. No digit of value
    // is lost here because the last three are zeros; a stamp ending in .987654 would lose its 654,
    // as the rows of the table show. The search looks for the key together with its value, so a
    // match in updatedAt cannot satisfy it.
    EXPECT_NE(printed.find(R"("createdAt":"2018-10-04T10:35:52.984Z")"), std::string::npos) << printed;
    // The counterpart to the classifierEntry check: the same word that was kept there as a text
    // fails the decode here, because it cannot be read as a time. The error concerns the whole
    // reply, so one bad stamp is enough to refuse a record. Moving a field from one kind to the
    // other therefore changes which replies are accepted, as well as how they print.
    EXPECT_FALSE(json::decode(R"({"createdAt":"yesterday"})", image).has_value());
}

}  // namespace
}  // namespace zem::records
