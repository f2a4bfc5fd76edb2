// The codec instances of the records in records/translation.hpp, compiled here once.

#include "records/translation.hpp"

ZEM_RECORD_CODEC(zem::records::Translation);
ZEM_RECORD_CODEC(zem::records::UploadName);
ZEM_RECORD_CODEC(zem::records::Response);
