#include "box_file_scan.h"

#include "brimlo/io/frame_helper.h"

namespace brimlo::tool {

namespace {

std::uint32_t readUint32Le(const std::vector<std::uint8_t>& bytes, std::uint64_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

}  // namespace

BoxFileScan scanBoxFile(FileSystem& fileSystem, const std::string& path, const TypeRegistry& registry) {
  const std::vector<std::uint8_t> bytes = fileSystem.readAll(path);
  BoxFileScan scan;
  scan.keystore = std::make_unique<Keystore>();
  scan.fileBytes = bytes.size();

  const std::int64_t stop = FrameHelper::framesFromBytes(bytes, *scan.keystore, registry);
  scan.validBytes = stop < 0 ? bytes.size() : static_cast<std::uint64_t>(stop);
  if (stop >= 0) scan.damagedTailOffset = static_cast<std::uint64_t>(stop);

  // The frames before the stop have all passed their checks, so their
  // length fields chain exactly from 0 to the stop.
  for (std::uint64_t at = 0; at < scan.validBytes; at += readUint32Le(bytes, at)) ++scan.framesRead;
  return scan;
}

}  // namespace brimlo::tool
