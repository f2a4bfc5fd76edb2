# unit tests of src/cli (owned with the module)
