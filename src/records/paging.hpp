#pragma once
// Every paging envelope, for code that lists several kinds of records; each alias stands
// beside its record.

#include "records/admin.hpp"
#include "records/classifier.hpp"
#include "records/envelope.hpp"
#include "records/instruction.hpp"
#include "records/order.hpp"
#include "records/progress.hpp"
