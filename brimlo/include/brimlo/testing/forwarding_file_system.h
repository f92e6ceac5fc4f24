#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "brimlo/io/file_system.h"

namespace brimlo {

/// A File that passes every call to another one. Test wrappers derive from
/// it and override only the calls they watch, so a call added to File is
/// forwarded by every wrapper at once. Owns `inner`; `path` is the path it
/// was opened with.
class ForwardingFile : public File {
 public:
  ForwardingFile(std::unique_ptr<File> inner, std::string path) : inner_(std::move(inner)), path_(std::move(path)) {}

  std::size_t read(void* buffer, std::size_t n) override { return inner_->read(buffer, n); }
  void write(const void* data, std::size_t n) override { inner_->write(data, n); }
  std::uint64_t length() override { return inner_->length(); }
  std::uint64_t position() override { return inner_->position(); }
  void setPosition(std::uint64_t position) override { inner_->setPosition(position); }
  void truncate(std::uint64_t length) override { inner_->truncate(length); }
  void sync() override { inner_->sync(); }
  void startWriteback(std::uint64_t offset, std::uint64_t length) override { inner_->startWriteback(offset, length); }
  void lockExclusiveNoWait() override { inner_->lockExclusiveNoWait(); }
  void close() override { inner_->close(); }

 protected:
  File& inner() noexcept { return *inner_; }
  const std::string& path() const noexcept { return path_; }

 private:
  std::unique_ptr<File> inner_;
  std::string path_;
};

/// A FileSystem that passes every call to another one; see ForwardingFile.
/// readAll() keeps the default (through open()), so a wrapper that watches
/// open() sees whole-file reads too. `base` must outlive this object and the
/// files it opened.
class ForwardingFileSystem : public FileSystem {
 public:
  explicit ForwardingFileSystem(FileSystem& base) : base_(base) {}

  std::unique_ptr<File> open(const std::string& path, OpenMode mode) override { return base_.open(path, mode); }
  bool exists(const std::string& path) override { return base_.exists(path); }
  bool isDirectory(const std::string& path) override { return base_.isDirectory(path); }
  void createDirectories(const std::string& path) override { base_.createDirectories(path); }
  void remove(const std::string& path) override { base_.remove(path); }
  void renameOver(const std::string& from, const std::string& to) override { base_.renameOver(from, to); }
  void syncDirectory(const std::string& path) override { base_.syncDirectory(path); }
  std::vector<std::string> listFiles(const std::string& dir) override { return base_.listFiles(dir); }
  FileStatus status(const std::string& path) override { return base_.status(path); }
  char separator() const override { return base_.separator(); }

 protected:
  FileSystem& base() noexcept { return base_; }

 private:
  FileSystem& base_;
};

}  // namespace brimlo
