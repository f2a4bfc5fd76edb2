zem_unit_test(unit_cli SOURCES test_cli_command.cpp test_cli_completion.cpp LIBS zem_cli)
