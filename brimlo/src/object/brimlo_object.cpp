#include "object/brimlo_object.h"

#include "box/box_base_impl.h"
#include "object/brimlo_list.h"
#include "util/errors.h"

namespace brimlo {

namespace {
constexpr const char* kNotInBox = "This object is currently not in a box.";
constexpr const char* kBoxClosed = "Box has already been closed.";

/// Whether two weak references name the same box, also after it was released.
bool sameBox(const std::weak_ptr<BoxBaseImpl>& a, const std::weak_ptr<BoxBaseImpl>& b) {
  return !a.owner_before(b) && !b.owner_before(a);
}
}  // namespace

BrimloObject::~BrimloObject() = default;

Future<void> BrimloObject::deleteFromBox() {
  if (!key_) return Future<void>::failed(BrimloError(kNotInBox));
  auto box = box_.lock();
  // Only a closed box is ever released while its records live on.
  if (!box) return Future<void>::failed(BrimloError(kBoxClosed));
  return box->deleteKey(*key_);
}

void BrimloObject::linkToBox(const std::shared_ptr<BoxBaseImpl>& box, const BoxKey& key) {
  if (key_) {
    if (!sameBox(box_, box)) {
      throw BrimloError("The same instance of an BrimloObject cannot be stored in two different boxes.");
    }
    if (*key_ != key) {
      throw BrimloError("The same instance of an BrimloObject cannot be stored with two different keys (\"" +
                        key_->toString() + "\" and \"" + key.toString() + "\").");
    }
  }
  box_ = box;
  key_ = key;
}

void BrimloObject::dispose() {
  if (lists_) {
    for (auto& [ptr, link] : *lists_) {
      if (auto list = link.list.lock()) list->invalidate();
    }
    lists_.reset();
  }
  box_.reset();
  key_.reset();
}

void BrimloObject::linkBrimloList(const std::shared_ptr<BrimloListImpl>& list) {
  if (!isInBox()) throw BrimloError(kNotInBox);
  if (!lists_) lists_ = std::make_unique<std::unordered_map<const BrimloListImpl*, ListLink>>();
  ListLink& link = (*lists_)[list.get()];
  link.list = list;
  ++link.count;
}

void BrimloObject::unlinkBrimloList(const BrimloListImpl* list) {
  if (!lists_) return;
  auto it = lists_->find(list);
  if (it == lists_->end()) return;
  if (--it->second.count <= 0) lists_->erase(it);
  if (lists_->empty()) lists_.reset();
}

int BrimloObject::brimloListCount(const BrimloListImpl* list) const {
  if (!lists_) return 0;
  auto it = lists_->find(list);
  return it == lists_->end() ? 0 : it->second.count;
}

void BrimloObject::forgetBrimloList(const BrimloListImpl* list) noexcept {
  if (!lists_) return;
  lists_->erase(list);
  if (lists_->empty()) lists_.reset();
}

}  // namespace brimlo
