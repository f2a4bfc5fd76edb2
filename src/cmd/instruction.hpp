#pragma once
// What other command families may call from the instruction family: publishing the version an
// update has just changed.

#include <cstdint>
#include <string>
#include <string_view>

#include "records/instruction.hpp"
#include "util/error.hpp"

namespace zem::cmd {

// Publishes the version that `updateReply` (the reply of an update) describes: a "new" version
// through "propose-new" and "accept-new", any other through "minor-change". Returns the reply
// of the last publishing request, or the error of the first one that failed.
Result<std::string> tryPublish(std::string_view updateReply);

}  // namespace zem::cmd
