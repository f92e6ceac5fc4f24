#include "backend/vm/stored_frames.h"

#include <algorithm>

namespace brimlo {
namespace {

bool offsetBefore(const StoredFrame& a, const StoredFrame& b) { return a.offset < b.offset; }

}  // namespace

std::vector<StoredFrame> storedFramesInFileOrder(const std::vector<FramePtr>& frames) {
  // A box lists its frames in key order. Those it replayed or compacted and
  // never replaced since mostly lie in that order in the file too; the ones
  // written since lie after them, in write order. So the entries are kept in
  // one ascending run, and an entry that comes below the run's end pushes
  // the run's larger entries out to the rest, which is sorted on its own
  // and merged in from the back: linear for such a box, a plain sort at
  // worst, and without the second array of every entry that a radix or
  // merge sort needs (a million entries are fresh memory that costs as much
  // to fault in as to sort).
  std::vector<StoredFrame> run;
  run.reserve(frames.size());
  std::vector<StoredFrame> rest;
  for (const FramePtr& frame : frames) {
    if (frame->offset < 0) continue;
    const StoredFrame entry{frame->offset, frame->length, frame.get()};
    while (!run.empty() && entry.offset < run.back().offset) {
      rest.push_back(run.back());
      run.pop_back();
    }
    run.push_back(entry);
  }
  if (rest.empty()) return run;
  std::sort(rest.begin(), rest.end(), offsetBefore);

  // Into the room behind the run, largest first.
  std::size_t fromRun = run.size();
  std::size_t fromRest = rest.size();
  run.resize(run.size() + rest.size());
  for (std::size_t to = run.size(); fromRest > 0;) {
    if (fromRun > 0 && offsetBefore(rest[fromRest - 1], run[fromRun - 1])) {
      run[--to] = run[--fromRun];
    } else {
      run[--to] = rest[--fromRest];
    }
  }
  return run;
}

}  // namespace brimlo
