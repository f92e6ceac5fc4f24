// Brimlo on a shop workload, side by side with SQLite, LevelDB and the raw
// file limit, all measured in the same run. Prints times per record and the
// ratios the engine is held to:
//   add       <= 1.3x one write() of a pre-encoded frame per record
//   add       ahead of LevelDB
//   reopen    <= 2x   one read of the file + CRC + ordered index
//   memory    <= 2x   the encoded size per live sale
// Reopen is timed twice: in this process, where the heap freed by earlier
// phases is reused, and in a fresh process, where every page the store keeps
// is faulted in anew, as at a program's start. The fresh process also gives
// the peak memory at reopen, for Brimlo, the raw read and the peers alike.
// Usage: engine_bench [N ...]      (default: 100000 1000000)
//        engine_bench --write-store N DIR        a Brimlo store of N sales, to
//        engine_bench --reopen-child brimlo DIR  profile its reopen alone
//        engine_bench --overwrite N DIR [PUTS]   or its overwrite with compaction

#include <fcntl.h>
#include <leveldb/db.h>
#include <leveldb/write_batch.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "brimlo/binary/binary_writer_impl.h"
#include "brimlo/brimlo_impl.h"
#include "brimlo/crypto/crc32.h"
#include "brimlo/util/async.h"
#include "models/register_adapters.h"
#include "models/sale.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Other work on the machine stretches every figure; printed beside them.
double loadAverage() {
  double averages[1] = {0};
  return getloadavg(averages, 1) == 1 ? averages[0] : -1;
}

// --- the workload -----------------------------------------------------------

struct CatalogueEntry {
  const char* name;
  double price;
  double cost;
};

const CatalogueEntry kCatalogue[] = {
    {"Pan de barra", 1.10, 0.45},        {"Leche entera 1 L", 0.95, 0.62},  {"Huevos docena", 2.80, 1.90},
    {"Aceite de oliva 1 L", 8.50, 6.10}, {"Café molido 250 g", 3.20, 2.05}, {"Arroz redondo 1 kg", 1.60, 0.98},
    {"Tomate triturado", 0.85, 0.40},    {"Queso manchego", 12.40, 8.75},   {"Jamón serrano 100 g", 3.95, 2.40},
    {"Agua mineral 1,5 L", 0.55, 0.21},  {"Galletas María", 1.35, 0.80},    {"Yogur natural x4", 1.99, 1.10},
    {"Manzanas 1 kg", 2.10, 1.25},       {"Detergente 3 L", 6.75, 4.90},    {"Papel higiénico x12", 4.50, 3.05},
};

const char* const kComments[] = {
    "",
    "",
    "Cliente habitual",
    "Pagado con tarjeta",
    "Entregar el viernes por la tarde",
    "Descuento por volumen aplicado",
    "Factura a nombre de Panadería Gómez S.L.",
    "Devolverá el envase",
};

std::string uuidFrom(std::mt19937_64& rng) {
  static const char* hex = "0123456789abcdef";
  std::string s(36, '-');
  for (int i = 0; i < 36; ++i) {
    if (i == 8 || i == 13 || i == 18 || i == 23) continue;
    s[i] = hex[rng() & 15];
  }
  s[14] = '4';
  s[19] = hex[8 + (rng() & 3)];
  return s;
}

std::shared_ptr<Sale> makeSale(std::mt19937_64& rng, std::int64_t index) {
  const std::size_t lines = 1 + rng() % 5;
  std::vector<SaleItem> items;
  items.reserve(lines);
  for (std::size_t i = 0; i < lines; ++i) {
    const auto& p = kCatalogue[rng() % std::size(kCatalogue)];
    items.emplace_back(p.name, p.price, p.cost, static_cast<std::int64_t>(1 + rng() % 6));
  }
  // Sales spread over three years, a few minutes apart.
  const std::int64_t ms = 1672531200000LL + index * 97000LL;
  return Sale::create(std::move(items), brimlo::DateTime::fromMillisecondsSinceEpoch(ms), uuidFrom(rng),
                      kComments[rng() % std::size(kComments)]);
}

std::vector<std::shared_ptr<Sale>> makeSales(std::size_t n, std::uint64_t seed, std::int64_t firstIndex = 0) {
  std::mt19937_64 rng(seed);
  std::vector<std::shared_ptr<Sale>> sales;
  sales.reserve(n);
  for (std::size_t i = 0; i < n; ++i) sales.push_back(makeSale(rng, firstIndex + static_cast<std::int64_t>(i)));
  return sales;
}

// One encoded frame per sale, exactly as the engine writes it.
std::vector<std::string> encodeFrames(const brimlo::TypeRegistry& registry,
                                      const std::vector<std::shared_ptr<Sale>>& sales) {
  std::vector<std::string> frames;
  frames.reserve(sales.size());
  for (std::size_t i = 0; i < sales.size(); ++i) {
    brimlo::BinaryWriterImpl writer(registry);
    brimlo::Frame frame;
    frame.key = brimlo::BoxKey(static_cast<std::int64_t>(i));
    frame.value = brimlo::Value(sales[i]);
    writer.writeFrame(frame);
    auto bytes = writer.toBytes();
    frames.emplace_back(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  return frames;
}

// The value bytes of a frame (between key and checksum): what the peers store.
std::string valueOf(const std::string& frame) { return frame.substr(9, frame.size() - 13); }

// --- results ------------------------------------------------------------------

struct Row {
  std::string what;
  double seconds;
};

void printRow(const char* label, double seconds, std::size_t n, double reference, const char* referenceName) {
  std::printf("  %-34s %9.3f s %8.3f us/rec", label, seconds, seconds * 1e6 / static_cast<double>(n));
  if (reference > 0) std::printf("   %6.2fx %s", seconds / reference, referenceName);
  std::printf("\n");
}

// --- the raw limits ------------------------------------------------------------

double rawAppend(const std::string& path, const std::vector<std::string>& frames) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
  if (fd < 0) throw std::runtime_error("open " + path);
  auto start = Clock::now();
  for (const auto& f : frames) {
    if (::write(fd, f.data(), f.size()) != static_cast<ssize_t>(f.size())) throw std::runtime_error("write");
  }
  double s = secondsSince(start);
  ::close(fd);
  return s;
}

// The raw limit of a replay: every byte of the file read and checked, and an
// ordered index key -> offset. Nothing is decoded and nothing is kept but the
// index, so this is the least any store must do to open the file honestly:
//   - the file is read in 1 MiB windows into one buffer that stays in the
//     cache, instead of one read into a buffer as large as the file, whose
//     every page the kernel must first map and zero;
//   - the CRC is the engine's, which folds with carry-less multiplication
//     where the processor has it;
//   - the index is reserved from the first frame's length, so it rarely
//     grows, and keys arrive in order, so a sorted array is the index.
struct RawReplay {
  std::vector<std::pair<std::uint32_t, std::uint64_t>> index;
};

RawReplay rawReplay(const std::string& path) {
  constexpr std::size_t kWindow = std::size_t{1} << 20;
  RawReplay replay;
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) throw std::runtime_error("open " + path);
  const auto size = static_cast<std::uint64_t>(::lseek(fd, 0, SEEK_END));
  std::vector<std::uint8_t> window(kWindow);
  std::size_t held = 0;           // valid bytes in the window
  std::uint64_t windowStart = 0;  // file offset of window[0]
  auto& index = replay.index;
  bool damaged = false;
  while (!damaged) {
    const std::uint64_t fileEnd = windowStart + held;
    if (fileEnd < size) {
      const ssize_t n = ::pread(fd, window.data() + held, window.size() - held, static_cast<off_t>(fileEnd));
      if (n <= 0) throw std::runtime_error("read " + path);
      held += static_cast<std::size_t>(n);
    }
    const std::uint8_t* p = window.data();
    std::size_t off = 0;
    while (held - off >= 4) {
      std::uint32_t len;
      std::memcpy(&len, p + off, 4);
      if (len < 8 || windowStart + off + len > size) {
        damaged = true;  // a damaged or cut-off frame ends the replay
        break;
      }
      if (len > held - off) {
        if (len > window.size()) window.resize(len);  // a frame larger than the window
        break;
      }
      std::uint32_t stored;
      std::memcpy(&stored, p + off + len - 4, 4);
      if (brimlo::Crc32::compute(p, off, len - 4) != stored) {
        damaged = true;
        break;
      }
      std::uint32_t key;
      std::memcpy(&key, p + off + 5, 4);
      if (index.empty()) index.reserve(size / len + 16);
      index.emplace_back(key, windowStart + off);
      off += len;
    }
    if (windowStart + held >= size) break;  // what is left is a stray tail, if anything
    std::memmove(window.data(), p + off, held - off);
    windowStart += off;
    held -= off;
  }
  ::close(fd);
  if (!std::is_sorted(index.begin(), index.end())) std::sort(index.begin(), index.end());
  return replay;
}

double rawReadCrcIndex(const std::string& path, std::size_t expected) {
  auto start = Clock::now();
  const RawReplay replay = rawReplay(path);
  double s = secondsSince(start);
  if (replay.index.size() != expected) throw std::runtime_error("raw index size mismatch");
  return s;
}

// --- Brimlo --------------------------------------------------------------------

struct BrimloStore {
  brimlo::ManualEventLoop loop;
  std::unique_ptr<brimlo::BrimloImpl> root;
  std::shared_ptr<brimlo::BoxImpl> box;

  double open(const std::string& dir, bool durable = false) {
    auto start = Clock::now();
    root = std::make_unique<brimlo::BrimloImpl>();
    registerRecordAdapters(*root);
    root->setDurable(durable);
    root->init(dir);
    box = loop.await(root->openBox<Sale>("sales"));
    return secondsSince(start);
  }
  void close() {
    loop.await(root->close());
    box.reset();
    root.reset();
  }
};

// Phase (d): 20 % of the N sales overwritten one put at a time, at random
// keys, so that the box compacts its file once on the way (`count` other
// than N/5: that many puts; under 15 % of N they do not compact).
class Overwrite {
 public:
  explicit Overwrite(std::size_t n, std::size_t count = 0)
      : replacements_(makeSales(count ? count : n / 5, 99, static_cast<std::int64_t>(n))), keys_(replacements_.size()) {
    std::mt19937_64 rng(5);
    for (auto& k : keys_) k = static_cast<std::uint32_t>(rng() % n);
  }
  std::size_t count() const { return keys_.size(); }
  const std::vector<std::uint32_t>& keys() const { return keys_; }
  /// The puts, each awaited; gives their time. Once per store: a record
  /// belongs to one box. Kept out of line for callgrind's --toggle-collect.
  [[gnu::noinline]] double run(BrimloStore& store) const {
    const auto start = Clock::now();
    for (std::size_t i = 0; i < keys_.size(); ++i) {
      store.loop.await(
          store.box->put(brimlo::BoxKey(static_cast<std::int64_t>(keys_[i])), brimlo::Value(replacements_[i])));
    }
    return secondsSince(start);
  }

 private:
  std::vector<std::shared_ptr<Sale>> replacements_;
  std::vector<std::uint32_t> keys_;
};

// --- SQLite ---------------------------------------------------------------------

void sqliteCheck(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
    throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

sqlite3* sqliteOpen(const std::string& path, const char* synchronous) {
  sqlite3* db = nullptr;
  sqliteCheck(sqlite3_open(path.c_str(), &db), db, "open");
  sqliteCheck(sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr), db, "wal");
  sqliteCheck(sqlite3_exec(db, (std::string("PRAGMA synchronous=") + synchronous).c_str(), nullptr, nullptr, nullptr),
              db, "sync");
  sqliteCheck(
      sqlite3_exec(db, "CREATE TABLE IF NOT EXISTS kv(k INTEGER PRIMARY KEY, v BLOB)", nullptr, nullptr, nullptr), db,
      "create");
  return db;
}

double sqlitePutAll(sqlite3* db, const std::vector<std::string>& values, const std::vector<std::uint32_t>& keys) {
  sqlite3_stmt* st = nullptr;
  sqliteCheck(sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO kv(k, v) VALUES(?, ?)", -1, &st, nullptr), db, "prep");
  auto start = Clock::now();
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const auto& v = values[i];
    sqlite3_bind_int64(st, 1, keys[i]);
    sqlite3_bind_blob(st, 2, v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
    sqliteCheck(sqlite3_step(st), db, "step");
    sqlite3_reset(st);
  }
  double s = secondsSince(start);
  sqlite3_finalize(st);
  return s;
}

// Every value of the table, in key order.
std::vector<std::string> sqliteLoadAll(sqlite3* db) {
  sqlite3_stmt* st = nullptr;
  sqliteCheck(sqlite3_prepare_v2(db, "SELECT k, v FROM kv ORDER BY k", -1, &st, nullptr), db, "prep");
  std::vector<std::string> rows;
  while (sqlite3_step(st) == SQLITE_ROW) {
    rows.emplace_back(static_cast<const char*>(sqlite3_column_blob(st, 1)), sqlite3_column_bytes(st, 1));
  }
  sqlite3_finalize(st);
  return rows;
}

double sqliteReadAll(sqlite3* db, std::size_t expected) {
  auto start = Clock::now();
  const std::size_t loaded = sqliteLoadAll(db).size();
  double s = secondsSince(start);
  if (loaded != expected) throw std::runtime_error("sqlite row count mismatch");
  return s;
}

// --- LevelDB --------------------------------------------------------------------

std::unique_ptr<leveldb::DB> leveldbOpen(const std::string& path) {
  leveldb::Options options;
  options.create_if_missing = true;
  leveldb::DB* db = nullptr;
  auto status = leveldb::DB::Open(options, path, &db);
  if (!status.ok()) throw std::runtime_error("leveldb open: " + status.ToString());
  return std::unique_ptr<leveldb::DB>(db);
}

std::string bigEndianKey(std::uint32_t k) {
  std::string s(4, '\0');
  s[0] = static_cast<char>(k >> 24);
  s[1] = static_cast<char>(k >> 16);
  s[2] = static_cast<char>(k >> 8);
  s[3] = static_cast<char>(k);
  return s;
}

double leveldbPutAll(leveldb::DB& db, const std::vector<std::string>& values, const std::vector<std::uint32_t>& keys) {
  leveldb::WriteOptions wo;
  wo.sync = false;
  auto start = Clock::now();
  for (std::size_t i = 0; i < keys.size(); ++i) {
    auto st = db.Put(wo, bigEndianKey(keys[i]), values[i]);
    if (!st.ok()) throw std::runtime_error("leveldb put");
  }
  return secondsSince(start);
}

// Every value of the store, in key order.
std::vector<std::string> leveldbLoadAll(leveldb::DB& db) {
  std::vector<std::string> rows;
  std::unique_ptr<leveldb::Iterator> it(db.NewIterator(leveldb::ReadOptions()));
  for (it->SeekToFirst(); it->Valid(); it->Next()) rows.emplace_back(it->value().ToString());
  return rows;
}

double leveldbReadAll(leveldb::DB& db, std::size_t expected) {
  auto start = Clock::now();
  const std::size_t loaded = leveldbLoadAll(db).size();
  double s = secondsSince(start);
  if (loaded != expected) throw std::runtime_error("leveldb row count mismatch");
  return s;
}

// --- memory ----------------------------------------------------------------------

long currentRssKb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

long peakRssKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

// Run as `engine_bench --reopen-child STORE PATH` (STORE: brimlo, raw,
// leveldb or sqlite): opens the store, loads every record and prints how
// much the peak resident memory grew, in bytes, and how long opening and
// loading took, in seconds. A fresh process has no freed heap to reuse, so
// the time includes the page faults of every byte the store keeps, as the
// shop's first start of the day does.
int reopenChild(const std::string& kind, const std::string& path) {
  const long before = currentRssKb();
  std::size_t loaded = 0;
  double seconds = 0;
  const auto start = Clock::now();
  // Called while the store is still open: closing it is not part of a reopen.
  const auto done = [&](std::size_t count) {
    loaded = count;
    seconds = secondsSince(start);
  };
  sqlite3* sqlite = nullptr;  // closed only after the peak memory is read
  if (kind == "brimlo") {
    BrimloStore store;
    store.open(path);
    done(store.box->length());
  } else if (kind == "raw") {
    done(rawReplay(path).index.size());
  } else if (kind == "leveldb") {
    auto db = leveldbOpen(path);
    done(leveldbLoadAll(*db).size());
  } else if (kind == "sqlite") {
    sqlite = sqliteOpen(path, "NORMAL");
    done(sqliteLoadAll(sqlite).size());
  }
  std::printf("%.0f %.6f\n", static_cast<double>(peakRssKb() - before) * 1024.0, seconds);
  if (sqlite) sqlite3_close(sqlite);
  return loaded > 0 ? 0 : 1;
}

struct FreshReopen {
  double peakBytes = -1;  ///< peak resident memory growth
  double seconds = -1;    ///< open + load
};

// Reopens a store in a fresh process (a forked child would inherit this
// process's high-water mark and its freed heap).
FreshReopen reopenFresh(const std::string& self, const std::string& kind, const std::string& path) {
  const std::string command = "'" + self + "' --reopen-child " + kind + " '" + path + "'";
  FILE* child = popen(command.c_str(), "r");
  if (!child) throw std::runtime_error("popen");
  FreshReopen result;
  if (std::fscanf(child, "%lf %lf", &result.peakBytes, &result.seconds) != 2) result = FreshReopen{};
  pclose(child);
  return result;
}

// --- CRC -------------------------------------------------------------------------

void crcRace() {
  std::vector<std::uint8_t> data(64u << 20);
  std::mt19937_64 rng(7);
  for (auto& b : data) b = static_cast<std::uint8_t>(rng());
  const int rounds = 4;
  std::uint32_t ours = 0, theirs = 0;
  auto start = Clock::now();
  for (int r = 0; r < rounds; ++r) ours ^= brimlo::Crc32::compute(data.data(), 0, data.size());
  double oursS = secondsSince(start);
  start = Clock::now();
  for (int r = 0; r < rounds; ++r) theirs ^= static_cast<std::uint32_t>(crc32(0L, data.data(), data.size()));
  double zlibS = secondsSince(start);
  const double mb = static_cast<double>(data.size()) * rounds / (1 << 20);
  std::printf("CRC-32 over %.0f MiB: Brimlo %.0f MiB/s, zlib %.0f MiB/s, ratio %.2fx zlib speed%s\n", mb, mb / oursS,
              mb / zlibS, zlibS / oursS, ours == theirs ? "" : "  (MISMATCH!)");
}

// --- one size ----------------------------------------------------------------------

void runSize(std::size_t n, const fs::path& base, const std::string& self) {
  std::printf("\n== N = %zu sales ==\n", n);
  fs::remove_all(base);
  fs::create_directories(base);

  auto sales = makeSales(n, 42);
  std::vector<std::uint32_t> keys(n);
  for (std::size_t i = 0; i < n; ++i) keys[i] = static_cast<std::uint32_t>(i);

  std::vector<std::string> frames;
  {
    brimlo::ManualEventLoop loop;
    brimlo::BrimloImpl registry;
    registerRecordAdapters(registry);
    frames = encodeFrames(registry, sales);
  }
  std::vector<std::string> values;
  values.reserve(n);
  std::size_t encodedBytes = 0;
  for (const auto& f : frames) {
    values.push_back(valueOf(f));
    encodedBytes += f.size();
  }
  const double bytesPerSale = static_cast<double>(encodedBytes) / static_cast<double>(n);
  std::printf("encoded: %.1f bytes per sale frame\n", bytesPerSale);

  // (a) add one at a time
  std::printf("(a) add N sales one at a time\n");
  const double raw = rawAppend((base / "raw.bin").string(), frames);
  const fs::path brimloDir = base / "brimlo";
  fs::create_directories(brimloDir);
  double brimloAdd = 0;
  {
    BrimloStore store;
    store.open(brimloDir.string());
    auto start = Clock::now();
    for (auto& sale : sales) store.loop.await(store.box->add(brimlo::Value(sale)));
    brimloAdd = secondsSince(start);
    store.close();
  }
  sales.clear();  // the box no longer holds them; free the memory before the peers run
  sqlite3* dbNormal = sqliteOpen((base / "normal.sqlite").string(), "NORMAL");
  const double sqlNormal = sqlitePutAll(dbNormal, values, keys);
  sqlite3* dbOff = sqliteOpen((base / "off.sqlite").string(), "OFF");
  const double sqlOff = sqlitePutAll(dbOff, values, keys);
  auto ldb = leveldbOpen((base / "leveldb").string());
  const double ldbPut = leveldbPutAll(*ldb, values, keys);

  printRow("raw write() per frame", raw, n, 0, "");
  printRow("Brimlo add", brimloAdd, n, raw, "raw");
  printRow("LevelDB put (sync=false)", ldbPut, n, raw, "raw");
  printRow("SQLite WAL synchronous=NORMAL", sqlNormal, n, raw, "raw");
  printRow("SQLite WAL synchronous=OFF", sqlOff, n, raw, "raw");
  std::printf(
      "  Brimlo add vs LevelDB %.2fx, vs SQLite NORMAL %.2fx, vs SQLite OFF %.2fx   [target <= 1.30x raw, < 1.00x "
      "LevelDB]\n",
      brimloAdd / ldbPut, brimloAdd / sqlNormal, brimloAdd / sqlOff);

  // (b) close and reopen (replay)
  std::printf("(b) close and reopen N sales\n");
  const std::string boxFile = (brimloDir / "sales.brimlo").string();
  const double rawRead = rawReadCrcIndex(boxFile, n);
  double reopen = 0;
  {
    BrimloStore store;
    reopen = store.open(brimloDir.string());
    if (store.box->length() != n) throw std::runtime_error("reopen lost entries");
    store.close();
  }
  sqlite3_close(dbNormal);
  auto start = Clock::now();
  dbNormal = sqliteOpen((base / "normal.sqlite").string(), "NORMAL");
  const double sqlReopen = secondsSince(start) + sqliteReadAll(dbNormal, n);
  ldb.reset();
  start = Clock::now();
  ldb = leveldbOpen((base / "leveldb").string());
  const double ldbReopen = secondsSince(start) + leveldbReadAll(*ldb, n);
  printRow("raw read + CRC + ordered index", rawRead, n, 0, "");
  printRow("Brimlo reopen (decoded sales)", reopen, n, rawRead, "raw");
  printRow("LevelDB reopen + load (blobs)", ldbReopen, n, rawRead, "raw");
  printRow("SQLite reopen + load (blobs)", sqlReopen, n, rawRead, "raw");
  std::printf(
      "  Brimlo reopen vs LevelDB %.2fx [target < 1.00x], vs SQLite %.2fx   [target <= 2.00x raw]   [load %.2f]\n",
      reopen / ldbReopen, reopen / sqlReopen, loadAverage());

  // (c) read all values
  std::printf("(c) read all values\n");
  BrimloStore store;
  store.open(brimloDir.string());
  start = Clock::now();
  double revenue = 0;
  store.box->forEach([&](const brimlo::BoxKey&, const brimlo::Value& v) {
    revenue += static_cast<const Sale&>(*v.asRecord()).totalRevenue();
  });
  const double brimloRead = secondsSince(start);
  const double sqlRead = sqliteReadAll(dbNormal, n);
  const double ldbRead = leveldbReadAll(*ldb, n);
  printRow("Brimlo values (in memory, decoded)", brimloRead, n, sqlRead, "SQLite");
  printRow("LevelDB iterate (blobs)", ldbRead, n, sqlRead, "SQLite");
  printRow("SQLite select all (blobs)", sqlRead, n, 0, "");
  std::printf("  (revenue check %.2f)\n", revenue);

  // (d) overwrite 20 % so compaction runs
  std::printf("(d) overwrite 20%% (compaction runs)\n");
  const Overwrite overwrite(n);
  std::vector<std::string> newValues(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(overwrite.count()));
  const auto sizeBefore = fs::file_size(boxFile);
  const double brimloOverwrite = overwrite.run(store);
  const auto sizeAfter = fs::file_size(boxFile);
  store.close();
  const std::size_t m = overwrite.count();
  const double sqlOverwrite = sqlitePutAll(dbNormal, newValues, overwrite.keys());
  const double ldbOverwrite = leveldbPutAll(*ldb, newValues, overwrite.keys());
  printRow("Brimlo put (with compaction)", brimloOverwrite, m, ldbOverwrite, "LevelDB");
  printRow("LevelDB put", ldbOverwrite, m, 0, "");
  printRow("SQLite WAL NORMAL replace", sqlOverwrite, m, ldbOverwrite, "LevelDB");
  std::printf("  box file %ju -> %ju bytes (%s)\n", static_cast<std::uintmax_t>(sizeBefore),
              static_cast<std::uintmax_t>(sizeAfter), sizeAfter < sizeBefore + m * 200 ? "compacted" : "NOT compacted");
  sqlite3_close(dbNormal);
  sqlite3_close(dbOff);
  ldb.reset();

  // every store opened and loaded in a fresh process: time and memory
  // Median of five starts each, taken in turns, so that a slow phase of the
  // machine (or the kernel finding huge pages) does not fall on one store.
  constexpr int kFreshRuns = 5;
  const std::vector<std::pair<std::string, std::string>> fresh = {{"brimlo", brimloDir.string()},
                                                                  {"raw", boxFile},
                                                                  {"leveldb", (base / "leveldb").string()},
                                                                  {"sqlite", (base / "normal.sqlite").string()}};
  std::vector<std::vector<FreshReopen>> freshRuns(fresh.size());
  for (int run = 0; run < kFreshRuns; ++run)
    for (std::size_t i = 0; i < fresh.size(); ++i)
      freshRuns[i].push_back(reopenFresh(self, fresh[i].first, fresh[i].second));
  const auto median = [&](std::size_t i) {
    std::vector<FreshReopen>& runs = freshRuns[i];
    std::sort(runs.begin(), runs.end(),
              [](const FreshReopen& a, const FreshReopen& b) { return a.seconds < b.seconds; });
    return runs[runs.size() / 2];
  };
  const FreshReopen freshBrimlo = median(0), freshRaw = median(1), freshLdb = median(2), freshSql = median(3);
  std::printf("(e) reopen in a fresh process (open + load), median of %d   [load %.2f]\n", kFreshRuns, loadAverage());
  printRow("raw read + CRC + ordered index", freshRaw.seconds, n, 0, "");
  printRow("Brimlo reopen (decoded sales)", freshBrimlo.seconds, n, freshRaw.seconds, "raw");
  printRow("LevelDB reopen + load (blobs)", freshLdb.seconds, n, freshRaw.seconds, "raw");
  printRow("SQLite reopen + load (blobs)", freshSql.seconds, n, freshRaw.seconds, "raw");
  std::printf("  Brimlo fresh reopen vs LevelDB %.2fx [target < 1.00x], vs SQLite %.2fx\n",
              freshBrimlo.seconds / freshLdb.seconds, freshBrimlo.seconds / freshSql.seconds);

  std::printf("memory: peak growth at reopen + load, per live record\n");
  const double perSale = 1.0 / static_cast<double>(n);
  const double peak = freshBrimlo.peakBytes * perSale;
  const double rawPeak = freshRaw.peakBytes * perSale;
  const double ldbPeak = freshLdb.peakBytes * perSale;
  const double sqlPeak = freshSql.peakBytes * perSale;
  const auto memoryRow = [&](const char* label, double bytes) {
    std::printf("  %-34s %9.1f B/rec  %6.2fx encoded  %6.2fx raw\n", label, bytes, bytes / bytesPerSale,
                bytes / rawPeak);
  };
  memoryRow("raw read + CRC + ordered index", rawPeak);
  memoryRow("Brimlo reopen (decoded sales)", peak);
  memoryRow("LevelDB reopen + load (blobs)", ldbPeak);
  memoryRow("SQLite reopen + load (blobs)", sqlPeak);
  std::printf(
      "  Brimlo memory %.2fx encoded, vs LevelDB %.2fx [target: keep <= 0.91x], vs SQLite %.2fx   [target <= 2.00x "
      "encoded]\n",
      peak / bytesPerSale, peak / ldbPeak, peak / sqlPeak);
  fs::remove_all(base);
}

// --- durable adds ---------------------------------------------------------------
// What flushing each write costs, against the raw limit of one write() and
// one fdatasync() per frame. Flushes are slow, so a small count is enough.

double rawAppendSynced(const std::string& path, const std::vector<std::string>& frames) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
  if (fd < 0) throw std::runtime_error("open " + path);
  auto start = Clock::now();
  for (const auto& f : frames) {
    if (::write(fd, f.data(), f.size()) != static_cast<ssize_t>(f.size())) throw std::runtime_error("write");
    if (::fdatasync(fd) != 0) throw std::runtime_error("fdatasync");
  }
  double s = secondsSince(start);
  ::close(fd);
  return s;
}

void durableSection(const fs::path& base) {
  constexpr std::size_t kAdds = 500;
  constexpr std::size_t kGroup = 50;  // adds started together, as a burst of saves would be
  std::printf("\n== durable adds (%zu sales) ==\n", kAdds);
  fs::remove_all(base);
  fs::create_directories(base);
  auto sales = makeSales(kAdds, 7);
  std::vector<std::string> frames;
  {
    brimlo::ManualEventLoop loop;
    brimlo::BrimloImpl registry;
    registerRecordAdapters(registry);
    frames = encodeFrames(registry, sales);
  }
  const double raw = rawAppendSynced((base / "raw.bin").string(), frames);

  auto timeAdds = [&](const char* dirName, bool durable, std::size_t together) {
    const fs::path dir = base / dirName;
    fs::create_directories(dir);
    BrimloStore store;
    store.open(dir.string(), durable);
    auto start = Clock::now();
    for (std::size_t i = 0; i < sales.size(); i += together) {
      brimlo::Future<std::int64_t> last;
      for (std::size_t j = i; j < std::min(i + together, sales.size()); ++j)
        last = store.box->add(brimlo::Value(sales[j]));
      store.loop.await(last);
    }
    const double seconds = secondsSince(start);
    store.close();
    return seconds;
  };
  // Each store gets fresh sale objects: a record belongs to one box.
  const double plain = timeAdds("plain", false, 1);
  sales = makeSales(kAdds, 7);
  const double durable = timeAdds("durable", true, 1);
  sales = makeSales(kAdds, 7);
  const double grouped = timeAdds("grouped", true, kGroup);

  printRow("raw write() + fdatasync() per frame", raw, kAdds, 0, "");
  printRow("Brimlo add (default)", plain, kAdds, raw, "raw+fdatasync");
  printRow("Brimlo add (durable)", durable, kAdds, raw, "raw+fdatasync");
  std::printf("  %-34s %9.3f s %8.3f us/rec   %6.2fx raw+fdatasync   (%zu adds share a flush)\n",
              "Brimlo add (durable, grouped)", grouped, grouped * 1e6 / static_cast<double>(kAdds), grouped / raw,
              kGroup);
  fs::remove_all(base);
}

}  // namespace

// Writes the benchmark's N sales into a Brimlo store at `dir`.
int writeStore(std::size_t n, const std::string& dir) {
  fs::create_directories(dir);
  BrimloStore store;
  store.open(dir);
  for (auto& sale : makeSales(n, 42)) store.loop.await(store.box->add(brimlo::Value(sale)));
  store.close();
  return 0;
}

// Reopens the store of N sales at `dir` (from --write-store) and runs phase
// (d) on it alone, for a profiler, with `count` puts (0: N/5); prints their
// time in seconds. The store is changed: copy it first to run again.
int overwriteStore(std::size_t n, const std::string& dir, std::size_t count) {
  BrimloStore store;
  store.open(dir);
  if (store.box->length() != n) throw std::runtime_error("the store does not hold N sales");
  const Overwrite overwrite(n, count);
  std::printf("%.6f\n", overwrite.run(store));
  store.close();
  return 0;
}

int main(int argc, char** argv) {
  if ((argc == 4 || argc == 5) && std::string(argv[1]) == "--overwrite")
    return overwriteStore(std::stoull(argv[2]), argv[3], argc == 5 ? std::stoull(argv[4]) : 0);
  if (argc == 4 && std::string(argv[1]) == "--reopen-child") return reopenChild(argv[2], argv[3]);
  if (argc == 4 && std::string(argv[1]) == "--write-store") return writeStore(std::stoull(argv[2]), argv[3]);
  const std::string self = fs::canonical("/proc/self/exe").string();
  std::vector<std::size_t> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(static_cast<std::size_t>(std::stoull(argv[i])));
  if (sizes.empty()) sizes = {100000, 1000000};
  const fs::path base = fs::temp_directory_path() / ("brimlo-bench-" + std::to_string(getpid()));
  crcRace();
  try {
    for (auto n : sizes) runSize(n, base, self);
    durableSection(base);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "benchmark failed: %s\n", e.what());
    fs::remove_all(base);
    return 1;
  }
  return 0;
}
