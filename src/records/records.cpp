// Compiles every record header on its own. The soundness of each field table (every member
// listed, keys distinct without regard to letter case) is checked where a record is decoded
// or encoded, so a record nothing uses is the only one left unchecked.

#include "records/admin.hpp"
#include "records/classifier.hpp"
#include "records/instruction.hpp"
#include "records/media.hpp"
#include "records/order.hpp"
#include "records/paging.hpp"
#include "records/ping.hpp"
#include "records/progress.hpp"
#include "records/translation.hpp"
