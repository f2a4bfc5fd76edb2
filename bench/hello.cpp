// The start-up anchor: a C++ hello that links libcurl and initialises it, as zem does.
#include <curl/curl.h>

#include <cstdio>

int main() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    std::printf("hello %s\n", curl_version_info(CURLVERSION_NOW)->version);
    curl_global_cleanup();
    return 0;
}
