// The codec instances of the records in records/media.hpp, compiled here once.

#include "records/media.hpp"

ZEM_MEDIA_RECORDS(ZEM_RECORD_CODEC)
