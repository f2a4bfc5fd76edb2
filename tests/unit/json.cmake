# unit tests of src/json and src/records (owned with the module)
zem_unit_test(unit_json
  SOURCES
    test_json_codec.cpp
    test_json_types.cpp
    test_json_writer.cpp
    test_records.cpp
    test_json_malformed.cpp
    test_json_describe.cpp
    test_json_schema.cpp
    test_json_shape.cpp
    test_json_jq.cpp
  LIBS zem_records zem_json zem_cli)
