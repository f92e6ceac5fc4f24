#pragma once

// `brimlo`, the maintenance tool for box files:
//
//   brimlo dump FILE      live entries in key order, one JSON object a line
//   brimlo verify FILE    frame statistics and where a damaged tail starts
//   brimlo compact FILE   compacts the box through the engine, under its lock
//
// dump and verify only read the file: they take no lock and repair nothing.

#include <iosfwd>
#include <string>
#include <vector>

#include "brimlo/io/file_system.h"

namespace brimlo::tool {

/// Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitDamagedTail = 1;  ///< verify: the file ends in a damaged or cut-off frame
inline constexpr int kExitFailed = 1;       ///< compact: the box could not be opened or compacted
inline constexpr int kExitUndecodable = 2;  ///< an intact frame cannot be decoded
inline constexpr int kExitUsage = 64;       ///< bad command line
inline constexpr int kExitNoInput = 66;     ///< the file cannot be read

/// Runs the tool with `args` (without the program name); writes results to
/// `out`, messages to `err`; returns the exit status. Never throws.
int runCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

/// dump and verify read `path` through `fileSystem`, which must outlive the
/// call.
int dumpCommand(const std::string& path, std::ostream& out, std::ostream& err,
                FileSystem& fileSystem = FileSystem::native());
int verifyCommand(const std::string& path, std::ostream& out, std::ostream& err,
                  FileSystem& fileSystem = FileSystem::native());
int compactCommand(const std::string& path, std::ostream& out, std::ostream& err);

}  // namespace brimlo::tool
