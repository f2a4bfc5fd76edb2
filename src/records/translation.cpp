// The codec instances of the records in records/translation.hpp, compiled here once.

#include "records/translation.hpp"

ZEM_TRANSLATION_RECORDS(ZEM_RECORD_CODEC)
