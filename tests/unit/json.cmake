# unit tests of src/json (owned with the module)
