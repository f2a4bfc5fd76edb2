zem_unit_test(unit_cli SOURCES test_cli_command.cpp test_cli_completion.cpp LIBS zem_cli)
# the command tree as the program builds it for one command line
zem_unit_test(unit_cmd_tree SOURCES test_cmd_tree.cpp LIBS zem_cmd)
# the administration families' end-to-end cases, run in-process over a fake transport
zem_unit_test(unit_cmd SOURCES test_cmd_role_unit.cpp inprocess.cpp LIBS zem_cmd e2e_harness)
target_include_directories(unit_cmd PRIVATE ${PROJECT_SOURCE_DIR}/tests/e2e)
