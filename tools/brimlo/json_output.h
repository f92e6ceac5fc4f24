#pragma once

// JSON text of box keys and values, as `brimlo dump` prints them. Every value
// kind of the box format has one fixed form:
//
//   null, booleans, strings          as themselves
//   integers (id 1)                  JSON integers
//   floating-point numbers (id 2)    numbers that always carry '.', 'e' or 'E'
//                                    and read back to the same double;
//                                    "NaN", "Infinity", "-Infinity" as strings
//   lists (ids 5-10)                 arrays
//   maps                             {"map": [[key, value], ...]}
//   date-times (ids 16, 18)          {"ms": N, "utc": true|false}
//   big integers                     {"bigint": "digits"}
//   BrimloLists                      {"box": name, "keys": [...]} (the keys
//                                    as stored; the box is never resolved)
//   records                          {"type": name, <field>: ..., ...}

#include <string>
#include <string_view>

#include "brimlo/util/box_key.h"
#include "brimlo/util/value.h"

namespace brimlo::tool {

/// `text` as a JSON string literal. Quotes, backslashes and control
/// characters are escaped; other characters stay as UTF-8.
std::string jsonString(std::string_view text);
/// A double as a JSON number with '.', 'e' or 'E' (shortest text that reads
/// back to the same double), or one of the strings for NaN and infinities.
std::string jsonDouble(double value);
/// An integer key as a JSON integer, a text key as a JSON string.
std::string jsonKey(const BoxKey& key);
/// Any value the box format can hold.
std::string jsonValue(const Value& value);

}  // namespace brimlo::tool
