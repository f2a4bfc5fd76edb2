# Builds every target with AddressSanitizer and UndefinedBehaviorSanitizer when
# ZEM_SANITIZE is ON (scripts/sanitize.sh uses its own build folder for that); any report
# ends the process with a failure, so a test run under it fails on the first finding.
option(ZEM_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(ZEM_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()

# libFuzzer targets in fuzz/ (clang only): every target is built with coverage
# instrumentation plus ASan and UBSan; scripts/fuzz.sh configures such a build folder.
option(ZEM_BUILD_FUZZERS "Build the libFuzzer targets in fuzz/ (needs clang)" OFF)
if(ZEM_BUILD_FUZZERS)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "ZEM_BUILD_FUZZERS needs clang (scripts/fuzz-deps.sh installs it)")
  endif()
  # Debian's clang 16 does all that libstdc++ 12's <expected> needs but still announces the
  # older concepts level, which hides std::expected; announce the level the library checks.
  if(CMAKE_CXX_COMPILER_VERSION VERSION_LESS 19)
    add_compile_options(-Wno-builtin-macro-redefined -Wno-macro-redefined -D__cpp_concepts=202002L)
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/../fuzz ${CMAKE_BINARY_DIR}/fuzz)
endif()
