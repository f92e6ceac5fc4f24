#pragma once

#include <stdexcept>
#include <string>

namespace brimlo {

// The engine reports failures by throwing one of these types. Inside
// asynchronous operations the exception is captured in the returned Future
// and rethrown by whoever awaits it. Message texts are part of the behaviour:
// callers and tests compare them verbatim.

/// The engine's own error. `what()` is the bare message; `toString()` is the
/// text form "BrimloError: <message>".
class BrimloError : public std::runtime_error {
 public:
  explicit BrimloError(const std::string& message) : std::runtime_error(message) {}
  std::string message() const { return what(); }
  std::string toString() const { return "BrimloError: " + message(); }
};

/// Reading past the available bytes ("Not enough bytes available.") or an
/// index outside a box.
class RangeError : public std::out_of_range {
 public:
  explicit RangeError(const std::string& message) : std::out_of_range(message) {}
};

inline constexpr const char* kNotEnoughBytes = "Not enough bytes available.";

/// A value of the wrong kind: a codec given a foreign record, a stored field of
/// another kind, a key that is neither an integer nor a string.
class TypeFailure : public std::runtime_error {
 public:
  explicit TypeFailure(const std::string& message) : std::runtime_error(message) {}
};

/// A missing or malformed argument (for example a null key).
class ArgumentError : public std::invalid_argument {
 public:
  explicit ArgumentError(const std::string& message) : std::invalid_argument(message) {}
};

/// An operation that the receiver does not support.
class UnsupportedError : public std::logic_error {
 public:
  explicit UnsupportedError(const std::string& message) : std::logic_error(message) {}
};

/// Malformed UTF-8 met while decoding a string.
class DecodingError : public std::runtime_error {
 public:
  explicit DecodingError(const std::string& message) : std::runtime_error(message) {}
};

/// A failure reported by the file system. `code` is the platform's error
/// number (errno on POSIX, GetLastError() on Windows), 0 when not applicable.
class FileSystemError : public std::runtime_error {
 public:
  FileSystemError(const std::string& message, std::string path, int code = 0)
      : std::runtime_error(message), path_(std::move(path)), code_(code) {}
  const std::string& path() const { return path_; }
  int code() const { return code_; }

 private:
  std::string path_;
  int code_;
};

}  // namespace brimlo
