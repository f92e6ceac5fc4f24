#pragma once

// The text of the sales export, "ventas_export.csv": pure functions, safe on
// any thread as long as nobody changes the sales while they run (stored
// sales never change: an edit stores a new Sale object).

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "models/sale.h"

namespace quilvo {

using SaleSnapshot = std::vector<std::shared_ptr<const Sale>>;

/// The whole file: the header row "Fecha,Producto,Cantidad,Precio,Costo,
/// Subtotal,Ganancia", then one row per line of each sale in the given order.
/// Rows are separated by CR LF, with none after the last; UTF-8 without a
/// byte-order mark (names are written as stored).
///
/// Fecha is the sale's date as yyyy-MM-dd in the zone it is stored in (local
/// for every sale this program records); Cantidad the whole quantity; Precio,
/// Costo, Subtotal (price × quantity) and Ganancia ((price − cost) × quantity)
/// in the two-decimal form of appendTwoDecimals (money.h) without "$".
std::string salesCsv(const SaleSnapshot& sales);

/// Takes the next piece of the text; false stops the writing.
using CsvSink = std::function<bool(std::string_view piece)>;

/// The text of salesCsv(sales), handed to `sink` in pieces of about
/// kCsvPieceBytes: a million lines are written through one small buffer
/// instead of being built as one 48 MiB text first. Returns false when the
/// sink stopped it. A ledger of more than about 8,000 lines is formatted on
/// up to eight threads of its own, all ended before it returns; the sink is
/// called on the caller's thread only.
bool writeSalesCsv(const SaleSnapshot& sales, const CsvSink& sink);
inline constexpr std::size_t kCsvPieceBytes = 1 << 20;

/// Appends `field`, between double quotes (each inner quote doubled) exactly
/// when it holds a comma, a double quote, a CR or an LF; otherwise as it is.
void appendCsvField(std::string& out, std::string_view field);

/// The most characters writeCsvField puts down for `field`.
std::size_t csvFieldMaxChars(std::string_view field);

/// Puts appendCsvField's text of `field` at `out`, which has room for
/// csvFieldMaxChars(field) characters, and returns the end of what it wrote.
char* writeCsvField(char* out, std::string_view field);

/// "2024-03-05": the date part of `date`'s ISO 8601 text.
std::string isoDay(const brimlo::DateTime& date);

}  // namespace quilvo
