/*
 * Holds the process's one output object, the message for a reply that does not decode, and the
 * checks that find an unencodable value before printing starts. For a generic value the checks
 * descend through arrays and objects until a number decides; strings, booleans and nulls pass.
 */
#include "json/output.hpp"


namespace zem::json {

std::string responseParseError(std::string_view decoderMessage, std::string_view body) {
    std::string message = "Error parsing response from server: ";
    message += decoderMessage;
    message += "\nOriginal response: ";
    message += body;
    return message;
}

Output& output() {
    static Output theOutput;
    return theOutput;
}

namespace detail {

Result<void> checkEncodable(double v) {
    if (std::isfinite(v)) return {};
    if (std::isnan(v)) return fail("unsupported value: NaN");
    // With finite values and NaN gone, only the infinities are left, so the sign picks the text.
    return fail(v > 0 ? "unsupported value: +Inf" : "unsupported value: -Inf");
}

// A null passes whatever `Raw` holds; the raw text is checked only when `Valid` is set.
Result<void> checkEncodable(const JSONNullObject& v) {
    if (!v.Valid) return {};
    if (auto valid = checkValid(v.Raw); !valid) return fail("raw value is not valid JSON: " + valid.error().message);
    return {};
}

Result<void> checkEncodable(const ReceivedValue& v) {
    if (auto valid = checkValid(v.Text); !valid) return fail("value is not valid JSON: " + valid.error().message);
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
