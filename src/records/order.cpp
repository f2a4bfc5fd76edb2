// The codec instances of the records in records/order.hpp, compiled here once.

#include "records/order.hpp"

ZEM_RECORD_CODEC(zem::records::orderInstructionAssignment);
ZEM_RECORD_CODEC(zem::records::order);
ZEM_RECORD_CODEC(zem::records::scheduledOrder);
ZEM_RECORD_CODEC(zem::records::removeProgressFromOrder);
ZEM_RECORD_CODEC(zem::records::task);
ZEM_RECORD_CODEC(zem::records::classifierEntriesOfTask);
ZEM_RECORD_CODEC(zem::records::paginatedOrder);
ZEM_RECORD_CODEC(zem::records::paginatedTask);
