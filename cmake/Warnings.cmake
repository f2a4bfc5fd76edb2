# Warning flags shared by every zem target.
add_library(zem_warnings INTERFACE)
target_compile_options(zem_warnings INTERFACE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
