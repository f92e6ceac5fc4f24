#include "models/pooled_text.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "models/recent_texts.h"

namespace {

using models::PooledText;
using models::RecentTexts;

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

// A ledger's few names must not push each other out of a thread's memo when
// they share a set: it keeps the two met last, whole texts compared.
TEST(RecentTexts, KeepsTheTwoTextsOfASetMetLast) {
  std::vector<const std::string*> sameSet;  // pooled texts that all go to one set
  for (int i = 0; sameSet.size() < 3; ++i) {
    const std::string& text = PooledText::pooled("Producto " + std::to_string(i)).get();
    if (sameSet.empty() || RecentTexts::setOf(text) == RecentTexts::setOf(*sameSet[0])) sameSet.push_back(&text);
  }
  const std::string& a = *sameSet[0];
  const std::string& b = *sameSet[1];
  const std::string& c = *sameSet[2];

  RecentTexts memo;
  EXPECT_EQ(memo.find(a), nullptr);
  memo.keep(a);
  memo.keep(b);
  EXPECT_EQ(memo.find(std::string(a)), &a) << "found by content, giving the kept copy";
  EXPECT_EQ(memo.find(b), &b);
  memo.keep(b);  // met again: still the two of them
  EXPECT_EQ(memo.find(a), &a);
  memo.keep(c);  // a was met longest ago
  EXPECT_EQ(memo.find(a), nullptr);
  EXPECT_EQ(memo.find(b), &b);
  EXPECT_EQ(memo.find(c), &c);
  EXPECT_EQ(memo.find(a.substr(0, a.size() - 1)), nullptr);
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
