#pragma once

// The program's start-up, as steps that tests and tools can run on their own.

#include <ostream>
#include <vector>

#include "brimlo/brimlo_impl.h"
#include "brimlo/util/async.h"
#include "platform/platform.h"
#include "shop_boxes.h"

namespace quilvo {

/// The business name while no settings record is stored.
inline constexpr const char* kDefaultBusinessName = "Quilvo";

/// How far start-up got, filled in as it goes, so that a failure can name
/// the file it was reading.
struct StartUpProgress {
  std::string documentsDir;  ///< empty until the engine is rooted there
  std::string openingBox;    ///< the box being opened when start-up stopped; empty if none
};

/// Roots `root` in the documents directory that `platform` names (no
/// sub-directory), finishes or undoes a restore that was interrupted there
/// (see screens/backup/database_restore.h), registers the four record codecs, then opens "settings"
/// (AppSettings), "products" (Product) and "sales" (Sale), each step awaited
/// before the next. Catches nothing: the first failure fails the Future. The
/// current EventLoop must be set; `root`, `platform` and `progress` (if given)
/// must outlive the Future.
brimlo::Future<void> openDatabase(brimlo::BrimloImpl& root, Platform& platform, StartUpProgress* progress = nullptr);

/// Roots `root` again and opens the three boxes, registering only the record
/// codecs that are missing. For tests and tools that reuse one process-wide
/// root; the program itself starts with openDatabase.
brimlo::Future<void> reopenDatabase(brimlo::BrimloImpl& root, Platform& platform);

}  // namespace quilvo
