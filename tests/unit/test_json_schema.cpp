// What a command prints, spelled out from the field tables: the names `--fields` accepts and
// the JSON Schema of the output.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli/command.hpp"
#include "json/describe.hpp"
#include "json/schema.hpp"
#include "records/instruction.hpp"
#include "records/order.hpp"

namespace zem::json {

// A record with one member of every kind a field table holds.
struct schemaLeaf {
    std::string Name;
    JSONNullInt64 Count;
};
// Pairs each printed key with a member. The order of the fields here is the order in which keys
// are listed and required, so moving a line changes the expected texts below.
constexpr auto fieldTable(Tag<schemaLeaf>) {
    return Fields{
        field("name", &schemaLeaf::Name),
        field("count", &schemaLeaf::Count),
    };
}

// A base whose key is printed flat: embed<schemaBase>() in the probe's table yields id as its
// first key, with no nested object around it.
struct schemaBase {
    std::int32_t ID = 0;
};
constexpr auto fieldTable(Tag<schemaBase>) {
    return Fields{field("id", &schemaBase::ID)};
}

// The integer widths give different ranges, JSONNullString and JSONNullTime add null to the type,
// and the nested record and the list of records make the description go one level down.
struct schemaProbe : schemaBase {
    std::uint32_t Size = 0;
    std::uint64_t Wide = 0;
    bool Done = false;
    double Ratio = 0;
    JSONNullString Note;
    JSONNullObject Raw;
    JSONNullTime Seen;
    CustomTimeFormat Made;
    schemaLeaf Leaf;
    List<schemaLeaf> Leaves;
    List<std::int32_t> IDs;
    std::map<std::string, std::string> Labels;
    // Marked Omit::whenEmpty in the table, so the schema lists it under properties but leaves it
    // out of required.
    std::string Detail;
};
constexpr auto fieldTable(Tag<schemaProbe>) {
    return Fields{
        embed<schemaBase>(),
        field("size", &schemaProbe::Size),
        field("wide", &schemaProbe::Wide),
        field("done", &schemaProbe::Done),
        field("ratio", &schemaProbe::Ratio),
        field("note", &schemaProbe::Note),
        field("raw", &schemaProbe::Raw),
        field("seen", &schemaProbe::Seen),
        field("made", &schemaProbe::Made),
        field("leaf", &schemaProbe::Leaf),
        field("leaves", &schemaProbe::Leaves),
        field("ids", &schemaProbe::IDs),
        field("labels", &schemaProbe::Labels),
        field("detail", &schemaProbe::Detail, Omit::whenEmpty),
    };
}

namespace {

// Nested names follow directly after their parent, and a list passes its element's names through
// without an index, as in leaves.name. A map and a list of integers have no names below them, so
// labels and ids stand alone.
TEST(JsonSchema, ListsDottedNamesWithTheirTypesInPrintedOrder) {
    const std::vector<std::pair<std::string, std::string>> want = {
        {"id", "integer"},
        {"size", "integer"},
        {"wide", "integer"},
        {"done", "boolean"},
        {"ratio", "number"},
        {"note", "string or null"},
        {"raw", "any JSON value"},
        {"seen", "date-time or null"},
        {"made", "date-time"},
        {"leaf", "object"},
        {"leaf.name", "string"},
        {"leaf.count", "integer or null"},
        {"leaves", "list of object or null"},
        {"leaves.name", "string"},
        {"leaves.count", "integer or null"},
        {"ids", "list of integer or null"},
        {"labels", "map"},
        {"detail", "string"},
    };
    std::vector<std::pair<std::string, std::string>> got;
    for (const FieldName& name : fieldNames(printedRecord<schemaProbe>())) got.emplace_back(name.name, name.typeWords);
    EXPECT_EQ(got, want);
}

// Output that is not JSON gives an empty optional. Raw JSON has a schema, but one with no type or
// properties, since nothing is known about its shape.
TEST(JsonSchema, CommandsThatPrintNoJSONHaveNoSchema) {
    EXPECT_FALSE(schemaText(printsNothing(), "x").has_value());
    EXPECT_FALSE(schemaText(printsFile(), "x").has_value());
    EXPECT_EQ(schemaText(printsRaw(), "raw"),
              "{\n  \"$schema\": \"https://json-schema.org/draft/2020-12/schema\",\n  \"title\": \"raw\"\n}");
}

TEST(JsonSchema, WritesDraft2020SchemaWithRangesNullsFormatsAndNesting) {
    // The bounds come from the member types: std::int32_t gives -2147483648 to 2147483647, and the
    // maximum of wide is beyond the signed 64-bit range, so it must be written as unsigned. raw
    // accepts any value and so has an empty schema. A List can be null, hence the pair of array
    // and null.
    const std::string want = R"({
  "$schema": "https://json-schema.org/draft/2020-12/schema",
  "title": "probe",
  "type": "object",
  "required": [
    "id",
    "size",
    "wide",
    "done",
    "ratio",
    "note",
    "raw",
    "seen",
    "made",
    "leaf",
    "leaves",
    "ids",
    "labels"
  ],
  "properties": {
    "id": {
      "type": "integer",
      "minimum": -2147483648,
      "maximum": 2147483647
    },
    "size": {
      "type": "integer",
      "minimum": 0,
      "maximum": 4294967295
    },
    "wide": {
      "type": "integer",
      "minimum": 0,
      "maximum": 18446744073709551615
    },
    "done": {
      "type": "boolean"
    },
    "ratio": {
      "type": "number"
    },
    "note": {
      "type": [
        "string",
        "null"
      ]
    },
    "raw": {},
    "seen": {
      "type": [
        "string",
        "null"
      ],
      "format": "date-time"
    },
    "made": {
      "type": "string",
      "format": "date-time"
    },
    "leaf": {
      "type": "object",
      "required": [
        "name",
        "count"
      ],
      "properties": {
        "name": {
          "type": "string"
        },
        "count": {
          "type": [
            "integer",
            "null"
          ],
          "minimum": -9223372036854775808,
          "maximum": 9223372036854775807
        }
      },
      "additionalProperties": false
    },
    "leaves": {
      "type": [
        "array",
        "null"
      ],
      "items": {
        "type": "object",
        "required": [
          "name",
          "count"
        ],
        "properties": {
          "name": {
            "type": "string"
          },
          "count": {
            "type": [
              "integer",
              "null"
            ],
            "minimum": -9223372036854775808,
            "maximum": 9223372036854775807
          }
        },
        "additionalProperties": false
      }
    },
    "ids": {
      "type": [
        "array",
        "null"
      ],
      "items": {
        "type": "integer",
        "minimum": -2147483648,
        "maximum": 2147483647
      }
    },
    "labels": {
      "type": "object"
    },
    "detail": {
      "type": "string"
    }
  },
  "additionalProperties": false
})";
    EXPECT_EQ(schemaText(prints<schemaProbe>(), "probe"), want);
}

// Builds the expected text from the record's schema: a fixed head, the record's keywords moved two
// spaces right, then the closing braces of items and of the whole.
TEST(JsonSchema, ListSchemaWrapsTheRecordSchema) {
    const std::string list = *schemaText(prints<List<schemaLeaf>>(), "list of leaves");
    const std::string record = *schemaText(prints<schemaLeaf>(), "leaf");
    const std::string head = R"({
  "$schema": "https://json-schema.org/draft/2020-12/schema",
  "title": "list of leaves",
  "type": [
    "array",
    "null"
  ],
  "items": {
)";
    ASSERT_TRUE(list.starts_with(head)) << list;
    // The record's own keywords, one level deeper.
    std::string recordBody = record.substr(record.find("  \"type\""));
    // With the last } gone the body ends in a newline. The loop below adds two spaces after it,
    // and these indent the } that closes items.
    recordBody.pop_back();  // its closing brace
    std::string indented;
    for (char c : recordBody) {
        indented += c;
        if (c == '\n') indented += "  ";
    }
    // The loop indents after a newline, so the first line needs its two spaces added here.
    EXPECT_EQ(list, head + "  " + indented + "}\n}") << list;
}

TEST(JsonSchema, ALeafThatPrintsOneOfTwoRecordsOffersBoth) {
    // Captured by reference below, so changing it later switches the record the predicate picks:
    // false is the first, true the second.
    bool second = false;
    const cli::Prints either = printsEither<schemaBase, schemaLeaf>([&](const cli::Command&) { return second; });
    const std::string schema = *schemaText(either, "either");
    // Without a run there are no flags to decide by, so the schema offers both records under
    // oneOf, each titled with its record name.
    EXPECT_TRUE(schema.starts_with(R"({
  "$schema": "https://json-schema.org/draft/2020-12/schema",
  "title": "either",
  "oneOf": [
    {
      "title": "schemaBase",
      "type": "object",
      "required": [
        "id"
      ],)")) << schema;
    EXPECT_NE(schema.find(R"(    {
      "title": "schemaLeaf",
      "type": "object",
      "required": [
        "name",
        "count"
      ],)"), std::string::npos) << schema;

    // A run prints the record its flags choose, and no longer a choice.
    const cli::Command cmd;
    EXPECT_EQ(either.forRun(cmd).record.name, "schemaBase");
    second = true;
    // forRun settles the choice: the chosen record ends up in record, and other is left without
    // keys. A Prints in that state gives the same schema as prints<schemaLeaf>(), with no oneOf.
    const cli::Prints run = either.forRun(cmd);
    EXPECT_EQ(run.record.name, "schemaLeaf");
    EXPECT_EQ(run.other.keys, nullptr);
    EXPECT_EQ(schemaText(run, "leaf"), schemaText(prints<schemaLeaf>(), "leaf"));
}

TEST(JsonSchema, DescribesEveryMemberOfRealRecords) {
    // Every key of the table reaches the key tree, nested records included.
    EXPECT_EQ(printedRecord<records::order>().keys().size(), detail::fieldKeys<records::order>().size());
    const auto names = fieldNames(printedRecord<records::instructionWithSteps>());
    const auto has = [&](std::string_view name) {
        return std::any_of(names.begin(), names.end(), [&](const FieldName& n) { return n.name == name; });
    };
    EXPECT_TRUE(has("steps.rows.interactions.interactionTags"));
    // Shows that has can also answer no, so the check above is not met by just any name.
    EXPECT_FALSE(has("steps.rows.interactions.interactionTags.x"));
}

}  // namespace
}  // namespace zem::json
