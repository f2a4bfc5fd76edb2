// The codec instances of the records in records/classifier.hpp, compiled here once.

#include "records/classifier.hpp"

ZEM_CLASSIFIER_RECORDS(ZEM_RECORD_CODEC)
