// A big box file is checked and decoded on several threads. Whatever the
// file holds, the outcome must be the one-thread replay's: the same entries
// with the same offsets and lengths in the same order, the same count of
// superseded entries, the same stop offset, the same error (type and
// message) and nothing else on the console.

#include <gtest/gtest.h>
#include <unistd.h>

#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "brimlo/binary/binary_writer_impl.h"
#include "brimlo/box/keystore.h"
#include "brimlo/brimlo_impl.h"
#include "brimlo/crypto/crc32.h"
#include "brimlo/io/frame_helper.h"
#include "codec_test_support.h"
#include "models/producto.h"
#include "models/register_adapters.h"
#include "models/sale.h"
#include "models/settings.h"
#include "record_frames.h"

namespace {

namespace fs = std::filesystem;
using brimlo::BoxKey;
using brimlo::Bytes;
using brimlo::Frame;
using brimlo::FramePtr;
using brimlo::Value;
using models_test::Enc;
using namespace models_test::frames;

struct Entry {
  std::string key;
  Bytes frame;  // the entry encoded again: equal bytes, equal records
  std::int64_t offset;
  std::int64_t length;
  bool operator==(const Entry&) const = default;
};

struct Outcome {
  std::optional<std::int64_t> stop;  // none when the replay threw
  std::string error;                 // the exception's type and message
  std::vector<Entry> entries;
  std::size_t superseded = 0;
  std::string console;
  bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
  return out << "stop " << (o.stop ? std::to_string(*o.stop) : "none") << ", error \"" << o.error << "\", "
             << o.entries.size() << " entries, " << o.superseded << " superseded, console \"" << o.console << "\"";
}

class ParallelReplay : public ::testing::Test {
 protected:
  ParallelReplay() { registerRecordAdapters(root_); }
  void TearDown() override { fs::remove(path_); }

  Bytes encode(const std::vector<FramePtr>& frames) {
    brimlo::BinaryWriterImpl writer(root_);
    for (const FramePtr& frame : frames) writer.writeFrame(*frame);
    const auto bytes = writer.toBytes();
    return Bytes(bytes.begin(), bytes.end());
  }

  // Runs `replay` on a fresh keystore with the console captured.
  template <class Replay>
  Outcome outcomeOf(Replay&& replay) {
    brimlo::Keystore keystore;
    Outcome outcome;
    std::ostringstream console;
    std::streambuf* out = std::cout.rdbuf(console.rdbuf());
    std::streambuf* err = std::cerr.rdbuf(console.rdbuf());
    try {
      outcome.stop = replay(keystore);
    } catch (const std::exception& e) {
      outcome.error = std::string(typeid(e).name()) + ": " + e.what();
    }
    std::cout.rdbuf(out);
    std::cerr.rdbuf(err);
    outcome.console = console.str();
    for (std::size_t i = 0; i < keystore.length(); ++i) {
      const FramePtr frame = keystore.getAt(i);
      outcome.entries.push_back({frame->key.toString(), encode({frame}), frame->offset, frame->length});
    }
    outcome.superseded = keystore.deletedEntries();
    return outcome;
  }

  // The file replayed in one pass on one thread, and read from disk in
  // windows of each size on four threads.
  void expectSameOutcome(const Bytes& file, const std::string& what) {
    SCOPED_TRACE(what);
    const Outcome reference = outcomeOf(
        [&](brimlo::Keystore& keystore) { return brimlo::FrameHelper::framesFromBytes(file, keystore, root_); });
    std::ofstream(path_, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    for (std::size_t window : {std::size_t{128} << 10, brimlo::FrameIoHelper::kReadWindow}) {
      brimlo::FrameIoHelper helper(brimlo::FileSystem::native(), window, 4, 0);
      const Outcome parallel =
          outcomeOf([&](brimlo::Keystore& keystore) { return helper.framesFromFile(path_.string(), keystore, root_); });
      EXPECT_EQ(parallel, reference) << "window " << window;
    }
  }

  // A ledger's life: sales, products and settings under integer and text
  // keys, edits that supersede earlier frames and deletions.
  std::vector<FramePtr> randomFrames(std::mt19937_64& random, std::size_t count) {
    static const char* const kNames[] = {"Pan de barra",     "Café molido 250 g", "Jamón serrano",
                                         "Leche entera 1 L", "Ñoquis frescos",    "Agua"};
    std::vector<FramePtr> frames;
    for (std::size_t i = 0; i < count; ++i) {
      const BoxKey key(std::int64_t(random() % (count / 2 + 1)));
      switch (random() % 10) {
        case 0:
          frames.push_back(Frame::deletion(key));
          break;
        case 1:
          frames.push_back(Frame::make(BoxKey("clave " + std::to_string(random() % 50)),
                                       Value(std::make_shared<AppSettings>(std::nullopt, "Tienda"))));
          break;
        case 2:
          frames.push_back(
              Frame::make(key, Value(std::make_shared<Product>(kNames[random() % 6], 1.25, std::nullopt))));
          break;
        default: {
          std::vector<SaleItem> items;
          for (int line = 0, lines = 1 + int(random() % 5); line < lines; ++line)
            items.emplace_back(kNames[random() % 6], double(random() % 900) / 100, 0.4, std::int64_t(1 + random() % 4));
          const auto date = brimlo::DateTime::fromMillisecondsSinceEpoch(
              1'700'000'000'000 + std::int64_t(random() % 1'000'000'000), false);
          frames.push_back(Frame::make(key, Value(Sale::create(std::move(items), date, "id-" + std::to_string(i),
                                                               random() % 3 ? "" : "Pagado con tarjeta"))));
        }
      }
    }
    return frames;
  }

  // A frame with a right checksum around `body` (key and value).
  static Bytes checkedFrame(const Bytes& body) {
    Bytes frame(4, 0);
    frame.insert(frame.end(), body.begin(), body.end());
    const auto length = std::uint32_t(frame.size() + 4);
    for (int i = 0; i < 4; ++i) frame[std::size_t(i)] = std::uint8_t(length >> (8 * i));
    const std::uint32_t crc = brimlo::Crc32::compute(frame.data(), 0, frame.size());
    for (int i = 0; i < 4; ++i) frame.push_back(std::uint8_t(crc >> (8 * i)));
    return frame;
  }

  static Bytes repeated(const Bytes& piece, std::size_t times) {
    Bytes all;
    for (std::size_t i = 0; i < times; ++i) all.insert(all.end(), piece.begin(), piece.end());
    return all;
  }

  static Bytes insertedAt(Bytes file, std::size_t at, const Bytes& piece) {
    file.insert(file.begin() + std::ptrdiff_t(at), piece.begin(), piece.end());
    return file;
  }

  brimlo::BrimloImpl root_;
  fs::path path_ = fs::temp_directory_path() / ("quilvo_parallel_replay_" + std::to_string(::getpid()) + ".brimlo");
};

TEST_F(ParallelReplay, TheRecordFixturesReadAsOnOneThread) {
  const Bytes settings = Enc().hex(kSettingsFrame), product = Enc().hex(kProductFrame), sale = Enc().hex(kSaleFrame);
  const Bytes wrongKind = Enc().hex(kProductWithIntegerPriceFrame);
  const Bytes all = Enc().hex(kSettingsFrame).hex(kProductFrame).hex(kSaleFrame);
  for (const auto& [name, piece] : std::vector<std::pair<std::string, Bytes>>{
           {"settings", settings}, {"product", product}, {"sale", sale}, {"all three", all}}) {
    expectSameOutcome(piece, name + " once");
    // Enough frames for every window to be split among the threads.
    const Bytes many = repeated(piece, 3000);
    expectSameOutcome(many, name + " 3000 times");
    expectSameOutcome(insertedAt(many, many.size() / 3 / piece.size() * piece.size(), wrongKind),
                      name + " with a record of the wrong kind a third in");
    expectSameOutcome(Bytes(many.begin(), many.end() - 3), name + " cut off");
  }
  expectSameOutcome(wrongKind, "the record of the wrong kind alone");
}

TEST_F(ParallelReplay, RandomLedgersReadAsOnOneThreadWhateverTheirDamage) {
  std::mt19937_64 random(2024);
  // A checksum that holds around a key kind that does not exist.
  const Bytes badKeyKind = checkedFrame({0x02, 0, 0, 0, 0, 0x00});
  // A checksum that holds around a type id with no codec.
  const Bytes unknownType = checkedFrame({0x00, 7, 0, 0, 0, 0x63, 0x00});
  for (int round = 0; round < 12; ++round) {
    const std::vector<FramePtr> frames = randomFrames(random, 2000 + random() % 4000);
    const Bytes file = encode(frames);
    std::vector<std::size_t> starts;  // frame boundaries, for damage placed between frames
    for (std::size_t at = 0; at < file.size(); at += std::size_t(file[at] | file[at + 1] << 8 | file[at + 2] << 16))
      starts.push_back(at);
    const std::size_t somewhere = random() % file.size();
    const std::size_t boundary = starts[random() % starts.size()];
    const std::string name = "ledger " + std::to_string(round) + " of " + std::to_string(frames.size()) + " frames";

    expectSameOutcome(file, name);
    expectSameOutcome(Bytes(file.begin(), file.begin() + std::ptrdiff_t(somewhere)), name + ", cut off");
    Bytes flipped = file;
    flipped[somewhere] ^= std::uint8_t(1u << (random() % 8));
    expectSameOutcome(flipped, name + ", a checksum error");
    expectSameOutcome(insertedAt(file, boundary, Enc().hex(kProductWithIntegerPriceFrame)),
                      name + ", a record of the wrong kind");
    expectSameOutcome(insertedAt(file, boundary, badKeyKind), name + ", an unknown key kind");
    expectSameOutcome(insertedAt(file, boundary, unknownType), name + ", an unknown type id");
    expectSameOutcome(insertedAt(file, boundary, {7, 0, 0, 0, 1, 2, 3}), name + ", a length below 8");
    // A compacted file with the frames that superseded its entries after it,
    // and both kinds of damage after the first failure.
    const Bytes twice = insertedAt(file, file.size(), file);
    expectSameOutcome(twice, name + ", twice over");
    Bytes late = insertedAt(insertedAt(twice, twice.size() - file.size() / 2, badKeyKind), boundary, unknownType);
    late[late.size() - 1] ^= 1;
    expectSameOutcome(late, name + ", damage after damage");
  }
}

}  // namespace
