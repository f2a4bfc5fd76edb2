#pragma once
// A record's codec compiled once. Each records header lists its records
// (`#define ZEM_ORDER_RECORDS(X) X(order) X(task) ...`) and declares their codec instances
// (`ZEM_ORDER_RECORDS(ZEM_EXTERN_RECORD_CODEC)`); the header's source file defines them
// (`ZEM_ORDER_RECORDS(ZEM_RECORD_CODEC)`). A file that decodes, prints or describes a record then
// calls these instances instead of compiling the record's decoder, encoder and key tree again.
// A record left out of its list still works: it is compiled where it is used.

#include <span>

#include "cli/prints.hpp"
#include "json/codec.hpp"
#include "json/describe.hpp"
#include "json/output.hpp"

// The instances of record `zem::records::name` that every use of it needs, each preceded by
// `prefix` (`extern template` declares them, `template` defines them).
#define ZEM_RECORD_CODEC_INSTANCES(prefix, name)                                                                   \
    prefix ::zem::Result<void> zem::json::detail::decodeValue<::zem::records::name>(                              \
        ::zem::json::Reader&, ::zem::records::name&, const ::zem::json::detail::Path&);                            \
    prefix ::zem::Result<void> zem::json::detail::encodeValue<::zem::records::name>(::zem::json::Writer&,         \
                                                                                    const ::zem::records::name&); \
    prefix ::zem::Result<void> zem::json::detail::checkEncodable<::zem::records::name>(const ::zem::records::name&); \
    prefix std::span<const ::zem::cli::PrintedKey> zem::json::printedKeys<::zem::records::name>();

// Declares the codec instances of a record, at namespace scope outside any namespace.
#define ZEM_EXTERN_RECORD_CODEC(name) ZEM_RECORD_CODEC_INSTANCES(extern template, name)
// Defines them, in the source file of the record's header.
#define ZEM_RECORD_CODEC(name) ZEM_RECORD_CODEC_INSTANCES(template, name)
