# unit tests of src/http (owned with the module)
