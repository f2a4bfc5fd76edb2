// Translation upload: names of instruction objects translated outside Tarvello, sent back one
// object at a time.

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/failure.hpp"
#include "api/request.hpp"
#include "cmd/families.hpp"
#include "http/transfer.hpp"
#include "records/translation.hpp"

namespace zem::cmd {
namespace {

constexpr const char* kUploadLong =
    "Upload translations of instruction objects from a file. The file holds a JSON array; each element names\n"
    "one object by its persistent ID and its type (instruction, step, row, interaction or interactionChoice)\n"
    "and gives its name in one or more languages:\n"
    "\n"
    "[\n"
    "  {\n"
    "    \"versionPersistentId\": 1234,\n"
    "    \"type\": \"step\",\n"
    "    \"name\": {\n"
    "      \"de\": \"Pumpe prüfen\",\n"
    "      \"en\": \"Check pump\"\n"
    "    }\n"
    "  }\n"
    "]\n"
    "\n"
    "The whole file is checked before anything is uploaded. Then every element is uploaded, and one result\n"
    "per element is printed.";

constexpr std::string_view kSkipped = "Upload skipped due to previous error";

// The kinds of translatable objects and where their names are updated; the kind must match exactly.
struct TranslationKind {
    std::string_view type;
    std::string_view path;  // the persistent ID follows
};
// clang-format off
constexpr TranslationKind kKinds[] = {
    {"instruction",       "api/base-instructions/"},
    {"step",              "api/persistent-step/"},
    {"row",               "api/persistent-row/"},
    {"interaction",       "api/persistent-interaction/"},
    {"interactionChoice", "api/persistent-interaction-choice/"},
};
// clang-format on

// A presence rule on one field of a record: the field's name and the test it must pass.
template <class T>
struct RequiredField {
    std::string_view field;
    bool (*present)(const T&);
};

// Checks the presence rules of a record, in the manner of a struct-field validator: one report
// line per failing field, naming the field qualified by the record, the field and the rule.
class StructValidator {
public:
    template <class T, std::size_t N>
    std::optional<std::string> validate(const T& value, std::string_view recordName,
                                        const RequiredField<T> (&rules)[N]) const {
        std::string report;
        for (const auto& rule : rules) {
            if (rule.present(value)) continue;
            if (!report.empty()) report += '\n';
            report += "Key: '" + std::string(recordName) + "." + std::string(rule.field) + "' Error:Field validation for '" +
                      std::string(rule.field) + "' failed on the 'required' tag";
        }
        if (report.empty()) return std::nullopt;
        return report;
    }
};

// clang-format off
constexpr RequiredField<records::Translation> kTranslationRules[] = {
    {"VersionPersistentID", [](const records::Translation& t) { return t.VersionPersistentID != 0; }},
    {"Type",                [](const records::Translation& t) { return !t.Type.empty(); }},
    // An empty name map is a valid translation; only a missing or null one is not.
    {"Name",                [](const records::Translation& t) { return t.Name.has_value(); }},
};
// clang-format on

const TranslationKind* findKind(std::string_view type) {
    for (const auto& kind : kKinds)
        if (kind.type == type) return &kind;
    return nullptr;
}

// Uploads the name of element `index` to `path` and appends its result to `responses` (and a
// failure to `failures`); returns the error mark, set when this upload failed or
// `errorOccurred` was set already.
bool uploadTranslationObjectAndReturnCustomResponse(const std::vector<records::Translation>& translations,
                                                    std::size_t index, std::string path, bool errorOccurred,
                                                    std::vector<records::Response>& responses,
                                                    std::vector<Error>& failures) {
    const auto& translation = translations[index];
    records::Response response{.VersionPersistentID = translation.VersionPersistentID, .Type = translation.Type};
    const records::UploadName upload{.Name = translation.Name.value_or(std::map<std::string, std::string>{})};
    auto sent = api::send(api::call("PATCH", std::move(path), api::encodeBody(upload)));
    if (!sent) {
        response.Detail = sent.error().message;
        failures.push_back(std::move(sent.error()));
        errorOccurred = true;
    } else {
        response.Success = true;
    }
    responses.push_back(std::move(response));
    return errorOccurred;
}

struct TranslationUploadOptions {
    std::string filepath;
    std::string format;
    bool stopOnError = false;
};

void runUploadTranslation(const TranslationUploadOptions& options, const cli::Args&) {
    const std::string& filepath = options.filepath;
    const std::string& format = options.format;
    const bool stopOnError = options.stopOnError;
    const StructValidator validator;

    auto file = http::readWholeFile(filepath);
    if (!file) fatal(file.error().message, ErrorKind::localFile);
    const std::string content = std::move(*file);
    if (format != "json-array") fatal("File Format must be json array", ErrorKind::usage);
    if (!json::Document::load(content)) fatal("invalid JSON");
    std::vector<records::Translation> translations;
    if (auto decoded = json::decode(content, translations); !decoded) fatal(decoded.error().message);

    // Nothing is uploaded unless every element is complete.
    for (const auto& translation : translations) {
        if (auto report = validator.validate(translation, "Translation", kTranslationRules))
            fatal("Validation Error: " + *report);
    }

    api::requireConfig();
    std::vector<records::Response> responses;
    std::vector<Error> failures;
    bool errorOccurred = false;
    for (std::size_t i = 0; i < translations.size(); ++i) {
        const auto& translation = translations[i];
        if (errorOccurred && stopOnError) {
            responses.push_back({.VersionPersistentID = translation.VersionPersistentID,
                                 .Type = translation.Type,
                                 .Detail = std::string(kSkipped)});
            continue;
        }
        const TranslationKind* kind = findKind(translation.Type);
        if (!kind) {
            // Sending it anywhere could rename an unrelated object; report it instead.
            responses.push_back({.VersionPersistentID = translation.VersionPersistentID,
                                 .Type = translation.Type,
                                 .Detail = "Unknown type '" + translation.Type +
                                           "': expected instruction, step, row, interaction or interactionChoice"});
            failures.push_back(Error{responses.back().Detail});
            errorOccurred = true;
            continue;
        }
        errorOccurred = uploadTranslationObjectAndReturnCustomResponse(
            translations, i, std::string(kind->path) + std::to_string(translation.VersionPersistentID), errorOccurred,
            responses, failures);
    }

    // Unlike the other commands, the results are printed with four blanks and the escaping encoder.
    valueOrFatal(json::output().print(responses, json::Layout{json::EscapeHTML::yes, "    ", "\n"}));
    // Partial success means some were uploaded; when none was, the run ends with the class of
    // the failures (when they are alike) under detailed exit codes.
    const bool anyUploaded =
        std::any_of(responses.begin(), responses.end(), [](const records::Response& r) { return r.Success; });
    if (errorOccurred && anyUploaded)
        api::notePartialSuccess("Some translations were not uploaded", Error{}, api::PartialLine::silent);
    else if (errorOccurred)
        api::noteNothingDone("No translation was uploaded", api::commonFailure(failures));
}

}  // namespace

void registerTranslationCommands(cli::Command& root) {
    cli::Command& translation = root.at("translation");

    auto& upload = translation.add("upload", "Upload translation");
    upload.writes = true;
    upload.prints = json::prints<json::List<records::Response>>();
    upload.longHelp = kUploadLong;
    upload.flags().addText("filepath", "", "", "Path of the file containing the translations");
    upload.flags().addText("format", "", "json-array", "Format of the file. Currently, only json-array is supported");
    upload.flags().addBool("stop-on-error", "", false, "Stop updating translation after first error");
    upload.markRequired("filepath");
    auto& options = upload.handle(runUploadTranslation);
    upload.bind("filepath", options.filepath);
    upload.bind("format", options.format);
    upload.bind("stop-on-error", options.stopOnError);
}

}  // namespace zem::cmd
