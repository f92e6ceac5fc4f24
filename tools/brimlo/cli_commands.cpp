/*
 * Runs one maintenance command on one box file and turns the outcome into text and an exit status.
 * runCli picks the command; dump and verify both go through withScan, which replays the file in
 * memory and passes the result to the command's own report function. compact instead opens the box
 * through the engine, under the box's lock, and changes the file. Results go to `out` and messages
 * to `err`, so the output of dump can be piped on as pure JSON lines.
 */
#include "cli_commands.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <filesystem>
#include <functional>
#include <ostream>

#include "box_file_scan.h"
#include "brimlo/brimlo_impl.h"
#include "brimlo/util/async.h"
#include "brimlo/util/errors.h"
#include "json_output.h"
#include "models/register_adapters.h"

namespace brimlo::tool {

namespace {

// Printed to `out` when help is asked for and to `err` after a usage error. The exit numbers are
// typed out here, so they must be changed together with the constants in the header.
constexpr const char* kUsage =
    "usage: brimlo <command> FILE\n"
    "\n"
    "commands:\n"
    "  dump FILE      print the live entries of the box file FILE in key order,\n"
    "                 one JSON object {\"key\": K, \"value\": V} a line\n"
    "  verify FILE    print frame statistics of FILE and where a damaged tail starts\n"
    "  compact FILE   compact the box file FILE, taking the box's lock\n"
    "\n"
    "dump and verify never modify FILE. Exit status: 0 done (verify: intact),\n"
    "1 verify: damaged tail / compact: failed, 2 a frame cannot be decoded,\n"
    "64 usage error, 66 FILE cannot be read.\n";

constexpr std::string_view kBoxFileEnding = ".brimlo";

// Paths are UTF-8 text here as in the engine; std::filesystem would read a
// plain string in the system's code page on Windows.
std::filesystem::path pathOf(const std::string& utf8) { return std::u8string(utf8.begin(), utf8.end()); }

// The inverse of pathOf. u8string() yields char8_t text, which does not convert to std::string, so
// the bytes are copied over one by one.
std::string textOf(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// The registry the program's boxes need: the built-in codecs (registered by
// the root) and the shop's record codecs.
struct ToolRegistry {
  // Also serves as the type registry for a scan, which never calls init() on it. Only
  // compactCommand ties the root to a directory.
  BrimloImpl root;
  ToolRegistry() { registerRecordAdapters(root); }
};

// Scans the file and hands it to `report`; turns failures into messages and
// exit statuses shared by dump and verify.
int withScan(FileSystem& fileSystem, const std::string& command, const std::string& path, std::ostream& err,
             const std::function<int(const BoxFileScan&)>& report) {
  ManualEventLoop loop;
  ToolRegistry registry;
  BoxFileScan scan;
  try {
    scan = scanBoxFile(fileSystem, path, registry.root);
  } catch (const FileSystemError& e) {
    // Must stay ahead of the general handler, which would otherwise report an unreadable file as
    // an undecodable frame, with status 2 in place of 66.
    err << "brimlo " << command << ": cannot read " << path << ": " << e.what() << "\n";
    return kExitNoInput;
  } catch (const std::exception& e) {
    err << "brimlo " << command << ": " << path << ": a frame cannot be decoded: " << e.what() << "\n";
    return kExitUndecodable;
  }
  // Called outside the try block, so an exception from a report is not mistaken for a decoding
  // failure; runCli catches it.
  return report(scan);
}

std::uint64_t fileLength(FileSystem& fileSystem, const std::string& path) {
  return fileSystem.open(path, OpenMode::Read)->length();
}

}  // namespace

int dumpCommand(const std::string& path, std::ostream& out, std::ostream& err, FileSystem& fileSystem) {
  return withScan(fileSystem, "dump", path, err, [&](const BoxFileScan& scan) {
    for (const FramePtr& frame : scan.keystore->frames()) {
      out << "{\"key\": " << jsonKey(frame->key) << ", \"value\": " << jsonValue(frame->value) << "}\n";
    }
    // A damaged tail does not fail a dump: the entries before it have been printed and the status
    // stays 0. Only verify signals it through the status.
    if (scan.damagedTailOffset) {
      err << "brimlo dump: " << path << ": damaged tail from offset " << *scan.damagedTailOffset
          << " ignored, as opening the box would\n";
    }
    return kExitOk;
  });
}

// In an intact file valid bytes equals file bytes. If a 100-byte file has its last good frame end
// at 80, it prints valid bytes 80, damaged tail offset 80 and status "damaged tail", and returns
// 1.
int verifyCommand(const std::string& path, std::ostream& out, std::ostream& err, FileSystem& fileSystem) {
  return withScan(fileSystem, "verify", path, err, [&](const BoxFileScan& scan) {
    out << "frames read: " << scan.framesRead << "\n"
        << "live entries: " << scan.liveEntries() << "\n"
        << "superseded entries: " << scan.supersededEntries() << "\n"
        << "file bytes: " << scan.fileBytes << "\n"
        << "valid bytes: " << scan.validBytes << "\n"
        << "damaged tail offset: "
        << (scan.damagedTailOffset ? std::to_string(*scan.damagedTailOffset) : std::string("none")) << "\n"
        << "status: " << (scan.damagedTailOffset ? "damaged tail" : "intact") << "\n";
    return scan.damagedTailOffset ? kExitDamagedTail : kExitOk;
  });
}

int compactCommand(const std::string& path, std::ostream& out, std::ostream& err) {
  // The engine finds a box's file by its name in the store directory, so the
  // file must be named "<box>.brimlo" with a lowercase box name.
  const std::filesystem::path file = pathOf(path);
  const std::string fileName = textOf(file.filename());
  // "sales.brimlo" has 12 characters and the ending 7, which leaves "sales". A name without the
  // ending becomes empty and is refused below, as is a file called just ".brimlo".
  const std::string boxName =
      fileName.ends_with(kBoxFileEnding) ? fileName.substr(0, fileName.size() - kBoxFileEnding.size()) : "";
  // The lambda takes unsigned char because isupper is undefined for negative values, which the
  // bytes of non-ASCII UTF-8 would be where char is signed.
  const bool lowercase =
      std::none_of(boxName.begin(), boxName.end(), [](unsigned char c) { return std::isupper(c) != 0; });
  if (boxName.empty() || !lowercase) {
    err << "brimlo compact: " << path << ": not a box file name (expected <box>.brimlo, box name in lowercase)\n";
    return kExitFailed;
  }
  FileSystem& fileSystem = FileSystem::native();
  // Opening a box creates a missing file; compacting must not.
  if (!fileSystem.exists(path) || fileSystem.isDirectory(path)) {
    err << "brimlo compact: cannot read " << path << ": no such box file\n";
    return kExitNoInput;
  }

  // Declared before the registry, so the loop is destroyed after the root.
  ManualEventLoop loop;
  ToolRegistry registry;
  BrimloImpl& root = registry.root;
  // A bare "sales.brimlo" has no parent path, and the current directory is then the store.
  const std::string directory = file.has_parent_path() ? textOf(file.parent_path()) : std::string(".");
  try {
    // Measured before the box is opened, since opening cuts off a damaged tail; the reported
    // saving therefore includes that tail.
    const std::uint64_t before = fileLength(fileSystem, path);
    root.init(directory);
    // Asks for plain Value, so the tool need not know which record type the box holds.
    auto box = loop.await(root.openBox(boxName, valueTypeOf<Value>()));
    // Both counts are taken ahead of compact(), so they describe the box as it was found.
    const std::size_t live = box->length();
    const std::int64_t superseded = box->keystore().deletedEntries();
    loop.await(box->compact());
    // Closing comes before the second measurement, so the size reported is that of the finished
    // file.
    loop.await(root.close());
    out << "live entries: " << live << "\n"
        << "superseded entries: " << superseded << "\n"
        << "bytes before: " << before << "\n"
        << "bytes after: " << fileLength(fileSystem, path) << "\n";
    return kExitOk;
  } catch (const std::exception& e) {
    err << "brimlo compact: " << path << ": ";
    // The engine holds the lock file while a box is open.
    const auto* fileError = dynamic_cast<const FileSystemError*>(&e);
    // Only the last part of the failing path is compared, so the spelling of the directory does
    // not matter. For the box "sales" the name looked for is "sales.lock".
    const bool locked = fileError && textOf(pathOf(fileError->path()).filename()) == boxName + ".lock";
    if (locked) err << "the box \"" << boxName << "\" is open in another process (";
    err << e.what() << (locked ? ")" : "") << "\n";
    // Runs whichever step failed. A second exception is swallowed so that the first one stays the
    // reported cause and the status is still returned.
    try {
      loop.await(root.close());
    } catch (const std::exception&) {
      // Already reported the failure that matters.
    }
    return kExitFailed;
  }
}

int runCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h" || args[0] == "help")) {
    out << kUsage;
    return kExitOk;
  }
  if (args.size() != 2) {
    err << kUsage;
    return kExitUsage;
  }
  const std::string& command = args[0];
  const std::string& path = args[1];
  // Catches what the commands let through, such as an exception from a report function or from the
  // checks compactCommand makes before its own try block.
  try {
    if (command == "dump") return dumpCommand(path, out, err);
    if (command == "verify") return verifyCommand(path, out, err);
    if (command == "compact") return compactCommand(path, out, err);
  } catch (const std::exception& e) {
    err << "brimlo " << command << ": " << e.what() << "\n";
    return kExitFailed;
  }
  err << "brimlo: unknown command \"" << command << "\"\n" << kUsage;
  return kExitUsage;
}

}  // namespace brimlo::tool
