/*
 * Maps classifier replies and the assignment request body between C++ structs and JSON. Each
 * struct is paired with a fieldTable overload, picked by its Tag type, that ties JSON keys to
 * member pointers. The member types decide how null, absent lists and time stamps behave, so
 * changing a type changes the JSON. The record list at the end is expanded here and again in
 * classifier.cpp, which compiles the codecs.
 */
#pragma once
// Records of external classifiers, their entries and filters, and the body that attaches
// entries to objects.

#include "records/common.hpp"
#include "records/envelope.hpp"

namespace zem::records {

// clang-format off

// An external classifier.
struct classifier {
    std::int32_t ID = 0;
    std::string Name;
    // Valid tells null from a real 0, which the number alone could not.
    JSONNullInt64 Level;
    JSONNullString MainProperty;
    JSONNullString PrimaryKeyProperty;
    // An absent list prints as null and an empty one as [], so the two must not be merged.
    List<std::string> Columns;
    // Plain text, not a parsed time, so the offset and fraction digits stay as written.
    std::string CreatedAt;
    JSONNullInt64 CreatedBy;
    JSONNullString CreatedByUserName;
    std::string UpdatedAt;
    JSONNullInt64 UpdatedBy;
    JSONNullString UpdatedByUserName;
    bool Archived = false;
};
constexpr auto fieldTable(Tag<classifier>) {
    // Keys must be printable ASCII without quotes, backslashes, <, > or &, because the writer's
    // plainKey copies them unescaped.
    return Fields{
        field("id",                 &classifier::ID),
        field("name",               &classifier::Name),
        field("level",              &classifier::Level),
        field("mainProperty",       &classifier::MainProperty),
        field("primaryKeyProperty", &classifier::PrimaryKeyProperty),
        field("columns",            &classifier::Columns),
        field("createdAt",          &classifier::CreatedAt),
        field("createdBy",          &classifier::CreatedBy),
        field("createdByUserName",  &classifier::CreatedByUserName),
        field("updatedAt",          &classifier::UpdatedAt),
        field("updatedBy",          &classifier::UpdatedBy),
        field("updatedByUserName",  &classifier::UpdatedByUserName),
        field("archived",           &classifier::Archived),
    };
}

// A classifier filter.
struct classifierFilter {
    std::int32_t ID = 0;
    std::string Name;
    List<std::int32_t> SelectedClassifierEntryIDs;
    List<std::int32_t> SelectedClassifierIDs;
    bool IncludeClassifierParents = false;
    bool IncludeClassifierChildren = false;
    std::string ClassifierCombination;
    // Unlike the text stamps of classifier, this is parsed and printed in UTC with milliseconds:
    // 2019-07-23T13:10:11+02:00 comes out as 2019-07-23T11:10:11.000Z. Null or a missing key
    // leaves the zero time, so it never prints as null.
    CustomTimeFormat CreatedAt;
    JSONNullInt64 CreatedBy;
    JSONNullString CreatedByUserName;
    CustomTimeFormat UpdatedAt;
    JSONNullInt64 UpdatedBy;
    JSONNullString UpdatedByUserName;
    bool Archived = false;
};
constexpr auto fieldTable(Tag<classifierFilter>) {
    return Fields{
        field("id",                         &classifierFilter::ID),
        field("name",                       &classifierFilter::Name),
        field("selectedClassifierEntryIds", &classifierFilter::SelectedClassifierEntryIDs),
        field("selectedClassifierIds",      &classifierFilter::SelectedClassifierIDs),
        field("includeClassifierParents",   &classifierFilter::IncludeClassifierParents),
        field("includeClassifierChildren",  &classifierFilter::IncludeClassifierChildren),
        field("classifierCombination",      &classifierFilter::ClassifierCombination),
        field("createdAt",                  &classifierFilter::CreatedAt),
        field("createdBy",                  &classifierFilter::CreatedBy),
        field("createdByUserName",          &classifierFilter::CreatedByUserName),
        field("updatedAt",                  &classifierFilter::UpdatedAt),
        field("updatedBy",                  &classifierFilter::UpdatedBy),
        field("updatedByUserName",          &classifierFilter::UpdatedByUserName),
        field("archived",                   &classifierFilter::Archived),
    };
}

// An entry of an external classifier; its time stamps are kept as the server wrote them.
struct classifierEntry {
    std::int32_t ID = 0;
    JSONNullString Name;
    std::int32_t ExternalClassifierID = 0;
    JSONNullObject Data;
    std::string CreatedAt;
    JSONNullInt64 CreatedBy;
    JSONNullString CreatedByUserName;
    std::string UpdatedAt;
    JSONNullInt64 UpdatedBy;
    // Stands before UpdatedByUserName here and in the table below, the reverse of the other two
    // records.
    bool Archived = false;
    JSONNullString UpdatedByUserName;
};
constexpr auto fieldTable(Tag<classifierEntry>) {
    return Fields{
        field("id",                   &classifierEntry::ID),
        field("name",                 &classifierEntry::Name),
        field("externalClassifierId", &classifierEntry::ExternalClassifierID),
        field("data",                 &classifierEntry::Data),
        field("createdAt",            &classifierEntry::CreatedAt),
        field("createdBy",            &classifierEntry::CreatedBy),
        field("createdByUserName",    &classifierEntry::CreatedByUserName),
        field("updatedAt",            &classifierEntry::UpdatedAt),
        field("updatedBy",            &classifierEntry::UpdatedBy),
        field("archived",             &classifierEntry::Archived),
        field("updatedByUserName",    &classifierEntry::UpdatedByUserName),
    };
}

// The attach and detach lists of a classifier-entry assignment; both are always sent as
// lists, never as null.
struct classifiersPayload {
    // A plain vector has no absent state, unlike List, so with 5 to attach and nothing to detach
    // the body holds "attach":[5] and "detach":[].
    std::vector<std::int32_t> Attach;
    std::vector<std::int32_t> Detach;
};
constexpr auto fieldTable(Tag<classifiersPayload>) {
    return Fields{
        field("attach", &classifiersPayload::Attach),
        field("detach", &classifiersPayload::Detach),
    };
}

// Request body of a classifier-entry assignment: the asset kind mapped to the object's
// identifier list, and the entries to attach and detach.
struct updateClassifierEntriesAssets {
    // Value has no conversion from a vector of integers, so an identifier list has to be built as
    // a Value::Array, one Value per identifier. The map keeps its keys sorted and is never absent.
    std::map<std::string, json::Value> Assets;
    classifiersPayload ExternalClassifiers;
};
constexpr auto fieldTable(Tag<updateClassifierEntriesAssets>) {
    // The nested payload is a record with its own table, so attach and detach appear one level
    // down, under externalClassifiers.
    return Fields{
        field("assets",              &updateClassifierEntriesAssets::Assets),
        field("externalClassifiers", &updateClassifierEntriesAssets::ExternalClassifiers),
    };
}

// clang-format on

// Paging envelopes of the lists of these records.
using paginatedClassifierEntry = paginated<classifierEntry>;

}  // namespace zem::records

// The records of this header; records/classifier.cpp compiles their codecs once (records/instances.hpp).
#define ZEM_CLASSIFIER_RECORDS(X) \
    X(classifier) X(classifierFilter) X(classifierEntry) X(classifiersPayload) X(updateClassifierEntriesAssets) \
    X(paginatedClassifierEntry)
// A new record needs its fieldTable above and an entry in this list; both expansions then pick it
// up together.
ZEM_CLASSIFIER_RECORDS(ZEM_EXTERN_RECORD_CODEC)
