// The codec instances of the records in records/media.hpp, compiled here once.

#include "records/media.hpp"

ZEM_RECORD_CODEC(zem::records::globalMedia);
ZEM_RECORD_CODEC(zem::records::gPart);
