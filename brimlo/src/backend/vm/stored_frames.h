#pragma once

#include <cstdint>
#include <vector>

#include "brimlo/box/frame.h"

namespace brimlo {

/// Where one written frame lies in the box file, as compaction copies it.
/// `frame` is borrowed from the list the entry was made from.
struct StoredFrame {
  std::int64_t offset;
  std::int64_t length;
  Frame* frame;
};

/// The frames of `frames` that have been written (offset not negative), in
/// file order: ascending offsets, frames with equal offsets in list order.
///
/// Linear in the number of frames: compaction orders every live frame of a
/// box (a million in a big ledger), and a comparison sort of the frames
/// themselves reads a cold frame at every comparison. The offsets and
/// lengths are read once, in list order; the entries borrow the frames, so
/// `frames` must outlive them.
std::vector<StoredFrame> storedFramesInFileOrder(const std::vector<FramePtr>& frames);

}  // namespace brimlo
