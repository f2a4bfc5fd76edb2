#pragma once
// Records of the connection test.

#include "records/common.hpp"

namespace zem::records {

// clang-format off

// What the connection test prints.
struct pingOutput {
    std::string Server;
    std::string Version;
};
constexpr auto fieldTable(Tag<pingOutput>) {
    return Fields{
        field("server",  &pingOutput::Server),
        field("version", &pingOutput::Version),
    };
}

// Reply of the version endpoint. Its members have no keys of their own and go by their
// names, which the decoder also matches in any letter case.
struct VersionInfo {
    std::string Build;
    std::string Version;
    std::string Db;
};
constexpr auto fieldTable(Tag<VersionInfo>) {
    return Fields{
        field("Build",   &VersionInfo::Build),
        field("Version", &VersionInfo::Version),
        field("Db",      &VersionInfo::Db),
    };
}

// clang-format on

}  // namespace zem::records

// The records of this header; records/ping.cpp compiles their codecs once (records/instances.hpp).
#define ZEM_PING_RECORDS(X) \
    X(pingOutput) X(VersionInfo)
ZEM_PING_RECORDS(ZEM_EXTERN_RECORD_CODEC)
