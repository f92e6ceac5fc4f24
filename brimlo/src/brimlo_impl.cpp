/*
 * Opens boxes by name and keeps one shared instance per name, with names lowercased so that
 * lookups ignore case. openBox() parks a promise in openings_ while the backend manager opens and
 * loads the box, then stores the box in boxes_, where box() and later calls find it. The manager
 * is made on first need or by init(), and setDurable() drops it so that the next one picks up the
 * setting.
 */
#include "brimlo/brimlo_impl.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "adapters/builtin_adapters.h"
#include "brimlo/backend/vm/backend_manager.h"
#include "brimlo/util/errors.h"

namespace brimlo {

namespace {

std::string lowercase(std::string_view name) {
  std::string out(name);
  // std::tolower is undefined for negative values other than EOF, so each char passes through as
  // unsigned.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

}  // namespace

BrimloImpl::BrimloImpl(FileSystem& fileSystem) : fileSystem_(fileSystem) { registerBuiltinAdapters(*this); }

BrimloImpl::~BrimloImpl() = default;

std::shared_ptr<BackendManagerInterface> BrimloImpl::makeManager() {
  if (managerFactory_) return managerFactory_();
  return std::make_shared<BackendManager>(fileSystem_, durable_);
}

void BrimloImpl::setDurable(bool durable) {
  durable_ = durable;
  manager_.reset();  // the next opening makes one with the new setting
}

void BrimloImpl::init(std::optional<std::string> path) {
  homePath_ = std::move(path);
  manager_ = makeManager();
}

Future<void> BrimloImpl::initDocumentsDir(std::function<Future<std::string>()> documentsDir) {
  std::string path = co_await documentsDir();
  init(std::move(path));
}

void BrimloImpl::setBackendManagerFactory(std::function<std::shared_ptr<BackendManagerInterface>()> factory) {
  managerFactory_ = std::move(factory);
}

Future<std::shared_ptr<BoxImpl>> BrimloImpl::openBox(const std::string& rawName, ValueType recordType) {
  const std::string name = lowercase(rawName);
  if (boxes_.count(name)) co_return box(name, recordType);
  if (auto opening = openings_.find(name); opening != openings_.end()) {
    // Joins the opening under way. The future is taken before waiting because that opening erases
    // its entry, and with it this iterator.
    Future<void> pending = opening->second->future();
    co_await pending;
    co_return box(name, recordType);
  }

  auto completion = std::make_shared<Promise<void>>();
  openings_[name] = completion;
  std::shared_ptr<BoxImpl> newBox;
  std::exception_ptr failure;
  try {
    if (!manager_) manager_ = makeManager();
    std::shared_ptr<StorageBackend> backend = co_await manager_->open(name, homePath_);
    newBox = std::make_shared<BoxImpl>(*this, name, recordType, backend, defaultCompactionStrategy);
    co_await backend->initialize(*this, newBox->keystore(), false);
    // Registered only once loading has finished, so box() cannot hand out a half-loaded box.
    boxes_[name] = newBox;
  } catch (...) {
    failure = std::current_exception();
  }
  // The entry goes before the promise settles, on success and failure alike, so a retry starts
  // afresh. unregisterBox() may have erased it during the waits and a newer opening taken its
  // place, hence the comparison.
  if (auto opening = openings_.find(name); opening != openings_.end() && opening->second == completion) {
    openings_.erase(opening);
  }
  if (failure) {
    if (newBox) newBox->close();  // not awaited: the caller needs the failure, not the cleanup
    completion->reject(failure);
    std::rethrow_exception(failure);
  }
  completion->resolve();
  co_return newBox;
}

std::shared_ptr<BoxImpl> BrimloImpl::box(const std::string& rawName, const ValueType& recordType) const {
  const std::string name = lowercase(rawName);
  auto it = boxes_.find(name);
  if (it == boxes_.end()) throw BrimloError("Box not found. Did you forget to call Brimlo.openBox()?");
  const std::shared_ptr<BoxImpl>& found = it->second;
  if (!found->lazy() && found->recordType().name == recordType.name) return found;
  throw BrimloError("The box \"" + name + "\" is already open and of type " + found->kindName() + ".");
}

bool BrimloImpl::isBoxOpen(const std::string& name) const { return boxes_.count(lowercase(name)) > 0; }

Future<void> BrimloImpl::close() {
  // Iterates over a copy, since a box that unregisters itself while closing would change boxes_
  // under the loop.
  std::vector<std::shared_ptr<BoxImpl>> open;
  for (const auto& [name, box] : boxes_) open.push_back(box);
  std::vector<Future<void>> closing;
  for (const auto& box : open) closing.push_back(box->close());
  return whenAll(std::move(closing));
}

std::shared_ptr<BoxBaseImpl> BrimloImpl::getBoxWithoutCheckInternal(std::string_view name) const {
  auto it = boxes_.find(lowercase(name));
  return it == boxes_.end() ? nullptr : it->second;
}

void BrimloImpl::unregisterBox(const std::string& name) {
  const std::string lower = lowercase(name);
  boxes_.erase(lower);
  openings_.erase(lower);
}

// Removes the entry only if it holds this very box, so a late call cannot drop a newer box of the
// same name.
void BrimloImpl::unregisterBox(const BoxBaseImpl& box) {
  auto it = boxes_.find(box.name());
  if (it != boxes_.end() && it->second.get() == &box) boxes_.erase(it);
}

BrimloImpl& Brimlo() {
  static BrimloImpl instance;
  return instance;
}

}  // namespace brimlo
