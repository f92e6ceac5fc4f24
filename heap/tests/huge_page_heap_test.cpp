// A program that holds boxes keeps its heap in jemalloc, with its memory
// advised to use transparent huge pages (heap/huge_page_heap.cpp).

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#ifdef QUILVO_HUGE_PAGE_HEAP
#include <dlfcn.h>
#include <jemalloc/jemalloc.h>
#endif

namespace quilvo {
namespace {

#ifdef QUILVO_HUGE_PAGE_HEAP

/// The flags of the mapping that holds `address`, as /proc/self/smaps gives
/// them ("rd wr mr mw me ac sd hg"), or "" when no mapping holds it.
std::string mappingFlags(const void* address) {
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  std::ifstream smaps("/proc/self/smaps");
  bool holds = false;
  for (std::string line; std::getline(smaps, line);) {
    const std::size_t dash = line.find('-');
    if (dash != std::string::npos && dash < line.find(' ')) {
      const std::uintptr_t start = std::stoull(line.substr(0, dash), nullptr, 16);
      const std::uintptr_t end = std::stoull(line.substr(dash + 1, line.find(' ') - dash - 1), nullptr, 16);
      holds = start <= at && at < end;
    } else if (holds && line.starts_with("VmFlags:")) {
      return line.substr(8);
    }
  }
  return "";
}

/// Whether the kernel gives huge pages only to memory advised for them: the
/// setting under which the heap's advice makes the difference.
bool kernelHugePagesOnAdvice() {
  std::ifstream in("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string setting;
  std::getline(in, setting);
  return setting.find("[madvise]") != std::string::npos;
}

TEST(HugePageHeap, MallocIsJemallocWithHugePages) {
  // The program's malloc, and the one its libraries call, is jemalloc's.
  void* jemalloc = dlopen("libjemalloc.so.2", RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(jemalloc, nullptr);
  EXPECT_EQ(dlsym(RTLD_DEFAULT, "malloc"), dlsym(jemalloc, "malloc"));
  EXPECT_EQ(dlsym(RTLD_DEFAULT, "free"), dlsym(jemalloc, "free"));
  dlclose(jemalloc);

  // It took the program's setting.
  const char* thp = nullptr;
  std::size_t size = sizeof(thp);
  ASSERT_EQ(mallctl("opt.thp", &thp, &size, nullptr, 0), 0);
  EXPECT_STREQ(thp, "always");
  ssize_t muzzyDecay = 0;
  size = sizeof(muzzyDecay);
  ASSERT_EQ(mallctl("opt.muzzy_decay_ms", &muzzyDecay, &size, nullptr, 0), 0);
  EXPECT_EQ(muzzyDecay, -1);

  // And small blocks, as a box keeps them, lie in memory advised for huge pages.
  std::vector<std::unique_ptr<char[]>> blocks;
  for (int i = 0; i < 100000; ++i) blocks.push_back(std::make_unique<char[]>(100));
  if (kernelHugePagesOnAdvice()) {
    EXPECT_NE(mappingFlags(blocks.back().get()).find(" hg"), std::string::npos);
  }
}

#else

TEST(HugePageHeap, MallocIsJemallocWithHugePages) { GTEST_SKIP() << "this build keeps the C library's malloc"; }

#endif

}  // namespace
}  // namespace quilvo
