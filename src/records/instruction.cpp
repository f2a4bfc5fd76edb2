// The codec instances of the records in records/instruction.hpp, compiled here once.

#include "records/instruction.hpp"

ZEM_RECORD_CODEC(zem::records::instructionLocale);
ZEM_RECORD_CODEC(zem::records::instruction);
ZEM_RECORD_CODEC(zem::records::interactionTag);
ZEM_RECORD_CODEC(zem::records::interactionChoice);
ZEM_RECORD_CODEC(zem::records::interaction);
ZEM_RECORD_CODEC(zem::records::numberInteraction);
ZEM_RECORD_CODEC(zem::records::createConfirmInteraction);
ZEM_RECORD_CODEC(zem::records::createNumberInteraction);
ZEM_RECORD_CODEC(zem::records::row);
ZEM_RECORD_CODEC(zem::records::createdRow);
ZEM_RECORD_CODEC(zem::records::step);
ZEM_RECORD_CODEC(zem::records::createdStep);
ZEM_RECORD_CODEC(zem::records::steps);
ZEM_RECORD_CODEC(zem::records::instructionWithSteps);
ZEM_RECORD_CODEC(zem::records::minimalUser);
ZEM_RECORD_CODEC(zem::records::interactionValue);
ZEM_RECORD_CODEC(zem::records::interactionValueHistory);
ZEM_RECORD_CODEC(zem::records::lPDF);
ZEM_RECORD_CODEC(zem::records::shareLink);
ZEM_RECORD_CODEC(zem::records::childInstructionPayload);
ZEM_RECORD_CODEC(zem::records::addChildInstructionPayload);
ZEM_RECORD_CODEC(zem::records::childBaseInstructionPayload);
ZEM_RECORD_CODEC(zem::records::addChildBaseInstructionPayload);
ZEM_RECORD_CODEC(zem::records::paginatedInstruction);
