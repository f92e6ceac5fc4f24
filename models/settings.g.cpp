/*
 * Converts AppSettings to and from its table of numbered fields. Reading parses the whole table
 * before taking fields from it, and writing stores an absent image path as an explicit null, so
 * both fields are present either way.
 */
#include "models/settings.g.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "models/field_table.h"
#include "models/settings.h"

brimlo::Value AppSettingsAdapter::read(brimlo::BinaryReader& reader) const {
  const auto table = models::FieldTable::read(reader, AppSettings::kTypeName);
  // One statement per field, so that the fields are checked in index order.
  std::optional<std::string> backgroundImagePath = table.optionalString(0, "backgroundImagePath");
  std::string businessName = table.string(1, "businessName");
  return std::make_shared<AppSettings>(std::move(backgroundImagePath), std::move(businessName));
}

void AppSettingsAdapter::write(brimlo::BinaryWriter& writer, const brimlo::Value& value) const {
  const auto settings = models::recordOf<AppSettings>(value);
  const auto& path = settings->backgroundImagePath();
  // Position in this list is the field index, so the path must stay first.
  models::writeFieldTable(writer, {path ? brimlo::Value(*path) : brimlo::Value(), settings->businessName()});
}
