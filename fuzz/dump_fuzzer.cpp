// `brimlo dump` on a hostile box file. The tool must never throw or crash:
// it prints one JSON line per live entry and exits 0, or reports a frame it
// cannot decode with status 2.

#include <cstddef>
#include <cstdint>
#include <span>
#include <sstream>
#include <string>

#include "brimlo/box/keystore.h"
#include "brimlo/io/frame_helper.h"
#include "cli_commands.h"
#include "fuzz_support.h"

using namespace quilvo::fuzz;

namespace {

std::size_t countLines(const std::string& text) {
  std::size_t lines = 0;
  for (char c : text) lines += c == '\n';
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  MemoryFileSystem fileSystem(bytes);
  std::ostringstream out, err;
  const int status = brimlo::tool::dumpCommand(MemoryFileSystem::kPath, out, err, fileSystem);

  brimlo::Keystore keystore;
  const bool replays = decodes([&] { brimlo::FrameHelper::framesFromBytes(bytes, keystore, programRegistry()); });
  if (replays) {
    require(status == brimlo::tool::kExitOk, "dump failed on a file that opens: " + err.str());
    require(countLines(out.str()) == keystore.length(), "dump printed " + std::to_string(countLines(out.str())) +
                                                            " lines for " + std::to_string(keystore.length()) +
                                                            " live entries:\n" + out.str());
  } else {
    require(status == brimlo::tool::kExitUndecodable,
            "dump gave status " + std::to_string(status) + " on a file whose frames cannot be decoded: " + err.str());
  }
  return 0;
}
