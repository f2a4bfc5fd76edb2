#include "json/output.hpp"

#include <cstdio>

namespace zem::json {

namespace {

// Indented text is written once a block of this size has gathered.
constexpr std::size_t kBlockSize = 128 * 1024;

}  // namespace

std::string responseParseError(std::string_view decoderMessage, std::string_view body) {
    std::string message = "Error parsing response from server: ";
    message += decoderMessage;
    message += "\nOriginal response: ";
    message += body;
    return message;
}

void writeStdout(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
}

IndentedStdout::IndentedStdout() : m_indenter("", "  ") {
    m_buffer.reserve(kBlockSize + 4 * IndentedStdout::kPieceSize);
}

void IndentedStdout::write(std::string_view compact) {
    m_indenter.feed(compact, m_buffer);
    if (m_buffer.size() >= kBlockSize) {
        writeStdout(m_buffer);
        m_buffer.clear();
    }
}

void IndentedStdout::finish() {
    m_buffer += '\n';
    writeStdout(m_buffer);
    m_buffer.clear();
}

namespace detail {

Result<void> checkEncodable(double v) {
    if (std::isfinite(v)) return {};
    if (std::isnan(v)) return fail("unsupported value: NaN");
    return fail(v > 0 ? "unsupported value: +Inf" : "unsupported value: -Inf");
}

Result<void> checkEncodable(const JSONNullObject& v) {
    if (!v.Valid) return {};
    if (auto valid = checkValid(v.Raw); !valid) return fail("raw value is not valid JSON: " + valid.error().message);
    return {};
}

Result<void> checkEncodable(const Value& v) {
    switch (v.kind()) {
        case Value::Kind::number: return checkEncodable(v.asDouble());
        case Value::Kind::array: return checkEncodable(v.asArray());
        case Value::Kind::object: return checkEncodable(v.asObject());
        default: return {};
    }
}

}  // namespace detail

}  // namespace zem::json
