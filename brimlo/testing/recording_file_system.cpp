/*
 * Logs the operations that change files and works out from the log what a crash could leave on the
 * disk. The recording classes run each operation on the wrapped file system first and log it once
 * it has succeeded. CrashStates takes the starting image and the log, gives every file a number so
 * that renames do not confuse identities, and replays a prefix of the log with some writes or name
 * changes left out. Syncs change nothing in the replay; they limit what may be left out.
 */
#include "brimlo/testing/recording_file_system.h"

#include <algorithm>

namespace brimlo {
namespace {

class RecordingFile final : public ForwardingFile {
 public:
  RecordingFile(std::unique_ptr<File> inner, std::string path, RecordingFileSystem& recorder)
      : ForwardingFile(std::move(inner), std::move(path)), recorder_(recorder) {}

  void write(const void* data, std::size_t n) override {
    // Read before the write, which moves the position; the log needs the offset of the first byte.
    const std::uint64_t at = inner().position();
    inner().write(data, n);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // The bytes are copied because the caller may reuse its buffer after the call.
    recorder_.record({RecordedOp::Kind::Write, path(), {}, at, std::vector<std::uint8_t>(bytes, bytes + n)});
  }
  void truncate(std::uint64_t length) override {
    inner().truncate(length);
    // The new length travels in the offset field, where apply reads it back.
    recorder_.record({RecordedOp::Kind::Truncate, path(), {}, length, {}});
  }
  void sync() override {
    inner().sync();
    recorder_.record({RecordedOp::Kind::Sync, path(), {}, 0, {}});
  }

 private:
  RecordingFileSystem& recorder_;
};

// Image keys are bare file names: "store/a.box" becomes "a.box". The log handed to CrashStates
// should therefore concern one directory, since equal names in two would count as one file.
std::string leaf(const std::string& path) {
  const std::size_t at = path.find_last_of("/\\");
  return at == std::string::npos ? path : path.substr(at + 1);
}

}  // namespace

std::unique_ptr<File> RecordingFileSystem::open(const std::string& path, OpenMode mode) {
  auto file = base().open(path, mode);
  // Opening for writing is logged as emptying the file, opening for appending as creating it if
  // absent with its content kept. Other modes log nothing.
  if (mode == OpenMode::Write) record({RecordedOp::Kind::Empty, path, {}, 0, {}});
  if (mode == OpenMode::Append) record({RecordedOp::Kind::Touch, path, {}, 0, {}});
  return std::make_unique<RecordingFile>(std::move(file), path, *this);
}

void RecordingFileSystem::remove(const std::string& path) {
  base().remove(path);
  record({RecordedOp::Kind::Remove, path, {}, 0, {}});
}

void RecordingFileSystem::renameOver(const std::string& from, const std::string& to) {
  base().renameOver(from, to);
  record({RecordedOp::Kind::Rename, from, to, 0, {}});
}

void RecordingFileSystem::syncDirectory(const std::string& path) {
  base().syncDirectory(path);
  record({RecordedOp::Kind::SyncDirectory, path, {}, 0, {}});
}

// Sizing resolved_ reads the member ops_, because the parameter has been moved from; ops_ must be
// declared before resolved_ for this to work.
CrashStates::CrashStates(DiskImage initial, std::vector<RecordedOp> ops)
    : initial_(std::move(initial)), ops_(std::move(ops)), resolved_(ops_.size()) {
  for (RecordedOp& op : ops_) {
    op.path = leaf(op.path);
    op.target = leaf(op.target);
  }
  // Follow the run as it happened, to know which file each operation meant.
  std::map<std::string, int> names;
  for (const auto& [name, bytes] : initial_) {
    // Initial files are numbered from 0 in map order. apply numbers them again from initialNames_,
    // so both must keep the same order.
    names[name] = static_cast<int>(initialNames_.size());
    initialNames_.push_back(name);
  }
  int files = static_cast<int>(initialNames_.size());
  auto fileAt = [&names](const std::string& name) {
    const auto found = names.find(name);
    return found == names.end() ? -1 : found->second;
  };
  for (std::size_t i = 0; i < ops_.size(); ++i) {
    const RecordedOp& op = ops_[i];
    Resolved& r = resolved_[i];
    r.file = fileAt(op.path);
    switch (op.kind) {
      case RecordedOp::Kind::Empty:
      case RecordedOp::Kind::Touch:
        if (r.file == -1) {  // a new file: a new name too
          r.file = files++;
          r.changesNames = true;
          names[op.path] = r.file;
        }
        break;
      case RecordedOp::Kind::Rename:
        // Looked up before the target name is given to the moved file, or the replaced file could
        // no longer be found.
        r.replaced = fileAt(op.target);
        r.changesNames = true;
        names[op.target] = r.file;
        names.erase(op.path);
        break;
      case RecordedOp::Kind::Remove:
        r.changesNames = true;
        names.erase(op.path);
        break;
      default:
        break;
    }
  }
}

// Builds the image after the first crashPoint operations. Content is kept by file number and names
// separately, so a file whose creation is lost still collects its writes but shows up only if some
// name leads to it. A write without an entry in fates is kept whole.
DiskImage CrashStates::apply(std::size_t crashPoint, const std::vector<WriteFate>& fates,
                             const std::vector<std::size_t>& lostNameChanges) const {
  std::vector<std::vector<std::uint8_t>> contents;
  std::map<std::string, int> names;
  for (const std::string& name : initialNames_) {
    names[name] = static_cast<int>(contents.size());
    contents.push_back(initial_.at(name));
  }
  auto lost = [&lostNameChanges](std::size_t i) {
    return std::find(lostNameChanges.begin(), lostNameChanges.end(), i) != lostNameChanges.end();
  };
  // When an earlier name change was lost, the name may be absent or belong to another file, and
  // that entry must stay.
  auto unlink = [&names](const std::string& name, int file) {
    const auto found = names.find(name);
    if (found != names.end() && found->second == file) names.erase(found);
  };
  for (std::size_t i = 0; i < crashPoint; ++i) {
    const RecordedOp& op = ops_[i];
    const Resolved& r = resolved_[i];
    // A new file starts empty. The comparison is made on int so that a file number of -1 does not
    // turn into a huge unsigned value.
    if (r.file >= static_cast<int>(contents.size())) contents.resize(static_cast<std::size_t>(r.file) + 1);
    switch (op.kind) {
      case RecordedOp::Kind::Empty:
        if (r.changesNames) {
          if (!lost(i)) names[op.path] = r.file;
        } else {
          // Emptying an existing file changes no name, so it cannot be among the lost changes.
          contents[static_cast<std::size_t>(r.file)].clear();
        }
        break;
      case RecordedOp::Kind::Touch:
        if (r.changesNames && !lost(i)) names[op.path] = r.file;
        break;
      case RecordedOp::Kind::Write: {
        std::uint64_t keep = op.bytes.size();
        const auto fate = std::find_if(fates.begin(), fates.end(), [i](const WriteFate& f) { return f.op == i; });
        if (fate != fates.end()) keep = fate->keepBytes;
        // A write lost entirely must not extend the file either.
        if (keep == 0) break;
        auto& file = contents[static_cast<std::size_t>(r.file)];
        // The gap left by a lost earlier write reads as zeros: if 100 bytes at offset 0 are lost
        // and 20 bytes at offset 100 are kept, the file has 120 bytes, the first 100 of them zero.
        if (file.size() < op.offset + keep) file.resize(op.offset + keep);
        std::copy_n(op.bytes.begin(), keep, file.begin() + static_cast<std::ptrdiff_t>(op.offset));
        break;
      }
      case RecordedOp::Kind::Truncate:
        contents[static_cast<std::size_t>(r.file)].resize(op.offset);
        break;
      case RecordedOp::Kind::Rename:
        if (lost(i)) break;
        unlink(op.path, r.file);
        names[op.target] = r.file;
        break;
      case RecordedOp::Kind::Remove:
        if (!lost(i)) unlink(op.path, r.file);
        break;
      case RecordedOp::Kind::Sync:
      case RecordedOp::Kind::SyncDirectory:
        break;
    }
  }
  DiskImage image;
  for (const auto& [name, file] : names) image[name] = contents[static_cast<std::size_t>(file)];
  return image;
}

// Tells whether the write `op` can still be missing at the crash point. It is settled once its
// file is synced or emptied, or has lost its name before a directory sync; otherwise the later
// writes to the same file are collected.
CrashStates::WriteFollowUp CrashStates::followUp(std::size_t op, std::size_t crashPoint) const {
  WriteFollowUp result;
  const int file = resolved_[op].file;
  bool unlinked = false;  // its last name is gone, maybe not on the disk yet
  for (std::size_t j = op + 1; j < crashPoint; ++j) {
    const RecordedOp& next = ops_[j];
    const Resolved& r = resolved_[j];
    // Tested before the comparison of file numbers, since a directory sync does not carry the
    // number of the file in question. The rename test below comes early too: its own number is
    // that of the moved file, not of the replaced one.
    if (next.kind == RecordedOp::Kind::SyncDirectory && unlinked) {
      result.settled = true;  // gone for good: its content cannot show
      return result;
    }
    if (next.kind == RecordedOp::Kind::Rename && r.replaced == file) unlinked = true;
    if (r.file != file) continue;
    switch (next.kind) {
      case RecordedOp::Kind::Empty:
      case RecordedOp::Kind::Sync:
        result.settled = true;
        return result;
      case RecordedOp::Kind::Remove:
        unlinked = true;
        break;
      case RecordedOp::Kind::Write:
        result.laterWrites.push_back(j);
        break;
      default:
        break;
    }
  }
  return result;
}

// A directory sync makes all name changes before it durable. For a creation, a directory sync and
// a rename, just the rename is returned.
std::vector<std::size_t> CrashStates::unflushedNameChanges(std::size_t crashPoint) const {
  std::vector<std::size_t> changes;
  for (std::size_t i = 0; i < crashPoint; ++i) {
    if (ops_[i].kind == RecordedOp::Kind::SyncDirectory) changes.clear();
    if (resolved_[i].changesNames) changes.push_back(i);
  }
  return changes;
}

bool CrashStates::sharesAName(std::size_t a, std::size_t b) const {
  auto names = [this](std::size_t i) {
    std::vector<std::string> touched{ops_[i].path};
    if (ops_[i].kind == RecordedOp::Kind::Rename) touched.push_back(ops_[i].target);
    return touched;
  };
  for (const std::string& x : names(a)) {
    for (const std::string& y : names(b)) {
      if (x == y) return true;
    }
  }
  return false;
}

// Up to kMaxSubsetChanges changes, every non-empty subset is tried, which is 2^n - 1 masks; beyond
// that, each single change and each tail of the list, 2n candidates. The limit must stay below 32
// for the shift. The empty set is left out because statesAt adds that image itself.
std::vector<std::vector<std::size_t>> CrashStates::losableNameChanges(const std::vector<std::size_t>& unflushed) const {
  const std::size_t n = unflushed.size();
  std::vector<std::vector<bool>> candidates;
  if (n <= kMaxSubsetChanges) {
    for (std::uint32_t mask = 1; mask < (std::uint32_t(1) << n); ++mask) {
      std::vector<bool> flags(n);
      for (std::size_t a = 0; a < n; ++a) flags[a] = (mask >> a) & 1;
      candidates.push_back(std::move(flags));
    }
  } else {
    for (std::size_t a = 0; a < n; ++a) {
      std::vector<bool> one(n), tail(n);
      one[a] = true;
      for (std::size_t b = a; b < n; ++b) tail[b] = true;
      candidates.push_back(std::move(one));
      candidates.push_back(std::move(tail));
    }
  }
  std::vector<std::vector<std::size_t>> sets;
  for (std::vector<bool>& flags : candidates) {
    // The changes to one name reach the disk in their order: losing one
    // loses the later ones to that name as well.
    for (std::size_t a = 0; a < n; ++a) {
      // Going upwards lets a loss spread in one pass. With create tmp, rename tmp to box, remove
      // box, losing the first marks the second through "tmp", and the second marks the third
      // through "box".
      for (std::size_t b = a + 1; flags[a] && b < n; ++b) {
        if (sharesAName(unflushed[a], unflushed[b])) flags[b] = true;
      }
    }
    std::vector<std::size_t> set;
    for (std::size_t a = 0; a < n; ++a) {
      if (flags[a]) set.push_back(unflushed[a]);
    }
    // Different candidates can grow into the same set: in that example the seven subsets shrink to
    // three.
    if (std::find(sets.begin(), sets.end(), set) == sets.end()) sets.push_back(std::move(set));
  }
  return sets;
}

// Starts with the image where everything was persisted, then drops name changes with all writes
// kept, then cuts each unsettled write with all name changes kept. The two kinds of loss are not
// combined, and equal images are not filtered out.
std::vector<DiskImage> CrashStates::statesAt(std::size_t crashPoint) const {
  std::vector<DiskImage> states{apply(crashPoint, {})};
  for (const std::vector<std::size_t>& lost : losableNameChanges(unflushedNameChanges(crashPoint))) {
    states.push_back(apply(crashPoint, {}, lost));
  }
  for (std::size_t i = 0; i < crashPoint; ++i) {
    const RecordedOp& op = ops_[i];
    if (op.kind != RecordedOp::Kind::Write) continue;
    const WriteFollowUp followed = followUp(i, crashPoint);
    if (followed.settled) continue;
    const std::vector<std::size_t>& later = followed.laterWrites;

    // Keeping `keep` bytes of this write: with the later writes to the file
    // persisted ahead of it, and with them lost as well.
    auto addStates = [&](std::uint64_t keep) {
      states.push_back(apply(crashPoint, {{i, keep}}));
      // Without later writes the second image would equal the first.
      if (later.empty()) return;
      std::vector<WriteFate> torn{{i, keep}};
      for (std::size_t j : later) torn.push_back({j, 0});
      states.push_back(apply(crashPoint, torn));
    };
    addStates(0);
    const std::uint64_t end = op.offset + op.bytes.size();
    // Cuts fall on sector boundaries strictly inside the write. With sectors of 512 bytes, 1000
    // bytes at offset 500 are cut at 512 and 1024, keeping 12 and 524 bytes. A write that starts
    // on a boundary does not repeat the cut at 0.
    for (std::uint64_t boundary = (op.offset / kSectorSize + 1) * kSectorSize; boundary < end;
         boundary += kSectorSize) {
      addStates(boundary - op.offset);
    }
  }
  return states;
}

}  // namespace brimlo
