/*
 * Pairs JSON replies for an order with the text the command is expected to print for them, so a
 * test can stub one and compare output with the other. A full order comes as two fixed constants
 * that must be edited together. Two small builders do the same for an order reduced to id, name
 * and state, and must be called with the same id and state to match.
 */
#pragma once
// Orders as the stub server sends them and as zem prints them, shared by the order tests.

#include <string>

#include "cases.hpp"

namespace zem::e2e {

// An order with every kind of field: assignments, nulls, a time stamp with an offset, an
// unknown key, texts with HTML characters.
inline const std::string kOrderReply =
    R"({"id": 12, "templateId": null, "customOrderId": "X7", "name": "Line <4> & co", "description": "check",)"
    R"( "comments": "", "priority": 3, "state": "in-edit", "startDate": "2024-01-08T06:00:00+01:00", "dueDate": null,)"
    R"( "assigneeId": 5, "assigneeUserName": "ann", "canBeTakenOver": true,)"
    R"( "orderInstructionAssignments": [{"id": 1, "position": 0, "quantity": 2, "subAssigneeId": null,)"
    R"( "baseInstructionId": 40, "instructionId": 41, "useLatestInstruction": true}],)"
    R"( "progressIds": [], "createdAt": "2024-01-02T10:00:00.123456+01:00", "createdBy": 1,)"
    R"( "updatedAt": "2024-01-03T08:00:00Z", "archived": false, "automaticCompletion": true, "extra": {"a": 1}})";
// Absent keys such as subAssigneeUserName and updatedBy print as null, and the unknown "extra" is
// dropped. createdAt moves to UTC and is cut to milliseconds, 10:00:00.123456+01:00 becoming
// 09:00:00.123Z, while startDate keeps its offset. The characters <, > and & stay unescaped.
inline const std::string kOrderPrinted = R"({
  "id": 12,
  "templateId": null,
  "customOrderId": "X7",
  "name": "Line <4> & co",
  "description": "check",
  "comments": "",
  "priority": 3,
  "state": "in-edit",
  "startDate": "2024-01-08T06:00:00+01:00",
  "dueDate": null,
  "assigneeId": 5,
  "assigneeUserName": "ann",
  "canBeTakenOver": true,
  "orderInstructionAssignments": [
    {
      "id": 1,
      "position": 0,
      "quantity": 2,
      "subAssigneeId": null,
      "subAssigneeUserName": null,
      "baseInstructionId": 40,
      "instructionId": 41,
      "useLatestInstruction": true
    }
  ],
  "progressIds": [],
  "createdAt": "2024-01-02T09:00:00.123Z",
  "createdBy": 1,
  "createdByUserName": null,
  "updatedAt": "2024-01-03T08:00:00.000Z",
  "updatedBy": null,
  "updatedByUserName": null,
  "archived": false,
  "automaticCompletion": true
}
)";

// The smallest reply of order `id` in `state`, and how it prints.
inline std::string orderReply(int id, const std::string& state = "in-edit") {
    // orderReply(3) gives {"id":3,"name":"o3","state":"in-edit"}. The state is pasted in without
    // JSON escaping, so pass plain words.
    return R"({"id":)" + std::to_string(id) + R"(,"name":"o)" + std::to_string(id) + R"(","state":")" + state + "\"}";
}
inline std::string orderPrinted(int id, const std::string& state = "in-edit") {
    // Keys the reply leaves out print as null, "", 0, false or the year 1 time stamp, depending on
    // the field.
    return "{\n  \"id\": " + std::to_string(id) + ",\n  \"templateId\": null,\n  \"customOrderId\": null,\n"
           "  \"name\": \"o" + std::to_string(id) + "\",\n  \"description\": \"\",\n  \"comments\": \"\",\n"
           "  \"priority\": 0,\n  \"state\": \"" + state + "\",\n  \"startDate\": null,\n  \"dueDate\": null,\n"
           "  \"assigneeId\": null,\n  \"assigneeUserName\": null,\n  \"canBeTakenOver\": false,\n"
           "  \"orderInstructionAssignments\": null,\n  \"progressIds\": null,\n"
           "  \"createdAt\": \"0001-01-01T00:00:00.000Z\",\n  \"createdBy\": null,\n  \"createdByUserName\": null,\n"
           "  \"updatedAt\": \"0001-01-01T00:00:00.000Z\",\n  \"updatedBy\": null,\n  \"updatedByUserName\": null,\n"
           "  \"archived\": false,\n  \"automaticCompletion\": false\n}\n";
}

}  // namespace zem::e2e
