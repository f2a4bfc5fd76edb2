/*
 * Keeps the run's settings in one object, built on first use and shared by reference.
 */
#include "api/run_options.hpp"

namespace zem::api {

RunOptions& runOptions() {
    static RunOptions options;
    return options;
}

}  // namespace zem::api
