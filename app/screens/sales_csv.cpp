#include "sales_csv.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <deque>
#include <future>
#include <system_error>
#include <thread>
#include <vector>

#include "money.h"

namespace quilvo {

namespace {

constexpr std::string_view kHeader = "Fecha,Producto,Cantidad,Precio,Costo,Subtotal,Ganancia";
constexpr std::string_view kRowEnd = "\r\n";

// The characters that make a field go between double quotes.
constexpr auto kNeedsQuotes = [] {
  std::array<bool, 256> needs{};
  for (unsigned char c : std::string_view(",\"\r\n")) needs[c] = true;
  return needs;
}();

char* put(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

/// Text put down with plain stores into room asked for beforehand, instead
/// of an append with its own check per field.
class RowText {
 public:
  explicit RowText(std::size_t expected) : text_(expected, '\0') {}

  /// At least `bytes` bytes to write into, after what was written so far;
  /// wrote() then tells where the writing ended.
  char* room(std::size_t bytes) {
    if (text_.size() - used_ < bytes) text_.resize(std::max(2 * text_.size(), used_ + bytes));
    return text_.data() + used_;
  }
  void wrote(const char* end) { used_ = std::size_t(end - text_.data()); }

  std::string take() && {
    text_.resize(used_);
    return std::move(text_);
  }

 private:
  std::string text_;
  std::size_t used_ = 0;
};

/// Hands the text to the sink in pieces of at least kCsvPieceBytes (the last
/// may be shorter), joining short texts and passing long ones as they are.
class CsvPieces {
 public:
  explicit CsvPieces(const CsvSink& sink) : sink_(sink) {}

  /// False once the sink stopped taking pieces.
  bool add(std::string_view text) {
    if (pending_.empty() && text.size() >= kCsvPieceBytes) return sink_(text);
    pending_.append(text);
    if (pending_.size() < kCsvPieceBytes) return true;
    const bool taken = sink_(pending_);
    pending_.clear();
    return taken;
  }
  /// Hands what is left; false when the sink stopped.
  bool finish() { return pending_.empty() || sink_(pending_); }

 private:
  const CsvSink& sink_;
  std::string pending_;
};

void appendPadded(std::string& out, int value, int width) {
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(std::size_t(std::max<std::ptrdiff_t>(0, width - (end - digits))), '0');
  out.append(digits, end);
}

// Same fields as isoDay, appended.
void appendIsoDay(std::string& out, const brimlo::DateTime& date) {
  const auto f = date.fields();
  if (f.year < 0 || f.year > 9999) {
    // Six-digit signed years: the date part of the engine's ISO text.
    const std::string text = date.toString();
    out.append(text, 0, text.find(' '));
    return;
  }
  appendPadded(out, f.year, 4);
  out += '-';
  appendPadded(out, f.month, 2);
  out += '-';
  appendPadded(out, f.day, 2);
}

// The local day of a whole run of sales: asking the C library for the local
// time of each sale costs more than the rest of its row. A computed day is
// reused for every instant of the same day, once both ends of that day are
// confirmed to read as it (a day with a clock change is not cached).
class DayTexts {
 public:
  const std::string& of(const brimlo::DateTime& date) {
    const std::int64_t at = date.microsecondsSinceEpoch();
    if (valid_ && date.isUtc() == utc_ && at >= from_ && at < until_) return text_;
    text_.clear();
    appendIsoDay(text_, date);
    const auto f = date.fields();
    const std::int64_t intoDay =
        ((std::int64_t(f.hour) * 60 + f.minute) * 60 + f.second) * 1'000'000 + f.millisecond * 1000 + f.microsecond;
    from_ = at - intoDay;
    until_ = from_ + 86'400'000'000;
    utc_ = date.isUtc();
    valid_ = sameDay(from_, f) && sameDay(until_ - 1, f);
    return text_;
  }

 private:
  bool sameDay(std::int64_t at, const brimlo::DateTime::Fields& day) const {
    const auto f = brimlo::DateTime::fromMicrosecondsSinceEpoch(at, utc_).fields();
    return f.year == day.year && f.month == day.month && f.day == day.day;
  }

  bool valid_ = false;
  bool utc_ = false;
  std::int64_t from_ = 0;
  std::int64_t until_ = 0;
  std::string text_;
};

}  // namespace

std::size_t csvFieldMaxChars(std::string_view field) { return 2 * field.size() + 2; }

char* writeCsvField(char* out, std::string_view field) {
  // One pass over the text for the check, branch-free: names are short and
  // almost never need quotes.
  bool quoted = false;
  for (char c : field) quoted |= kNeedsQuotes[static_cast<unsigned char>(c)];
  if (!quoted) return put(out, field);
  *out++ = '"';
  for (char c : field) {
    if (c == '"') *out++ = '"';
    *out++ = c;
  }
  *out++ = '"';
  return out;
}

void appendCsvField(std::string& out, std::string_view field) {
  const std::size_t start = out.size();
  out.resize(start + csvFieldMaxChars(field));
  out.resize(std::size_t(writeCsvField(out.data() + start, field) - out.data()));
}

std::string isoDay(const brimlo::DateTime& date) {
  std::string out;
  appendIsoDay(out, date);
  return out;
}

namespace {

/// A run of sales whose rows one task writes: about 1.5 MiB of text, so that
/// most runs go to the sink as they are.
struct SaleRun {
  SaleSnapshot::const_iterator first, last;
};
constexpr std::size_t kRunLines = 32768;
// Several runs are written at once, each on a thread of its own, but no more
// than this many: the text waiting to be written stays a few MiB.
constexpr unsigned kMostRunsAtOnce = 8;

std::vector<SaleRun> runsOf(const SaleSnapshot& sales) {
  std::vector<SaleRun> runs;
  auto first = sales.begin();
  std::size_t lines = 0;
  for (auto sale = sales.begin(); sale != sales.end(); ++sale) {
    lines += (*sale)->items().size();
    if (lines >= kRunLines) {
      runs.push_back({first, sale + 1});
      first = sale + 1;
      lines = 0;
    }
  }
  if (first != sales.end()) runs.push_back({first, sales.end()});
  return runs;
}

// The rows of `run`, each after its row end.
std::string rowsOf(SaleRun run) {
  RowText out(kRunLines * 64);
  DayTexts days;
  for (auto sale = run.first; sale != run.last; ++sale) {
    if ((*sale)->items().empty()) continue;
    const std::string& day = days.of((*sale)->date());
    for (const SaleItem& item : (*sale)->items()) {
      const double quantity = double(item.quantity());
      // Row end, day, name, quantity, four amounts and six commas.
      char* p = out.room(kRowEnd.size() + day.size() + csvFieldMaxChars(item.productName()) + 24 +
                         4 * kTwoDecimalsMaxChars + 6);
      p = put(p, kRowEnd);
      p = put(p, day);
      *p++ = ',';
      p = writeCsvField(p, item.productName());
      *p++ = ',';
      p = std::to_chars(p, p + 24, item.quantity()).ptr;
      *p++ = ',';
      p = writeTwoDecimals(p, item.price());
      *p++ = ',';
      p = writeTwoDecimals(p, item.cost());
      *p++ = ',';
      p = writeTwoDecimals(p, item.price() * quantity);
      *p++ = ',';
      p = writeTwoDecimals(p, (item.price() - item.cost()) * quantity);
      out.wrote(p);
    }
  }
  return std::move(out).take();
}

// Runs on a thread of its own, or when its text is asked for if no thread
// can be started.
std::future<std::string> startRows(SaleRun run) {
  try {
    return std::async(std::launch::async, rowsOf, run);
  } catch (const std::system_error&) {
    return std::async(std::launch::deferred, rowsOf, run);
  }
}

}  // namespace

bool writeSalesCsv(const SaleSnapshot& sales, const CsvSink& sink) {
  CsvPieces out(sink);
  if (!out.add(kHeader)) return false;
  const std::vector<SaleRun> runs = runsOf(sales);
  const unsigned atOnce = std::clamp(std::thread::hardware_concurrency(), 1u, kMostRunsAtOnce);
  if (runs.size() < 2 || atOnce < 2) {
    for (const SaleRun& run : runs) {
      if (!out.add(rowsOf(run))) return false;
    }
    return out.finish();
  }
  // The texts are handed on in the ledger's order; a run still being written
  // when the sink stops is waited for by its future's destructor.
  std::deque<std::future<std::string>> writing;
  std::size_t next = 0;
  while (next < runs.size() && writing.size() < atOnce) writing.push_back(startRows(runs[next++]));
  while (!writing.empty()) {
    const std::string rows = writing.front().get();
    writing.pop_front();
    if (next < runs.size()) writing.push_back(startRows(runs[next++]));
    if (!out.add(rows)) return false;
  }
  return out.finish();
}

std::string salesCsv(const SaleSnapshot& sales) {
  std::string text;
  writeSalesCsv(sales, [&text](std::string_view piece) {
    text.append(piece);
    return true;
  });
  return text;
}

}  // namespace quilvo
