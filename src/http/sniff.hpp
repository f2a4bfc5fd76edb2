#pragma once
// Content sniffing of downloaded bodies, so a stored file gets a fitting extension.

#include <string>
#include <string_view>

namespace zem::http {

// Returns the media type of `data` by the WHATWG "identify an unknown MIME type" rules
// (scriptable types allowed), looking at its first 512 bytes only; bodies matching no
// signature are "text/plain; charset=utf-8" without binary bytes, else
// "application/octet-stream".
std::string sniffContentType(std::string_view data);

}  // namespace zem::http
