/*
 * Does the engine's disk work with POSIX calls on every platform but Windows. native() hands out
 * one shared PosixFileSystem, whose open() returns a PosixFile that owns its descriptor until
 * close() or the destructor. Most operations on an open file fetch the descriptor through
 * checkedFd(), so using a closed file throws EBADF instead of reaching the kernel. Failures become
 * a FileSystemError through fail(), except that exists() and isDirectory() answer false.
 */
#ifndef _WIN32

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "brimlo/io/file_system.h"
#include "brimlo/util/errors.h"

namespace brimlo {
namespace {

// The code is a parameter because building the message could change errno.
[[noreturn]] void fail(const char* operation, const std::string& path, int code) {
  throw FileSystemError(std::string(operation) + " failed for " + path + ": " + std::strerror(code), path, code);
}

class PosixFile final : public File {
 public:
  PosixFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~PosixFile() override {
    // An error is lost here, since a destructor must not throw; call close() to learn of it.
    if (fd_ >= 0) ::close(fd_);
  }

  std::size_t read(void* buffer, std::size_t n) override {
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    // One call may give less than asked: for n = 10 a first read of 6 makes the next ask for 4 at
    // out + 6.
    while (done < n) {
      const ssize_t got = ::read(checkedFd("read"), out + done, n - done);
      if (got < 0) {
        // A signal came before any byte was moved, so the same request is repeated.
        if (errno == EINTR) continue;
        fail("read", path_, errno);
      }
      if (got == 0) break;  // end of file
      done += static_cast<std::size_t>(got);
    }
    return done;
  }

  // A failure part way leaves the first `done` bytes in the file; nothing here takes them back.
  void write(const void* data, std::size_t n) override {
    const auto* in = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < n) {
      const ssize_t put = ::write(checkedFd("write"), in + done, n - done);
      if (put < 0) {
        if (errno == EINTR) continue;
        fail("write", path_, errno);
      }
      // A zero-byte write of a non-empty buffer would loop forever; the disk
      // is as full as it gets.
      if (put == 0) fail("write", path_, ENOSPC);
      done += static_cast<std::size_t>(put);
    }
  }

  std::uint64_t length() override {
    struct stat st {};
    if (::fstat(checkedFd("stat"), &st) != 0) fail("stat", path_, errno);
    return static_cast<std::uint64_t>(st.st_size);
  }

  std::uint64_t position() override {
    // Moving by 0 from the current position changes nothing and returns the offset.
    const off_t at = ::lseek(checkedFd("seek"), 0, SEEK_CUR);
    if (at < 0) fail("seek", path_, errno);
    return static_cast<std::uint64_t>(at);
  }

  void setPosition(std::uint64_t position) override {
    if (::lseek(checkedFd("seek"), static_cast<off_t>(position), SEEK_SET) < 0) fail("seek", path_, errno);
  }

  // The position stays where it was, even past the new end; a write there leaves a gap that reads
  // as zeros.
  void truncate(std::uint64_t length) override {
    while (::ftruncate(checkedFd("truncate"), static_cast<off_t>(length)) != 0) {
      if (errno != EINTR) fail("truncate", path_, errno);
    }
  }

  void sync() override {
    while (::fsync(checkedFd("sync")) != 0) {
      if (errno != EINTR) fail("sync", path_, errno);
    }
  }

  // Only starts the write-out of the range and makes nothing durable. A closed file is skipped
  // rather than reported.
  void startWriteback(std::uint64_t offset, std::uint64_t length) override {
#ifdef __linux__
    // Errors are left to the sync() that follows.
    if (fd_ >= 0)
      ::sync_file_range(fd_, static_cast<off64_t>(offset), static_cast<off64_t>(length), SYNC_FILE_RANGE_WRITE);
#else
    (void)offset;
    (void)length;
#endif
  }

  void lockExclusiveNoWait() override {
    // flock locks belong to the open file description, so the lock keeps out
    // other processes and any second open of the file in this process alike.
    while (::flock(checkedFd("lock"), LOCK_EX | LOCK_NB) != 0) {
      if (errno != EINTR) fail("lock", path_, errno);
    }
  }

  void close() override {
    if (fd_ < 0) return;
    const int fd = fd_;
    // Cleared before the call, so that neither a second close() nor the destructor closes this
    // number again, even if the code below throws.
    fd_ = -1;
    // After EINTR the descriptor is gone on Linux; retrying could close a
    // descriptor opened meanwhile, so only real errors are reported.
    if (::close(fd) != 0 && errno != EINTR) fail("close", path_, errno);
  }

 private:
  int checkedFd(const char* operation) const {
    if (fd_ < 0) fail(operation, path_, EBADF);
    return fd_;
  }

  int fd_;
  std::string path_;
};

class PosixFileSystem final : public FileSystem {
 public:
  std::unique_ptr<File> open(const std::string& path, OpenMode mode) override {
    // O_CLOEXEC keeps programs started by this process from inheriting the descriptor, and with it
    // a flock lock.
    int flags = O_CLOEXEC;
    switch (mode) {
      case OpenMode::Read:
        flags |= O_RDONLY;
        break;
      case OpenMode::Append:
        flags |= O_RDWR | O_CREAT;
        break;
      case OpenMode::Write:
        flags |= O_WRONLY | O_CREAT | O_TRUNC;
        break;
    }
    int fd;
    do {
      // The umask takes bits off 0666: with 022 a new file gets 0644.
      fd = ::open(path.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) fail("open", path, errno);
    auto file = std::make_unique<PosixFile>(fd, path);
    // The end is looked up once, here. `file` already owns the descriptor, so a throw closes it.
    if (mode == OpenMode::Append) file->setPosition(file->length());
    return file;
  }

  bool exists(const std::string& path) override {
    struct stat st {};
    // Any stat failure gives false, also a parent directory that may not be searched or a link
    // whose target is gone.
    return ::stat(path.c_str(), &st) == 0;
  }

  bool isDirectory(const std::string& path) override {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }

  void createDirectories(const std::string& path) override {
    // Walk the path and create each missing component, so that the failing
    // component is the one reported.
    std::string prefix;
    std::size_t from = 0;
    // "/a/b" gives the prefixes "", "/a" and "/a/b". The empty one is skipped, as are those ending
    // in a slash, which come from doubled or trailing slashes.
    while (from <= path.size()) {
      std::size_t slash = path.find('/', from);
      if (slash == std::string::npos) slash = path.size();
      prefix = path.substr(0, slash);
      from = slash + 1;
      if (prefix.empty() || prefix.back() == '/') continue;
      if (::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) fail("create directory", prefix, errno);
    }
    // EEXIST also comes from a plain file of that name, so the outcome is checked.
    if (!isDirectory(path)) fail("create directory", path, ENOTDIR);
  }

  void remove(const std::string& path) override {
    if (::unlink(path.c_str()) != 0) fail("delete", path, errno);
  }

  void renameOver(const std::string& from, const std::string& to) override {
    if (::rename(from.c_str(), to.c_str()) != 0) fail("rename to " + to, from, errno);
  }

  void syncDirectory(const std::string& path) override {
    // An empty path means the root, which is what cutting "/file" before its slash leaves.
    const int fd = ::open(path.empty() ? "/" : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) fail("open directory", path, errno);
    // PosixFile lends its EINTR loop and closes the descriptor if sync() throws.
    PosixFile dir(fd, path);
    dir.sync();
    dir.close();
  }

  std::vector<std::string> listFiles(const std::string& dir) override {
    DIR* stream = ::opendir(dir.c_str());
    if (!stream) fail("list", dir, errno);
    std::vector<std::string> names;
    const std::string prefix = dir.empty() || dir.back() == '/' ? dir : dir + '/';
    while (true) {
      // readdir returns null both at the end and on an error. Only errno tells them apart, and the
      // stat below may have set it.
      errno = 0;
      const dirent* entry = ::readdir(stream);
      if (!entry) break;
      struct stat st {};
      // Links are followed, "." and ".." drop out as directories, and an entry deleted since
      // readdir is passed over.
      if (::stat((prefix + entry->d_name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) names.emplace_back(entry->d_name);
    }
    // Saved before closedir can overwrite it.
    const int code = errno;
    ::closedir(stream);
    if (code != 0) fail("list", dir, code);
    return names;
  }

  FileStatus status(const std::string& path) override {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) fail("status", path, errno);
    // st_mode holds the file type beside the permission bits.
    return FileStatus{std::uint64_t(st.st_size), std::uint32_t(st.st_mode), std::int64_t(st.st_mtime)};
  }

  char separator() const override { return '/'; }

 private:
  // Hides the free function inside this class, to accept operations composed at run time, as in
  // renameOver().
  [[noreturn]] static void fail(const std::string& operation, const std::string& path, int code) {
    brimlo::fail(operation.c_str(), path, code);
  }
};

}  // namespace

FileSystem& FileSystem::native() {
  static PosixFileSystem instance;
  return instance;
}

}  // namespace brimlo

#endif  // _WIN32
