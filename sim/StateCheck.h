// The shape of the state and the ranges of the numbers the simulator reads at
// a fixed width, as one table: a state (or a controller of it) is checked when
// it is loaded and a value when quarnsim set writes it, so that a hand-edited
// state is refused with its place named instead of being read into wrapped
// values. Members the table does not name are not checked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "sim/SimCore.h"

namespace sim {

class JsonCursor;

// Empty when the state fits the table; else the place (a JSON pointer) and
// what is wrong there. With `controllers` false the controllers' contents are
// left out (their text is checked by checkControllerText).
std::string checkState(const Json& state, bool controllers = true);
// The same check over the text of the member `key` of the controller at
// `index`, as the quick reader steps through it (sim/JsonText.h): the cursor is
// at the member's value, at nesting `depth`, and ends after it. False when the
// quick reader declines the text; the first misfit goes to `why`.
bool checkControllerText(JsonCursor& c, int depth, size_t index, const std::string& key, std::string& why);
// A value to be written at `pointer` (a JSON pointer into the state).
std::string checkValueAt(const std::string& pointer, const Json& value);

// Checked reads the handlers share with the table, so that a value the table
// would refuse is passed over rather than thrown at.
// The number naming a member by a record offset or an index ("12" or "0xC"),
// when it is one from 0 to `max`.
bool indexName(const std::string& key, uint64_t max, uint64_t& out);
// A JSON integer from 0 to 255.
bool byteOf(const Json& v, uint8_t& out);
// A hexadecimal digit's value.
bool hexDigit(char c, uint8_t& out);

}  // namespace sim
