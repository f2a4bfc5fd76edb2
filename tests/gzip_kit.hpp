#pragma once
// Compressed replies of any size for the tests, made in milliseconds: a piece compressed after a
// full flush starts from a clean compressor, so each further copy of it compresses to the same
// bytes, which are repeated instead of compressing the copies one by one.

#include <zlib.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zem::gz {

class GzipWriter {
public:
    GzipWriter() {
        if (deflateInit2(&m_stream, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::runtime_error("deflateInit2 failed");
    }
    ~GzipWriter() { deflateEnd(&m_stream); }
    GzipWriter(const GzipWriter&) = delete;
    GzipWriter& operator=(const GzipWriter&) = delete;

    // The gzip header: no name, no time, from a Unix system.
    static std::string header() { return std::string("\x1f\x8b\x08\0\0\0\0\0\0\x03", 10); }

    // Compresses `data` and flushes fully: what follows depends on nothing before it.
    std::string flushed(std::string_view data) { return run(data, Z_FULL_FLUSH); }
    // Compresses `data` as the last piece (ends the deflate stream).
    std::string last(std::string_view data) { return run(data, Z_FINISH); }

private:
    std::string run(std::string_view data, int flush) {
        std::string out;
        m_stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        m_stream.avail_in = static_cast<uInt>(data.size());
        char buffer[1 << 16];
        do {
            m_stream.next_out = reinterpret_cast<Bytef*>(buffer);
            m_stream.avail_out = sizeof buffer;
            deflate(&m_stream, flush);
            out.append(buffer, sizeof buffer - m_stream.avail_out);
        } while (m_stream.avail_out == 0);
        return out;
    }

    z_stream m_stream{};
};

inline void appendLittleEndian(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
}

// The gzip stream of `prefix`, `count` copies of `unit`, then `suffix`.
inline std::string gzipRepeated(std::string_view prefix, std::string_view unit, std::uint64_t count,
                                std::string_view suffix) {
    GzipWriter writer;
    std::string out = GzipWriter::header() + writer.flushed(prefix);
    const std::string copy = writer.flushed(unit);
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(prefix.data()), static_cast<uInt>(prefix.size()));
    const uLong unitCrc = crc32(0, reinterpret_cast<const Bytef*>(unit.data()), static_cast<uInt>(unit.size()));
    out.reserve(out.size() + copy.size() * count + 64);
    for (std::uint64_t i = 0; i < count; ++i) {
        out += copy;
        crc = crc32_combine(crc, unitCrc, static_cast<z_off_t>(unit.size()));
    }
    out += writer.last(suffix);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(suffix.data()), static_cast<uInt>(suffix.size()));
    appendLittleEndian(out, static_cast<std::uint32_t>(crc));
    appendLittleEndian(out, static_cast<std::uint32_t>(prefix.size() + unit.size() * count + suffix.size()));
    return out;
}

}  // namespace zem::gz
