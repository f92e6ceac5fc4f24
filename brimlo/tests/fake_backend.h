#pragma once

// A storage backend without files for the box tests: it records what the box
// asks of it, completes writes in call order either at once or when the test
// says so, and fails them on demand.

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "brimlo/backend/storage_backend.h"
#include "brimlo/box/keystore.h"
#include "brimlo/util/async.h"
#include "brimlo/util/errors.h"

namespace brimlo::testing {

class FakeBackend : public StorageBackend {
 public:
  /// Frames replayed into the keystore by initialize().
  std::vector<FramePtr> stored;
  /// Writes wait for completeNextWrite() instead of completing at once.
  bool deferWrites = false;
  /// The next immediate write fails with this error.
  std::exception_ptr failNextWrite;
  /// The next writeFrames call throws this error before returning.
  std::exception_ptr throwOnNextWrite;
  /// initialize() fails with this error.
  std::exception_ptr failInitialize;
  bool compactable = true;

  std::vector<std::vector<FramePtr>> writes;  ///< every batch the box wrote, completed or not
  std::vector<std::vector<FramePtr>> compactions;
  int initializeCalls = 0;
  int closeCalls = 0;

  std::string path() const override { return "fake.brimlo"; }
  bool supportsCompaction() const override { return compactable; }

  Future<void> initialize(const TypeRegistry&, Keystore& keystore, bool) override {
    ++initializeCalls;
    if (failInitialize) return Future<void>::failed(failInitialize);
    for (const auto& frame : stored) keystore.insert(frame, false);
    return Future<void>::ready();
  }

  Future<void> writeFrames(std::vector<FramePtr> frames) override {
    if (throwOnNextWrite) std::rethrow_exception(std::exchange(throwOnNextWrite, nullptr));
    writes.push_back(frames);
    if (deferWrites) {
      pending_.emplace_back();
      return pending_.back().future();
    }
    if (failNextWrite) return Future<void>::failed(std::exchange(failNextWrite, nullptr));
    return Future<void>::ready();
  }

  /// Completes the oldest deferred write, with `error` if given.
  void completeNextWrite(std::exception_ptr error = nullptr) {
    if (pending_.empty()) throw std::logic_error("no deferred write");
    Promise<void> next = pending_.front();
    pending_.pop_front();
    if (error) {
      next.reject(error);
    } else {
      next.resolve();
    }
  }
  std::size_t pendingWrites() const { return pending_.size(); }

  Future<void> compact(std::vector<FramePtr> frames) override {
    compactions.push_back(std::move(frames));
    return Future<void>::ready();
  }

  Future<void> close() override {
    ++closeCalls;
    return Future<void>::ready();
  }

 private:
  std::deque<Promise<void>> pending_;
};

/// Hands out one FakeBackend per box name and counts the openings.
class FakeBackendManager : public BackendManagerInterface {
 public:
  std::map<std::string, std::shared_ptr<FakeBackend>> backends;
  std::vector<std::string> opened;  ///< box names, in the order opened

  /// The backend the next opening of `name` gets (made on first use).
  FakeBackend& backend(const std::string& name) {
    auto& slot = backends[name];
    if (!slot) slot = std::make_shared<FakeBackend>();
    return *slot;
  }

  Future<std::shared_ptr<StorageBackend>> open(const std::string& name,
                                               const std::optional<std::string>& path) override {
    if (!path) {
      return Future<std::shared_ptr<StorageBackend>>::failed(
          BrimloError("You need to initialize Brimlo or provide a path to store the box."));
    }
    opened.push_back(name);
    backend(name);
    return Future<std::shared_ptr<StorageBackend>>::ready(backends[name]);
  }
};

}  // namespace brimlo::testing
