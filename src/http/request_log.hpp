#pragma once
// The request log written under DEBUG=true.

#include <chrono>
#include <string>
#include <string_view>

namespace zem::http {

// Writes a duration in the short notation ("153.27ms", "1.5s", "2m3.45s", "999ns").
std::string formatDuration(std::chrono::nanoseconds duration);

// Formats an elapsed time cut down (not rounded) to two decimals of the largest of
// second, millisecond, microsecond and nanosecond that is smaller than it, so the log
// stays short without claiming precision it lacks.
std::string formatElapsed(std::chrono::nanoseconds elapsed);

// Logs the line written before a request is sent.
void logRequest(std::string_view method, std::string_view url);

// Logs the line written when the response headers of a request have arrived.
void logResponse(long status, std::string_view url, std::chrono::nanoseconds elapsed);

}  // namespace zem::http
