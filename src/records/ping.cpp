// The codec instances of the records in records/ping.hpp, compiled here once.

#include "records/ping.hpp"

ZEM_PING_RECORDS(ZEM_RECORD_CODEC)
