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
    return std::tuple{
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
    return std::tuple{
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
    return std::tuple{
        field("versionPersistentId", &Response::VersionPersistentID),
        field("type",                &Response::Type),
        field("success",             &Response::Success),
        field("detail",              &Response::Detail, Omit::whenEmpty),
    };
}

// clang-format on

}  // namespace zem::records
