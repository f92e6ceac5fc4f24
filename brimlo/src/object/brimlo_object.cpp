/*
 * Ties a record object to its box, its key and the lists that contain it. linkToBox() has to come
 * before linkBrimloList(), which refuses an object outside a box. The per-list counts live in a
 * heap-allocated map that exists only while some list links the object. dispose() undoes all of
 * this and tells the lists that are still alive to drop the object.
 */
#include "brimlo/object/brimlo_object.h"

#include "brimlo/box/box_base_impl.h"
#include "brimlo/object/brimlo_list.h"
#include "brimlo/util/errors.h"

namespace brimlo {

namespace {
constexpr const char* kNotInBox = "This object is currently not in a box.";
constexpr const char* kBoxClosed = "Box has already been closed.";

/// Whether two weak references name the same box, also after it was released.
bool sameBox(const std::weak_ptr<BoxBaseImpl>& a, const std::weak_ptr<BoxBaseImpl>& b) {
  // Ownership order compares the control blocks, not the pointers, so it still works on expired
  // references.
  return !a.owner_before(b) && !b.owner_before(a);
}
}  // namespace

BrimloObject::~BrimloObject() { delete lists(); }

Future<void> BrimloObject::deleteFromBox() {
  if (!isInBox()) return Future<void>::failed(BrimloError(kNotInBox));
  auto box = box_.lock();
  // Only a closed box is ever released while its records live on.
  if (!box) return Future<void>::failed(BrimloError(kBoxClosed));
  return box->deleteKey(key_);
}

void BrimloObject::linkToBox(const std::weak_ptr<BoxBaseImpl>& box, const BoxKey& key) {
  // Linking again with the same box and key is allowed. Both checks run before any field changes,
  // so a refused link leaves the object as it was.
  if (isInBox()) {
    if (!sameBox(box_, box)) {
      throw BrimloError("The same instance of an BrimloObject cannot be stored in two different boxes.");
    }
    if (key_ != key) {
      throw BrimloError("The same instance of an BrimloObject cannot be stored with two different keys (\"" +
                        key_.toString() + "\" and \"" + key.toString() + "\").");
    }
  }
  box_ = box;
  key_ = key;
  links_ |= kInBox;
}

void BrimloObject::dispose() {
  if (ListLinks* links = lists()) {
    for (auto& [ptr, link] : *links) {
      // A list that is already being destroyed can no longer be locked and is skipped. The others
      // find a count of 0 for this object at their next resolve() and remove it.
      if (auto list = link.list.lock()) list->invalidate();
    }
    delete links;
  }
  links_ = 0;
  box_.reset();
  key_ = BoxKey();
}

void BrimloObject::dropListsIfEmpty() noexcept {
  ListLinks* links = lists();
  if (links && links->empty()) {
    delete links;
    setLists(nullptr);
  }
}

void BrimloObject::linkBrimloList(const std::shared_ptr<BrimloListImpl>& list) {
  if (!isInBox()) throw BrimloError(kNotInBox);
  if (!lists()) setLists(new ListLinks());
  ListLink& link = (*lists())[list.get()];
  link.list = list;
  // The count is the number of places the object takes in that list, so adding it twice gives 2.
  ++link.count;
}

void BrimloObject::unlinkBrimloList(const BrimloListImpl* list) {
  ListLinks* links = lists();
  if (!links) return;
  auto it = links->find(list);
  if (it == links->end()) return;
  // The entry goes only with the last place; from a count of 2, one call leaves 1 and the link
  // stands.
  if (--it->second.count <= 0) links->erase(it);
  dropListsIfEmpty();
}

int BrimloObject::brimloListCount(const BrimloListImpl* list) const {
  const ListLinks* links = lists();
  if (!links) return 0;
  auto it = links->find(list);
  return it == links->end() ? 0 : it->second.count;
}

void BrimloObject::forgetBrimloList(const BrimloListImpl* list) noexcept {
  if (ListLinks* links = lists()) links->erase(list);
  dropListsIfEmpty();
}

}  // namespace brimlo
