#include "models/pooled_text.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using models::PooledText;

TEST(PooledText, PooledTextsAreOneCopySharedByEveryHolderAndEveryThread) {
  const PooledText a = PooledText::pooled("Pan de barra");
  const PooledText b = PooledText::pooled(std::string("Pan de ") + "barra");
  EXPECT_EQ(&a.get(), &b.get());
  const std::string* fromThread = nullptr;
  std::thread([&] { fromThread = &PooledText::pooled("Pan de barra").get(); }).join();
  EXPECT_EQ(fromThread, &a.get());
  EXPECT_NE(&PooledText::pooled("Leche").get(), &a.get());
}

// Each thread remembers only the texts it met last, a few per slot: many more
// names than that, met twice, must each still come back as their own one copy.
TEST(PooledText, ManyNamesEachKeepTheirOwnCopy) {
  std::vector<const std::string*> first;
  for (int i = 0; i < 500; ++i) first.push_back(&PooledText::pooled("Artículo " + std::to_string(i)).get());
  for (int i = 0; i < 500; ++i) {
    const std::string name = "Artículo " + std::to_string(i);
    const PooledText again = PooledText::pooled(name);
    EXPECT_EQ(again.get(), name);
    EXPECT_EQ(&again.get(), first[static_cast<std::size_t>(i)]);
  }
}

TEST(PooledText, CopiesShareAPooledTextAndCopyAnOwnOne) {
  const PooledText pooled = PooledText::pooled("Café");
  const PooledText pooledCopy = pooled;  // NOLINT(performance-unnecessary-copy-initialization)
  EXPECT_EQ(&pooledCopy.get(), &pooled.get());

  const PooledText own(std::string("Té verde"));
  PooledText ownCopy = own;
  EXPECT_EQ(ownCopy.get(), "Té verde");
  EXPECT_NE(&ownCopy.get(), &own.get());

  ownCopy = pooled;
  EXPECT_EQ(&ownCopy.get(), &pooled.get());
  EXPECT_EQ(own.get(), "Té verde");
}

TEST(PooledText, AMovedFromTextIsEmptyAndStillUsable) {
  PooledText own(std::string("una línea bastante larga para no caber en el propio texto"));
  PooledText taken = std::move(own);
  EXPECT_EQ(taken.get(), "una línea bastante larga para no caber en el propio texto");
  EXPECT_EQ(own.get(), "");  // NOLINT(bugprone-use-after-move)
  own = taken;
  EXPECT_EQ(own.get(), taken.get());
  EXPECT_EQ(PooledText().get(), "");
}

}  // namespace
