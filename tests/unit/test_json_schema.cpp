// The shape of printed values read from field tables: the key tree, the names `--fields`
// accepts and the JSON Schema of a command's output.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/schema.hpp"
#include "records/instruction.hpp"
#include "records/order.hpp"

namespace zem::json {

// A record with one member of every kind a field table holds.
struct schemaLeaf {
    std::string Name;
    JSONNullInt64 Count;
};
constexpr auto fieldTable(Tag<schemaLeaf>) {
    return std::tuple{
        field("name", &schemaLeaf::Name),
        field("count", &schemaLeaf::Count),
    };
}

struct schemaBase {
    std::int32_t ID = 0;
};
constexpr auto fieldTable(Tag<schemaBase>) {
    return std::tuple{field("id", &schemaBase::ID)};
}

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
    std::string Detail;
};
constexpr auto fieldTable(Tag<schemaProbe>) {
    return std::tuple{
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

TEST(JsonSchema, ListsDottedNamesWithTheirTypesInPrintedOrder) {
    const TypeInfo probe = describe<schemaProbe>();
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
        {"labels", "map of string"},
        {"detail", "string"},
    };
    std::vector<std::pair<std::string, std::string>> got;
    for (const FieldName& name : fieldNames(probe)) got.emplace_back(name.name, name.typeWords);
    EXPECT_EQ(got, want);
}

TEST(JsonSchema, FindsThePrintedRecordOfRecordsAndListsOnly) {
    const TypeInfo record = describe<schemaLeaf>();
    const TypeInfo list = describe<List<schemaLeaf>>();
    const TypeInfo plainList = describe<std::vector<std::int32_t>>();
    const TypeInfo text = describe<std::string>();
    ASSERT_NE(printedRecord(record), nullptr);
    EXPECT_EQ(printedRecord(record)->fields.size(), 2u);
    ASSERT_NE(printedRecord(list), nullptr);
    EXPECT_EQ(printedRecord(list)->fields[0].key, "name");
    EXPECT_TRUE(list.nullable);
    EXPECT_EQ(printedRecord(plainList), nullptr);
    EXPECT_EQ(printedRecord(text), nullptr);
}

TEST(JsonSchema, WritesDraft2020SchemaWithRangesNullsFormatsAndNesting) {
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
      "type": "object",
      "additionalProperties": {
        "type": "string"
      }
    },
    "detail": {
      "type": "string"
    }
  },
  "additionalProperties": false
})";
    EXPECT_EQ(schemaText(describe<schemaProbe>(), "probe"), want);
}

TEST(JsonSchema, ListSchemaWrapsTheRecordSchema) {
    const std::string list = schemaText(describe<List<schemaLeaf>>(), "list of leaves");
    const std::string record = schemaText(describe<schemaLeaf>(), "leaf");
    EXPECT_TRUE(list.starts_with(R"({
  "$schema": "https://json-schema.org/draft/2020-12/schema",
  "title": "list of leaves",
  "type": [
    "array",
    "null"
  ],
  "items": {
    "type": "object",)"))
        << list;
    // The record's own keywords, one level deeper.
    const std::string recordBody = record.substr(record.find("\"required\""));
    std::string indented;
    for (char c : recordBody) {
        indented += c;
        if (c == '\n') indented += "  ";
    }
    EXPECT_NE(list.find(indented.substr(0, indented.size() - 1)), std::string::npos) << list;
}

TEST(JsonSchema, DescribesEveryMemberOfRealRecords) {
    // Every key of the table reaches the key tree, nested records included.
    const TypeInfo order = describe<records::order>();
    ASSERT_EQ(order.kind, TypeInfo::Kind::object);
    EXPECT_EQ(order.fields.size(), detail::fieldKeys<records::order>().size());
    const TypeInfo instruction = describe<records::instruction>();
    EXPECT_EQ(instruction.fields.size(), detail::fieldKeys<records::instruction>().size());
    std::size_t nested = 0;
    for (const FieldName& name : fieldNames(instruction)) nested += name.name.find('.') != std::string::npos;
    EXPECT_GT(nested, 0u);
}

}  // namespace
}  // namespace zem::json
