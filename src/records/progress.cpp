// The codec instances of the records in records/progress.hpp, compiled here once.

#include "records/progress.hpp"

ZEM_RECORD_CODEC(zem::records::progressWithoutPDFProperty);
ZEM_RECORD_CODEC(zem::records::reportPdf);
ZEM_RECORD_CODEC(zem::records::progress);
ZEM_RECORD_CODEC(zem::records::progressHistory);
ZEM_RECORD_CODEC(zem::records::stepLog);
ZEM_RECORD_CODEC(zem::records::mediaFeedback);
ZEM_RECORD_CODEC(zem::records::progressCsv);
ZEM_RECORD_CODEC(zem::records::paginatedProgress);
