#pragma once
// Records of the translation upload: the elements of the file, the body sent per element
// and the result line printed per element.

#include "records/common.hpp"

namespace zem::records {

// clang-format off

// One element of a translation file. `Name` stays absent when the file has no name or null,
// so the presence check can tell that apart from an empty map.
struct Translation {
    std::int32_t VersionPersistentID = 0;
    std::string Type;
    Map<std::string> Name;
};
constexpr auto fieldTable(Tag<Translation>) {
    return Fields{
        field("versionPersistentId", &Translation::VersionPersistentID),
        field("type",                &Translation::Type),
        field("name",                &Translation::Name),
    };
}

// Request body carrying one translated name map.
struct UploadName {
    std::map<std::string, std::string> Name;
};
constexpr auto fieldTable(Tag<UploadName>) {
    return Fields{
        field("name", &UploadName::Name),
    };
}

// One result line of the translation upload.
struct Response {
    std::int32_t VersionPersistentID = 0;
    std::string Type;
    bool Success = false;
    std::string Detail;
};
constexpr auto fieldTable(Tag<Response>) {
    return Fields{
        field("versionPersistentId", &Response::VersionPersistentID),
        field("type",                &Response::Type),
        field("success",             &Response::Success),
        field("detail",              &Response::Detail, Omit::whenEmpty),
    };
}

// clang-format on

}  // namespace zem::records

// The records of this header; records/translation.cpp compiles their codecs once (records/instances.hpp).
#define ZEM_TRANSLATION_RECORDS(X) \
    X(Translation) X(UploadName) X(Response)
ZEM_TRANSLATION_RECORDS(ZEM_EXTERN_RECORD_CODEC)
