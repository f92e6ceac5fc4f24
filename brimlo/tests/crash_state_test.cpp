// Every disk state a crash can leave during a box's life opens, holds every
// write that reached the disk before the crash, and shows the box as it was
// after some run of its writes (no torn or reordered frame ever shows).

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "brimlo/testing/recording_file_system.h"
#include "durability_test_support.h"
#include "file_test_support.h"

namespace brimlo {
namespace {

using testing::BoxContents;
using testing::ByteVector;
using testing::TempDir;

/// The box's contents after each frame of its history, with the frame index
/// from which a crash must no longer lose them.
class History {
 public:
  explicit History(BoxContents initial) { after_.push_back(std::move(initial)); }

  /// One frame: `value` stored under `key`, or the key deleted.
  void frame(const BoxKey& key, std::optional<Value> value) {
    BoxContents next = after_.back();
    if (value) {
      next[key.toString()] = value->toString();
    } else {
      next.erase(key.toString());
    }
    after_.push_back(std::move(next));
  }
  std::size_t frames() const { return after_.size() - 1; }
  /// From operation `op` of the recording on, the first `frames` frames are
  /// on the disk (flushed) or were reported stored to the caller.
  void flushedFrom(std::size_t op, std::size_t frames) { flushed_.emplace_back(op, frames); }
  void reportedFrom(std::size_t op, std::size_t frames) { reported_.emplace_back(op, frames); }

  /// The frames that must survive a crash after `crashPoint` operations.
  std::size_t flushedAt(std::size_t crashPoint) const { return framesAt(flushed_, crashPoint); }
  /// The frames the caller had been told were stored at `crashPoint`.
  std::size_t reportedAt(std::size_t crashPoint) const { return framesAt(reported_, crashPoint); }
  /// The last point of the history with these contents, if any.
  std::optional<std::size_t> lastIndexOf(const BoxContents& contents) const {
    for (std::size_t i = after_.size(); i-- > 0;) {
      if (after_[i] == contents) return i;
    }
    return std::nullopt;
  }

 private:
  using Marks = std::vector<std::pair<std::size_t, std::size_t>>;
  static std::size_t framesAt(const Marks& marks, std::size_t crashPoint) {
    std::size_t frames = 0;
    for (const auto& [op, count] : marks) {
      if (op <= crashPoint) frames = std::max(frames, count);
    }
    return frames;
  }

  std::vector<BoxContents> after_;
  Marks flushed_;
  Marks reported_;
};

DiskImage snapshot(const std::string& directory) {
  DiskImage image;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    image[entry.path().filename().string()] = testing::readFile(entry.path().string());
  }
  return image;
}

void restore(const std::string& directory, const DiskImage& image) {
  for (const auto& entry : std::filesystem::directory_iterator(directory)) std::filesystem::remove(entry.path());
  for (const auto& [name, bytes] : image) testing::writeFile(directory + "/" + name, bytes);
}

struct Exploration {
  std::size_t states = 0;
  std::size_t statesLosingReportedWrites = 0;
};

class CrashStateTest : public ::testing::TestWithParam<bool> {
 protected:
  bool durable() const { return GetParam(); }

  /// A box file of four frames and a damaged tail, as a crash during an
  /// earlier session left it.
  BoxContents prepareEarlierSession() {
    {
      ManualEventLoop loop;
      BrimloImpl root;
      root.init(dir.path());
      auto box = loop.await(root.openBox<testing::TestSale>("sales"));
      for (int key = 0; key < 4; ++key) loop.await(box->put(key, "earlier " + std::to_string(key)));
      loop.await(root.close());
    }
    ByteVector file = testing::readFile(dir.file("sales.brimlo"));
    file.insert(file.end(), {0x30, 0x00, 0x00, 0x00, 0x00, 0x09});
    testing::writeFile(dir.file("sales.brimlo"), file);
    return {{"0", "earlier 0"}, {"1", "earlier 1"}, {"2", "earlier 2"}, {"3", "earlier 3"}};
  }

  /// The recorded session: opening with tail recovery, single and batched
  /// writes (some crossing 512-byte boundaries), deletions, two compactions
  /// with writes between and after them, and closing. Every write is
  /// awaited, so the history is linear.
  void runSession(History& history) {
    ManualEventLoop loop;
    BrimloImpl root(recorder);
    root.setDurable(durable());
    root.init(dir.path());
    ::testing::internal::CaptureStdout();  // the damaged tail is reported
    auto box = loop.await(root.openBox<testing::TestSale>("sales"));
    ::testing::internal::GetCapturedStdout();
    history.flushedFrom(0, history.frames());  // what the file held before the session
    history.reportedFrom(0, history.frames());

    auto reported = [&] {
      history.reportedFrom(recorder.ops().size(), history.frames());
      if (durable()) history.flushedFrom(recorder.ops().size(), history.frames());
    };
    auto done = [&](Future<void> write) {
      loop.await(write);
      reported();
    };
    auto add = [&](const Value& value) {
      const std::int64_t key = loop.await(box->add(value));
      history.frame(key, value);
      reported();
    };
    auto put = [&](const BoxKey& key, const Value& value) {
      history.frame(key, value);
      done(box->put(key, value));
    };
    // Writes started together, as a burst of saves: they share one flush.
    auto burst = [&](int count) {
      std::vector<Future<void>> writes;
      for (int i = 0; i < count; ++i) {
        const Value value(std::string(static_cast<std::size_t>(90 + 60 * i), static_cast<char>('A' + i)));
        history.frame(30 + i, value);
        writes.push_back(box->put(30 + i, value));
      }
      done(whenAll(std::move(writes)));
    };
    // A compaction's file is flushed before it replaces the box file.
    auto compact = [&] {
      const std::size_t before = history.frames();
      loop.await(box->compact());
      history.flushedFrom(recorder.ops().size(), before);
    };

    put(4, "a new sale");
    put(1, std::string(700, 'x'));  // crosses a sector boundary
    std::vector<std::pair<BoxKey, Value>> batch = {{5, "five"}, {"note", std::string(600, 'n')}, {2, "two again"}};
    for (const auto& [key, value] : batch) history.frame(key, value);
    done(box->putAll(batch));
    add("added");
    history.frame(0, std::nullopt);
    done(box->deleteKey(0));
    for (int i = 0; i < 30; ++i) {
      put(10 + i % 12, std::string(static_cast<std::size_t>(5 + i * 37 % 400), static_cast<char>('a' + i % 26)));
    }
    burst(8);
    compact();
    put(3, "after the compaction");
    put("note", "short now");
    add(std::string(300, 'z'));
    burst(5);
    compact();
    put(8, "last");
    loop.await(root.close());
  }

  /// Opens `state` and gives the last point of the history it shows, or
  /// nothing (reported) when it does not open or shows contents the box
  /// never had.
  std::optional<std::size_t> openState(TempDir& stateDir, const DiskImage& state, const History& history,
                                       std::size_t point) {
    restore(stateDir.path(), state);
    BoxContents opened;
    ::testing::internal::CaptureStdout();
    try {
      opened = testing::readBox(stateDir.path());
    } catch (const std::exception& e) {
      ::testing::internal::GetCapturedStdout();
      ADD_FAILURE() << "crash point " << point << ": the box does not open: " << e.what();
      return std::nullopt;
    }
    ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(testing::fileExists(stateDir.file("sales.brimloc"))) << "crash point " << point;
    const auto index = history.lastIndexOf(opened);
    if (!index) ADD_FAILURE() << "crash point " << point << ": contents the box never had";
    return index;
  }

  /// Opens every crash state of the recording and checks it.
  Exploration explore(const DiskImage& initial, const History& history) {
    const CrashStates crashes(initial, recorder.ops());
    TempDir stateDir;
    // A state is opened once, at the first crash point that can leave it;
    // where it is met again, later, more writes must survive.
    std::map<DiskImage, std::optional<std::size_t>> seen;
    Exploration result;
    for (std::size_t point = 0; point <= crashes.operationCount(); ++point) {
      std::vector<DiskImage> states = crashes.statesAt(point);
      // A move that is not atomic can leave the finished compaction file
      // without the box file: the opening restores it.
      if (point > 0 && recorder.ops()[point - 1].kind == RecordedOp::Kind::Sync &&
          recorder.ops()[point - 1].path.ends_with(".brimloc")) {
        DiskImage moved = states.front();
        moved.erase("sales.brimlo");
        states.push_back(std::move(moved));
      }
      for (const DiskImage& state : states) {
        auto [known, isNew] = seen.try_emplace(state);
        if (isNew) {
          ++result.states;
          known->second = openState(stateDir, state, history, point);
          if (known->second && *known->second < history.reportedAt(point)) ++result.statesLosingReportedWrites;
        }
        if (known->second) {
          EXPECT_GE(*known->second, history.flushedAt(point))
              << "crash point " << point << " lost a write flushed before it";
        }
      }
    }
    return result;
  }

  /// Records the session on what the directory holds now and checks every
  /// crash state it can leave.
  void exploreSession(History history, const char* start) {
    const DiskImage initial = snapshot(dir.path());
    runSession(history);
    const Exploration result = explore(initial, history);
    std::cout << "Crash states explored (" << start << ", " << (durable() ? "durable" : "default")
              << "): " << result.states << " from " << recorder.ops().size() << " recorded operations; "
              << result.statesLosingReportedWrites << " lose a write reported stored" << std::endl;
    if (durable()) {
      EXPECT_EQ(result.statesLosingReportedWrites, 0u) << "durable: every write reported stored survives";
    } else {
      EXPECT_GT(result.statesLosingReportedWrites, 0u) << "without flushing, a crash can lose reported writes";
    }
  }

  TempDir dir;
  RecordingFileSystem recorder{FileSystem::native()};
};

TEST_P(CrashStateTest, EveryCrashStateOpensWithEveryFlushedWrite) {
  exploreSession(History(prepareEarlierSession()), "a damaged box file");
}

// The box file is made by this session: until a directory flush follows,
// its name may not be on the disk.
TEST_P(CrashStateTest, AFirstSessionKeepsEveryFlushedWrite) { exploreSession(History({}), "no box file yet"); }

INSTANTIATE_TEST_SUITE_P(Modes, CrashStateTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Durable" : "Default"; });

}  // namespace
}  // namespace brimlo
