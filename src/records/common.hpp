#pragma once
// What every record header needs: the value types records are made of and the field-table
// helpers, under the names the record tables use.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "json/fields.hpp"
#include "json/types.hpp"
#include "json/value.hpp"
#include "records/instances.hpp"

namespace zem::records {

using json::CustomTimeFormat;
using json::embed;
using json::field;
using json::Fields;
using json::JSONNullInt64;
using json::JSONNullObject;
using json::JSONNullString;
using json::JSONNullTime;
using json::List;
using json::Map;
using json::Omit;
using json::Tag;

}  // namespace zem::records
