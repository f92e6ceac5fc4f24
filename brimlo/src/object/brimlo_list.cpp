/*
 * Keeps a list of box records, held either as live objects or as keys that are looked up on first
 * use. Reads and changes go through resolve(), which loads the keys once or drops entries that
 * lost their link, so objects_ is filled by the time it is used. The list owns its objects through
 * shared pointers, while each object counts its places in the list and refers back weakly. Both
 * sides have to change together.
 */
#include "brimlo/object/brimlo_list.h"

#include "brimlo/box/box_base_impl.h"
#include "brimlo/object/brimlo_object.h"
#include "brimlo/registry/type_registry.h"
#include "brimlo/util/errors.h"

namespace brimlo {

std::shared_ptr<BrimloListImpl> BrimloListImpl::create(const std::shared_ptr<BoxBaseImpl>& box,
                                                       const std::vector<std::shared_ptr<BrimloObject>>& objects) {
  std::shared_ptr<BrimloListImpl> list(new BrimloListImpl());
  list->boxName_ = box->name();
  list->box_ = box;
  // An engaged but empty objects_ marks the list as loaded, so resolve() never looks for keys. The
  // shared_ptr must already own the list here, because addAll() calls shared_from_this().
  list->objects_.emplace();
  list->addAll(objects);
  return list;
}

std::shared_ptr<BrimloListImpl> BrimloListImpl::fromKeys(const TypeRegistry& root, std::string boxName,
                                                         std::vector<BoxKey> keys) {
  std::shared_ptr<BrimloListImpl> list(new BrimloListImpl());
  // Only the address is kept, so the registry must still exist when resolveBox() looks the box up
  // by name.
  list->root_ = &root;
  list->boxName_ = std::move(boxName);
  list->keys_ = std::move(keys);
  return list;
}

BrimloListImpl::~BrimloListImpl() {
  if (!objects_) return;
  // The objects file their link under this list's address. Removing it whatever its count keeps a
  // later list at the same address from matching a stale entry.
  for (const auto& object : *objects_) object->forgetBrimloList(this);
}

std::shared_ptr<BoxBaseImpl> BrimloListImpl::resolveBox() {
  if (auto box = box_.lock()) return box;
  std::shared_ptr<BoxBaseImpl> box = root_ ? root_->getBoxWithoutCheckInternal(boxName_) : nullptr;
  if (!box) throw BrimloError("To use this list, you have to open the box \"" + boxName_ + "\" first.");
  if (box->lazy()) {
    throw BrimloError("The box \"" + boxName_ + "\" is a lazy box. You can only use BrimloLists with normal boxes.");
  }
  // This reference does not keep the box alive; once it expires, the next call looks the box up by
  // name again.
  box_ = box;
  return box;
}

void BrimloListImpl::resolve() {
  if (objects_) {
    if (invalidated_) {
      std::vector<std::shared_ptr<BrimloObject>> retained;
      for (auto& object : *objects_) {
        // A disposed object has dropped its links and so counts 0 here; the others keep their
        // order.
        if (object->brimloListCount(this) > 0) retained.push_back(std::move(object));
      }
      objects_ = std::move(retained);
      invalidated_ = false;
    }
    return;
  }
  auto box = resolveBox();
  std::vector<std::shared_ptr<BrimloObject>> resolved;
  if (keys_) {
    auto self = shared_from_this();
    resolved.reserve(keys_->size());
    for (const BoxKey& key : *keys_) {
      auto object = box->get(key).recordAs<BrimloObject>();
      // Keys without a record are skipped: keys 1, 2, 3 with 2 missing give a list of length 2.
      if (!object) continue;
      object->linkBrimloList(self);
      resolved.push_back(std::move(object));
    }
  }
  objects_ = std::move(resolved);
  invalidated_ = false;
}

std::size_t BrimloListImpl::length() { return objects().size(); }

std::shared_ptr<BrimloObject> BrimloListImpl::at(std::size_t index) {
  const auto& list = objects();
  if (index >= list.size()) {
    throw RangeError("Index out of range: " + std::to_string(index) + " (length " + std::to_string(list.size()) + ")");
  }
  return list[index];
}

const std::vector<std::shared_ptr<BrimloObject>>& BrimloListImpl::objects() {
  resolve();
  return *objects_;
}

std::vector<BoxKey> BrimloListImpl::keys() {
  std::vector<BoxKey> out;
  for (const auto& object : objects()) {
    if (object->key()) out.push_back(*object->key());
  }
  return out;
}

void BrimloListImpl::checkInBox(const BrimloObject& object) {
  if (object.box() != resolveBox()) throw BrimloError("BrimloObjects needs to be in the box \"" + boxName_ + "\".");
}

void BrimloListImpl::add(const std::shared_ptr<BrimloObject>& object) { addAll({object}); }

void BrimloListImpl::addAll(const std::vector<std::shared_ptr<BrimloObject>>& objects) {
  resolve();
  // The whole batch is checked before anything is linked, so one object from another box leaves
  // the list unchanged.
  for (const auto& object : objects) checkInBox(*object);
  auto self = shared_from_this();
  for (const auto& object : objects) {
    object->linkBrimloList(self);
    objects_->push_back(object);
  }
}

void BrimloListImpl::set(std::size_t index, const std::shared_ptr<BrimloObject>& object) {
  auto old = at(index);
  if (old == object) return;
  checkInBox(*object);
  // Linking can throw, so it comes before the old object loses its link.
  object->linkBrimloList(shared_from_this());
  old->unlinkBrimloList(this);
  (*objects_)[index] = object;
}

void BrimloListImpl::setLength(std::size_t length) {
  resolve();
  if (length > objects_->size()) throw UnsupportedError("Cannot increase the length of a BrimloList.");
  // Each removed place takes off one count: cutting A, B, A to length 2 lowers A from 2 to 1, and
  // A stays linked.
  for (std::size_t i = length; i < objects_->size(); ++i) (*objects_)[i]->unlinkBrimloList(this);
  objects_->resize(length);
}

}  // namespace brimlo
