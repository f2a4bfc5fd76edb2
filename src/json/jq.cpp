#include "json/jq.hpp"

#include <dlfcn.h>

#include <charconv>
#include <cmath>
#include <utility>

extern "C" {
#include <jq.h>
}

#include "json/writer.hpp"

namespace zem::json {

namespace {

// The shared library of jq as Debian installs it.
constexpr const char* kLibraryName = "libjq.so.1";

// The functions of libjq this file calls, looked up once when the first filter is compiled:
// a command without a filter does not load the library and its own dependencies.
struct Library {
#define ZEM_JQ_FUNCTIONS(X)                                                                                   \
    X(jq_init) X(jq_set_error_cb) X(jq_compile) X(jq_start) X(jq_next) X(jq_teardown) X(jq_halted)            \
        X(jq_get_exit_code) X(jq_get_error_message) X(jv_parse_sized) X(jv_get_kind) X(jv_copy) X(jv_free)     \
            X(jv_invalid_has_msg) X(jv_invalid_get_msg) X(jv_string_value) X(jv_string_length_bytes)          \
                X(jv_number_value) X(jv_array_length) X(jv_array_get) X(jv_object_iter) X(jv_object_iter_next) \
                    X(jv_object_iter_valid) X(jv_object_iter_key) X(jv_object_iter_value) X(jv_dump_string)
#define ZEM_JQ_MEMBER(name) decltype(&::name) name = nullptr;
    ZEM_JQ_FUNCTIONS(ZEM_JQ_MEMBER)
#undef ZEM_JQ_MEMBER
};

// Loads libjq, or tells why it could not be loaded.
Result<const Library*> library() {
    static const Result<Library> loaded = []() -> Result<Library> {
        void* handle = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            const char* why = dlerror();
            return fail(std::string("--jq needs the jq library (") + kLibraryName +
                        "): " + (why != nullptr ? why : "it could not be loaded"));
        }
        Library lib;
        std::string missing;
#define ZEM_JQ_LOOKUP(name)                                                     \
    lib.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name));       \
    if (lib.name == nullptr && missing.empty()) missing = #name;
        ZEM_JQ_FUNCTIONS(ZEM_JQ_LOOKUP)
#undef ZEM_JQ_LOOKUP
        if (!missing.empty()) return fail(std::string("--jq: the jq library (") + kLibraryName + ") lacks " + missing);
        return lib;
    }();
    if (!loaded) return std::unexpected(loaded.error());
    return &*loaded;
}

// Owns one jv value of the library.
class Owned {
public:
    Owned(const Library& lib, jv value) : m_lib(&lib), m_value(value) {}
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    ~Owned() { m_lib->jv_free(m_value); }

    const jv& get() const { return m_value; }
    jv_kind kind() const { return m_lib->jv_get_kind(m_value); }
    // Hands out a new reference, for the library's functions that consume their argument.
    jv copy() const { return m_lib->jv_copy(m_value); }

private:
    const Library* m_lib;
    jv m_value;
};

// The text of a message value: a string as it is, anything else as compact JSON.
std::string messageText(const Library& lib, const Owned& message) {
    if (message.kind() == JV_KIND_STRING) return lib.jv_string_value(message.get());
    const Owned dumped(lib, lib.jv_dump_string(message.copy(), 0));
    return std::string("(not a string): ") + lib.jv_string_value(dumped.get());
}

// Writes a number: integral values without fraction or exponent, others in our writer's form.
// An integral value beyond 2^53 is written with its shortest round-trip digits and zeros after
// them, as jq writes it.
void writeNumber(Writer& w, double d) {
    if (!std::isfinite(d)) {
        w.null();
    } else if (d != std::trunc(d)) {
        w.number(d);
    } else if (std::fabs(d) < 9007199254740992.0) {
        w.integer(static_cast<std::int64_t>(d));
    } else {
        char buffer[64];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::scientific).ptr;
        const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
        const std::size_t e = text.find('e');
        std::string digits;
        for (const char c : text.substr(0, e)) {
            if (c != '.') digits += c;
        }
        const bool negative = digits.starts_with('-');
        if (negative) digits.erase(0, 1);
        const std::size_t exponent = static_cast<std::size_t>(std::stoi(std::string(text.substr(e + 1))));
        digits.resize(exponent + 1, '0');
        w.rawValue((negative ? "-" : "") + digits);
    }
}

void writeValue(const Library& lib, Writer& w, const Owned& value) {
    switch (value.kind()) {
        case JV_KIND_INVALID:
        case JV_KIND_NULL: w.null(); break;
        case JV_KIND_FALSE: w.boolean(false); break;
        case JV_KIND_TRUE: w.boolean(true); break;
        case JV_KIND_NUMBER: writeNumber(w, lib.jv_number_value(value.get())); break;
        case JV_KIND_STRING:
            w.string(std::string_view(lib.jv_string_value(value.get()),
                                      static_cast<std::size_t>(lib.jv_string_length_bytes(value.copy()))));
            break;
        case JV_KIND_ARRAY: {
            w.beginArray();
            const int length = lib.jv_array_length(value.copy());
            for (int i = 0; i < length; ++i) {
                w.element();
                writeValue(lib, w, Owned(lib, lib.jv_array_get(value.copy(), i)));
            }
            w.endArray();
            break;
        }
        case JV_KIND_OBJECT: {
            w.beginObject();
            const jv& object = value.get();
            for (int it = lib.jv_object_iter(object); lib.jv_object_iter_valid(object, it);
                 it = lib.jv_object_iter_next(object, it)) {
                const Owned key(lib, lib.jv_object_iter_key(object, it));
                w.key(std::string_view(lib.jv_string_value(key.get()),
                                       static_cast<std::size_t>(lib.jv_string_length_bytes(key.copy()))));
                writeValue(lib, w, Owned(lib, lib.jv_object_iter_value(object, it)));
            }
            w.endObject();
            break;
        }
    }
}

// Keeps the first message the compiler reports, in one line: "jq: error: " and the echo of
// the filter's text on the following lines are left out.
void keepFirstMessage(void* data, jv message) {
    auto* state = static_cast<std::pair<const Library*, std::string>*>(data);
    const Library& lib = *state->first;
    const Owned owned(lib, message);
    if (!state->second.empty()) return;
    std::string text = messageText(lib, owned);
    if (text.starts_with("jq: error: ")) text.erase(0, 11);
    text = text.substr(0, text.find('\n'));
    if (text.ends_with(':')) text.pop_back();
    state->second = text;
}

}  // namespace

struct JqFilter::State {
    const Library* lib = nullptr;
    jq_state* jq = nullptr;
    // The compiler's first message while compiling.
    std::pair<const Library*, std::string> errors;

    ~State() {
        if (jq != nullptr) lib->jq_teardown(&jq);
    }
};

JqFilter::JqFilter(std::unique_ptr<State> state) : m_state(std::move(state)) {}
JqFilter::JqFilter(JqFilter&&) noexcept = default;
JqFilter& JqFilter::operator=(JqFilter&&) noexcept = default;
JqFilter::~JqFilter() = default;

Result<JqFilter> JqFilter::compile(std::string_view filter) {
    const auto lib = library();
    if (!lib) return std::unexpected(lib.error());
    auto state = std::make_unique<State>();
    state->lib = *lib;
    state->errors.first = *lib;
    state->jq = (*lib)->jq_init();
    if (state->jq == nullptr) return fail("--jq: the jq library could not start");
    (*lib)->jq_set_error_cb(state->jq, keepFirstMessage, &state->errors);
    const std::string text(filter);
    if (text.find('\0') != std::string::npos || !(*lib)->jq_compile(state->jq, text.c_str())) {
        const std::string& why = state->errors.second;
        return fail("Invalid --jq filter: " + (why.empty() ? std::string("it does not compile") : why), ErrorKind::usage);
    }
    return JqFilter(std::move(state));
}

Result<std::vector<std::string>> JqFilter::run(std::string_view input, JqLayout layout, JqRaw raw) const {
    const Library& lib = *m_state->lib;
    jq_state* jq = m_state->jq;
    const jv parsed = lib.jv_parse_sized(input.data(), static_cast<int>(input.size()));
    if (lib.jv_get_kind(parsed) == JV_KIND_INVALID) {
        const Owned message(lib, lib.jv_invalid_get_msg(parsed));
        return fail("jq: error: the output could not be read: " + messageText(lib, message));
    }
    lib.jq_start(jq, parsed, 0);
    std::vector<std::string> results;
    while (true) {
        const Owned result(lib, lib.jq_next(jq));
        if (result.kind() != JV_KIND_INVALID) {
            if (raw == JqRaw::yes && result.kind() == JV_KIND_STRING) {
                results.emplace_back(lib.jv_string_value(result.get()),
                                     static_cast<std::size_t>(lib.jv_string_length_bytes(result.copy())));
                continue;
            }
            Writer w = layout == JqLayout::indented ? Writer(EscapeHTML::no, "", "  ") : Writer(EscapeHTML::no);
            writeValue(lib, w, result);
            results.push_back(w.take());
            continue;
        }
        if (lib.jq_halted(jq)) {
            const Owned code(lib, lib.jq_get_exit_code(jq));
            // `halt` ends the results; `halt_error` ends them as an error with its message.
            if (code.kind() == JV_KIND_INVALID ||
                (code.kind() == JV_KIND_NUMBER && lib.jv_number_value(code.get()) == 0))
                return results;
            const Owned message(lib, lib.jq_get_error_message(jq));
            std::string text = messageText(lib, message);
            while (text.ends_with('\n')) text.pop_back();
            return fail("jq: error: " + text);
        }
        if (lib.jv_invalid_has_msg(result.copy())) {
            const Owned message(lib, lib.jv_invalid_get_msg(result.copy()));
            return fail("jq: error: " + messageText(lib, message));
        }
        return results;
    }
}

}  // namespace zem::json
