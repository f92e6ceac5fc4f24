/*
 * Writes and reads ZIP archives with minizip while the bytes travel through a brimlo::FileSystem,
 * which must outlive the writer or reader using it. IoBridge supplies minizip's callbacks: an
 * exception in one is stored, minizip gets an error value, and fail() rethrows the stored
 * exception once minizip has returned. ZipWriter adds whole entries one by one and finishes the
 * archive on close. ZipReader lists the directory in its constructor and later jumps to an entry
 * by its recorded position.
 */
#include "platform/zip_archive.h"

#include <unzip.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <limits>
#include <utility>

namespace quilvo {

namespace {

constexpr int kCompressionLevel = 6;
constexpr int kMemoryLevel = 8;
constexpr uLong kVersionMadeBy = 20;
// Bit 11 of an entry's flags tells readers that its name is UTF-8.
constexpr uLong kUtf8NamesFlag = 1u << 11;
// Data moves in pieces of at most 1 MiB, which also keeps each length within minizip's unsigned
// parameters.
constexpr std::size_t kChunk = 1u << 20;

// minizip talks to files through C callbacks; this bridges them to the
// engine's FileSystem and keeps the first exception, which minizip can only
// report as an error code.
struct IoBridge {
  brimlo::FileSystem* fileSystem = nullptr;
  std::exception_ptr failure;

  struct Stream {
    std::unique_ptr<brimlo::File> file;
  };

  template <class F, class R>
  R guarded(F&& f, R onError) {
    // An exception must not unwind through minizip's C frames, so it stops here and minizip sees
    // onError instead.
    try {
      return f();
    } catch (...) {
      if (!failure) failure = std::current_exception();
      return onError;
    }
  }

  static IoBridge& of(voidpf opaque) { return *static_cast<IoBridge*>(opaque); }
  static brimlo::File& file(voidpf stream) { return *static_cast<Stream*>(stream)->file; }

  static voidpf ZCALLBACK open(voidpf opaque, const void* name, int mode) {
    IoBridge& io = of(opaque);
    return io.guarded(
        [&]() -> voidpf {
          brimlo::OpenMode how;
          // minizip creates an archive with the read, write and create bits all set, so the create
          // bit has to be tested first.
          if ((mode & ZLIB_FILEFUNC_MODE_CREATE) != 0)
            how = brimlo::OpenMode::Write;
          else if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) == ZLIB_FILEFUNC_MODE_READ)
            how = brimlo::OpenMode::Read;
          else
            throw ZipError("Appending to a ZIP file is not supported");
          auto stream = std::make_unique<Stream>();
          stream->file = io.fileSystem->open(static_cast<const char*>(name), how);
          // minizip holds the stream from here on as a raw pointer; close() takes the ownership
          // back.
          return stream.release();
        },
        voidpf(nullptr));
  }
  static uLong ZCALLBACK read(voidpf opaque, voidpf stream, void* buffer, uLong size) {
    return of(opaque).guarded([&] { return uLong(file(stream).read(buffer, size)); }, uLong(0));
  }
  static uLong ZCALLBACK write(voidpf opaque, voidpf stream, const void* buffer, uLong size) {
    return of(opaque).guarded(
        [&] {
          file(stream).write(buffer, size);
          return size;
        },
        uLong(0));
  }
  static ZPOS64_T ZCALLBACK tell(voidpf opaque, voidpf stream) {
    return of(opaque).guarded([&] { return ZPOS64_T(file(stream).position()); }, ZPOS64_T(-1));
  }
  static long ZCALLBACK seek(voidpf opaque, voidpf stream, ZPOS64_T offset, int origin) {
    return of(opaque).guarded(
        [&] {
          brimlo::File& f = file(stream);
          std::uint64_t base = 0;
          // For an offset from the start neither test applies and base stays 0.
          if (origin == ZLIB_FILEFUNC_SEEK_CUR) base = f.position();
          if (origin == ZLIB_FILEFUNC_SEEK_END) base = f.length();
          f.setPosition(base + offset);
          return 0L;
        },
        -1L);
  }
  static int ZCALLBACK close(voidpf opaque, voidpf stream) {
    // Owned before the file is closed, so the stream is freed even when closing throws.
    std::unique_ptr<Stream> owned(static_cast<Stream*>(stream));
    return of(opaque).guarded(
        [&] {
          owned->file->close();
          return 0;
        },
        -1);
  }
  // A failed read returns 0 bytes, just like the end of the file; this callback lets minizip tell
  // the two apart. It keeps answering 1 until fail() takes the failure out.
  static int ZCALLBACK error(voidpf opaque, voidpf) { return of(opaque).failure ? 1 : 0; }

  zlib_filefunc64_def functions() {
    zlib_filefunc64_def def{};
    def.zopen64_file = &IoBridge::open;
    def.zread_file = &IoBridge::read;
    def.zwrite_file = &IoBridge::write;
    def.ztell64_file = &IoBridge::tell;
    def.zseek64_file = &IoBridge::seek;
    def.zclose_file = &IoBridge::close;
    def.zerror_file = &IoBridge::error;
    def.opaque = this;
    return def;
  }

  /// Throws the file system's failure if there was one, else ZipError(text).
  [[noreturn]] void fail(const std::string& text) {
    // Clearing the stored failure keeps a later, unrelated error from being reported as this one.
    if (failure) std::rethrow_exception(std::exchange(failure, nullptr));
    throw ZipError(text);
  }
};

std::string describeCode(int code) {
  switch (code) {
    // minizip defines its own file error codes for reading and writing as Z_ERRNO, so this case
    // serves both directions.
    case Z_ERRNO:
      return "file error";
    case UNZ_BADZIPFILE:
      return "damaged ZIP data";
    case UNZ_CRCERROR:
      return "CRC-32 mismatch";
    case Z_DATA_ERROR:
      return "damaged compressed data";
    case Z_MEM_ERROR:
      return "out of memory";
    case UNZ_PARAMERROR:
      return "invalid parameter";
    default:
      return "error " + std::to_string(code);
  }
}

// The DOS date counts years from 1980 in seven bits, and minizip lets a year
// outside 1980 to 2107 spill into the other fields (month 15, hour 31): such a
// time is held to the nearest end of the range instead.
std::tm representableInDos(const std::tm& time) {
  std::tm held{};
  // A time in 1979 becomes 1 January 1980, 00:00:00.
  if (time.tm_year + 1900 < 1980) {
    held.tm_year = 1980 - 1900;
    held.tm_mday = 1;
    return held;
  }
  if (time.tm_year + 1900 > 2107) {
    held.tm_year = 2107 - 1900;
    held.tm_mon = 11;
    held.tm_mday = 31;
    held.tm_hour = 23;
    held.tm_min = 59;
    // DOS times store seconds in steps of two, so 58 is the last one that fits.
    held.tm_sec = 58;
    return held;
  }
  return time;
}

// minizip 1.1 never finds an end record that starts at offset 0, which is
// where an archive without entries has it: the signature, zeros and the
// archive comment's length (bytes 20 and 21), followed by that comment.
bool isEmptyArchive(brimlo::FileSystem& fileSystem, const std::string& path) {
  static const std::uint8_t kEmpty[20] = {'P', 'K', 5, 6};
  try {
    const std::vector<std::uint8_t> bytes = fileSystem.readAll(path);
    if (bytes.size() < 22 || !std::equal(std::begin(kEmpty), std::end(kEmpty), bytes.begin())) return false;
    // The length is stored low byte first: bytes 5 and 1 mean 5 + 256 = 261, and the file must
    // then be exactly 283 bytes long.
    const std::size_t commentLength = bytes[20] | std::size_t(bytes[21]) << 8;
    return bytes.size() == 22 + commentLength;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

struct ZipWriter::Io : IoBridge {};

ZipWriter::ZipWriter(brimlo::FileSystem& fileSystem, const std::string& path) : io_(std::make_unique<Io>()) {
  io_->fileSystem = &fileSystem;
  // minizip copies this table, so a local is enough. Its opaque pointer refers to the bridge on
  // the heap, which io_ keeps alive for as long as the handle is used.
  zlib_filefunc64_def functions = io_->functions();
  zip_ = zipOpen2_64(path.c_str(), APPEND_STATUS_CREATE, nullptr, &functions);
  if (!zip_) io_->fail("Cannot create the ZIP file " + path);
}

ZipWriter::~ZipWriter() {
  // An archive that was not closed is finished here, but the result is dropped. Callers that need
  // to know whether the file is complete must call close() first.
  if (zip_) zipClose(static_cast<zipFile>(zip_), nullptr);
}

void ZipWriter::addEntry(const std::string& name, const std::vector<std::uint8_t>& data, std::uint32_t unixMode,
                         const std::tm& modifiedAt) {
  if (!zip_) throw ZipError("The ZIP file is closed");
  auto zip = static_cast<zipFile>(zip_);
  const std::tm modified = representableInDos(modifiedAt);
  zip_fileinfo info{};
  info.tmz_date.tm_sec = uInt(modified.tm_sec);
  info.tmz_date.tm_min = uInt(modified.tm_min);
  info.tmz_date.tm_hour = uInt(modified.tm_hour);
  info.tmz_date.tm_mday = uInt(modified.tm_mday);
  info.tmz_date.tm_mon = uInt(modified.tm_mon);
  // tm_year counts from 1900 and minizip gets the full year: 124 becomes 2024. The month stays
  // zero-based on both sides.
  info.tmz_date.tm_year = uInt(modified.tm_year + 1900);
  // The Unix mode belongs in the upper 16 bits of the external attributes: octal 100644 is 0x81A4
  // and gives 0x81A40000.
  info.external_fa = uLong(unixMode) << 16;
  // A Zip64 extra field only where the 32-bit size fields cannot hold it.
  const int zip64 = data.size() >= 0xffffffffu ? 1 : 0;
  // Negative window bits select raw deflate data without a zlib header, as ZIP entries require.
  int rc = zipOpenNewFileInZip4_64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                   kCompressionLevel, 0, -MAX_WBITS, kMemoryLevel, Z_DEFAULT_STRATEGY, nullptr, 0,
                                   kVersionMadeBy, kUtf8NamesFlag, zip64);
  if (rc != ZIP_OK) io_->fail("Cannot add " + name + " to the ZIP file: " + describeCode(rc));
  // 2.5 MiB go out as 1, 1 and 0.5 MiB. Empty data skips the loop and still makes an entry.
  for (std::size_t done = 0; rc == ZIP_OK && done < data.size(); done += kChunk) {
    const std::size_t n = std::min(kChunk, data.size() - done);
    rc = zipWriteInFileInZip(zip, data.data() + done, unsigned(n));
  }
  // The entry is closed even after a failed write; the write's error code then takes precedence
  // over the one from closing.
  const int closed = zipCloseFileInZip(zip);
  if (rc == ZIP_OK) rc = closed;
  if (rc != ZIP_OK) io_->fail("Cannot write " + name + " into the ZIP file: " + describeCode(rc));
}

void ZipWriter::close() {
  if (!zip_) return;
  // The handle is cleared before the result is known because zipClose frees it even on failure.
  // The destructor or a second close() then finds nothing to do.
  const int rc = zipClose(static_cast<zipFile>(std::exchange(zip_, nullptr)), nullptr);
  if (rc != ZIP_OK) io_->fail("Cannot finish the ZIP file: " + describeCode(rc));
}

struct ZipReader::Io : IoBridge {};

ZipReader::ZipReader(brimlo::FileSystem& fileSystem, const std::string& path) : io_(std::make_unique<Io>()) {
  io_->fileSystem = &fileSystem;
  zlib_filefunc64_def functions = io_->functions();
  unz_ = unzOpen2_64(path.c_str(), &functions);
  // An archive without entries leaves unz_ null and entries_ empty. A file system failure skips
  // this test and is reported by the next line.
  if (!unz_ && !io_->failure && isEmptyArchive(fileSystem, path)) return;
  if (!unz_) io_->fail("Not a ZIP file or a damaged one: " + path);
  auto unz = static_cast<unzFile>(unz_);
  int rc = unzGoToFirstFile(unz);
  while (rc == UNZ_OK) {
    unz_file_info64 info{};
    // The first call gives the length of the name, the second fills a string of exactly that size.
    rc = unzGetCurrentFileInfo64(unz, &info, nullptr, 0, nullptr, 0, nullptr, 0);
    if (rc != UNZ_OK) break;
    std::string name(info.size_filename, '\0');
    rc = unzGetCurrentFileInfo64(unz, &info, name.data(), uLong(name.size()), nullptr, 0, nullptr, 0);
    if (rc != UNZ_OK) break;
    unz64_file_pos position{};
    unzGetFilePos64(unz, &position);
    const bool isDirectory = !name.empty() && (name.back() == '/' || name.back() == '\\');
    entries_.push_back({std::move(name), isDirectory, info.uncompressed_size, info.compressed_size});
    // Kept in step with entries_: readEntry uses one index for both lists.
    positions_.emplace_back(position.pos_in_zip_directory, position.num_of_file);
    rc = unzGoToNextFile(unz);
  }
  // A complete walk ends with UNZ_END_OF_LIST_OF_FILE. Other errors refuse the whole archive
  // instead of leaving a partial list.
  if (rc != UNZ_END_OF_LIST_OF_FILE && !(rc == UNZ_OK)) {
    io_->fail("Damaged ZIP directory in " + path + ": " + describeCode(rc));
  }
}

ZipReader::~ZipReader() {
  if (unz_) unzClose(static_cast<unzFile>(unz_));
}

// The sink receives data before the checksum and the size are checked, so what it collected counts
// only once this function returns normally. An index out of range throws at entries_.at, before
// minizip is called.
void ZipReader::readEntry(std::size_t index, const std::function<void(const std::uint8_t*, std::size_t)>& sink) {
  auto unz = static_cast<unzFile>(unz_);
  const ZipEntry& entry = entries_.at(index);
  unz64_file_pos position{positions_[index].first, positions_[index].second};
  int rc = unzGoToFilePos64(unz, &position);
  if (rc == UNZ_OK) rc = unzOpenCurrentFile(unz);
  if (rc != UNZ_OK) io_->fail("Cannot read " + entry.name + " from the ZIP file: " + describeCode(rc));
  // The declared size comes from the archive, so it is capped: 300 bytes give a buffer of 300, 5
  // MiB one of 1 MiB, and 0 one of a single byte.
  std::vector<std::uint8_t> buffer(std::min<std::uint64_t>(kChunk, std::max<std::uint64_t>(entry.uncompressedSize, 1)));
  int got = 0;
  std::uint64_t total = 0;
  try {
    while ((got = unzReadCurrentFile(unz, buffer.data(), unsigned(buffer.size()))) > 0) {
      total += std::uint64_t(got);
      sink(buffer.data(), std::size_t(got));
    }
  } catch (...) {
    // When the sink throws, the entry is closed and the sink's exception goes on unchanged.
    unzCloseCurrentFile(unz);
    throw;
  }
  // Closing is where minizip reports a CRC mismatch, so its result matters even after all the data
  // was read.
  const int closed = unzCloseCurrentFile(unz);
  if (got < 0) io_->fail("Cannot read " + entry.name + " from the ZIP file: " + describeCode(got));
  if (closed != UNZ_OK) io_->fail("Damaged entry " + entry.name + " in the ZIP file: " + describeCode(closed));
  // minizip checks the CRC only once the declared size was reached.
  if (total != entry.uncompressedSize) {
    io_->fail("Damaged entry " + entry.name + " in the ZIP file: shorter than its declared size");
  }
}

void ZipReader::verifyAll() {
  // Each entry is decompressed in full and discarded; the first damaged one ends the check with
  // its exception.
  for (std::size_t i = 0; i < entries_.size(); ++i) readEntry(i, [](const std::uint8_t*, std::size_t) {});
}

}  // namespace quilvo
