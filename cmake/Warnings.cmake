# Warning flags shared by every zem target. With ZEM_WERROR (scripts/test.sh, and so CI, turns it
# on) a warning in zem's own code fails the build; the headers of the libraries zem uses come in
# as system headers and are not judged. Off by default, so a build with another compiler still
# works for a developer who did not ask for it.
option(ZEM_WERROR "Fail the build on a warning in zem's own code" OFF)
add_library(zem_warnings INTERFACE)
target_compile_options(zem_warnings INTERFACE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers
                                              $<$<BOOL:${ZEM_WERROR}>:-Werror>)
