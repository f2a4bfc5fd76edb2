#pragma once
// A record's codec compiled once. Each records header declares the instances of its records
// (`ZEM_EXTERN_RECORD_CODEC(order)` after the record), and the records source file of that
// header defines them (`ZEM_RECORD_CODEC(order)`): a file that decodes, prints or describes
// a record calls these instances instead of compiling the record's decoder, encoder and key
// tree again, so a change to one family's records recompiles that family's files.

#include <span>

#include "cli/prints.hpp"
#include "json/codec.hpp"
#include "json/describe.hpp"
#include "json/output.hpp"

// The instances of record `T` that every use of it needs, each preceded by `prefix`
// (`extern template` declares them, `template` defines them).
#define ZEM_RECORD_CODEC_INSTANCES(prefix, T)                                                                        \
    prefix ::zem::Result<void> zem::json::detail::decodeValue<T>(::zem::json::Reader&, T&,                          \
                                                                 const ::zem::json::detail::Path&);                 \
    prefix ::zem::Result<void> zem::json::detail::encodeValue<T>(::zem::json::Writer&, const T&);                  \
    prefix ::zem::Result<void> zem::json::detail::checkEncodable<T>(const T&);                                      \
    prefix std::span<const ::zem::cli::PrintedKey> zem::json::printedKeys<T>()

// Declares the codec instances of record `T` (at namespace scope, outside any namespace).
#define ZEM_EXTERN_RECORD_CODEC(T) ZEM_RECORD_CODEC_INSTANCES(extern template, T)
// Defines them, in the one source file of the record's header.
#define ZEM_RECORD_CODEC(T) ZEM_RECORD_CODEC_INSTANCES(template, T)
