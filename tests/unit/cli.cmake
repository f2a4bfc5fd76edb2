zem_unit_test(unit_cli SOURCES test_cli_command.cpp LIBS zem_cli)
