// The lock file keeps a second process away from an open box.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "backend_test_support.h"
#include "util/errors.h"

namespace brimlo {
namespace {

using testing::BackendTest;
using testing::fileExists;

// What a second process saw when it tried to open the box.
enum ChildResult { Opened = 10, Refused = 11, OtherError = 12 };

class LockTest : public BackendTest {
 protected:
  /// Forks a process that opens the box "sales" in the same directory,
  /// closes it again and reports how the opening went.
  ChildResult openInAnotherProcess() {
    const pid_t pid = ::fork();
    if (pid == 0) {
      int result = OtherError;
      try {
        ManualEventLoop childLoop;
        TypeRegistryImpl childRegistry;
        BackendManager manager(FileSystem::native());
        auto backend = childLoop.await(manager.open("sales", dir.path()));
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
      ::_exit(result);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? static_cast<ChildResult>(WEXITSTATUS(status)) : OtherError;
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
