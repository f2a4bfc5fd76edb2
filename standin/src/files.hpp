#pragma once
// Real bytes for the files the stand-in serves: small but valid PNG, JPEG, MP4 and PDF
// documents, and the recognition of uploaded files by their first bytes.

#include <cstdint>
#include <string>
#include <vector>

namespace standin {

// A PNG image of `width` × `height` pixels in one colour.
std::string makePng(int width, int height, std::uint8_t red, std::uint8_t green, std::uint8_t blue);
// A baseline JPEG image of 8 × 8 mid-grey pixels.
std::string makeJpeg();
// An MP4 file: the "ftyp" box of an ISO media file, a free box and an empty media-data box.
std::string makeMp4();
// A one-page PDF document showing `lines` of text.
std::string makePdf(const std::vector<std::string>& lines);

// The media type of `bytes` by their signature: image/png, image/jpeg, image/gif,
// application/pdf, video/mp4, or application/octet-stream.
std::string sniffType(const std::string& bytes);

}  // namespace standin
