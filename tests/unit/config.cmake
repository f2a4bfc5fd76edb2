# unit tests of src/config (owned with the module)
zem_unit_test(unit_config SOURCES test_config_store.cpp test_config_codec.cpp test_config_command.cpp LIBS zem_config)
