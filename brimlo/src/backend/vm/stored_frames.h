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
/// file order (ascending offsets; frames claiming the same offset, which a
/// sound box never has, in no particular order).
///
/// Compaction orders every live frame of a box, a million in a big ledger:
/// each frame is read once, in list order, and the order costs about one
/// pass for a box whose frames are mostly in key order in its file (see the
/// definition). The entries borrow the frames: `frames` must outlive them.
std::vector<StoredFrame> storedFramesInFileOrder(const std::vector<FramePtr>& frames);

}  // namespace brimlo
