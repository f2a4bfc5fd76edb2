// The codec instances of the records in records/classifier.hpp, compiled here once.

#include "records/classifier.hpp"

ZEM_RECORD_CODEC(zem::records::classifier);
ZEM_RECORD_CODEC(zem::records::classifierFilter);
ZEM_RECORD_CODEC(zem::records::classifierEntry);
ZEM_RECORD_CODEC(zem::records::classifiersPayload);
ZEM_RECORD_CODEC(zem::records::updateClassifierEntriesAssets);
ZEM_RECORD_CODEC(zem::records::paginatedClassifierEntry);
