/*
 * Reads a whole file into memory, trimming the buffer to the bytes that arrived if the file shrank
 * meanwhile.
 */
#include "brimlo/io/file_system.h"

namespace brimlo {

std::vector<std::uint8_t> FileSystem::readAll(const std::string& path) {
  auto file = open(path, OpenMode::Read);
  std::vector<std::uint8_t> bytes(file->length());
  bytes.resize(file->read(bytes.data(), bytes.size()));
  file->close();
  return bytes;
}

}  // namespace brimlo
