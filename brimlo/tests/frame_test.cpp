// What a frame and an engine error say of themselves, and when two frames or
// two change events count as the same.

#include "brimlo/box/frame.h"

#include <gtest/gtest.h>

#include "brimlo/box/box_event.h"
#include "brimlo/util/errors.h"

namespace brimlo {
namespace {

// Gives a frame the length and offset it would have after being stored, so the tests need no file
// or writer. It changes the frame it is handed and returns the same pointer, which lets calls nest
// inside the case tables. The tests then compare text forms, equality and hashes of such frames,
// and do the same in small for change events and errors.
FramePtr written(FramePtr frame, std::int64_t length, std::int64_t offset) {
  frame->length = length;
  frame->offset = offset;
  return frame;
}

TEST(Frame, TextForm) {
  struct Case {
    FramePtr frame;
    const char* text;
  };
  // A frame that was never written shows its length as null and its offset as -1. The deleted form
  // leaves the offset out, even when one is set, as with 40 in the last case.
  const Case cases[] = {
      {Frame::make(1, true), "Frame(key: 1, value: true, length: null, offset: -1)"},
      {written(Frame::make("userSettings", "Pan"), 31, 120),
       "Frame(key: userSettings, value: Pan, length: 31, offset: 120)"},
      {Frame::deletion(7), "Frame.deleted(key: 7, length: null)"},
      {written(Frame::deletion("k"), 10, 40), "Frame.deleted(key: k, length: 10)"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.frame->toString(), c.text);
}

TEST(Frame, EqualityAndHashIgnoreTheOffset) {
  // Copies the frame out, because the pointer returned by written is gone at the end of this
  // statement.
  const Frame stored = *written(Frame::make(3, "x"), 15, 0);
  const Frame moved = *written(Frame::make(3, "x"), 15, 900);
  EXPECT_EQ(stored, moved);
  EXPECT_EQ(stored.hashCode(), moved.hashCode());

  // The first three differ from stored in one property each: key, value, length. The deletion
  // differs in its flag and also has no value "x".
  const Frame different[] = {
      *written(Frame::make(4, "x"), 15, 0),
      *written(Frame::make(3, "y"), 15, 0),
      *written(Frame::make(3, "x"), 16, 0),
      *written(Frame::deletion(3), 15, 0),
  };
  for (const Frame& other : different) EXPECT_FALSE(stored == other) << other.toString();
  // Only the deleted flag differs here: 1231 against 1237 in the hash.
  EXPECT_EQ(Frame(3, Value(), true).hashCode() ^ Frame(3, Value(), false).hashCode(), std::size_t{1231 ^ 1237});
}

TEST(BoxEvent, EqualWhenKeyAndValueAre) {
  EXPECT_EQ((BoxEvent{"k", 1}), (BoxEvent{"k", 1}));
  EXPECT_FALSE((BoxEvent{"k", 1}) == (BoxEvent{"k", 2}));
  // The keys differ in type here, text against integer, while the values are equal.
  EXPECT_FALSE((BoxEvent{"k", 1}) == (BoxEvent{1, 1}));
}

TEST(BrimloError, TextFormPrefixesTheMessage) {
  const BrimloError error("Box has already been closed.");
  // what() gives the bare message, so code that matches on it does not have to strip the prefix
  // that toString adds.
  EXPECT_STREQ(error.what(), "Box has already been closed.");
  EXPECT_EQ(error.toString(), "BrimloError: Box has already been closed.");
}

}  // namespace
}  // namespace brimlo
