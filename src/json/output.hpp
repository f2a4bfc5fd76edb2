#pragma once
// Turning a server reply into the command's typed record, and that record into the
// program's standard output.

#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/codec.hpp"
#include "util/error.hpp"
#include "util/stdout.hpp"

namespace zem::json {

// Builds the message of a reply that does not decode: the decoder's text, a line break,
// and the whole reply as received.
std::string responseParseError(std::string_view decoderMessage, std::string_view body);

// Writes the text of a printed result to standard output in blocks of about this size.
inline constexpr std::size_t kStdoutBlockSize = 128 * 1024;

namespace detail {

// Tells whether `v` encodes, with the encoder's own message when it does not. Printing
// checks first and then streams, so a value that cannot be encoded prints nothing at all.
// Only numbers that are not finite and raw values that are not JSON fail, and only code,
// never a decoded reply, can put those into a record.
Result<void> checkEncodable(double v);
Result<void> checkEncodable(const JSONNullObject& v);
Result<void> checkEncodable(const ReceivedValue& v);
Result<void> checkEncodable(const Value& v);
template <class T>
Result<void> checkEncodable(const std::optional<T>& v);
template <class T>
Result<void> checkEncodable(const std::vector<T>& v);
template <class V>
Result<void> checkEncodable(const std::map<std::string, V>& v);
template <Record T>
Result<void> checkEncodable(const T& v);
// Every other value (integers, texts, time stamps, ...) always encodes.
template <class T>
Result<void> checkEncodable(const T&) {
    return {};
}

template <class T>
Result<void> checkEncodable(const std::optional<T>& v) {
    if (!v) return {};
    return checkEncodable(*v);
}

template <class T>
Result<void> checkEncodable(const std::vector<T>& v) {
    for (const T& element : v) {
        if (auto ok = checkEncodable(element); !ok) return ok;
    }
    return {};
}

template <class V>
Result<void> checkEncodable(const std::map<std::string, V>& v) {
    for (const auto& [key, element] : v) {
        if (auto ok = checkEncodable(element); !ok) return ok;
    }
    return {};
}

template <Record T>
Result<void> checkEncodable(const T& v) {
    Result<void> ok;
    visitFields<T>(v, [&](std::string_view, const auto& member, Omit) {
        ok = checkEncodable(member);
        return !ok;
    });
    return ok;
}

}  // namespace detail

// Decodes the reply `body` into `out`.
template <class T>
Result<void> parseJSONResponse(std::string_view body, T& out) {
    if (auto decoded = decode(body, out); !decoded) return fail(responseParseError(decoded.error().message, body));
    return {};
}

// How a result is laid out on standard output. Results are indented by two blanks, without
// HTML escaping, with a line break at the end; a few commands keep a layout of their own.
struct Layout {
    EscapeHTML escape = EscapeHTML::no;
    std::string_view indent = "  ";
    std::string_view end = "\n";
};
// Two blanks with <, > and & escaped.
inline constexpr Layout kEscapedLayout{EscapeHTML::yes, "  ", "\n"};

// Takes the place of the default printing while an output option is active: it receives every
// result as compact JSON (<, > and & as they are), and decides itself what to print.
class Shaper {
public:
    virtual ~Shaper() = default;
    // One whole result.
    virtual Result<void> value(std::string_view compact) = 0;
    // A list that arrives in pieces (the pages of a fetch-all): each element as it arrives, then
    // the end of the list.
    virtual Result<void> element(std::string_view compact) = 0;
    virtual Result<void> endList() = 0;
    // A local file the command wrote; nothing is printed for it by default.
    virtual Result<void> file(std::string_view path) = 0;
    // Tells whether the elements of a list are printed as they arrive, so that a page failing
    // after others were printed must say which one it was.
    virtual bool streams() const { return false; }
};

namespace detail {

// Prints what `write(writer)` writes on standard output as `layout` says, handed on in blocks
// while it is written. A failure of `write` is returned as "Error generating response: " and
// its text.
template <class Write>
Result<void> printResult(Write&& write, const Layout& layout = {}) {
    Writer writer(layout.escape, "", layout.indent);
    writer.flushTo(writeStdout, kStdoutBlockSize);
    if (auto written = write(writer); !written) return fail("Error generating response: " + written.error().message);
    writeStdout(writer.text());
    writeStdout(layout.end);
    return {};
}

}  // namespace detail

// The one way a command's results reach standard output: a value (a record, a list of records,
// a generic value), a list that arrives in pieces, or a note that a file was written. Without a
// shaper the value is printed in its layout; with one, the shaper receives it instead.
class Output {
public:
    // Installs `shaper` (nullptr: the default printing again); the caller keeps it alive.
    void setShaper(Shaper* shaper) { m_shaper = shaper; }
    Shaper* shaper() const { return m_shaper; }
    // While set, every result is dropped unprinted (a dry run prints its plan instead).
    void setDiscarding(bool discarding) { m_discarding = discarding; }
    bool discarding() const { return m_discarding; }

    // Prints `value`; a value that cannot be encoded prints nothing and returns
    // "Error generating response: " and the reason.
    template <class T>
    Result<void> print(const T& value, const Layout& layout = {}) {
        if (m_discarding) return {};
        if (auto ok = detail::checkEncodable(value); !ok) return fail("Error generating response: " + ok.error().message);
        if (m_shaper) return m_shaper->value(encodeCompact(value, EscapeHTML::no));
        return detail::printResult([&](Writer& writer) { return detail::encodeValue(writer, value); }, layout);
    }

    // Writes `bytes`, a result that is no JSON (a file's content passed on), as they are. The
    // output options shape JSON only: with a shaper the result is refused and nothing printed.
    Result<void> printBytes(std::string_view bytes) {
        if (m_discarding) return {};
        if (m_shaper) return fail("the result is not JSON; the output options apply to JSON only");
        writeStdout(bytes);
        return {};
    }

    // Reports a local file the command wrote.
    Result<void> fileWritten(std::string_view path) {
        if (m_discarding) return {};
        if (m_shaper) return m_shaper->file(path);
        return {};
    }

    // A list of `Item` printed as one list once it is complete (`finish`), its pieces added
    // as they arrive. With a shaper each element is handed on at once instead of held.
    template <class Item>
    class Pieces {
    public:
        explicit Pieces(Output& output) : m_output(output) {}
        Result<void> add(std::vector<Item>&& items) {
            if (m_output.discarding()) return {};
            if (Shaper* shaper = m_output.shaper()) {
                for (const Item& item : items) {
                    if (auto ok = detail::checkEncodable(item); !ok)
                        return fail("Error generating response: " + ok.error().message);
                    if (auto handed = shaper->element(encodeCompact(item, EscapeHTML::no)); !handed) return handed;
                }
                return {};
            }
            m_items.insert(m_items.end(), std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
            return {};
        }
        Result<void> finish() {
            if (m_output.discarding()) return {};
            if (Shaper* shaper = m_output.shaper()) return shaper->endList();
            return m_output.print(List<Item>(std::move(m_items)));
        }

    private:
        Output& m_output;
        std::vector<Item> m_items;
    };

    template <class Item>
    Pieces<Item> pieces() {
        return Pieces<Item>(*this);
    }

private:
    Shaper* m_shaper = nullptr;
    bool m_discarding = false;
};

// The command's output.
Output& output();

// Prints `model` on standard output through the command's output (see `Output::print`).
template <class T>
Result<void> parseModelAndPrintJSON(const T& model) {
    return output().print(model);
}

// Decodes the reply `body` into `model` and prints it.
template <class T>
Result<void> parseAndPrintJSON(std::string_view body, T& model) {
    if (auto parsed = parseJSONResponse(body, model); !parsed) return parsed;
    return parseModelAndPrintJSON(model);
}

}  // namespace zem::json
