# unit tests of src/api (owned with the module)
