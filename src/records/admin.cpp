// The codec instances of the records in records/admin.hpp, compiled here once.

#include "records/admin.hpp"

ZEM_ADMIN_RECORDS(ZEM_RECORD_CODEC)
