/*
 * Stores an AppSettings as a field table and rebuilds it, with index 0 for the image path and
 * index 1 for the business name.
 */
#include "models/settings.g.h"

#include <memory>

#include "models/field_table.h"
#include "models/settings.h"

brimlo::Value AppSettingsAdapter::read(brimlo::BinaryReader& reader) const {
  const auto table = models::FieldTable::read(reader, AppSettings::kTypeName);
  return std::make_shared<AppSettings>(table.optionalString(0, "backgroundImagePath"), table.string(1, "businessName"));
}

void AppSettingsAdapter::write(brimlo::BinaryWriter& writer, const brimlo::Value& value) const {
  const auto settings = models::recordOf<AppSettings>(value);
  const auto& path = settings->backgroundImagePath();
  // An absent path still takes an entry, as null.
  models::writeFieldTable(writer, {path ? brimlo::Value(*path) : brimlo::Value(), settings->businessName()});
}
