// A process killed at a random moment while it stores sales loses none that
// it had been told were stored, and its box file always opens.

#include <gtest/gtest.h>

#if !defined(_WIN32)  // fork() and signals: POSIX only

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <thread>

#include "durability_test_support.h"
#include "file_test_support.h"

namespace brimlo {
namespace {

using testing::TempDir;

#if defined(__SANITIZE_ADDRESS__)
constexpr int kMaxKills = 8;
constexpr auto kTimeBudget = std::chrono::seconds(10);
#else
constexpr int kMaxKills = 30;
constexpr auto kTimeBudget = std::chrono::seconds(15);
#endif

/// What the child tells the parent after each completed write: the key and
/// the sequence number it stored there (the value is that number's text).
struct Report {
  std::int64_t key;
  std::int64_t sequence;
};

/// The child's work until it is killed: adds sales, and overwrites an
/// earlier one every third time (so compactions run too), reporting each
/// completed write on `reports`.
[[noreturn]] void storeSalesUntilKilled(const std::string& directory, bool durable, std::int64_t firstSequence,
                                        int reports) {
  try {
    ManualEventLoop loop;
    BrimloImpl root;
    root.setDurable(durable);
    root.init(directory);
    auto box = loop.await(root.openBox<testing::TestSale>("sales"));
    for (std::int64_t sequence = firstSequence;; ++sequence) {
      Report report{0, sequence};
      const Value value(std::to_string(sequence));
      if (sequence % 3 == 2 && box->length() > 0) {
        report.key = box->keys()[static_cast<std::size_t>(sequence) % box->length()].asInt();
        loop.await(box->put(report.key, value));
      } else {
        report.key = loop.await(box->add(value));
      }
      if (::write(reports, &report, sizeof report) != static_cast<ssize_t>(sizeof report)) ::_exit(2);
    }
  } catch (...) {
    ::_exit(1);
  }
}

TEST(KilledProcess, EveryReportedWriteSurvivesSigkill) {
  TempDir dir;
  std::mt19937 random(20240613u);
  std::map<std::int64_t, std::int64_t> reported;  // key -> latest sequence reported stored
  std::int64_t nextSequence = 0;
  int kills = 0;
  const auto start = std::chrono::steady_clock::now();

  while (kills < kMaxKills && std::chrono::steady_clock::now() - start < kTimeBudget) {
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const bool durable = kills % 3 == 2;
    const std::int64_t firstSequence = nextSequence;
    std::cout.flush();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(pipeEnds[0]);
      storeSalesUntilKilled(dir.path(), durable, firstSequence, pipeEnds[1]);
    }
    ::close(pipeEnds[1]);
    // Most kills come after the child has stored something (a slow machine
    // may take longer to open the box than any random delay); every fourth
    // may land while it is still opening.
    Report report{};
    if (kills % 4 != 3 && ::read(pipeEnds[0], &report, sizeof report) == static_cast<ssize_t>(sizeof report)) {
      reported[report.key] = report.sequence;
      nextSequence = report.sequence + 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 40)(random)));
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child stopped on its own: " << status;
    ++kills;

    while (::read(pipeEnds[0], &report, sizeof report) == static_cast<ssize_t>(sizeof report)) {
      reported[report.key] = report.sequence;
      nextSequence = report.sequence + 1;
    }
    ::close(pipeEnds[0]);
    nextSequence += 1;  // a write in flight when killed may have stored this one

    testing::BoxContents stored;
    ::testing::internal::CaptureStdout();
    ASSERT_NO_THROW(stored = testing::readBox(dir.path())) << "after kill " << kills;
    ::testing::internal::GetCapturedStdout();
    for (const auto& [key, sequence] : reported) {
      const auto found = stored.find(std::to_string(key));
      ASSERT_NE(found, stored.end()) << "kill " << kills << " lost the sale under key " << key;
      EXPECT_GE(std::stoll(found->second), sequence) << "kill " << kills << " lost an update of key " << key;
    }
  }
  std::cout << "Killed process: " << kills << " kills, " << reported.size() << " reported sales checked" << std::endl;
  EXPECT_GT(reported.size(), 0u) << "the child must have stored something before the kills";
}

}  // namespace
}  // namespace brimlo

#endif  // !defined(_WIN32)
