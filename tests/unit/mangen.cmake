zem_unit_test(unit_mangen SOURCES test_mangen_manpage.cpp LIBS zem_mangen)
