// The codec instances of the records in records/ping.hpp, compiled here once.

#include "records/ping.hpp"

ZEM_RECORD_CODEC(zem::records::pingOutput);
ZEM_RECORD_CODEC(zem::records::VersionInfo);
