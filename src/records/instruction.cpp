// The codec instances of the records in records/instruction.hpp, compiled here once.

#include "records/instruction.hpp"

ZEM_INSTRUCTION_RECORDS(ZEM_RECORD_CODEC)
