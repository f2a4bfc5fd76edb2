zem_unit_test(unit_cli SOURCES test_cli_command.cpp test_cli_completion.cpp LIBS zem_cli)
# the command tree as the program builds it for one command line
zem_unit_test(unit_cmd_tree SOURCES test_cmd_tree.cpp LIBS zem_cmd)
