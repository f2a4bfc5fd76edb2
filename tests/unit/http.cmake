# unit tests of src/http (owned with the module)
zem_unit_test(unit_http
  SOURCES
    test_http_client.cpp
    test_http_mime.cpp
    test_http_proxy.cpp
    test_http_redirect.cpp
    test_http_request.cpp
    test_http_request_log.cpp
    test_http_sniff.cpp
    test_http_transfer.cpp
    test_http_url.cpp
  LIBS zem_http ZLIB::ZLIB)
