#pragma once

// Pieces the screen benchmarks share: a shop's sales made up from a seeded
// generator, the figures that child processes print, the machine's load.

#include <QByteArray>
#include <QList>
#include <QQuickItem>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "brimlo/util/value.h"
#include "models/sale.h"

namespace quilvo::bench {

/// The machine's one-minute load average (-1 when unknown): other work on
/// the machine stretches every figure, so it is printed beside them.
inline double loadAverage() {
  double averages[1] = {0};
  return getloadavg(averages, 1) == 1 ? averages[0] : -1;
}

/// Sale `number` of a small café: one to `maxLines` lines from a dozen
/// products, a comment on about one sale in four, dated at random within
/// [from, from + span) (microseconds since the epoch).
inline std::shared_ptr<Sale> makeShopSale(std::mt19937_64& random, std::int64_t from, std::int64_t span,
                                          std::size_t number, int maxLines) {
  static const char* const kNames[] = {"Café con leche",     "Pan de masa madre", "Croissant",
                                       "Té verde",           "Zumo de naranja",   "Magdalena",
                                       "Bocadillo de jamón", "Agua mineral",      "Tarta de queso",
                                       "Empanada gallega",   "Churros",           "Chocolate caliente"};
  static const char* const kComments[] = {"para llevar", "mesa 4", "cliente habitual", "pago con tarjeta"};
  std::vector<SaleItem> items;
  const int lines = 1 + int(random() % std::uint64_t(maxLines));
  for (int l = 0; l < lines; ++l) {
    const double price = 0.5 + double(random() % 2000) / 100;
    items.emplace_back(kNames[random() % std::size(kNames)], price, price * 0.6, 1 + std::int64_t(random() % 5));
  }
  const auto date = brimlo::DateTime::fromMicrosecondsSinceEpoch(from + std::int64_t(random() % std::uint64_t(span)));
  char id[64];
  std::snprintf(id, sizeof id, "%08zx-0000-4000-8000-%012zx", number, number);
  std::string comment = random() % 4 == 0 ? kComments[random() % std::size(kComments)] : "";
  return Sale::create(std::move(items), date, id, std::move(comment));
}

/// Adds each "name value" line of a child's `output` to `figures`.
inline void addNamedFigures(const QByteArray& output, std::map<std::string, std::vector<double>>& figures) {
  for (const QByteArray& line : output.split('\n')) {
    const auto parts = line.simplified().split(' ');
    if (parts.size() == 2) figures[parts[0].toStdString()].push_back(parts[1].toDouble());
  }
}

/// The median of each figure's values.
inline std::map<std::string, double> mediansOf(std::map<std::string, std::vector<double>>& figures) {
  std::map<std::string, double> medians;
  for (auto& [name, values] : figures) {
    std::sort(values.begin(), values.end());
    medians[name] = values[values.size() / 2];
  }
  return medians;
}

/// The item named `name` at or under `item`, depth first; null when none.
inline QQuickItem* findItem(QQuickItem* item, const QString& name) {
  if (item->objectName() == name) return item;
  for (QQuickItem* child : item->childItems())
    if (QQuickItem* hit = findItem(child, name)) return hit;
  return nullptr;
}

}  // namespace quilvo::bench
