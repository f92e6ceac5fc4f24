// backup_bench: the ZIP backup of a ledger against `zip -6` of the same files
// in the same run, and the restore of that backup. Not a test: it prints
// times and ratios. The backup's time includes reading every entry back to
// check its CRC-32, which `zip` does not do.
//
//   backup_bench [sales...]     default: 100000 1000000

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <random>

#include "brimlo/brimlo_impl.h"
#include "models/register_adapters.h"
#include "models/sale.h"
#include "platform/qt_event_loop.h"
#include "screens/backup/database_backup.h"
#include "screens/backup/database_files.h"
#include "screens/backup/database_restore.h"
#include "start_up.h"

namespace {

using Clock = std::chrono::steady_clock;

// Runs `work` once and gives fractional milliseconds; the steady clock is not moved by changes of
// the system time.
template <class F>
double timeMs(F&& work) {
  const auto start = Clock::now();
  work();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

/// A "sales" box file of `count` sales of one to three lines in `dir`.
void writeLedger(const std::string& dir, std::size_t count) {
  brimlo::BrimloImpl root;
  root.init(dir);
  registerRecordAdapters(root);
  auto box = quilvo::waitFor(root.openBox<Sale>(quilvo::kSalesBox), 600'000);
  // The fixed seed repeats the same draws in every run, so timings can be compared between runs.
  std::mt19937_64 random(7);
  const std::int64_t start = brimlo::DateTime::local(2024, 1, 1).microsecondsSinceEpoch();
  // The inner loop advances `done`: 50,000 sales go in as batches of 20,000, 20,000 and 10,000,
  // and a count of 0 writes no batch.
  for (std::size_t done = 0; done < count;) {
    std::vector<std::pair<brimlo::BoxKey, brimlo::Value>> batch;
    for (std::size_t i = 0; i < 20'000 && done < count; ++i, ++done) {
      std::vector<SaleItem> items;
      // `lines` is drawn once, in the initialiser, so the draws in the body do not move the bound.
      for (int line = 0, lines = 1 + int(random() % 3); line < lines; ++line) {
        // Prices run from 0.50 to 30.49: a draw of 1250 gives 13.00, with a cost of 7.80.
        const double price = 0.5 + double(random() % 3000) / 100;
        items.emplace_back("Producto " + std::to_string(random() % 300), price, price * 0.6,
                           1 + std::int64_t(random() % 4));
      }
      // Sales lie one minute apart, so sale 1440 falls 24 hours after sale 0.
      const auto date = brimlo::DateTime::fromMicrosecondsSinceEpoch(start + std::int64_t(done) * 60'000'000);
      batch.emplace_back(
          brimlo::BoxKey(std::int64_t(done)),
          Sale::create(std::move(items), date, "id-" + std::to_string(done), random() % 5 == 0 ? "para llevar" : ""));
    }
    // Waiting here keeps at most one batch of writes outstanding.
    quilvo::waitFor(box->putAll(std::move(batch)), 600'000);
  }
  // Closed before anything is measured, so this store is not using the box file during backup and
  // restore.
  quilvo::waitFor(root.close(), 600'000);
}

void run(std::size_t count) {
  QTemporaryDir work;
  // The ledger has its own subdirectory, so the archives written beside it are not among the files
  // listed for zip.
  const std::string dir = work.filePath("docs").toStdString();
  QDir().mkpath(QString::fromStdString(dir));
  writeLedger(dir, count);
  // Read now, because the restore below works on this same directory.
  const qint64 boxBytes = QFileInfo(QString::fromStdString(dir + "/sales.brimlo")).size();
  brimlo::FileSystem& fs = brimlo::FileSystem::native();

  const std::string ours = work.filePath("ours.zip").toStdString();
  const double backupMs = timeMs([&] { quilvo::writeBackup(fs, dir, ours); });

  const QString theirs = work.filePath("zip6.zip");
  QStringList files;
  for (const auto& file : quilvo::listFiles(brimlo::FileSystem::native(), dir)) {
    // Listing and filtering stay outside the timed call; zip's time does include starting its
    // process.
    if (quilvo::hasDatabaseEnding(file.name)) files << QString::fromStdString(file.path);
  }
  int zipStatus = -1;
  const double zipMs = timeMs([&] {
    zipStatus = QProcess::execute("zip", QStringList{"-6", "-q", "-j", theirs} + files);
  });
  // Any non-zero status counts, including the -2 QProcess gives when zip cannot be started. The
  // run goes on, but the zip figures and the ratio then mean nothing.
  if (zipStatus != 0) std::printf("zip -6 failed (%d)\n", zipStatus);

  // Staging and committing are timed together, in this order, since the commit takes up what was
  // staged.
  double restoreMs = timeMs([&] {
    quilvo::stageRestore(fs, ours, dir);
    quilvo::commitRestore(fs, dir);
  });

  // A ratio above 1 means the backup was slower than zip: 1200 ms against 800 ms prints 1.50x.
  std::printf(
      "%8zu sales, box file %.1f MB: backup %.0f ms (ZIP %.1f MB), zip -6 %.0f ms (%.1f MB), ratio %.2fx; "
      "restore %.0f ms\n",
      count, boxBytes / 1e6, backupMs, QFileInfo(QString::fromStdString(ours)).size() / 1e6, zipMs,
      QFileInfo(theirs).size() / 1e6, backupMs / zipMs, restoreMs);
  // Shows each row before the next size starts, even when the output goes to a pipe.
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  quilvo::QtEventLoop loop;
  // Made current before the first run, since the waits in writeLedger() need a loop to drive them.
  brimlo::ScopedCurrentLoop current(loop);
  std::vector<std::size_t> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::stoul(argv[i]));
  if (sizes.empty()) sizes = {100'000, 1'000'000};
  for (std::size_t count : sizes) run(count);
  return 0;
}
