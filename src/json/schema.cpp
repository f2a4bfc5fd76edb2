/*
 * Turns the key tree a command declares into two descriptions: a flat list of dotted names with
 * type words, and a JSON Schema text. Both walk the same records recursively, so a nested record
 * becomes a longer prefix in the one and a nested object in the other. Most write functions add
 * members to an object their caller has opened and will close; writeKeySchema opens its own, so it
 * must follow a key.
 */
#include "json/schema.hpp"

#include "json/writer.hpp"

namespace zem::json {

namespace {

// Gives the schema's type names, so time is a plain "string" here and map an "object"; typeWords
// replaces both with more telling words.
std::string_view kindName(cli::ValueKind kind) {
    switch (kind) {
        case cli::ValueKind::boolean: return "boolean";
        case cli::ValueKind::integer: return "integer";
        case cli::ValueKind::number: return "number";
        case cli::ValueKind::text: return "string";
        case cli::ValueKind::time: return "string";
        case cli::ValueKind::any: return "any JSON value";
        case cli::ValueKind::map: return "object";
        case cli::ValueKind::record: return "object";
    }
    return "any JSON value";
}

void collectNames(const cli::PrintedRecord& record, const std::string& prefix, std::vector<FieldName>& out) {
    for (const cli::PrintedKey& key : record.keys()) {
        std::string name = prefix + std::string(key.name);
        out.push_back({name, typeWords(key)});
        // The test looks at the kind and not at `list`, so a list of records is entered too and
        // adds no mark of its own: a list `steps` of records with `name` gives `steps` and then
        // `steps.name`.
        if (key.kind == cli::ValueKind::record) collectNames(key.record, name + ".", out);
    }
}

void writeType(Writer& w, std::string_view type, bool nullable) {
    w.plainKey("type");
    if (!nullable) {
        w.string(type);
        return;
    }
    w.beginArray();
    w.element();
    w.string(type);
    w.element();
    w.string("null");
    w.endArray();
}

// Declared ahead because the functions call each other in a ring: a record writes its keys, a key
// its value, and a value may be a record again.
void writeRecordMembers(Writer& w, const cli::PrintedRecord& record, bool nullable);

// Writes the keywords of one value of `key` (an element, for a list) as members of the open object.
void writeValueMembers(Writer& w, const cli::PrintedKey& key, bool nullable) {
    switch (key.kind) {
        // An empty schema admits every value, null included, so `nullable` needs no keyword here.
        case cli::ValueKind::any: return;
        case cli::ValueKind::record: writeRecordMembers(w, key.record, nullable); return;
        default: break;
    }
    writeType(w, kindName(key.kind), nullable);
    if (key.kind == cli::ValueKind::integer) {
        w.plainKey("minimum");
        // The lower bound is written as signed and the upper as unsigned, so the two calls are not
        // interchangeable.
        w.integer(key.minimum);
        w.plainKey("maximum");
        w.unsignedInteger(key.maximum);
    } else if (key.kind == cli::ValueKind::time) {
        w.plainKey("format");
        w.string("date-time");
    }
}

// Writes the schema of the value printed under `key`.
void writeKeySchema(Writer& w, const cli::PrintedKey& key) {
    w.beginObject();
    if (key.list) {
        // Null belongs to the list and not to its elements, hence the false passed below: a
        // nullable list of booleans gets type ["array", "null"] and items of type "boolean".
        writeType(w, "array", key.nullable);
        w.plainKey("items");
        w.beginObject();
        writeValueMembers(w, key, false);
        w.endObject();
    } else {
        writeValueMembers(w, key, key.nullable);
    }
    w.endObject();
}

void writeRecordMembers(Writer& w, const cli::PrintedRecord& record, bool nullable) {
    writeType(w, "object", nullable);
    w.plainKey("required");
    w.beginArray();
    for (const cli::PrintedKey& key : record.keys()) {
        // Such a key may be missing from the output, so it is not required. It must still appear
        // under `properties` below, or `additionalProperties` false would reject a record that
        // does print it.
        if (key.omittedWhenEmpty) continue;
        w.element();
        w.string(key.name);
    }
    w.endArray();
    w.plainKey("properties");
    w.beginObject();
    for (const cli::PrintedKey& key : record.keys()) {
        w.key(key.name);
        writeKeySchema(w, key);
    }
    w.endObject();
    w.plainKey("additionalProperties");
    w.boolean(false);
}

// Writes the members of the printed record's schema; a leaf that prints one of two records (as
// its flags choose) gets both, exactly one of which a printed record matches.
void writePrintedRecord(Writer& w, const cli::Prints& prints) {
    // A null key table in `other` marks a command with a single record.
    if (prints.other.keys == nullptr) {
        writeRecordMembers(w, prints.record, false);
        return;
    }
    w.plainKey("oneOf");
    w.beginArray();
    for (const cli::PrintedRecord* record : {&prints.record, &prints.other}) {
        w.element();
        w.beginObject();
        w.plainKey("title");
        w.string(record->name);
        writeRecordMembers(w, *record, false);
        w.endObject();
    }
    w.endArray();
}

}  // namespace

std::string typeWords(const cli::PrintedKey& key) {
    std::string words = key.kind == cli::ValueKind::time ? "date-time" : std::string(kindName(key.kind));
    if (key.kind == cli::ValueKind::map) words = "map";
    // The order of these steps shapes the phrase: the list wraps the element's words first, and
    // "or null" then applies to the whole list, as in "list of date-time or null".
    if (key.list) words = "list of " + words;
    if (key.nullable && key.kind != cli::ValueKind::any) words += " or null";
    if (key.kind == cli::ValueKind::any && !key.list) words = "any JSON value";
    return words;
}

std::vector<FieldName> fieldNames(const cli::PrintedRecord& record) {
    std::vector<FieldName> names;
    collectNames(record, "", names);
    return names;
}

std::optional<std::string> schemaText(const cli::Prints& prints, std::string_view title) {
    if (prints.kind == cli::PrintsKind::nothing || prints.kind == cli::PrintsKind::file ||
        prints.kind == cli::PrintsKind::text)
        return std::nullopt;
    // A kind that passes the check above but is neither record nor list gets just `$schema` and
    // `title`, which admits any JSON value.
    Writer w(EscapeHTML::no, "", "  ");
    w.beginObject();
    w.plainKey("$schema");
    w.string("https://json-schema.org/draft/2020-12/schema");
    w.plainKey("title");
    w.string(title);
    if (prints.kind == cli::PrintsKind::record) {
        writePrintedRecord(w, prints);
    } else if (prints.kind == cli::PrintsKind::list) {
        // A page asked for may hold no list at all, which prints null.
        writeType(w, "array", true);
        // The record's keywords go into an object of their own, so that they, or the `oneOf` of
        // two records, constrain each element and not the list.
        w.plainKey("items");
        w.beginObject();
        writePrintedRecord(w, prints);
        w.endObject();
    }
    w.endObject();
    return w.take();
}

}  // namespace zem::json
