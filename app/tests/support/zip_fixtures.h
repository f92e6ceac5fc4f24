#pragma once

// ZIP files for the backup and restore tests: written with the program's own
// ZipWriter (any entry name, any content) and damaged on purpose by patching
// header fields.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdint>
#include <ctime>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "brimlo/io/file_system.h"
#include "platform/zip_archive.h"

namespace quilvo::testing {

using ZipContent = std::vector<std::pair<std::string, std::string>>;  // stored name, content

inline void writeZip(const QString& path, const ZipContent& entries) {
  ZipWriter zip(brimlo::FileSystem::native(), path.toStdString());
  std::tm when{};
  when.tm_year = 124;
  when.tm_mon = 2;
  when.tm_mday = 5;
  for (const auto& [name, content] : entries) {
    zip.addEntry(name, std::vector<std::uint8_t>(content.begin(), content.end()), 0100644, when);
  }
  zip.close();
}

inline QByteArray readBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + path.toStdString());
  return file.readAll();
}

inline void writeBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    throw std::runtime_error("cannot write " + path.toStdString());
  }
  file.write(bytes);
}

/// Sets the uncompressed size of the first entry, in its local header and
/// its central directory header, to `size`.
inline void patchDeclaredSize(const QString& path, std::uint32_t size) {
  QByteArray bytes = readBytes(path);
  auto put = [&](qsizetype at) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = char((size >> (8 * i)) & 0xff);
  };
  put(22);  // local header: uncompressed size
  const qsizetype central = bytes.indexOf(QByteArray("PK\x01\x02", 4));
  if (central < 0) throw std::runtime_error("no central directory");
  put(central + 24);
  writeBytes(path, bytes);
}

}  // namespace quilvo::testing
