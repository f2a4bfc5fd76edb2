// Shaping printed results: `--fields` checked against the record and applied to our writer's
// compact text, and a list split into one compact line per record.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/codec.hpp"
#include "json/describe.hpp"
#include "json/shape.hpp"
#include "records/instruction.hpp"

namespace zem::json {

// Checks how compact JSON text is cut down, split and filtered after a record has been encoded.
// FieldSelection::parse checks names against the record type, and project then keeps the chosen
// parts of the text; forEachElement hands out the elements of a list. OptionShaper::make takes the
// field, filter and line options together and sends finished text to a callback. A shaper is
// driven here either by one value() call or by a row of element() calls closed with endList().
// sample() supplies text whose strings hold brackets, commas and quotes.
struct shapeStep {
    std::int32_t ID = 0;
    std::string Name;
    JSONNullString Note;
};
constexpr auto fieldTable(Tag<shapeStep>) {
    return Fields{
        field("id", &shapeStep::ID),
        field("name", &shapeStep::Name),
        field("note", &shapeStep::Note),
    };
}

struct shapeRecord {
    std::int32_t ID = 0;
    std::string Name;
    double Ratio = 0;
    shapeStep Main;
    List<shapeStep> Steps;
    std::map<std::string, std::string> Labels;
    List<std::int32_t> IDs;
};
// Key order here decides the order of projected keys and of the valid fields in error messages.
// labels and ids offer no dotted names, because a map and a list of numbers have no record below
// them.
constexpr auto fieldTable(Tag<shapeRecord>) {
    return Fields{
        field("id", &shapeRecord::ID),         field("name", &shapeRecord::Name),   field("ratio", &shapeRecord::Ratio),
        field("main", &shapeRecord::Main),     field("steps", &shapeRecord::Steps), field("labels", &shapeRecord::Labels),
        field("ids", &shapeRecord::IDs),
    };
}

namespace {

cli::PrintedRecord recordType() { return printedRecord<shapeRecord>(); }

shapeRecord sample() {
    shapeRecord r;
    r.ID = 7;
    // Quotes, a comma and brackets inside a text: code that looked for structure without tracking
    // strings would end the value too early.
    r.Name = "A & B <x> \"q\" ,}]{[";
    r.Ratio = 0.1;
    r.Main = {1, "main", {"<b>", true}};
    r.Steps = std::vector<shapeStep>{{2, "first", {}}, {3, "sec\nond", {"x,y", true}}};
    // The key k.name has a dot of its own and the key name equals a record key, so map keys could
    // be mistaken for field names if the map were not copied whole.
    r.Labels = {{"k.name", "v"}, {"name", "w"}};
    r.IDs = std::vector<std::int32_t>{4, 5};
    return r;
}

std::string compactOf(const auto& value) { return encodeCompact(value, EscapeHTML::no); }

TEST(JsonShape, ProjectsSelectedKeysInRecordOrder) {
    const std::string record = compactOf(sample());
    // The default record has no steps, so its list is null and not [], and projection has to keep
    // that difference.
    const std::string list = compactOf(std::vector<shapeRecord>{sample(), shapeRecord{}});
    struct Case {
        const char* name;
        std::string fields;
        std::string input;
        std::string want;
    };
    // A member named whole beats its dotted names in either order: steps.id,steps and
    // steps,steps.id both keep the full steps value. Otherwise the nested record is cut down too,
    // so main.name,id gives {"id":7,"main":{"name":"main"}}. Empty names between commas are
    // skipped and repeats count once.
    const Case cases[] = {
        {"one key", "id", record, R"({"id":7})"},
        {"record order whatever the order given", "ratio,id", record, R"({"id":7,"ratio":0.1})"},
        {"text copied as written", "name", record, R"({"name":"A & B <x> \"q\" ,}]{["})"},
        {"html-escaped nullable text stays escaped", "main.note", record, R"({"main":{"note":"\u003cb\u003e"}})"},
        {"dotted into a record", "main.name,id", record, R"({"id":7,"main":{"name":"main"}})"},
        {"dotted into a list of records", "steps.id,steps.note", record,
         R"({"steps":[{"id":2,"note":null},{"id":3,"note":"x,y"}]})"},
        {"whole member wins over a dotted one", "steps.id,steps", record, R"({"steps":)" + compactOf(sample().Steps) + "}"},
        {"dotted after whole changes nothing", "steps,steps.id", record, R"({"steps":)" + compactOf(sample().Steps) + "}"},
        {"a map is kept whole", "labels", record, R"({"labels":{"k.name":"v","name":"w"}})"},
        {"repeated and empty names", ",id,,id,", record, R"({"id":7})"},
        {"absent list stays null", "steps.name", compactOf(shapeRecord{}), R"({"steps":null})"},
        {"each record of a list", "id,steps.name", list,
         R"([{"id":7,"steps":[{"name":"first"},{"name":"sec\nond"}]},{"id":0,"steps":null}])"},
        {"empty list", "id", "[]", "[]"},
        {"absent list", "id", "null", "null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto selection = FieldSelection::parse(c.fields, recordType());
        ASSERT_TRUE(selection.has_value()) << selection.error().message;
        const auto projected = selection->project(c.input);
        ASSERT_TRUE(projected.has_value()) << projected.error().message;
        EXPECT_EQ(*projected, c.want);
    }
}

TEST(JsonShape, AllKeysGiveTheUnshapedBytes) {
    // Selecting every key of a real record reproduces the printed text byte for byte, in the
    // compact and in the indented layout.
    records::instructionWithSteps rec;
    const auto decoded = decode(
        R"({"id":12345,"name":"Fräse <3> & \u2028","versionNumber":3,"steps":[{"id":1,"name":"s","rows":[{"id":9,
            "interactions":[{"id":4,"label":"a\"b"}]}]}],"availableLocales":null,"createdAt":"2018-10-04T10:35:52.98456Z"})",
        rec);
    ASSERT_TRUE(decoded.has_value()) << decoded.error().message;
    const cli::PrintedRecord type = printedRecord<records::instructionWithSteps>();
    std::string all;
    // Naming a key keeps its whole value, so dotted names are not needed here. The comma left at
    // the end makes an empty name, which parse ignores.
    for (const cli::PrintedKey& key : type.keys()) all += std::string(key.name) + ",";
    const auto selection = FieldSelection::parse(all, type);
    ASSERT_TRUE(selection.has_value()) << selection.error().message;
    const std::string compact = compactOf(rec);
    const auto projected = selection->project(compact);
    ASSERT_TRUE(projected.has_value()) << projected.error().message;
    EXPECT_EQ(*projected, compact);
    const auto indented = marshalIndent(rec, "", "  ", EscapeHTML::no);
    ASSERT_TRUE(indented.has_value());
    // Indenting the projected text must equal encoding with indentation directly, so shaped output
    // can be laid out from compact text without going back to the record.
    EXPECT_EQ(indentJSON(*projected, "", "  "), *indented);
}

TEST(JsonShape, RefusesNamesTheRecordDoesNotHave) {
    const std::string valid =
        "valid fields: id, name, ratio, main, main.id, main.name, main.note, steps, steps.id, steps.name, "
        "steps.note, labels, ids";
    struct Case {
        const char* fields;
        const char* bad;
    };
    // The message quotes the name that fails: in id,title the id is accepted and title is
    // reported.
    const Case cases[] = {
        {"id,title", "title"},        // not a key
        {"ID", "ID"},                 // matched exactly, letter case included
        {"id.value", "id.value"},     // dotted into a number
        {"labels.name", "labels.name"},  // dotted into a map
        {"ids.x", "ids.x"},           // dotted into a list of numbers
        {"steps.title", "steps.title"},  // not a key of the nested record
        {"steps.", "steps."},         // nothing after the dot
        {" id", " id"},               // blanks are part of the name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        const auto selection = FieldSelection::parse(c.fields, recordType());
        ASSERT_FALSE(selection.has_value());
        EXPECT_EQ(selection.error().message, std::string("Unknown field \"") + c.bad + "\" in --fields; " + valid);
    }
}

TEST(JsonShape, SplitsAListIntoItsElements) {
    struct Case {
        const char* name;
        std::string input;
        std::vector<std::string> want;
    };
    // The commas and brackets inside "x,]" and "}" must not split an element, and the escaped
    // quote in "two\"" must not end its text. null counts as a list without elements and gives
    // success.
    const Case cases[] = {
        {"records", R"([{"a":"x,]"},{"a":[1,{"b":"}"}]},{}])", {R"({"a":"x,]"})", R"({"a":[1,{"b":"}"}]})", "{}"}},
        {"scalars", R"([1,"two\"",null,true,-0.5e3])", {"1", R"("two\"")", "null", "true", "-0.5e3"}},
        {"empty", "[]", {}},
        {"absent", "null", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> got;
        const auto split = forEachElement(c.input, [&](std::string_view element) { got.emplace_back(element); });
        ASSERT_TRUE(split.has_value()) << split.error().message;
        EXPECT_EQ(got, c.want);
    }
}

TEST(JsonShape, ReportsCutOrForeignTextInsteadOfReadingPastIt) {
    const auto selection = FieldSelection::parse("id", recordType());
    ASSERT_TRUE(selection.has_value());
    // In turn: an object cut before its }, a text without its closing quote, a list cut after a
    // comma, a stray x after the end, empty input, and a key with no value. In the second, the }
    // belongs to the open text, so the scan must notice the end of input inside it.
    for (const std::string text : {R"({"id":1)", R"({"id":"1})", R"([{"id":1},)", R"({"id":1}x)", "", R"({"id")"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(selection->project(text).has_value());
    }
    // An object is refused here although project accepts one, since it has no list elements to
    // hand out. In ["a] the ] is part of the text and does not close the list.
    for (const std::string text : {"{}", "[1,", "[1]x", "[\"a]"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(forEachElement(text, [](std::string_view) {}).has_value());
    }
}

struct ShaperCase {
    const char* name;
    ShapeOptions options;
    // The result handed over whole, or element by element when `pieces` is set.
    std::vector<std::string> pieces;
    // Decides the path in shape(): true passes pieces[0] to value(), false passes the pieces to
    // element() and finishes with endList().
    bool whole = true;
    std::string want;
};

// Runs `options` over the compact text of `pieces` and returns what was printed, or the error.
Result<std::string> shape(const ShapeOptions& options, const cli::Prints& prints, const std::vector<std::string>& pieces,
                          bool whole) {
    // Declared before the shaper, whose callback writes into it by reference, so it outlives the
    // shaper.
    std::string printed;
    auto shaper = OptionShaper::make(options, prints, "zem thing ls", [&](std::string_view text) { printed += text; });
    if (!shaper) return std::unexpected(shaper.error());
    if (whole) {
        if (auto done = (*shaper)->value(pieces.at(0)); !done) return std::unexpected(done.error());
        return printed;
    }
    for (const std::string& piece : pieces) {
        if (auto done = (*shaper)->element(piece); !done) return std::unexpected(done.error());
    }
    // Needed even with no pieces: it completes the output, which is [] for an empty list. A filter
    // over the whole list also has to wait for it.
    if (auto done = (*shaper)->endList(); !done) return std::unexpected(done.error());
    return printed;
}

TEST(JsonShape, OptionsPrintWholeResultsAndListsArrivingInPieces) {
    const shapeRecord a = sample();
    shapeRecord b;
    b.ID = 8;
    b.Name = "b";
    const std::string list = compactOf(std::vector<shapeRecord>{a, b});
    const std::vector<std::string> pieces = {compactOf(a), compactOf(b)};
    const auto indented = [](const auto& v) { return *marshalIndent(v, "", "  ", EscapeHTML::no) + "\n"; };
    // Fields are applied before the filter: with name selected, .[] | keys sees records of one key
    // and gives ["name"] twice. With ndjson the filter runs on single records, so .id, .name over
    // two records prints four lines. Without it the filter sees the pieces as one list, so
    // map(.id) works.
    const ShaperCase cases[] = {
        {"fields of a record", {.fields = "id,name"}, {compactOf(a)}, true,
         "{\n  \"id\": 7,\n  \"name\": \"A & B <x> \\\"q\\\" ,}]{[\"\n}\n"},
        {"fields of a list in pieces", {.fields = "id"}, pieces, false, "[\n  {\n    \"id\": 7\n  },\n  {\n    \"id\": 8\n  }\n]\n"},
        {"no pieces", {.fields = "id"}, {}, false, "[]\n"},
        {"filter on the whole list", {.jq = "map(.id)"}, pieces, false, "[\n  7,\n  8\n]\n"},
        {"fields then filter", {.fields = "name", .jq = ".[] | keys"}, {list}, true,
         "[\n  \"name\"\n]\n[\n  \"name\"\n]\n"},
        {"raw strings", {.jq = ".[].name", .raw = true}, {list}, true, "A & B <x> \"q\" ,}]{[\nb\n"},
        {"lines as they arrive", {.ndjson = true}, pieces, false, pieces[0] + "\n" + pieces[1] + "\n"},
        {"lines of a whole list", {.ndjson = true}, {list}, true, pieces[0] + "\n" + pieces[1] + "\n"},
        {"lines of an absent list", {.ndjson = true}, {"null"}, true, ""},
        {"lines with fields", {.fields = "id,main.id", .ndjson = true}, pieces, false,
         "{\"id\":7,\"main\":{\"id\":1}}\n{\"id\":8,\"main\":{\"id\":0}}\n"},
        {"lines with a filter per record", {.jq = ".id, .name", .raw = true, .ndjson = true}, pieces, false,
         "7\nA & B <x> \"q\" ,}]{[\n8\nb\n"},
        {"all keys give the unshaped text", {.fields = "id,name,ratio,main,steps,labels,ids"}, {list}, true,
         indented(std::vector<shapeRecord>{a, b})},
    };
    for (const ShaperCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The type is a list even where the piece is a single record. The ndjson cases depend on
        // it, as make refuses that option for a type that prints no list.
        const auto printed = shape(c.options, prints<List<shapeRecord>>(), c.pieces, c.whole);
        ASSERT_TRUE(printed.has_value()) << printed.error().message;
        EXPECT_EQ(*printed, c.want);
    }
}

TEST(JsonShape, RefusesOptionsTheCommandCannotTakeBeforeAnythingIsPrinted) {
    struct Case {
        const char* name;
        ShapeOptions options;
        cli::Prints prints;
        std::string message;
    };
    // These checks need just the options and what the command prints, so make can refuse before a
    // result exists. Field names for a list are checked against its element record, as the unknown
    // field case shows.
    const Case cases[] = {
        {"fields on a command printing nothing", {.fields = "id"}, printsNothing(),
         "Flag --fields does not apply to \"zem thing ls\": it prints no record"},
        {"fields on raw JSON", {.fields = "id"}, printsRaw(),
         "Flag --fields does not apply to \"zem thing ls\": it prints no record"},
        {"filter on a download", {.jq = "."}, printsFile(), "Flag --jq does not apply to \"zem thing ls\": it prints no JSON"},
        {"lines of one record", {.ndjson = true}, prints<shapeRecord>(),
         "Flag --ndjson does not apply to \"zem thing ls\": it prints no list"},
        {"raw without a filter", {.raw = true}, prints<shapeRecord>(),
         "Flag --raw needs --jq: it prints the filter's string results bare"},
        {"unknown field", {.fields = "nope"}, prints<List<shapeRecord>>(),
         "Unknown field \"nope\" in --fields; valid fields: id, name, ratio, main, main.id, main.name, main.note, steps, "
         "steps.id, steps.name, steps.note, labels, ids"},
        {"bad filter", {.jq = ".["}, prints<shapeRecord>(),
         "Invalid --jq filter: syntax error, unexpected $end (Unix shell quoting issues?) at <top-level>, line 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A call of this callback fails the test, since a refused option must leave the output
        // empty.
        const auto shaper = OptionShaper::make(c.options, c.prints, "zem thing ls", [](std::string_view) {
            ADD_FAILURE() << "printed";
        });
        ASSERT_FALSE(shaper.has_value());
        EXPECT_EQ(shaper.error().message, c.message);
    }
}

TEST(JsonShape, AFilterFailingOnAWholeResultPrintsNothing) {
    std::string printed;
    // The filter gives 7 for the first record and fails on the second. printed must still be empty
    // at the end, so the 7 may not be passed on before the filter has finished.
    auto shaper = OptionShaper::make({.jq = ".[] | if .id == 8 then error(\"eight\") else .id end"},
                                     prints<List<shapeRecord>>(), "zem thing ls",
                                     [&](std::string_view text) { printed += text; });
    ASSERT_TRUE(shaper.has_value());
    shapeRecord b;
    b.ID = 8;
    // Both calls succeed although the second record is the one the filter fails on, because this
    // filter works on the whole list and runs at endList().
    ASSERT_TRUE((*shaper)->element(compactOf(sample())).has_value());
    ASSERT_TRUE((*shaper)->element(compactOf(b)).has_value());
    std::string message;
    // The error is expected as a thrown Fatal and not in the returned result. If nothing were
    // thrown, message would stay empty and the check below would fail.
    try {
        (void)(*shaper)->endList();
    } catch (const Fatal& f) {
        message = f.message;
    }
    EXPECT_EQ(message, "jq: error: eight");
    EXPECT_EQ(printed, "");
}

TEST(JsonShape, ListsTheNamesFieldsAccepts) {
    EXPECT_EQ(fieldListing(printedRecord<shapeStep>()), "id\nname\nnote\n");
}

}  // namespace
}  // namespace zem::json
