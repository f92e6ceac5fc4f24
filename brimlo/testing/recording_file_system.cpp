#include "brimlo/testing/recording_file_system.h"

#include <algorithm>

namespace brimlo {
namespace {

class RecordingFile final : public ForwardingFile {
 public:
  RecordingFile(std::unique_ptr<File> inner, std::string path, RecordingFileSystem& recorder)
      : ForwardingFile(std::move(inner), std::move(path)), recorder_(recorder) {}

  void write(const void* data, std::size_t n) override {
    const std::uint64_t at = inner().position();
    inner().write(data, n);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    recorder_.record({RecordedOp::Kind::Write, path(), {}, at, std::vector<std::uint8_t>(bytes, bytes + n)});
  }
  void truncate(std::uint64_t length) override {
    inner().truncate(length);
    recorder_.record({RecordedOp::Kind::Truncate, path(), {}, length, {}});
  }
  void sync() override {
    inner().sync();
    recorder_.record({RecordedOp::Kind::Sync, path(), {}, 0, {}});
  }

 private:
  RecordingFileSystem& recorder_;
};

std::string leaf(const std::string& path) {
  const std::size_t at = path.find_last_of("/\\");
  return at == std::string::npos ? path : path.substr(at + 1);
}

}  // namespace

std::unique_ptr<File> RecordingFileSystem::open(const std::string& path, OpenMode mode) {
  auto file = base().open(path, mode);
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

CrashStates::CrashStates(DiskImage initial, std::vector<RecordedOp> ops)
    : initial_(std::move(initial)), ops_(std::move(ops)) {
  for (RecordedOp& op : ops_) {
    op.path = leaf(op.path);
    op.target = leaf(op.target);
  }
}

DiskImage CrashStates::apply(std::size_t crashPoint, const std::vector<WriteFate>& fates) const {
  DiskImage image = initial_;
  for (std::size_t i = 0; i < crashPoint; ++i) {
    const RecordedOp& op = ops_[i];
    switch (op.kind) {
      case RecordedOp::Kind::Empty:
        image[op.path].clear();
        break;
      case RecordedOp::Kind::Touch:
        image.try_emplace(op.path);
        break;
      case RecordedOp::Kind::Write: {
        std::uint64_t keep = op.bytes.size();
        const auto fate = std::find_if(fates.begin(), fates.end(), [i](const WriteFate& f) { return f.op == i; });
        if (fate != fates.end()) keep = fate->keepBytes;
        if (keep == 0) break;
        auto& file = image[op.path];
        if (file.size() < op.offset + keep) file.resize(op.offset + keep);
        std::copy_n(op.bytes.begin(), keep, file.begin() + static_cast<std::ptrdiff_t>(op.offset));
        break;
      }
      case RecordedOp::Kind::Truncate:
        image[op.path].resize(op.offset);
        break;
      case RecordedOp::Kind::Rename: {
        auto moved = std::move(image[op.path]);
        image.erase(op.path);
        image[op.target] = std::move(moved);
        break;
      }
      case RecordedOp::Kind::Remove:
        image.erase(op.path);
        break;
      case RecordedOp::Kind::Sync:
      case RecordedOp::Kind::SyncDirectory:
        break;
    }
  }
  return image;
}

CrashStates::WriteFollowUp CrashStates::followUp(std::size_t op, std::size_t crashPoint) const {
  WriteFollowUp result;
  std::string path = ops_[op].path;
  for (std::size_t j = op + 1; j < crashPoint; ++j) {
    const RecordedOp& next = ops_[j];
    if (next.kind == RecordedOp::Kind::Rename) {
      if (next.path == path) {
        path = next.target;
      } else if (next.target == path) {
        result.settled = true;  // replaced by another file: its content is gone
        return result;
      }
      continue;
    }
    if (next.path != path) continue;
    switch (next.kind) {
      case RecordedOp::Kind::Empty:
      case RecordedOp::Kind::Remove:
      case RecordedOp::Kind::Sync:
        result.settled = true;
        return result;
      case RecordedOp::Kind::Write:
        result.laterWrites.push_back(j);
        break;
      default:
        break;
    }
  }
  return result;
}

std::vector<DiskImage> CrashStates::statesAt(std::size_t crashPoint) const {
  std::vector<DiskImage> states{apply(crashPoint, {})};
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
      if (later.empty()) return;
      std::vector<WriteFate> torn{{i, keep}};
      for (std::size_t j : later) torn.push_back({j, 0});
      states.push_back(apply(crashPoint, torn));
    };
    addStates(0);
    const std::uint64_t end = op.offset + op.bytes.size();
    for (std::uint64_t boundary = (op.offset / kSectorSize + 1) * kSectorSize; boundary < end;
         boundary += kSectorSize) {
      addStates(boundary - op.offset);
    }
  }
  return states;
}

}  // namespace brimlo
