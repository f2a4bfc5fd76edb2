# Every third-party library zem builds against; all come from Debian packages
# (scripts/deps.sh installs them).
find_package(CURL REQUIRED)
find_package(simdjson REQUIRED)
find_package(yaml-cpp REQUIRED)
find_package(tomlplusplus REQUIRED)
find_package(fmt REQUIRED)
find_package(Threads REQUIRED)
# jq's header only: json/jq.cpp opens libjq.so.1 when a --jq filter is given.
find_path(JQ_INCLUDE_DIR jq.h REQUIRED)
if(ZEM_BUILD_TESTS)
  find_package(GTest REQUIRED)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
endif()
