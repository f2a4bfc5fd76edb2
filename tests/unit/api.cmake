# unit tests of src/api
zem_unit_test(unit_api SOURCES test_api_call.cpp test_api_classifier_entries.cpp test_api_dry_run.cpp test_api_exit_codes.cpp test_api_failure.cpp test_api_leaf.cpp test_api_pagination.cpp test_api_retry.cpp test_api_session.cpp
              LIBS zem_api)
