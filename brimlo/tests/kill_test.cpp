// A process killed at a random moment while it stores sales loses none that
// it had been told were stored, and its box file always opens.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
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

// What the writing process is told: its store directory, whether its boxes
// flush each write, and the sequence number it starts at.
constexpr const char* kDirVariable = "BRIMLO_KILL_TEST_DIR";
constexpr const char* kDurableVariable = "BRIMLO_KILL_TEST_DURABLE";
constexpr const char* kFirstVariable = "BRIMLO_KILL_TEST_FIRST";

/// What the writing process reports after each completed write: the key and
/// the sequence number it stored there (the value is that number's text), as
/// a line "stored <key> <sequence>" on its standard output.
struct Report {
  std::int64_t key;
  std::int64_t sequence;

  static bool parse(const std::string& line, Report& report) {
    std::istringstream in(line);
    std::string word;
    return static_cast<bool>(in >> word >> report.key >> report.sequence) && word == "stored";
  }
};

// The writing process: this test program started again to run only this
// test. It adds sales, and overwrites an earlier one every third time (so
// compactions run too), reporting each completed write, until it is killed.
// Disabled, so that it runs only there.
TEST(KilledProcessChild, DISABLED_StoreSalesUntilKilled) {
  const char* directory = std::getenv(kDirVariable);
  const char* durable = std::getenv(kDurableVariable);
  const char* first = std::getenv(kFirstVariable);
  if (!directory || !durable || !first) std::_Exit(3);
  try {
    ManualEventLoop loop;
    BrimloImpl root;
    root.setDurable(std::string(durable) == "1");
    root.init(directory);
    auto box = loop.await(root.openBox<testing::TestSale>("sales"));
    for (std::int64_t sequence = std::stoll(first);; ++sequence) {
      Report report{0, sequence};
      const Value value(std::to_string(sequence));
      if (sequence % 3 == 2 && box->length() > 0) {
        report.key = box->keys()[static_cast<std::size_t>(sequence) % box->length()].asInt();
        loop.await(box->put(report.key, value));
      } else {
        report.key = loop.await(box->add(value));
      }
      std::printf("stored %lld %lld\n", static_cast<long long>(report.key), static_cast<long long>(report.sequence));
      if (std::fflush(stdout) != 0) std::_Exit(2);
    }
  } catch (...) {
    std::_Exit(1);
  }
}

/// Starts the writing process on `directory`.
std::unique_ptr<testing::ChildProcess> startWriter(const std::string& directory, bool durable,
                                                   std::int64_t firstSequence) {
  testing::setEnvironment(kDirVariable, directory);
  testing::setEnvironment(kDurableVariable, durable ? "1" : "0");
  testing::setEnvironment(kFirstVariable, std::to_string(firstSequence));
  auto child = std::make_unique<testing::ChildProcess>(
      testing::currentExecutable(),
      std::vector<std::string>{"--gtest_filter=KilledProcessChild.DISABLED_StoreSalesUntilKilled",
                               "--gtest_also_run_disabled_tests"});
  for (const char* variable : {kDirVariable, kDurableVariable, kFirstVariable}) testing::setEnvironment(variable, "");
  return child;
}

TEST(KilledProcess, EveryReportedWriteSurvivesAKill) {
  TempDir dir;
  std::mt19937 random(20240613u);
  std::map<std::int64_t, std::int64_t> reported;  // key -> latest sequence reported stored
  std::int64_t nextSequence = 0;
  int kills = 0;
  const auto start = std::chrono::steady_clock::now();

  while (kills < kMaxKills && std::chrono::steady_clock::now() - start < kTimeBudget) {
    const bool durable = kills % 3 == 2;
    auto child = startWriter(dir.path(), durable, nextSequence);
    const auto take = [&](const Report& report) {
      reported[report.key] = report.sequence;
      nextSequence = report.sequence + 1;
    };
    // Most kills come after the child has stored something (a slow machine
    // may take longer to start it and open the box than any random delay);
    // every fourth may land while it is still opening.
    std::string line;
    Report report{};
    if (kills % 4 != 3) {
      while (child->readLine(line)) {
        if (Report::parse(line, report)) {
          take(report);
          break;
        }
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 40)(random)));
    ASSERT_TRUE(child->kill()) << "the child stopped on its own";
    ++kills;
    while (child->readLine(line)) {
      if (Report::parse(line, report)) take(report);
    }
    child.reset();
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
