#pragma once

// Engine objects that travel through QVariant (route arguments, QML
// properties). QML cannot look inside them; it only hands them on from one
// C++ object to another, e.g. the products box from the route "/products" to
// the product list's state, or {"sale": <record>} from the sales screen to the
// edit-sale route.

#include <QMetaType>
#include <QVariant>
#include <memory>

#include "brimlo/box/box_base_impl.h"
#include "brimlo/util/value.h"

namespace quilvo {

using BoxPtr = std::shared_ptr<brimlo::BoxImpl>;
using RecordPtr = std::shared_ptr<brimlo::Record>;

/// The record held by `v` as R, or nullptr when `v` holds no record or another type.
template <class R>
std::shared_ptr<R> recordFromVariant(const QVariant& v) {
  if (!v.canConvert<RecordPtr>()) return nullptr;
  return std::dynamic_pointer_cast<R>(v.value<RecordPtr>());
}

/// A QVariant holding `record` (any Record subclass) for route arguments and QML.
template <class R>
QVariant recordToVariant(std::shared_ptr<R> record) {
  return QVariant::fromValue(RecordPtr(std::move(record)));
}

}  // namespace quilvo

Q_DECLARE_METATYPE(quilvo::BoxPtr)
Q_DECLARE_METATYPE(quilvo::RecordPtr)
