# unit tests of src/config (owned with the module)
