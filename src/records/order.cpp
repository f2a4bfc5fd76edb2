// The codec instances of the records in records/order.hpp, compiled here once.

#include "records/order.hpp"

ZEM_ORDER_RECORDS(ZEM_RECORD_CODEC)
