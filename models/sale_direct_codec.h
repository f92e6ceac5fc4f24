#pragma once

// The usual layout of a stored Sale, read and written in one pass over the
// bytes, without building the generic values in between. The layout is the
// field table that SaleAdapter and SaleItemAdapter produce value by value:
//
//   04                         four fields
//   00 0A n  n x line          0: the lines, a list of values, each a SaleItem
//                                 value: its type id, 04, then fields 0 name
//                                 (04 string), 1 price (02 float64),
//                                 2 cost (02 float64), 3 quantity (01 float64)
//   01 <id> float64 utc        1: the date, as the date-time codec writes it
//   02 04 string               2: the id
//   03 04 string               3: the comment
//
// Reading accepts the fields and a line's fields in any order, each once;
// anything else (a missing, repeated or unknown field, another kind of
// value, a codec other than the expected one under a type id, malformed
// UTF-8, a date out of range, too few bytes) is left to the value-by-value
// path, which then gives its own result or error. Writing does the same for
// whatever it cannot write byte for byte as that path would.

#include <memory>

#include "brimlo/binary/binary_reader.h"
#include "brimlo/binary/binary_writer.h"

class Sale;

namespace models {

/// The sale whose table starts at the reader's offset, consuming it; nullptr,
/// consuming nothing, when the bytes are not the usual layout. Lines get the
/// pooled copy of their product name (models/pooled_text.h).
std::shared_ptr<Sale> readSaleDirect(brimlo::BinaryReader& reader);

/// Writes `sale`'s table as the value-by-value path would and gives true;
/// false, writing nothing, when that path must do it.
bool writeSaleDirect(brimlo::BinaryWriter& writer, const Sale& sale);

}  // namespace models
