// Shaping printed results: `--fields` checked against the record and applied to our writer's
// compact text, and a list split into one compact line per record.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/codec.hpp"
#include "json/schema.hpp"
#include "json/shape.hpp"
#include "records/instruction.hpp"

namespace zem::json {

struct shapeStep {
    std::int32_t ID = 0;
    std::string Name;
    JSONNullString Note;
};
constexpr auto fieldTable(Tag<shapeStep>) {
    return std::tuple{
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
constexpr auto fieldTable(Tag<shapeRecord>) {
    return std::tuple{
        field("id", &shapeRecord::ID),         field("name", &shapeRecord::Name),   field("ratio", &shapeRecord::Ratio),
        field("main", &shapeRecord::Main),     field("steps", &shapeRecord::Steps), field("labels", &shapeRecord::Labels),
        field("ids", &shapeRecord::IDs),
    };
}

namespace {

const TypeInfo& recordType() {
    static const TypeInfo type = describe<shapeRecord>();
    return type;
}

shapeRecord sample() {
    shapeRecord r;
    r.ID = 7;
    r.Name = "A & B <x> \"q\" ,}]{[";
    r.Ratio = 0.1;
    r.Main = {1, "main", {"<b>", true}};
    r.Steps = std::vector<shapeStep>{{2, "first", {}}, {3, "sec\nond", {"x,y", true}}};
    r.Labels = {{"k.name", "v"}, {"name", "w"}};
    r.IDs = std::vector<std::int32_t>{4, 5};
    return r;
}

std::string compactOf(const auto& value) { return encodeCompact(value, EscapeHTML::no); }

TEST(JsonShape, ProjectsSelectedKeysInRecordOrder) {
    const std::string record = compactOf(sample());
    const std::string list = compactOf(std::vector<shapeRecord>{sample(), shapeRecord{}});
    struct Case {
        const char* name;
        std::string fields;
        std::string input;
        std::string want;
    };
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
    const TypeInfo type = describe<records::instructionWithSteps>();
    std::string all;
    for (const FieldInfo& field : type.fields) all += std::string(field.key) + ",";
    const auto selection = FieldSelection::parse(all, type);
    ASSERT_TRUE(selection.has_value()) << selection.error().message;
    const std::string compact = compactOf(rec);
    const auto projected = selection->project(compact);
    ASSERT_TRUE(projected.has_value()) << projected.error().message;
    EXPECT_EQ(*projected, compact);
    const auto indented = marshalIndent(rec, "", "  ", EscapeHTML::no);
    ASSERT_TRUE(indented.has_value());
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
    for (const std::string text : {R"({"id":1)", R"({"id":"1})", R"([{"id":1},)", R"({"id":1}x)", "", R"({"id")"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(selection->project(text).has_value());
    }
    for (const std::string text : {"{}", "[1,", "[1]x", "[\"a]"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(forEachElement(text, [](std::string_view) {}).has_value());
    }
}

}  // namespace
}  // namespace zem::json
