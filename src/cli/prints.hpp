#pragma once
// What a leaf command prints, declared at registration: the kind of result and, for records,
// their key tree. The framework only stores it; the JSON side fills it from the field tables
// (json/describe.hpp), and output options and tooling read it before anything is sent.

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

namespace zem::cli {

class Command;

// The C++ value behind a printed key.
enum class ValueKind {
    boolean,
    integer,
    number,   // floating point
    text,
    time,     // a time stamp, printed as text
    any,      // JSON of any shape (a raw or generic value)
    map,      // an object of arbitrary keys
    record,   // a record with its own keys
};

struct PrintedKey;

// The keys of one record, in the order they are printed; built on first use.
struct PrintedRecord {
    std::string_view name;
    std::span<const PrintedKey> (*keys)() = nullptr;
};

// One key of a printed record.
struct PrintedKey {
    std::string_view name;
    ValueKind kind = ValueKind::any;
    bool list = false;      // a list of such values
    bool nullable = false;  // may print null
    PrintedRecord record;   // kind record: the nested record
    // Kind integer: the range of the C++ type.
    std::int64_t minimum = 0;
    std::uint64_t maximum = 0;
    bool omittedWhenEmpty = false;  // left out of the record when it holds its empty value
};

enum class PrintsKind {
    nothing,  // prints nothing on success
    record,   // one record
    list,     // a list of records
    raw,      // JSON the command builds or passes on as it is
    file,     // writes a local file and prints nothing
    text,     // plain text that is no JSON (help, completion scripts and answers)
};

// A leaf's declaration of what it prints.
struct Prints {
    PrintsKind kind = PrintsKind::nothing;
    PrintedRecord record;  // kinds record and list
    // A leaf whose record depends on its flags: the other record it may print (of the same kind),
    // and, once the flags are read, whether this run prints it instead of `record`.
    PrintedRecord other;
    std::function<bool(const Command&)> printsOther;

    // What this run of `cmd` prints, its flags read.
    Prints forRun(const Command& cmd) const {
        Prints run = *this;
        if (printsOther && printsOther(cmd)) run.record = other;
        run.other = {};
        run.printsOther = nullptr;
        return run;
    }
};

}  // namespace zem::cli
