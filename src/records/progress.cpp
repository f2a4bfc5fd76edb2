// The codec instances of the records in records/progress.hpp, compiled here once.

#include "records/progress.hpp"

ZEM_PROGRESS_RECORDS(ZEM_RECORD_CODEC)
