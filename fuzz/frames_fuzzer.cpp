// Box file replay on hostile bytes: the frame reader, replay in one piece and
// the windowed replay that opening a box uses for large files.
//
// Both replays must agree exactly: the same stop offset (or both fail), and
// the same live frames with the same offsets and lengths. The window is
// chosen by the input's last byte, so the fuzzer also moves frame edges
// across window edges.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "brimlo/box/keystore.h"
#include "brimlo/io/frame_helper.h"
#include "fuzz_support.h"

namespace {

using namespace quilvo::fuzz;

struct Replay {
  std::optional<std::int64_t> stop;  ///< none when the replay failed
  std::vector<brimlo::FramePtr> frames;
  std::int64_t superseded = 0;
};

Replay replay(const std::function<std::int64_t(brimlo::Keystore&)>& run) {
  Replay result;
  brimlo::Keystore keystore;
  decodes([&] { result.stop = run(keystore); });
  result.frames = keystore.frames();
  result.superseded = keystore.deletedEntries();
  return result;
}

std::string describe(const Replay& r) {
  std::string text = "stop " + (r.stop ? std::to_string(*r.stop) : std::string("failed")) + ", " +
                     std::to_string(r.frames.size()) + " frames, " + std::to_string(r.superseded) + " superseded:";
  for (const auto& f : r.frames) text += " " + f->toString();
  return text;
}

bool sameFrames(const Replay& a, const Replay& b) {
  if (a.frames.size() != b.frames.size() || a.superseded != b.superseded) return false;
  for (std::size_t i = 0; i < a.frames.size(); ++i) {
    const brimlo::Frame& x = *a.frames[i];
    const brimlo::Frame& y = *b.frames[i];
    if (!(x.key == y.key) || x.offset != y.offset || x.length != y.length) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  brimlo::BrimloImpl& registry = programRegistry();

  const Replay whole = replay(
      [&](brimlo::Keystore& keystore) { return brimlo::FrameHelper::framesFromBytes(bytes, keystore, registry); });

  const std::size_t window = size == 0 ? 1 : std::size_t{1} + data[size - 1];
  MemoryFileSystem fileSystem(bytes);
  brimlo::FrameIoHelper helper(fileSystem, window);
  const Replay windowed = replay(
      [&](brimlo::Keystore& keystore) { return helper.framesFromFile(MemoryFileSystem::kPath, keystore, registry); });

  require(whole.stop == windowed.stop && sameFrames(whole, windowed),
          "windowed replay (window " + std::to_string(window) + ") differs:\n  whole:    " + describe(whole) +
              "\n  windowed: " + describe(windowed));

  if (whole.stop) {
    // Every live frame lies inside the intact region, and a stop lies inside
    // the file.
    const std::int64_t intact = *whole.stop < 0 ? static_cast<std::int64_t>(size) : *whole.stop;
    require(*whole.stop < static_cast<std::int64_t>(size), "stop offset past the end of the file");
    for (const auto& frame : whole.frames) {
      require(!frame->deleted && frame->length >= 8 && frame->offset >= 0 && frame->offset + frame->length <= intact,
              "a live frame outside the intact region: " + frame->toString());
      checkRoundTrip(frame->value);
    }
  }
  return 0;
}
