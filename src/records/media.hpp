#pragma once
// Records of the global media library: images, PDFs, videos and parts.

#include "records/common.hpp"

namespace zem::records {

// clang-format off

// A global image.
struct gImage {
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
constexpr auto fieldTable(Tag<gImage>) {
    return std::tuple{
        field("id",                &gImage::ID),
        field("name",              &gImage::Name),
        field("createdAt",         &gImage::CreatedAt),
        field("createdBy",         &gImage::CreatedBy),
        field("createdByUserName", &gImage::CreatedByUserName),
        field("updatedAt",         &gImage::UpdatedAt),
        field("updatedBy",         &gImage::UpdatedBy),
        field("updatedByUserName", &gImage::UpdatedByUserName),
        field("localeCode",        &gImage::LocalCode),
    };
}

// A global PDF.
struct gPDF {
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
constexpr auto fieldTable(Tag<gPDF>) {
    return std::tuple{
        field("id",                &gPDF::ID),
        field("name",              &gPDF::Name),
        field("createdAt",         &gPDF::CreatedAt),
        field("createdBy",         &gPDF::CreatedBy),
        field("createdByUserName", &gPDF::CreatedByUserName),
        field("updatedAt",         &gPDF::UpdatedAt),
        field("updatedBy",         &gPDF::UpdatedBy),
        field("updatedByUserName", &gPDF::UpdatedByUserName),
        field("localeCode",        &gPDF::LocalCode),
    };
}

// A global video.
struct gVideo {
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
constexpr auto fieldTable(Tag<gVideo>) {
    return std::tuple{
        field("id",                &gVideo::ID),
        field("name",              &gVideo::Name),
        field("createdAt",         &gVideo::CreatedAt),
        field("createdBy",         &gVideo::CreatedBy),
        field("createdByUserName", &gVideo::CreatedByUserName),
        field("updatedAt",         &gVideo::UpdatedAt),
        field("updatedBy",         &gVideo::UpdatedBy),
        field("updatedByUserName", &gVideo::UpdatedByUserName),
        field("localeCode",        &gVideo::LocalCode),
    };
}

// A global part.
struct gPart {
    std::int32_t ID = 0;
    std::string CustomerID;
    std::string Key;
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
    return std::tuple{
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
