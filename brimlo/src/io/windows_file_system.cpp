#ifdef _WIN32

#include <algorithm>
#include <system_error>

#include "brimlo/io/file_system.h"
#include "brimlo/util/errors.h"
#include "brimlo/util/windows_api.h"
#include "brimlo/util/windows_text.h"

namespace brimlo {
namespace {

using windows::widen;

std::string errorText(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text = buffer ? windows::narrow(std::wstring_view(buffer, length)) : std::string();
  if (buffer) LocalFree(buffer);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  if (text.empty()) text = "error " + std::to_string(code);
  return text;
}

[[noreturn]] void fail(const std::string& operation, const std::string& path, DWORD code) {
  throw FileSystemError(operation + " failed for " + path + ": " + errorText(code), path, static_cast<int>(code));
}

/// Reports the calling thread's last error; call it right after the failed
/// call, before anything else can overwrite that error.
[[noreturn]] void fail(const char* operation, const std::string& path) {
  const DWORD code = GetLastError();
  fail(std::string(operation), path, code);
}

/// Which failures of a call are worth waiting out. Antivirus scanners,
/// indexers and cloud-sync programs open a file in the documents folder for
/// a moment, without sharing it or with a byte range locked: an open, read,
/// write, truncation or flush in that moment fails with a sharing or lock
/// violation. A rename or delete over a file that such a program holds, or
/// that is still being deleted after it let go, fails with "access denied".
enum class Transient {
  Sharing,        ///< ERROR_SHARING_VIOLATION
  SharingOrLock,  ///< and ERROR_LOCK_VIOLATION
  NameChange,     ///< both, and ERROR_ACCESS_DENIED
};

bool isTransient(DWORD code, Transient kind) {
  if (code == ERROR_SHARING_VIOLATION) return true;
  if (code == ERROR_LOCK_VIOLATION) return kind != Transient::Sharing;
  return code == ERROR_ACCESS_DENIED && kind == Transient::NameChange;
}

/// Runs `call` (true on success, the error in GetLastError otherwise) and,
/// while it fails with a transient error, again after 10, 20, 40 and 80 ms:
/// five tries within 150 ms, which outlasts a scanner's look at a file and
/// keeps a real fault from hanging the program. Gives 0 on success, else the
/// last try's error, which then reaches the caller unchanged (a permission
/// fault that reads as "access denied" is reported as such, only later).
template <typename Call>
DWORD retryTransient(Transient kind, Call call) {
  constexpr int kTries = 5;
  for (int attempt = 1;; ++attempt) {
    if (call()) return 0;
    const DWORD code = GetLastError();
    if (attempt == kTries || !isTransient(code, kind)) return code;
    Sleep(DWORD(10) << (attempt - 1));
  }
}

class WindowsFile final : public File {
 public:
  WindowsFile(HANDLE handle, std::string path) : handle_(handle), path_(std::move(path)) {}
  ~WindowsFile() override {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }

  std::size_t read(void* buffer, std::size_t n) override {
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < n) {
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(n - done, 1u << 30));
      DWORD got = 0;
      const HANDLE handle = checkedHandle("read");
      const DWORD code = retryTransient(Transient::SharingOrLock,
                                        [&] { return ReadFile(handle, out + done, chunk, &got, nullptr) != 0; });
      if (code != 0) fail(std::string("read"), path_, code);
      if (got == 0) break;  // end of file
      done += got;
    }
    return done;
  }

  void write(const void* data, std::size_t n) override {
    const auto* in = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < n) {
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(n - done, 1u << 30));
      DWORD put = 0;
      const HANDLE handle = checkedHandle("write");
      const DWORD code = retryTransient(Transient::SharingOrLock,
                                        [&] { return WriteFile(handle, in + done, chunk, &put, nullptr) != 0; });
      if (code != 0) fail(std::string("write"), path_, code);
      if (put == 0) fail(std::string("write"), path_, ERROR_DISK_FULL);
      done += put;
    }
  }

  std::uint64_t length() override {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(checkedHandle("size"), &size)) fail("size", path_);
    return static_cast<std::uint64_t>(size.QuadPart);
  }

  std::uint64_t position() override {
    LARGE_INTEGER zero{}, at{};
    if (!SetFilePointerEx(checkedHandle("seek"), zero, &at, FILE_CURRENT)) fail("seek", path_);
    return static_cast<std::uint64_t>(at.QuadPart);
  }

  void setPosition(std::uint64_t position) override {
    LARGE_INTEGER to{};
    to.QuadPart = static_cast<LONGLONG>(position);
    if (!SetFilePointerEx(checkedHandle("seek"), to, nullptr, FILE_BEGIN)) fail("seek", path_);
  }

  void truncate(std::uint64_t length) override {
    // SetEndOfFile cuts at the file pointer; the caller's position is kept.
    const std::uint64_t keep = position();
    setPosition(length);
    // Cutting bytes another program has locked fails like a write into them.
    const DWORD code = retryTransient(Transient::SharingOrLock, [this] { return SetEndOfFile(handle_) != 0; });
    setPosition(keep);
    if (code != 0) fail(std::string("truncate"), path_, code);
  }

  void sync() override {
    const HANDLE handle = checkedHandle("sync");
    const DWORD code = retryTransient(Transient::SharingOrLock, [&] { return FlushFileBuffers(handle) != 0; });
    if (code != 0) fail(std::string("sync"), path_, code);
  }

  // Never retried: a second process must be refused at once.
  void lockExclusiveNoWait() override {
    OVERLAPPED whole{};
    if (!LockFileEx(checkedHandle("lock"), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                    &whole)) {
      fail("lock", path_);
    }
  }

  void close() override {
    if (handle_ == INVALID_HANDLE_VALUE) return;
    HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    if (!CloseHandle(handle)) fail("close", path_);
  }

 private:
  HANDLE checkedHandle(const char* operation) const {
    if (handle_ == INVALID_HANDLE_VALUE) fail(std::string(operation), path_, ERROR_INVALID_HANDLE);
    return handle_;
  }

  HANDLE handle_;
  std::string path_;
};

class WindowsFileSystem final : public FileSystem {
 public:
  std::unique_ptr<File> open(const std::string& path, OpenMode mode) override {
    DWORD access = GENERIC_READ;
    DWORD disposition = OPEN_EXISTING;
    switch (mode) {
      case OpenMode::Read:
        break;
      case OpenMode::Append:
        access = GENERIC_READ | GENERIC_WRITE;
        disposition = OPEN_ALWAYS;
        break;
      case OpenMode::Write:
        access = GENERIC_WRITE;
        disposition = CREATE_ALWAYS;
        break;
    }
    // Share everything: a box file is read while it is open for appending,
    // backups copy open files, and the lock file is deleted by its owner.
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    // Only a sharing violation is waited out: a lock violation can only
    // come from a lock another process holds on the file, as on a box's
    // lock file, and a second process must be refused that at once.
    const std::wstring name = widen(path);
    HANDLE handle = INVALID_HANDLE_VALUE;
    const DWORD code = retryTransient(Transient::Sharing, [&] {
      handle = CreateFileW(name.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
      return handle != INVALID_HANDLE_VALUE;
    });
    if (code != 0) fail(std::string("open"), path, code);
    auto file = std::make_unique<WindowsFile>(handle, path);
    if (mode == OpenMode::Append) file->setPosition(file->length());
    return file;
  }

  bool exists(const std::string& path) override {
    return GetFileAttributesW(widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
  }

  bool isDirectory(const std::string& path) override {
    const DWORD attributes = GetFileAttributesW(widen(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  }

  void createDirectories(const std::string& path) override {
    // Create each folder of the path in turn. Some cannot be created but are
    // there (drive roots) or cannot be seen (a network server), so only the
    // outcome counts; a failure reports the deepest folder that could not be
    // made, with the system's own error (the standard library's codes here
    // are not Windows error codes).
    std::string failed = path;
    DWORD failure = ERROR_ALREADY_EXISTS;  // when the path is a file
    std::size_t end = 0;
    do {
      end = path.find_first_of("\\/", end + 1);
      const std::string prefix = path.substr(0, end);
      if (CreateDirectoryW(widen(prefix).c_str(), nullptr)) continue;
      const DWORD code = GetLastError();
      if (code != ERROR_ALREADY_EXISTS) {
        failed = prefix;
        failure = code;
      }
    } while (end != std::string::npos);
    if (!isDirectory(path)) fail(std::string("create directory"), failed, failure);
  }

  void remove(const std::string& path) override {
    const std::wstring name = widen(path);
    const DWORD code = retryTransient(Transient::NameChange, [&] { return DeleteFileW(name.c_str()) != 0; });
    if (code != 0) fail(std::string("delete"), path, code);
  }

  void renameOver(const std::string& from, const std::string& to) override {
    const std::wstring source = widen(from), target = widen(to);
    const DWORD code = retryTransient(Transient::NameChange, [&] {
      return MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    });
    if (code != 0) fail("rename to " + to, from, code);
  }

  // MOVEFILE_WRITE_THROUGH already returns only once the move is on the
  // disk, and directories cannot be flushed through a plain handle here.
  void syncDirectory(const std::string&) override {}

  std::vector<std::string> listFiles(const std::string& dir) override {
    const std::string prefix = dir.empty() || dir.back() == '\\' || dir.back() == '/' ? dir : dir + '\\';
    WIN32_FIND_DATAW found{};
    HANDLE search =
        FindFirstFileExW(widen(prefix + '*').c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) fail("list", dir);
    std::vector<std::string> names;
    do {
      const std::string name = windows::narrow(found.cFileName);
      // A link is followed: its target's attributes decide.
      const DWORD attributes = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
                                   ? GetFileAttributesW(widen(prefix + name).c_str())
                                   : found.dwFileAttributes;
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) names.push_back(name);
    } while (FindNextFileW(search, &found));
    const DWORD code = GetLastError();
    FindClose(search);
    if (code != ERROR_NO_MORE_FILES) fail(std::string("list"), dir, code);
    return names;
  }

  FileStatus status(const std::string& path) override {
    // Through a handle, so that a link reports its target.
    const HANDLE handle =
        CreateFileW(widen(path).c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) fail("status", path);
    BY_HANDLE_FILE_INFORMATION info{};
    const bool read = GetFileInformationByHandle(handle, &info) != 0;
    const DWORD code = read ? 0 : GetLastError();
    CloseHandle(handle);
    if (!read) fail(std::string("status"), path, code);
    // The mode bits the C library's stat reports: type, and read (plus
    // write unless read-only) for everyone.
    const bool directory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const bool readOnly = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    const std::uint32_t mode =
        (directory ? 0040000u : 0100000u) | (readOnly ? 0444u : 0666u) | (directory ? 0111u : 0u);
    // FILETIME counts 100 ns steps since 1601-01-01.
    constexpr std::int64_t kStepsPerSecond = 10'000'000;
    constexpr std::int64_t kSecondsFrom1601To1970 = 11'644'473'600;
    const std::int64_t steps =
        (std::int64_t(info.ftLastWriteTime.dwHighDateTime) << 32) | std::int64_t(info.ftLastWriteTime.dwLowDateTime);
    const std::uint64_t size = (std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    return FileStatus{size, mode, steps / kStepsPerSecond - kSecondsFrom1601To1970};
  }

  char separator() const override { return '\\'; }
};

}  // namespace

FileSystem& FileSystem::native() {
  static WindowsFileSystem instance;
  return instance;
}

}  // namespace brimlo

#endif  // _WIN32
