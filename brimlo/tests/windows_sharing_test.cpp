// Another program (an antivirus scanner, a cloud-sync client) holding a box
// file for a moment makes an open, write or rename fail with a sharing or
// lock violation on Windows: the file layer waits such a moment out, and
// reports a longer hold with the system's own error code.

#ifdef _WIN32

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <string>

#include "brimlo/io/file_system.h"
#include "brimlo/util/errors.h"
#include "brimlo/util/windows_api.h"
#include "brimlo/util/windows_text.h"
#include "child_process.h"
#include "file_test_support.h"

namespace brimlo {
namespace {

using testing::TempDir;

constexpr const char* kPathVariable = "BRIMLO_SHARING_TEST_PATH";
constexpr const char* kMillisecondsVariable = "BRIMLO_SHARING_TEST_MS";

// The other program: this test program started again to run only this test,
// which opens the file without sharing it, says "held" on its standard
// output, keeps it for the given milliseconds and exits. Disabled, so that it runs only there.
TEST(SharingHolderChild, DISABLED_HoldTheFile) {
  const char* path = std::getenv(kPathVariable);
  const char* milliseconds = std::getenv(kMillisecondsVariable);
  ASSERT_TRUE(path && milliseconds);
  const HANDLE file = CreateFileW(windows::widen(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) std::_Exit(2);
  std::cout << "held" << std::endl;
  Sleep(static_cast<DWORD>(std::atoi(milliseconds)));
  CloseHandle(file);
  std::_Exit(0);
}

class WindowsSharingTest : public ::testing::Test {
 protected:
  /// A box file, which the other program holds, and a compaction file to
  /// move over it.
  void writeFiles() {
    testing::writeFile(held(), std::vector<std::uint8_t>(64, 'x'));
    testing::writeFile(compacted(), std::vector<std::uint8_t>(8, 'c'));
  }
  std::string held() const { return dir.file("sales.brimlo"); }
  std::string compacted() const { return dir.file("sales.brimloc"); }

  /// Starts the other program holding `held()` for `milliseconds`
  /// and returns once it holds the file. The program is ended when the
  /// returned object goes.
  std::unique_ptr<testing::ChildProcess> holdFor(int milliseconds) {
    testing::setEnvironment(kPathVariable, held());
    testing::setEnvironment(kMillisecondsVariable, std::to_string(milliseconds));
    auto child = std::make_unique<testing::ChildProcess>(
        testing::currentExecutable(), std::vector<std::string>{"--gtest_filter=SharingHolderChild.DISABLED_HoldTheFile",
                                                               "--gtest_also_run_disabled_tests"});
    for (const char* name : {kPathVariable, kMillisecondsVariable}) testing::setEnvironment(name, "");
    std::string line;
    while (child->readLine(line)) {
      if (line == "held") return child;
    }
    ADD_FAILURE() << "the other program did not get hold of " << held();
    return child;
  }

  /// The system's error code of the FileSystemError `operation` throws, or 0.
  static int errorCodeOf(const std::function<void()>& operation) {
    try {
      operation();
    } catch (const FileSystemError& e) {
      return e.code();
    }
    return 0;
  }

  TempDir dir;
  FileSystem& fs = FileSystem::native();
};

struct HeldOperation {
  const char* name;
  /// Runs the operation on the held box file (or moves the compaction file
  /// over it).
  std::function<void(FileSystem&, const std::string& held, const std::string& compacted)> run;
  std::vector<int> codesWhenHeldLong;
};

// A hold shorter than the layer's wait (about 150 ms in all): 25 ms from the
// moment the other program has the file, longer than the first pause, so at
// least one try fails, and short enough that a busy machine's late wake-up of
// the other program still ends the hold well within the wait.
constexpr int kBriefHold = 25;
// Far longer than the wait.
constexpr int kLongHold = 3000;

// Every way the engine changes a box file. A write into a byte range another
// program has locked fails alike (a lock violation) on Windows; Wine does
// not enforce such locks on writes, so it is not shown here.
const HeldOperation kOperations[] = {
    {"open for appending",
     [](FileSystem& fs, const std::string& held, const std::string&) { fs.open(held, OpenMode::Append)->close(); },
     {ERROR_SHARING_VIOLATION}},
    {"write anew",
     [](FileSystem& fs, const std::string& held, const std::string&) {
       auto file = fs.open(held, OpenMode::Write);
       file->write("new bytes", 9);
       file->sync();
       file->close();
     },
     {ERROR_SHARING_VIOLATION}},
    // A move over a file held without delete sharing is refused as "access
    // denied" (so says Wine too); a delete as a sharing violation.
    {"rename over it",
     [](FileSystem& fs, const std::string& held, const std::string& compacted) { fs.renameOver(compacted, held); },
     {ERROR_SHARING_VIOLATION, ERROR_ACCESS_DENIED}},
    {"delete",
     [](FileSystem& fs, const std::string& held, const std::string&) { fs.remove(held); },
     {ERROR_SHARING_VIOLATION, ERROR_ACCESS_DENIED}},
};

TEST_F(WindowsSharingTest, ABriefHoldIsWaitedOut) {
  for (const HeldOperation& operation : kOperations) {
    writeFiles();
    auto other = holdFor(kBriefHold);
    EXPECT_EQ(errorCodeOf([&] { operation.run(fs, held(), compacted()); }), 0) << operation.name;
  }
}

TEST_F(WindowsSharingTest, ALongHoldIsReportedWithTheSystemsCode) {
  for (const HeldOperation& operation : kOperations) {
    writeFiles();
    auto other = holdFor(kLongHold);
    const int code = errorCodeOf([&] { operation.run(fs, held(), compacted()); });
    EXPECT_NE(std::find(operation.codesWhenHeldLong.begin(), operation.codesWhenHeldLong.end(), code),
              operation.codesWhenHeldLong.end())
        << operation.name << " gave code " << code;
    EXPECT_TRUE(fs.exists(held())) << operation.name;
  }
}

}  // namespace
}  // namespace brimlo

#endif  // _WIN32
