// The printed key tree of a record, read from its field table: key names in printed order,
// embedded records flattened, the value kind of each member, lists, null and nested records.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/describe.hpp"

namespace zem::json {
namespace {

// A single key keeps the nested tree short enough to check completely through the children member
// of Whole.
struct Leaf {
    std::int32_t ID = 0;
};
constexpr auto fieldTable(Tag<Leaf>) { return Fields{field("id", &Leaf::ID)}; }

struct Base {
    std::string Name;
};
constexpr auto fieldTable(Tag<Base>) { return Fields{field("name", &Base::Name)}; }

// Takes one member of each kind the tree can report, in plain, nullable and list form, plus a base
// whose key must appear as if it were declared here.
struct Whole : Base {
    bool Done = false;
    std::uint32_t Revision = 0;
    double Ratio = 0;
    JSONNullString Note;
    JSONNullInt64 Parent;
    JSONNullTime Due;
    CustomTimeFormat Created;
    JSONNullObject Extra;
    Value Settings;
    Map<std::string> Labels;
    List<std::string> Tags;
    std::optional<Leaf> Owner;
    List<Leaf> Children;
};
// The printed order is the order of this table. Embedding Base first puts "name" at the front, and
// with the 13 fields after it the tree has 14 keys; adding a field means extending the expected
// list and the count of 14 in the tests.
constexpr auto fieldTable(Tag<Whole>) {
    return Fields{
        embed<Base>(),
        field("done", &Whole::Done),
        field("revision", &Whole::Revision),
        field("ratio", &Whole::Ratio),
        field("note", &Whole::Note),
        field("parent", &Whole::Parent),
        field("due", &Whole::Due),
        field("created", &Whole::Created),
        field("extra", &Whole::Extra),
        field("settings", &Whole::Settings),
        field("labels", &Whole::Labels),
        field("tags", &Whole::Tags),
        field("owner", &Whole::Owner),
        field("children", &Whole::Children),
    };
}

TEST(PrintedKeys, FollowTheFieldTableWithTheKindOfEveryMember) {
    using K = cli::ValueKind;
    struct Want {
        std::string name;
        K kind;
        // For a list, the kind describes the elements: tags is text with this flag set, not a kind
        // of its own.
        bool list;
        // Follows the declared type: optional lists and maps count as nullable, while settings
        // does not, although a generic value can itself hold null.
        bool nullable;
        // Stays empty unless the kind is record, where it names the type of the nested record.
        std::string record;
    };
    // clang-format off
    const std::vector<Want> want = {
        {"name",     K::text,    false, false, ""},
        {"done",     K::boolean, false, false, ""},
        {"revision", K::integer, false, false, ""},
        {"ratio",    K::number,  false, false, ""},
        {"note",     K::text,    false, true,  ""},
        {"parent",   K::integer, false, true,  ""},
        {"due",      K::time,    false, true,  ""},
        {"created",  K::time,    false, false, ""},
        {"extra",    K::any,     false, true,  ""},
        {"settings", K::any,     false, false, ""},
        {"labels",   K::map,     false, true,  ""},
        {"tags",     K::text,    true,  true,  ""},
        {"owner",    K::record,  false, true,  "Leaf"},
        {"children", K::record,  true,  true,  "Leaf"},
    };
    // clang-format on
    const auto keys = printedKeys<Whole>();
    // Has to stop the test on a mismatch, because the loop uses the same index for both sequences.
    ASSERT_EQ(keys.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(want[i].name);
        EXPECT_EQ(keys[i].name, want[i].name);
        EXPECT_EQ(keys[i].kind, want[i].kind);
        EXPECT_EQ(keys[i].list, want[i].list);
        EXPECT_EQ(keys[i].nullable, want[i].nullable);
        EXPECT_EQ(keys[i].record.name, want[i].record);
    }
    // The last key is children. Its record carries a function, so the nested keys are obtained by
    // calling it.
    const auto nested = keys.back().record.keys();
    ASSERT_EQ(nested.size(), 1u);
    EXPECT_EQ(nested[0].name, "id");
    EXPECT_EQ(nested[0].kind, K::integer);
    // Built once: a second reading gives the same keys.
    EXPECT_EQ(printedKeys<Whole>().data(), keys.data());
}

TEST(PrintedKeys, DeclarationsTellARecordFromAListOfIt) {
    const cli::Prints one = prints<Whole>();
    EXPECT_EQ(one.kind, cli::PrintsKind::record);
    EXPECT_EQ(one.record.name, "Whole");
    const cli::Prints many = prints<List<Whole>>();
    EXPECT_EQ(many.kind, cli::PrintsKind::list);
    EXPECT_EQ(many.record.name, "Whole");
    EXPECT_EQ(many.record.keys().size(), 14u);
    EXPECT_EQ(printsFile().kind, cli::PrintsKind::file);
    // A file has no key tree, so the function pointer is null; check it or the kind before
    // calling.
    EXPECT_EQ(printsFile().record.keys, nullptr);
}

}  // namespace
}  // namespace zem::json
