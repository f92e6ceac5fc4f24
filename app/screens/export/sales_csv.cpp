#include "sales_csv.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "screens/money.h"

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
  /// Writes into `buffer`'s room (its text is dropped), grown to
  /// `expected` bytes if smaller.
  RowText(std::string buffer, std::size_t expected) : text_(std::move(buffer)) {
    text_.resize(std::max(text_.capacity(), expected));
  }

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

/// A run of sales whose rows one task writes, about 400 KiB of text.
struct SaleRun {
  SaleSnapshot::const_iterator first, last;
  std::size_t lines;
};
constexpr std::size_t kRunLines = 8192;
// At most this many threads write rows, each at most two runs ahead of the
// run being handed on: the text waiting to be written stays a few MiB.
constexpr unsigned kMostRowWriters = 8;

std::vector<SaleRun> runsOf(const SaleSnapshot& sales) {
  std::vector<SaleRun> runs;
  auto first = sales.begin();
  std::size_t lines = 0;
  for (auto sale = sales.begin(); sale != sales.end(); ++sale) {
    lines += (*sale)->items().size();
    if (lines >= kRunLines) {
      runs.push_back({first, sale + 1, lines});
      first = sale + 1;
      lines = 0;
    }
  }
  if (first != sales.end()) runs.push_back({first, sales.end(), lines});
  return runs;
}

// The rows of `run`, each after its row end, written into `buffer`'s room.
std::string rowsOf(const SaleRun& run, std::string buffer) {
  RowText out(std::move(buffer), run.lines * 64);  // a row is about 50 bytes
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

/// Writes the rows of a ledger's runs on threads of its own while the caller
/// hands the texts on in order. The texts given back are written into again,
/// so that a big export touches only a few MiB of fresh memory. Without a
/// thread (none could be started) take() writes the run itself.
///
/// The destructor stops the threads and waits for them, so it must run
/// before the sales go away.
class RowWriters {
 public:
  RowWriters(const std::vector<SaleRun>& runs, unsigned threads)
      : runs_(runs), ahead_(2 * threads), texts_(runs.size()), failures_(runs.size()), ready_(runs.size()) {
    try {
      for (unsigned t = 0; t < threads; ++t) threads_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
      // Fewer threads, or none: take() copes.
    }
  }
  ~RowWriters() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }
  RowWriters(const RowWriters&) = delete;
  RowWriters& operator=(const RowWriters&) = delete;

  /// The rows of run `i`, asked for in the runs' order; rethrows the failure
  /// of writing them.
  std::string take(std::size_t i) {
    if (threads_.empty()) return rowsOf(runs_[i], spare());
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return ready_[i] != 0; });
    taken_ = i + 1;
    changed_.notify_all();
    if (failures_[i]) std::rethrow_exception(failures_[i]);
    return std::move(texts_[i]);
  }
  /// Takes back a text handed on, to write the next rows into.
  void giveBack(std::string text) {
    std::lock_guard lock(mutex_);
    spare_.push_back(std::move(text));
  }

 private:
  void work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [&] { return stop_ || next_ >= runs_.size() || next_ < taken_ + ahead_; });
      if (stop_ || next_ >= runs_.size()) return;
      const std::size_t i = next_++;
      std::string buffer = spareLocked();
      lock.unlock();
      std::string text;
      std::exception_ptr failure;
      try {
        text = rowsOf(runs_[i], std::move(buffer));
      } catch (...) {
        failure = std::current_exception();
      }
      lock.lock();
      texts_[i] = std::move(text);
      failures_[i] = failure;
      ready_[i] = 1;
      changed_.notify_all();
    }
  }
  std::string spare() {
    std::lock_guard lock(mutex_);
    return spareLocked();
  }
  std::string spareLocked() {
    if (spare_.empty()) return {};
    std::string text = std::move(spare_.back());
    spare_.pop_back();
    return text;
  }

  const std::vector<SaleRun>& runs_;
  const std::size_t ahead_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> texts_;
  std::vector<std::exception_ptr> failures_;
  std::vector<char> ready_;
  std::vector<std::string> spare_;
  std::size_t next_ = 0;   // the next run to write
  std::size_t taken_ = 0;  // the runs handed on so far
  bool stop_ = false;
  std::vector<std::thread> threads_;  // last: they start once everything else is made
};

}  // namespace

bool writeSalesCsv(const SaleSnapshot& sales, const CsvSink& sink) {
  CsvPieces out(sink);
  if (!out.add(kHeader)) return false;
  const std::vector<SaleRun> runs = runsOf(sales);
  const unsigned threads =
      runs.size() < 2 ? 0 : std::min({std::thread::hardware_concurrency(), kMostRowWriters, unsigned(runs.size())});
  if (threads < 2) {
    for (const SaleRun& run : runs) {
      if (!out.add(rowsOf(run, {}))) return false;
    }
    return out.finish();
  }
  RowWriters writers(runs, threads);
  for (std::size_t i = 0; i < runs.size(); ++i) {
    std::string rows = writers.take(i);
    if (!out.add(rows)) return false;
    writers.giveBack(std::move(rows));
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
