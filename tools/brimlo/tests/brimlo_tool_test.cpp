// Runs the built `brimlo` tool as a separate process on box files written by
// the engine, and checks its output, exit status and what it leaves on disk.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "brimlo/brimlo_impl.h"
#include "brimlo/crypto/crc32.h"
#include "brimlo/object/brimlo_list.h"
#include "brimlo/util/async.h"
#include "child_process.h"
#include "file_test_support.h"
#include "json_output.h"
#include "models/producto.h"
#include "models/register_adapters.h"
#include "models/sale.h"
#include "models/settings.h"

namespace {

namespace fs = std::filesystem;
using brimlo::BoxImpl;
using brimlo::BoxKey;
using brimlo::DateTime;
using brimlo::Value;

// The status starts at -1, a value no test expects, until the child process has run.
struct RunResult {
  int exitStatus = -1;
  std::string out;
  std::string err;
};

// Binary mode keeps the bytes exactly as they are on disk, so two reads can be compared to prove
// that a file did not change. A file that cannot be opened gives an empty string rather than an
// error.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Creates the file when it does not exist yet, which lets a test build a box file from raw bytes
// alone. The stream closes on return, so the bytes are written out before the tool is started.
void appendToFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out << bytes;
}

// A final newline adds no empty element: "a\nb\n" gives two lines. A "\r" before the newline would
// stay in the line and make a comparison fail.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

// GoogleTest builds a new fixture for every test, so each one works in its own temporary directory
// and box names can be reused between tests.
class BrimloTool : public ::testing::Test {
 protected:
  // The tests rely on the engine storing box `name` under this file name in the directory passed
  // to init().
  fs::path boxFile(const std::string& name) const { return dir_ / (name + ".brimlo"); }

  /// Runs the tool with `args` and collects its output.
  RunResult run(const std::vector<std::string>& args) const {
    // The child's output goes to files inside the test directory. Both are read back and removed
    // before returning, so they neither mix with the box files nor carry over into the next run.
    const fs::path out = dir_ / "stdout.txt", err = dir_ / "stderr.txt";
    RunResult result;
    result.exitStatus = brimlo::testing::runProcess(BRIMLO_TOOL_PATH, args, out, err);
    result.out = readFile(out);
    result.err = readFile(err);
    fs::remove(out);
    fs::remove(err);
    return result;
  }

  /// Opens box `name` in the test directory through the engine, lets `fill`
  /// write to it (awaiting with `loop`), and closes it.
  void writeBox(const std::string& name,
                const std::function<void(brimlo::ManualEventLoop&, BoxImpl&, brimlo::BrimloImpl&)>& fill) {
    // The loop is declared before the engine object and therefore outlives it. Adapters are
    // registered before the box is opened, so records can be encoded as soon as `fill` runs.
    brimlo::ManualEventLoop loop;
    brimlo::BrimloImpl root;
    registerRecordAdapters(root);
    root.init(temp_.path());
    // Opening the box for Value rather than one record type lets a test mix integers, nulls, lists
    // and different records in the same box.
    auto box = loop.await(root.openBox(name, brimlo::valueTypeOf<Value>()));
    fill(loop, *box, root);
    // The close has to finish before the tool starts. A box still open here would make `compact`
    // refuse the file.
    loop.await(root.close());
  }

  // Must stay above dir_: members are initialized in declaration order, and dir_ is computed from
  // this directory's path.
  brimlo::testing::TempDir temp_;
  fs::path dir_ = brimlo::testing::fromUtf8(temp_.path());
};

// The second argument is the UTC flag, so dumps show this date as {"ms": 1709294709123, "utc":
// false}.
const DateTime kDate = DateTime::fromMillisecondsSinceEpoch(1709294709123, false);

// The puts are deliberately out of order: "userSettings", 7, 3, 9, "fondo". The dump must list
// integer keys first in ascending order and then text keys in order: 3, 7, 9, "fondo",
// "userSettings".
TEST_F(BrimloTool, DumpPrintsTheShopRecordsInKeyOrder) {
  writeBox("shop", [](brimlo::ManualEventLoop& loop, BoxImpl& box, brimlo::BrimloImpl&) {
    loop.await(box.put(BoxKey("userSettings"), std::make_shared<AppSettings>(std::nullopt, "Quilvo")));
    loop.await(box.put(BoxKey(7), std::make_shared<Product>("Pan", 1.5, std::nullopt)));
    // Inner quotes must come out escaped, while the accented letter must stay as plain UTF-8.
    loop.await(box.put(BoxKey(3), std::make_shared<Product>("Café \"molido\"", 5.0, 2.25)));
    loop.await(
        box.put(BoxKey(9), Sale::create(std::vector<SaleItem>{SaleItem("Pan", 1.5, 0, 2), SaleItem("Té", 3.0, 1.5, 1)},
                                        kDate, "f47ac10b-58cc-4372-a567-0e02b2c3d479", "línea 1\nlínea 2\t\\")));
    loop.await(box.put(BoxKey("fondo"), std::make_shared<AppSettings>("C:\\img\\a.png", "Tienda")));
  });
  const RunResult r = run({"dump", boxFile("shop").string()});
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // In raw strings a backslash is an ordinary character, so \" and \n below are the two-character
  // JSON escapes the tool prints. Adjacent literals are joined, which makes five expected lines.
  const std::vector<std::string> expected = {
      R"({"key": 3, "value": {"type": "Product", "name": "Café \"molido\"", "price": 5.0, "cost": 2.25}})",
      R"({"key": 7, "value": {"type": "Product", "name": "Pan", "price": 1.5, "cost": null}})",
      R"({"key": 9, "value": {"type": "Sale", "items": [)"
      R"({"type": "SaleItem", "productName": "Pan", "price": 1.5, "cost": 0.0, "quantity": 2}, )"
      R"({"type": "SaleItem", "productName": "Té", "price": 3.0, "cost": 1.5, "quantity": 1}], )"
      R"("date": {"ms": 1709294709123, "utc": false}, "id": "f47ac10b-58cc-4372-a567-0e02b2c3d479", )"
      R"("comment": "línea 1\nlínea 2\t\\"}})",
      R"({"key": "fondo", "value": {"type": "AppSettings", "backgroundImagePath": "C:\\img\\a.png", )"
      R"("businessName": "Tienda"}})",
      R"({"key": "userSettings", "value": {"type": "AppSettings", "backgroundImagePath": null, )"
      R"("businessName": "Quilvo"}})",
  };
  EXPECT_EQ(lines(r.out), expected);
}

TEST_F(BrimloTool, DumpPrintsEveryValueKind) {
  // The products are stored first because the list in the second box has to refer to objects that
  // already have keys in this one.
  writeBox("products", [](brimlo::ManualEventLoop& loop, BoxImpl& box, brimlo::BrimloImpl&) {
    loop.await(box.put(BoxKey(0), std::make_shared<Product>("a", 1.0, 0.0)));
    loop.await(box.put(BoxKey(1), std::make_shared<Product>("b", 2.0, 0.0)));
  });
  writeBox("values", [](brimlo::ManualEventLoop& loop, BoxImpl& box, brimlo::BrimloImpl& root) {
    // Each key matches the position of its expected line further down. Among the edge cases are a
    // double without a fraction (5.0 must not become 5), negative zero, a date before the epoch,
    // and text with a tab, a bell and a delete character.
    std::vector<std::pair<brimlo::BoxKey, Value>> entries = {
        {0, Value()},
        {1, true},
        {2, std::int64_t{-42}},
        {3, 5.0},
        {4, 0.1},
        {5, 1e21},
        {6, std::numeric_limits<double>::quiet_NaN()},
        {7, std::numeric_limits<double>::infinity()},
        {8, -std::numeric_limits<double>::infinity()},
        {9, std::string("tab\t bell\x07 del\x7f \xE2\x82\xAC")},
        {10, brimlo::Bytes{0, 255}},
        {11, brimlo::IntList{1, -2}},
        {12, brimlo::DoubleList{1.0, 2.5}},
        {13, brimlo::BoolList{true, false}},
        {14, brimlo::StringList{"x", ""}},
        {15, brimlo::ValueList{Value(1), Value(), Value("s")}},
        {16, brimlo::ValueMap{{Value(1), Value("one")}, {Value("k"), Value(false)}}},
        {17, DateTime::fromMillisecondsSinceEpoch(-1, true)},
        {18, brimlo::DateTimeWithoutTZ(DateTime::fromMillisecondsSinceEpoch(86400000))},
        {19, brimlo::BigInt::parse("-123456789012345678901234567890")},
        {20, -0.0},
    };
    // A list of products from the other box: dumped by its keys, without
    // the products box being open.
    auto products = loop.await(root.openBox("products", brimlo::valueTypeOf<Value>()));
    // The objects are passed in the order 1, 0, so the expected "keys": [1, 0] shows that list
    // order is kept and not sorted.
    auto list = brimlo::BrimloListImpl::create(
        products, {products->getAs<brimlo::BrimloObject>(BoxKey(1)), products->getAs<brimlo::BrimloObject>(BoxKey(0))});
    entries.emplace_back(21, list);
    loop.await(box.putAll(entries));
  });
  // The tool is given just the values file. The list still prints, since its box name and keys are
  // stored in the entry itself.
  const RunResult r = run({"dump", boxFile("values").string()});
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  // The line for key 9 is an ordinary literal because it needs the \x escapes for the euro sign's
  // bytes, which a raw string would leave unprocessed. That is why its JSON backslashes are
  // doubled.
  const std::vector<std::string> expected = {
      R"({"key": 0, "value": null})",
      R"({"key": 1, "value": true})",
      R"({"key": 2, "value": -42})",
      R"({"key": 3, "value": 5.0})",
      R"({"key": 4, "value": 0.1})",
      R"({"key": 5, "value": 1e+21})",
      R"({"key": 6, "value": "NaN"})",
      R"({"key": 7, "value": "Infinity"})",
      R"({"key": 8, "value": "-Infinity"})",
      "{\"key\": 9, \"value\": \"tab\\t bell\\u0007 del\\u007F \xE2\x82\xAC\"}",
      R"({"key": 10, "value": [0, 255]})",
      R"({"key": 11, "value": [1, -2]})",
      R"({"key": 12, "value": [1.0, 2.5]})",
      R"({"key": 13, "value": [true, false]})",
      R"({"key": 14, "value": ["x", ""]})",
      R"({"key": 15, "value": [1, null, "s"]})",
      R"({"key": 16, "value": {"map": [[1, "one"], ["k", false]]}})",
      R"({"key": 17, "value": {"ms": -1, "utc": true}})",
      R"({"key": 18, "value": {"ms": 86400000, "utc": false}})",
      R"({"key": 19, "value": {"bigint": "-123456789012345678901234567890"}})",
      R"({"key": 20, "value": -0.0})",
      R"({"key": 21, "value": {"box": "products", "keys": [1, 0]}})",
  };
  EXPECT_EQ(lines(r.out), expected);
}

// Both commands must report a broken end of file without repairing it. They differ in status:
// `dump` prints what it could read and exits with 0, `verify` exits with 1.
TEST_F(BrimloTool, DumpAndVerifyLeaveADamagedFileAsItIs) {
  writeBox("sales", [](brimlo::ManualEventLoop& loop, BoxImpl& box, brimlo::BrimloImpl&) {
    loop.await(box.put(BoxKey(0), Sale::create(std::vector<SaleItem>{}, kDate, "a", "")));
    loop.await(box.put(BoxKey(1), Sale::create(std::vector<SaleItem>{}, kDate, "b", "")));
  });
  const fs::path file = boxFile("sales");
  // Taken before the damage is added, so it is both the number of valid bytes and the offset where
  // the tail begins.
  const auto intactLength = fs::file_size(file);
  // The first four bytes are a little-endian frame length of 0x20 = 32, but just 6 bytes are
  // present. The explicit size is needed because the literal contains zero bytes, which would
  // otherwise end the string early.
  appendToFile(file, std::string("\x20\x00\x00\x00\x00\x02", 6));  // a frame cut off after its key
  const std::string before = readFile(file);

  const RunResult dump = run({"dump", file.string()});
  EXPECT_EQ(dump.exitStatus, 0);
  EXPECT_EQ(lines(dump.out).size(), 2u);
  EXPECT_NE(dump.err.find("damaged tail from offset " + std::to_string(intactLength)), std::string::npos) << dump.err;

  const RunResult verify = run({"verify", file.string()});
  EXPECT_EQ(verify.exitStatus, 1);
  // The cut-off frame counts towards the file bytes (intact length + 6) but not towards the frames
  // read.
  EXPECT_EQ(verify.out, "frames read: 2\nlive entries: 2\nsuperseded entries: 0\nfile bytes: " +
                            std::to_string(intactLength + 6) + "\nvalid bytes: " + std::to_string(intactLength) +
                            "\ndamaged tail offset: " + std::to_string(intactLength) + "\nstatus: damaged tail\n");

  EXPECT_EQ(readFile(file), before) << "the file was changed";
  EXPECT_FALSE(fs::exists(dir_ / "sales.lock"));
}

// Six frames are written: three puts of key 1, a put and a delete of key 2, and a put of "x". Live
// are the last put of key 1 and "x". Superseded are the two older puts of key 1 and the put of key
// 2. The delete frame is in neither group, so 2 + 3 + 1 = 6.
TEST_F(BrimloTool, VerifyCountsFramesLiveAndSupersededEntries) {
  writeBox("products", [](brimlo::ManualEventLoop& loop, BoxImpl& box, brimlo::BrimloImpl&) {
    for (int i = 0; i < 3; ++i) loop.await(box.put(BoxKey(1), std::make_shared<Product>("p", i + 1.0, 0.0)));
    loop.await(box.put(BoxKey(2), std::make_shared<Product>("q", 1.0, std::nullopt)));
    loop.await(box.deleteKey(BoxKey(2)));
    loop.await(box.put(BoxKey("x"), Value()));  // a stored null is a live entry
  });
  const auto length = fs::file_size(boxFile("products"));
  const RunResult r = run({"verify", boxFile("products").string()});
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(r.out, "frames read: 6\nlive entries: 2\nsuperseded entries: 3\nfile bytes: " + std::to_string(length) +
                       "\nvalid bytes: " + std::to_string(length) + "\ndamaged tail offset: none\nstatus: intact\n");

  // A file of zero bytes is a valid box without entries, not a damaged one.
  std::ofstream(dir_ / "empty.brimlo").close();
  EXPECT_EQ(run({"verify", (dir_ / "empty.brimlo").string()}).out,
            "frames read: 0\nlive entries: 0\nsuperseded entries: 0\nfile bytes: 0\nvalid bytes: 0\n"
            "damaged tail offset: none\nstatus: intact\n");
}

// A test-only record whose codec the tool does not know.
struct Unknown final : brimlo::Record {
  static constexpr const char* kTypeName = "Unknown";
  std::string typeName() const override { return kTypeName; }
};
// Writes no payload and reads none, so a stored Unknown carries nothing beyond what the engine
// itself adds around it.
struct UnknownAdapter final : brimlo::TypeAdapter {
  // The error text expected below names 40 for this adapter, which is 8 + 32: the id in the file
  // is not the one returned here. It must also be an id for which the tool has no adapter.
  int typeId() const override { return 8; }
  Value read(brimlo::BinaryReader&) const override { return std::make_shared<Unknown>(); }
  void write(brimlo::BinaryWriter&, const Value&) const override {}
};

// The first entry is readable and the second is not. Both commands must fail with status 2, which
// shows that `verify` decodes values too and does not stop at checksums.
TEST_F(BrimloTool, AnUndecodableFrameIsStatusTwoWithTheEnginesMessage) {
  writeBox("odd", [](brimlo::ManualEventLoop& loop, BoxImpl& box, brimlo::BrimloImpl& root) {
    root.registerAdapter<Unknown>(std::make_shared<UnknownAdapter>());
    loop.await(box.put(BoxKey(0), std::int64_t{1}));
    loop.await(box.put(BoxKey(1), std::make_shared<Unknown>()));
  });
  const std::string before = readFile(boxFile("odd"));
  for (const char* command : {"dump", "verify"}) {
    const RunResult r = run({command, boxFile("odd").string()});
    EXPECT_EQ(r.exitStatus, 2) << command;
    EXPECT_NE(r.err.find("Cannot read, unknown typeId: 40. Did you forget to register an adapter?"), std::string::npos)
        << r.err;
  }
  EXPECT_EQ(readFile(boxFile("odd")), before);
}

// The frame is 8 bytes plus a 4-byte checksum, which matches its length field of 0x0C = 12. Length
// and checksum being right, the key kind is the one thing left to reject, and the result is status
// 2 rather than the 1 of a damaged tail.
TEST_F(BrimloTool, AFrameWithAnUnknownKeyKindIsUndecodable) {
  // Intact checksum, key kind 2: damage the checksum did not catch.
  std::string frame("\x0C\x00\x00\x00\x02\x00\x00\x00", 8);
  const std::uint32_t crc = brimlo::Crc32::compute(reinterpret_cast<const std::uint8_t*>(frame.data()), 0, 8);
  // Appends the checksum lowest byte first: 0x11223344 would be stored as 44 33 22 11.
  for (int i = 0; i < 4; ++i) frame += static_cast<char>((crc >> (8 * i)) & 0xFF);
  appendToFile(boxFile("keys"), frame);
  const RunResult r = run({"verify", boxFile("keys").string()});
  EXPECT_EQ(r.exitStatus, 2);
  EXPECT_NE(r.err.find("Unsupported key type. Frame might be corrupted."), std::string::npos) << r.err;
}

// Twenty puts over four keys (i % 4) give five frames per key, of which one is live: 4 live and 16
// superseded.
TEST_F(BrimloTool, CompactDropsSupersededFramesAndKeepsTheEntries) {
  writeBox("sales", [](brimlo::ManualEventLoop& loop, BoxImpl& box, brimlo::BrimloImpl&) {
    for (int i = 0; i < 20; ++i) {
      // Quantity and id change with i, so a wrong survivor would show in the dump. Key 0, for
      // example, must end with i = 16: quantity 17 and id "id16".
      loop.await(box.put(BoxKey(i % 4), Sale::create(std::vector<SaleItem>{SaleItem("Pan", 1.5, 0, i + 1)}, kDate,
                                                     "id" + std::to_string(i), "")));
    }
  });
  const fs::path file = boxFile("sales");
  const auto before = fs::file_size(file);
  const std::string dumpBefore = run({"dump", file.string()}).out;

  const RunResult r = run({"compact", file.string()});
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  const auto after = fs::file_size(file);
  EXPECT_LT(after, before);
  EXPECT_EQ(r.out, "live entries: 4\nsuperseded entries: 16\nbytes before: " + std::to_string(before) +
                       "\nbytes after: " + std::to_string(after) + "\n");
  // Equal dumps before and after show that compaction removed old frames without changing an entry
  // or the order.
  EXPECT_EQ(run({"dump", file.string()}).out, dumpBefore);
  const RunResult verify = run({"verify", file.string()});
  EXPECT_EQ(verify.exitStatus, 0);
  // One frame per live entry is left.
  EXPECT_NE(verify.out.find("frames read: 4\n"), std::string::npos) << verify.out;
  EXPECT_FALSE(fs::exists(dir_ / "sales.lock"));
  EXPECT_FALSE(fs::exists(dir_ / "sales.brimloc"));

  // Nothing superseded: nothing to do.
  const RunResult again = run({"compact", file.string()});
  EXPECT_EQ(again.exitStatus, 0) << again.err;
  // A second run succeeds and leaves the size as it was.
  EXPECT_EQ(fs::file_size(file), after);
}

TEST_F(BrimloTool, CompactRefusesABoxOpenInAnotherProcess) {
  writeBox("sales", [](brimlo::ManualEventLoop& loop, BoxImpl& box, brimlo::BrimloImpl&) {
    loop.await(box.put(BoxKey(0), Value(1)));
    // Overwriting key 0 leaves a superseded frame, so compaction would have work to do. Without
    // it, an unchanged file would not show that the command refused.
    loop.await(box.put(BoxKey(0), Value(2)));
  });
  const std::string before = readFile(boxFile("sales"));
  brimlo::ManualEventLoop loop;
  brimlo::BrimloImpl root;
  // This engine lives in the test process while the tool runs as a child, so the lock is tested
  // between two real processes. No adapters are needed because the box holds plain integers.
  root.init(dir_.string());
  loop.await(root.openBox("sales", brimlo::valueTypeOf<Value>()));  // holds the lock

  const RunResult r = run({"compact", boxFile("sales").string()});
  EXPECT_NE(r.exitStatus, 0);
  EXPECT_NE(r.err.find("the box \"sales\" is open in another process"), std::string::npos) << r.err;
  EXPECT_EQ(readFile(boxFile("sales")), before);
  // Closing has to wait until the tool has run, as it ends the open state the test depends on.
  loop.await(root.close());
}

// The engine writes the box under a plain path and the file is moved afterwards, so the tool is
// what has to cope with the non-ASCII folder name.
TEST_F(BrimloTool, FilesInAFolderWithANonAsciiNameAreFound) {
  writeBox("sales", [](brimlo::ManualEventLoop& loop, BoxImpl& box, brimlo::BrimloImpl&) {
    loop.await(box.put(BoxKey(0), Value(1)));
    loop.await(box.put(BoxKey(0), Value(2)));
  });
  // The path is kept as UTF-8 bytes for the tool's arguments and converted with fromUtf8 for
  // filesystem calls, because on Windows a path built from a narrow string would be read in the
  // system's code page.
  const std::string folder = temp_.file("Tienda a\xC3\xB1o \xE2\x82\xAC");  // "Tienda año €"
  fs::create_directory(brimlo::testing::fromUtf8(folder));
  // The separator is a wchar_t on Windows, hence the cast before it is added to a narrow string.
  const std::string file = folder + static_cast<char>(fs::path::preferred_separator) + "sales.brimlo";
  fs::rename(boxFile("sales"), brimlo::testing::fromUtf8(file));

  const RunResult dump = run({"dump", file});
  EXPECT_EQ(dump.exitStatus, 0) << dump.err;
  EXPECT_EQ(dump.out, "{\"key\": 0, \"value\": 2}\n");
  const RunResult compact = run({"compact", file});
  EXPECT_EQ(compact.exitStatus, 0) << compact.err;
  EXPECT_NE(compact.out.find("superseded entries: 1\n"), std::string::npos) << compact.out;
  // The dump after compaction must equal the one before it, so `compact` also wrote its result
  // back under the non-ASCII path.
  EXPECT_EQ(run({"dump", file}).out, dump.out);
}

// A missing file is status 66 for all three commands, and the message must contain the path.
// `compact` must not create the file on the way.
TEST_F(BrimloTool, MissingFilesAndBadFileNames) {
  const std::string missing = (dir_ / "nothing.brimlo").string();
  for (const char* command : {"dump", "verify", "compact"}) {
    const RunResult r = run({command, missing});
    EXPECT_EQ(r.exitStatus, 66) << command;
    EXPECT_NE(r.err.find(missing), std::string::npos) << r.err;
  }
  EXPECT_FALSE(fs::exists(missing)) << "compact created the box file";

  // These two files exist, so 66 does not apply. One has a capital letter in the box name, the
  // other a different extension, and `compact` must answer both with 1.
  std::ofstream(dir_ / "Sales.brimlo").close();
  std::ofstream(dir_ / "sales.txt").close();
  EXPECT_EQ(run({"compact", (dir_ / "Sales.brimlo").string()}).exitStatus, 1);
  EXPECT_EQ(run({"compact", (dir_ / "sales.txt").string()}).exitStatus, 1);
}

// Covers no command, a missing file argument, an unknown command and one file too many. The named
// files do not exist, yet the status is 64 and not 66, so the arguments are checked before any
// file. Standard output stays empty on these errors, while --help prints the usage there and exits
// with 0.
TEST_F(BrimloTool, UsageErrorsExitWith64AndPrintTheUsage) {
  for (const auto& args : std::vector<std::vector<std::string>>{
           {}, {"dump"}, {"frobnicate", "x.brimlo"}, {"dump", "a.brimlo", "b.brimlo"}}) {
    const RunResult r = run(args);
    EXPECT_EQ(r.exitStatus, 64);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("usage: brimlo"), std::string::npos) << r.err;
  }
  const RunResult help = run({"--help"});
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_NE(help.out.find("usage: brimlo"), std::string::npos);
}

TEST(JsonDouble, AlwaysLooksLikeAFloatAndReadsBack) {
  // The values cover both zeros, whole numbers that need an added ".0" or an exponent, fractions
  // without an exact binary form, and the largest and smallest positive doubles.
  const double cases[] = {0.0,
                          -0.0,
                          5.0,
                          0.1,
                          1.0 / 3,
                          -2.5e-8,
                          1e21,
                          1e16,
                          123456789012345680.0,
                          std::numeric_limits<double>::max(),
                          std::numeric_limits<double>::denorm_min()};
  for (double d : cases) {
    const std::string text = brimlo::tool::jsonDouble(d);
    EXPECT_NE(text.find_first_of(".eE"), std::string::npos) << text;
    // Exact equality is intended: the text must lead back to the same double, not to a close one.
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), d) << text;
    // Equality alone cannot tell the zeros apart, since -0.0 == 0.0, so the sign is compared
    // separately.
    EXPECT_EQ(std::signbit(std::strtod(text.c_str(), nullptr)), std::signbit(d)) << text;
  }
  EXPECT_EQ(brimlo::tool::jsonDouble(5.0), "5.0");
  // NaN is kept out of the loop because it never equals itself, and its text is a quoted string
  // rather than a number.
  EXPECT_EQ(brimlo::tool::jsonDouble(std::nan("")), "\"NaN\"");
}

TEST(JsonString, EscapesQuotesBackslashesAndControlCharacters) {
  EXPECT_EQ(brimlo::tool::jsonString(std::string("a\"b\\c\n\r\t\b\f\x01\x1f\0z", 14)),
            R"("a\"b\\c\n\r\t\b\f\u0001\u001F\u0000z")");
  EXPECT_EQ(brimlo::tool::jsonString("ñ €"), "\"ñ €\"");
}

}  // namespace
