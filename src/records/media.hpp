/*
 * Gives images, PDFs and videos one shared struct and parts another, each with a field table that
 * binds JSON keys to members for the generic codec. The media names are aliases of a single type,
 * so one table and one set of codec instances serve them. The closing list declares those
 * instances, and records/media.cpp defines them.
 */
#pragma once
// Records of the global media library: images, PDFs, videos and parts.

#include "records/common.hpp"

namespace zem::records {

// clang-format off

// A global image, PDF or video: the three kinds of global media share one record.
struct globalMedia {
    // No member tells the kind of media, so the caller must remember whether it asked for images,
    // PDFs or videos.
    std::int32_t ID = 0;
    std::string Name;
    CustomTimeFormat CreatedAt;
    JSONNullInt64 CreatedBy;
    JSONNullString CreatedByUserName;
    CustomTimeFormat UpdatedAt;
    JSONNullInt64 UpdatedBy;
    JSONNullString UpdatedByUserName;
    std::string LocalCode;
};
constexpr auto fieldTable(Tag<globalMedia>) {
    return Fields{
        field("id",                &globalMedia::ID),
        field("name",              &globalMedia::Name),
        field("createdAt",         &globalMedia::CreatedAt),
        field("createdBy",         &globalMedia::CreatedBy),
        field("createdByUserName", &globalMedia::CreatedByUserName),
        field("updatedAt",         &globalMedia::UpdatedAt),
        field("updatedBy",         &globalMedia::UpdatedBy),
        field("updatedByUserName", &globalMedia::UpdatedByUserName),
        field("localeCode",        &globalMedia::LocalCode),
    };
}
using gImage = globalMedia;
using gPDF = globalMedia;
using gVideo = globalMedia;

// A global part.
struct gPart {
    std::int32_t ID = 0;
    // Bound to the key customId; Key below is a separate text under its own key.
    std::string CustomerID;
    std::string Key;
    // Nullable, so a part can be without a category, which 0 would not express clearly.
    JSONNullInt64 CategoryID;
    bool HasImage = false;
    CustomTimeFormat CreatedAt;
    JSONNullInt64 CreatedBy;
    JSONNullString CreatedByUserName;
    CustomTimeFormat UpdatedAt;
    JSONNullInt64 UpdatedBy;
    JSONNullString UpdatedByUserName;
    std::string LocalCode;
};
constexpr auto fieldTable(Tag<gPart>) {
    return Fields{
        field("id",                &gPart::ID),
        field("customId",          &gPart::CustomerID),
        field("key",               &gPart::Key),
        field("categoryId",        &gPart::CategoryID),
        field("hasImage",          &gPart::HasImage),
        field("createdAt",         &gPart::CreatedAt),
        field("createdBy",         &gPart::CreatedBy),
        field("createdByUserName", &gPart::CreatedByUserName),
        field("updatedAt",         &gPart::UpdatedAt),
        field("updatedBy",         &gPart::UpdatedBy),
        field("updatedByUserName", &gPart::UpdatedByUserName),
        field("localeCode",        &gPart::LocalCode),
    };
}

// clang-format on

}  // namespace zem::records

// The records of this header; records/media.cpp compiles their codecs once (records/instances.hpp).
#define ZEM_MEDIA_RECORDS(X) \
    X(globalMedia) X(gPart)
// List globalMedia once and leave out its aliases: they are the same type, and a second explicit
// instantiation definition would break the one-definition rule.
ZEM_MEDIA_RECORDS(ZEM_EXTERN_RECORD_CODEC)
