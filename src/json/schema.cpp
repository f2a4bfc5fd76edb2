#include "json/schema.hpp"

#include "json/writer.hpp"

namespace zem::json {

namespace {

std::string_view kindName(TypeInfo::Kind kind) {
    switch (kind) {
        case TypeInfo::Kind::any: return "any JSON value";
        case TypeInfo::Kind::boolean: return "boolean";
        case TypeInfo::Kind::integer: return "integer";
        case TypeInfo::Kind::number: return "number";
        case TypeInfo::Kind::string: return "string";
        case TypeInfo::Kind::object: return "object";
        case TypeInfo::Kind::array: return "array";
        case TypeInfo::Kind::map: return "object";
    }
    return "any JSON value";
}

void collectNames(const TypeInfo& record, const std::string& prefix, std::vector<FieldName>& out) {
    for (const FieldInfo& field : record.fields) {
        std::string name = prefix + std::string(field.key);
        out.push_back({name, typeWords(field.type)});
        if (const TypeInfo* inner = printedRecord(field.type)) collectNames(*inner, name + ".", out);
    }
}

void writeSchema(Writer& w, const TypeInfo& type);

// Writes the keywords of the schema of `type` as members of the object open in `w`.
void writeSchemaMembers(Writer& w, const TypeInfo& type) {
    if (type.kind == TypeInfo::Kind::any) return;
    w.plainKey("type");
    if (type.nullable) {
        w.beginArray();
        w.element();
        w.string(kindName(type.kind));
        w.element();
        w.string("null");
        w.endArray();
    } else {
        w.string(kindName(type.kind));
    }
    switch (type.kind) {
        case TypeInfo::Kind::integer:
            w.plainKey("minimum");
            w.integer(type.minimum);
            w.plainKey("maximum");
            w.unsignedInteger(type.maximum);
            break;
        case TypeInfo::Kind::string:
            if (!type.format.empty()) {
                w.plainKey("format");
                w.string(type.format);
            }
            break;
        case TypeInfo::Kind::array:
            w.plainKey("items");
            writeSchema(w, *type.element);
            break;
        case TypeInfo::Kind::map:
            w.plainKey("additionalProperties");
            writeSchema(w, *type.element);
            break;
        case TypeInfo::Kind::object:
            w.plainKey("required");
            w.beginArray();
            for (const FieldInfo& field : type.fields) {
                if (!field.required) continue;
                w.element();
                w.string(field.key);
            }
            w.endArray();
            w.plainKey("properties");
            w.beginObject();
            for (const FieldInfo& field : type.fields) {
                w.key(field.key);
                writeSchema(w, field.type);
            }
            w.endObject();
            w.plainKey("additionalProperties");
            w.boolean(false);
            break;
        default: break;
    }
}

void writeSchema(Writer& w, const TypeInfo& type) {
    w.beginObject();
    writeSchemaMembers(w, type);
    w.endObject();
}

}  // namespace

const TypeInfo* printedRecord(const TypeInfo& type) {
    if (type.kind == TypeInfo::Kind::object) return &type;
    if (type.kind == TypeInfo::Kind::array && type.element->kind == TypeInfo::Kind::object) return type.element.get();
    return nullptr;
}

std::string typeWords(const TypeInfo& type) {
    std::string words;
    if (type.kind == TypeInfo::Kind::array) {
        words = "list of " + typeWords(*type.element);
    } else if (type.kind == TypeInfo::Kind::map) {
        words = "map of " + typeWords(*type.element);
    } else if (type.kind == TypeInfo::Kind::string && !type.format.empty()) {
        words = type.format;
    } else {
        words = kindName(type.kind);
    }
    if (type.nullable && type.kind != TypeInfo::Kind::any) words += " or null";
    return words;
}

std::vector<FieldName> fieldNames(const TypeInfo& record) {
    std::vector<FieldName> names;
    collectNames(record, "", names);
    return names;
}

std::string schemaText(const TypeInfo& type, std::string_view title) {
    Writer w(EscapeHTML::no, "", "  ");
    w.beginObject();
    w.plainKey("$schema");
    w.string("https://json-schema.org/draft/2020-12/schema");
    w.plainKey("title");
    w.string(title);
    writeSchemaMembers(w, type);
    w.endObject();
    return w.take();
}

}  // namespace zem::json
