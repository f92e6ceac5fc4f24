#include "database_restore.h"

#include <array>
#include <filesystem>
#include <map>

#include "database_files.h"
#include "models/producto.g.h"
#include "models/producto.h"
#include "models/sale.g.h"
#include "models/sale.h"
#include "models/settings.h"
#include "platform/qt_event_loop.h"
#include "platform/utf8_path.h"
#include "platform/zip_archive.h"
#include "start_up.h"

namespace quilvo {

namespace {

constexpr std::array<const char*, 3> kBoxes = {kProductsBox, kSettingsBox, kSalesBox};
constexpr char kStagedSuffix[] = ".restore";
constexpr char kCommitMarker[] = "quilvo-restore.commit";

std::string boxFileName(const char* box) { return std::string(box) + ".brimlo"; }

class Paths {
 public:
  Paths(const brimlo::FileSystem& fileSystem, const std::string& dir) : dir_(dir), separator_(fileSystem.separator()) {}
  std::string operator()(const std::string& name) const { return dir_ + separator_ + name; }
  std::string boxFile(const char* box) const { return (*this)(boxFileName(box)); }
  std::string lockFile(const char* box) const { return (*this)(std::string(box) + ".lock"); }
  std::string staged(const char* box) const { return boxFile(box) + kStagedSuffix; }
  std::string marker() const { return (*this)(kCommitMarker); }
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
  char separator_;
};

bool isOwnBoxFile(const std::string& name) {
  for (const char* box : kBoxes) {
    if (name == boxFileName(box)) return true;
  }
  return false;
}

const char* boxOfFile(const std::string& name) {
  for (const char* box : kBoxes) {
    if (name == boxFileName(box)) return box;
  }
  return nullptr;
}

void writeDurably(brimlo::FileSystem& fileSystem, const std::string& path,
                  const std::function<void(brimlo::File&)>& fill) {
  auto file = fileSystem.open(path, brimlo::OpenMode::Write);
  fill(*file);
  file->sync();
  file->close();
}

void removeIfExists(brimlo::FileSystem& fileSystem, const std::string& path) {
  if (fileSystem.exists(path)) fileSystem.remove(path);
}

void discardStaged(brimlo::FileSystem& fileSystem, const Paths& paths) {
  for (const char* box : kBoxes) removeIfExists(fileSystem, paths.staged(box));
  fileSystem.syncDirectory(paths.dir());
}

void discardStagedQuietly(brimlo::FileSystem& fileSystem, const Paths& paths) {
  try {
    discardStaged(fileSystem, paths);
  } catch (...) {
    // The next start removes what is left (no marker: staged files go).
  }
}

bool isEmptyFile(brimlo::FileSystem& fileSystem, const std::string& path) {
  return fileSystem.open(path, brimlo::OpenMode::Read)->length() == 0;
}

/// Moves every staged file into place; the marker says this must finish. An
/// empty staged file stands for a box the ZIP file does not hold (a box file
/// taken from it is never empty): that box file is deleted, not replaced,
/// so the directory shows what the ZIP file brought. Safe to run again.
void completeCommitted(brimlo::FileSystem& fileSystem, const Paths& paths) {
  for (const char* box : kBoxes) removeIfExists(fileSystem, paths.lockFile(box));
  for (const char* box : kBoxes) {
    const std::string staged = paths.staged(box);
    if (!fileSystem.exists(staged)) continue;
    if (isEmptyFile(fileSystem, staged)) {
      // The staged file is all that tells a later start this box file is to
      // go: it is deleted only once that deletion is on the disk, or a power
      // cut could keep the one and lose the other, and the old box would
      // stay beside the new ones.
      removeIfExists(fileSystem, paths.boxFile(box));
      fileSystem.syncDirectory(paths.dir());
      fileSystem.remove(staged);
    } else {
      fileSystem.renameOver(staged, paths.boxFile(box));
    }
  }
  fileSystem.syncDirectory(paths.dir());
  fileSystem.remove(paths.marker());
  fileSystem.syncDirectory(paths.dir());
}

void checkFits(const ZipEntry& entry, const std::string& name) {
  if (entry.uncompressedSize > kMaxRestoredFileBytes) {
    throw ZipError("The entry " + name + " declares " + std::to_string(entry.uncompressedSize) +
                   " bytes, more than a box file can hold");
  }
}

void checkFreeSpace(const std::string& dir, std::uint64_t needed) {
  std::error_code error;
  const auto space = std::filesystem::space(pathFromUtf8(dir), error);
  if (!error && needed > space.available) {
    throw ZipError("Not enough free disk space to restore: " + std::to_string(needed) + " bytes needed, " +
                   std::to_string(space.available) + " available");
  }
}

}  // namespace

std::string restoreEntryName(std::string_view storedName) {
  std::string_view name = storedName;
  if (auto slash = name.rfind('/'); slash != std::string_view::npos) name = name.substr(slash + 1);
  if (auto backslash = name.rfind('\\'); backslash != std::string_view::npos) name = name.substr(backslash + 1);
  return std::string(name);
}

StagedRestore stageRestore(brimlo::FileSystem& fileSystem, const std::string& zipPath, const std::string& dir) {
  const Paths paths(fileSystem, dir);
  ZipReader zip(fileSystem, zipPath);
  StagedRestore staged;
  if (zip.entries().empty()) {
    staged.result = StagedRestore::Result::EmptyZip;
    return staged;
  }

  // Only entries that name one of this program's box files are taken: any
  // other name, however it is spelled, is passed over and never written.
  std::vector<std::size_t> taken;
  std::uint64_t needed = 0;
  for (std::size_t i = 0; i < zip.entries().size(); ++i) {
    const ZipEntry& entry = zip.entries()[i];
    const std::string name = restoreEntryName(entry.name);
    if (entry.isDirectory || entry.uncompressedSize == 0 || name.empty() || !hasDatabaseEnding(name)) continue;
    if (!isOwnBoxFile(name)) continue;
    checkFits(entry, name);
    needed += entry.uncompressedSize;
    taken.push_back(i);
  }
  if (taken.empty()) {
    staged.result = StagedRestore::Result::NothingValid;
    return staged;
  }
  checkFreeSpace(dir, needed);

  try {
    std::map<std::string, bool> written;
    for (std::size_t i : taken) {
      const std::string name = restoreEntryName(zip.entries()[i].name);
      const char* box = boxOfFile(name);
      writeDurably(fileSystem, paths.staged(box), [&](brimlo::File& out) {
        zip.readEntry(i, [&](const std::uint8_t* data, std::size_t size) { out.write(data, size); });
      });
      written[box] = true;
      staged.extractedNames << QString::fromStdString(name);
    }
    // A box the ZIP file does not hold is deleted by the commit: an empty
    // staged file marks it.
    for (const char* box : kBoxes) {
      if (!written.count(box)) writeDurably(fileSystem, paths.staged(box), [](brimlo::File&) {});
    }
    fileSystem.syncDirectory(dir);
  } catch (...) {
    discardStagedQuietly(fileSystem, paths);
    throw;
  }
  return staged;
}

int commitRestore(brimlo::FileSystem& fileSystem, const std::string& dir) {
  const Paths paths(fileSystem, dir);
  int replaced = 0;
  for (const char* box : kBoxes) {
    replaced += fileSystem.exists(paths.boxFile(box)) ? 1 : 0;
    replaced += fileSystem.exists(paths.lockFile(box)) ? 1 : 0;
  }
  writeDurably(fileSystem, paths.marker(), [](brimlo::File& out) { out.write("restore\n", 8); });
  fileSystem.syncDirectory(dir);
  // Committed: from here on the new files win, also after a crash.
  completeCommitted(fileSystem, paths);
  return replaced;
}

RestoreRecovery recoverInterruptedRestore(brimlo::FileSystem& fileSystem, const std::string& dir) {
  const Paths paths(fileSystem, dir);
  if (fileSystem.exists(paths.marker())) {
    completeCommitted(fileSystem, paths);
    return RestoreRecovery::Completed;
  }
  bool any = false;
  for (const char* box : kBoxes) any = any || fileSystem.exists(paths.staged(box));
  if (!any) return RestoreRecovery::NothingToDo;
  discardStaged(fileSystem, paths);
  return RestoreRecovery::RolledBack;
}

brimlo::Future<void> rootAgain(brimlo::BrimloImpl& root, Platform& platform) {
  DocumentsDirectory& documents = platform.documentsDirectory();
  return root.initDocumentsDir([&documents] { return documents.path(); });
}

// GCC 12 mishandles temporaries inside co_await expressions: awaited calls
// take named values only.
brimlo::Future<QStringList> reopenBoxesAfterRestore(brimlo::BrimloImpl& root, Platform& platform) {
  // Without a root no box can open: that ends the restore, it is no status.
  co_await rootAgain(root, platform);
  QStringList lines;
  std::exception_ptr failure;
  // A failed registration is passed over: opening then reports it.
  try {
    if (!root.isAdapterRegistered(0)) root.registerAdapter<Product>(std::make_shared<ProductAdapter>());
    if (!root.isAdapterRegistered(1)) root.registerAdapter<SaleItem>(std::make_shared<SaleItemAdapter>());
    if (!root.isAdapterRegistered(2)) root.registerAdapter<Sale>(std::make_shared<SaleAdapter>());
  } catch (...) {
  }

  const std::vector<std::pair<std::string, brimlo::ValueType>> typed = {
      {kProductsBox, brimlo::valueTypeOf<Product>()},
      {kSettingsBox, brimlo::valueTypeOf<AppSettings>()},
      {kSalesBox, brimlo::valueTypeOf<Sale>()}};
  std::shared_ptr<brimlo::BoxImpl> box;
  try {
    for (const auto& [name, type] : typed) {
      const QString label = QString::fromStdString(name);
      if (root.isBoxOpen(name)) {
        box = root.box(name, type);
        lines << QStringLiteral("%1: %2 items (already open)").arg(label).arg(box->length());
      } else {
        box = co_await root.openBox(name, type);
        lines << QStringLiteral("%1: %2 items").arg(label).arg(box->length());
      }
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) co_return lines;

  lines << QStringLiteral("Error with typed boxes: ") + QString::fromStdString(describeError(failure));
  const brimlo::ValueType untyped = brimlo::valueTypeOf<brimlo::Value>();
  const std::vector<std::string> fallBack = {kProductsBox, kSalesBox};
  try {
    for (const std::string& name : fallBack) {
      if (root.isBoxOpen(name)) continue;
      box = co_await root.openBox(name, untyped);
      lines << QStringLiteral("%1 (untyped): %2 items").arg(QString::fromStdString(name)).arg(box->length());
    }
  } catch (...) {
    lines << QStringLiteral("Error: Failed to reopen boxes - ") +
                 QString::fromStdString(describeError(std::current_exception()));
  }
  co_return lines;
}

QString restoreReport(int deletedFiles, const QStringList& extractedNames, const QStringList& boxLines,
                      const QStringList& directoryLines) {
  return QStringLiteral("Detalles de la restauración:\n\n📁 Archivos eliminados: ") + QString::number(deletedFiles) +
         QStringLiteral("\n📦 Archivos extraídos: ") + QString::number(extractedNames.size()) +
         QStringLiteral("\n🗃️ Archivos restaurados:\n") + bulletList(extractedNames) +
         QStringLiteral("\n\n📊 Estado de las cajas:\n") + bulletList(boxLines) +
         QStringLiteral("\n\n📋 Archivos finales en directorio:\n") + bulletList(directoryLines);
}

}  // namespace quilvo
