#pragma once

// The shop's three boxes, each reached by what it holds.

#include <memory>

#include "brimlo/box/box_base_impl.h"
#include "brimlo/brimlo_impl.h"
#include "brimlo/util/async.h"
#include "models/settings.h"

namespace quilvo {

/// The boxes' names, which are also their files' base names ("sales.brimlo").
inline constexpr const char* kSettingsBox = "settings";
inline constexpr const char* kProductsBox = "products";
inline constexpr const char* kSalesBox = "sales";

/// The key of the one settings record in box "settings".
inline constexpr const char* kSettingsKey = "userSettings";

/// Typed access to the boxes "settings" (AppSettings), "products" (Product)
/// and "sales" (Sale) of one store root, so that no screen spells a box's
/// name or its record type. Cheap to make; holds only the root, which must
/// outlive it.
class ShopBoxes {
 public:
  /// On the program's store root.
  ShopBoxes();
  explicit ShopBoxes(brimlo::BrimloImpl& root) : root_(root) {}

  /// The open box. Throws the engine's "Box not found..." error when it is
  /// not open (before start-up, or after a failed restore closed it).
  std::shared_ptr<brimlo::BoxImpl> settings() const;
  std::shared_ptr<brimlo::BoxImpl> products() const;
  std::shared_ptr<brimlo::BoxImpl> sales() const;

  bool settingsOpen() const { return root_.isBoxOpen(kSettingsBox); }
  bool salesOpen() const { return root_.isBoxOpen(kSalesBox); }

  /// Opens the box (or finds it open) with its record type.
  brimlo::Future<std::shared_ptr<brimlo::BoxImpl>> openSettings();
  brimlo::Future<std::shared_ptr<brimlo::BoxImpl>> openProducts();
  brimlo::Future<std::shared_ptr<brimlo::BoxImpl>> openSales();

  /// The settings record under kSettingsKey, or null while none is stored.
  /// Throws as settings() does.
  std::shared_ptr<AppSettings> storedSettings() const;

 private:
  brimlo::BrimloImpl& root_;
};

}  // namespace quilvo
