// The codec instances of the records in records/admin.hpp, compiled here once.

#include "records/admin.hpp"

ZEM_RECORD_CODEC(zem::records::user);
ZEM_RECORD_CODEC(zem::records::pushResponse);
ZEM_RECORD_CODEC(zem::records::group);
ZEM_RECORD_CODEC(zem::records::permission);
ZEM_RECORD_CODEC(zem::records::role);
ZEM_RECORD_CODEC(zem::records::unit);
ZEM_RECORD_CODEC(zem::records::paginatedGroup);
