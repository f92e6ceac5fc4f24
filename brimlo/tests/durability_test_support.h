#pragma once

// Shared pieces of the tests that break the disk under a box (failed
// operations, crashes, killed processes): box contents as plain text and a
// way to open a directory's box once and read it.

#include <map>
#include <string>

#include "box_test_support.h"
#include "brimlo/box/box_base_impl.h"
#include "brimlo/brimlo_impl.h"
#include "brimlo/io/file_system.h"
#include "brimlo/util/async.h"

namespace brimlo::testing {

/// Key text -> value text of every entry of a box.
using BoxContents = std::map<std::string, std::string>;

inline BoxContents contentsOf(const BoxBaseImpl& box) {
  BoxContents contents;
  box.forEach([&](const BoxKey& key, const Value& value) { contents[key.toString()] = value.toString(); });
  return contents;
}

/// Opens the box `name` in `directory` on `fileSystem`, reads it and closes
/// it again. Opening errors propagate.
inline BoxContents readBox(const std::string& directory, const std::string& name = "sales",
                           FileSystem& fileSystem = FileSystem::native()) {
  ManualEventLoop loop;
  BrimloImpl root(fileSystem);
  root.init(directory);
  auto box = loop.await(root.openBox<TestSale>(name));
  BoxContents contents = contentsOf(*box);
  loop.await(root.close());
  return contents;
}

}  // namespace brimlo::testing
