// The lock file keeps a second process away from an open box.

#include <gtest/gtest.h>

#include <cstdlib>

#include "backend_test_support.h"
#include "brimlo/util/errors.h"
#include "child_process.h"

namespace brimlo {
namespace {

using testing::BackendTest;
using testing::fileExists;

// What a second process saw when it tried to open the box.
enum ChildResult { Opened = 10, Refused = 11, OtherError = 12 };

// Names the store directory for the second process.
constexpr const char* kChildDirVariable = "BRIMLO_LOCK_TEST_DIR";

// The second process: this test program started again to run only this
// test, which opens the box "sales" in the given directory, closes it again
// and exits with how the opening went. Disabled, so that it runs only there.
TEST(LockTestChild, DISABLED_OpenTheBox) {
  const char* dir = std::getenv(kChildDirVariable);
  ASSERT_NE(dir, nullptr);
  int result = OtherError;
  try {
    ManualEventLoop childLoop;
    TypeRegistryImpl childRegistry;
    BackendManager manager(FileSystem::native());
    auto backend = childLoop.await(manager.open("sales", std::string(dir)));
    Keystore keystore;
    try {
      childLoop.await(backend->initialize(childRegistry, keystore, false));
      result = Opened;
    } catch (const FileSystemError&) {
      result = Refused;
    }
    childLoop.await(backend->close());
  } catch (...) {
    result = OtherError;
  }
  std::_Exit(result);
}

class LockTest : public BackendTest {
 protected:
  /// Starts a process that opens the box "sales" in the same directory,
  /// closes it again and reports how the opening went.
  ChildResult openInAnotherProcess() {
    testing::setEnvironment(kChildDirVariable, dir.path());
    const int status =
        testing::runProcess(testing::currentExecutable(),
                            {"--gtest_filter=LockTestChild.DISABLED_OpenTheBox", "--gtest_also_run_disabled_tests"});
    testing::setEnvironment(kChildDirVariable, "");
    return status == Opened || status == Refused ? static_cast<ChildResult>(status) : OtherError;
  }
};

TEST_F(LockTest, ASecondProcessCannotOpenAnOpenBox) {
  auto opened = open("sales");
  EXPECT_EQ(openInAnotherProcess(), Refused);
  EXPECT_TRUE(fileExists(dir.file("sales.lock"))) << "the refused process must not delete the holder's lock file";
  EXPECT_EQ(openInAnotherProcess(), Refused) << "so the lock still holds for the next one";

  close(opened);
  EXPECT_EQ(openInAnotherProcess(), Opened);
  EXPECT_FALSE(fileExists(dir.file("sales.lock")));
}

}  // namespace
}  // namespace brimlo
