#pragma once

// An ordered map with positional access: a skip list whose links carry
// widths (how many positions each link spans), so that the entry at a
// position is found in expected logarithmic time.
//
// Structure: a head with kMaxLevels links; every node has 1..kMaxLevels
// levels, drawn with probability 1/2 per further level. The width of a node
// at level k is the distance in positions from its predecessor on level k
// (the head counting as position -1) to the node itself. The height (levels
// in use) starts at 1 and grows by at most one per insert.
//
// Appending a key greater than every key present is the common case (boxes
// replay their files in key order, `add` takes ascending keys). The list
// keeps a finger on the last node of every level and its position, so such
// an insert costs one comparison and O(levels) link updates, and yields the
// very structure a full search would have produced.
//
// Compare is a function object returning a negative, zero or positive int.
// Not thread-safe; not copyable.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <new>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "brimlo/util/errors.h"

namespace brimlo {

template <class K, class V, class Compare>
class IndexableSkipList {
 public:
  static constexpr int kMaxLevels = 12;

  class Node;

  /// One level of a node (or of the head): the next node on that level and
  /// the width of this node on that level.
  struct Link {
    Node* next = nullptr;
    std::size_t width = 0;
  };

  /// An entry. The links follow the node in the same allocation.
  class Node {
   public:
    const K& key() const noexcept { return key_; }
    V& value() noexcept { return value_; }
    const V& value() const noexcept { return value_; }
    int levels() const noexcept { return levels_; }

   private:
    friend class IndexableSkipList;
    Node(K key, V value, int levels) : key_(std::move(key)), value_(std::move(value)), levels_(std::uint8_t(levels)) {}

    static constexpr std::size_t kLinksOffset = (sizeof(Node) + alignof(Link) - 1) / alignof(Link) * alignof(Link);
    static constexpr std::size_t kAlign = alignof(Node) > alignof(Link) ? alignof(Node) : alignof(Link);

    Link* links() noexcept {
      return std::launder(reinterpret_cast<Link*>(reinterpret_cast<char*>(this) + kLinksOffset));
    }
    const Link* links() const noexcept {
      return std::launder(reinterpret_cast<const Link*>(reinterpret_cast<const char*>(this) + kLinksOffset));
    }

    static constexpr bool kOverAligned = kAlign > __STDCPP_DEFAULT_NEW_ALIGNMENT__;

    static void* allocate(std::size_t bytes) {
      if constexpr (kOverAligned) return ::operator new(bytes, std::align_val_t(kAlign));
      return ::operator new(bytes);
    }
    static void deallocate(void* raw) noexcept {
      if constexpr (kOverAligned) {
        ::operator delete(raw, std::align_val_t(kAlign));
      } else {
        ::operator delete(raw);
      }
    }

    static Node* create(K key, V value, int levels) {
      void* raw = allocate(kLinksOffset + sizeof(Link) * std::size_t(levels));
      Node* node;
      try {
        node = ::new (raw) Node(std::move(key), std::move(value), levels);
      } catch (...) {
        deallocate(raw);
        throw;
      }
      char* linkStorage = reinterpret_cast<char*>(raw) + kLinksOffset;
      for (int i = 0; i < levels; ++i) ::new (linkStorage + sizeof(Link) * std::size_t(i)) Link{};
      return node;
    }
    static void destroy(Node* node) noexcept {
      node->~Node();
      deallocate(static_cast<void*>(node));
    }

    K key_;
    V value_;
    std::uint8_t levels_;
  };

  /// Forward iterator over the nodes in key order (level 0).
  template <bool Const>
  class Iter {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Node;
    using difference_type = std::ptrdiff_t;
    using pointer = std::conditional_t<Const, const Node*, Node*>;
    using reference = std::conditional_t<Const, const Node&, Node&>;

    Iter() = default;
    explicit Iter(Node* n) : node_(n) {}
    reference operator*() const { return *node_; }
    pointer operator->() const { return node_; }
    Iter& operator++() {
      node_ = node_->links()[0].next;
      return *this;
    }
    Iter operator++(int) {
      Iter copy = *this;
      ++*this;
      return copy;
    }
    friend bool operator==(const Iter& a, const Iter& b) { return a.node_ == b.node_; }

   private:
    Node* node_ = nullptr;
  };
  using iterator = Iter<false>;
  using const_iterator = Iter<true>;

  /// A list seeded from the system's random source.
  explicit IndexableSkipList(Compare compare = Compare{}) : IndexableSkipList(std::move(compare), systemSeed()) {}
  /// A list whose level draws are reproducible from `seed`.
  IndexableSkipList(Compare compare, std::uint64_t seed) : compare_(std::move(compare)), rngState_(seed) {
    for (auto& p : tailPos_) p = -1;
  }
  ~IndexableSkipList() { clear(); }
  IndexableSkipList(const IndexableSkipList&) = delete;
  IndexableSkipList& operator=(const IndexableSkipList&) = delete;

  std::size_t length() const noexcept { return length_; }
  bool empty() const noexcept { return length_ == 0; }
  int height() const noexcept { return height_; }

  iterator begin() noexcept { return iterator(head_[0].next); }
  iterator end() noexcept { return iterator(); }
  const_iterator begin() const noexcept { return const_iterator(head_[0].next); }
  const_iterator end() const noexcept { return const_iterator(); }

  /// The value under `key`, or nullptr.
  const V* find(const K& key) const {
    const Node* n = findNode(key);
    return n ? &n->value_ : nullptr;
  }
  V* find(const K& key) {
    const Node* n = findNode(key);
    return n ? const_cast<V*>(&n->value_) : nullptr;
  }
  bool contains(const K& key) const { return findNode(key) != nullptr; }

  /// The node at `index` in key order; RangeError unless 0 <= index < length.
  const Node& nodeAt(std::size_t index) const { return *nodeAtIndex(index); }
  Node& nodeAt(std::size_t index) { return *nodeAtIndex(index); }
  const V& getAt(std::size_t index) const { return nodeAtIndex(index)->value_; }
  const K& keyAt(std::size_t index) const { return nodeAtIndex(index)->key_; }

  /// Stores `value` under `key`. Gives the value it replaced, or nothing when
  /// the key is new.
  std::optional<V> insert(K key, V value) {
    if (length_ == 0) return append(std::move(key), std::move(value));
    const int lastOrder = compare_(key, tail_[0]->key_);
    if (lastOrder > 0) return append(std::move(key), std::move(value));
    if (lastOrder == 0) return std::exchange(tail_[0]->value_, std::move(value));

    Path path;
    if (Node* existing = search(key, path)) return std::exchange(existing->value_, std::move(value));

    const int top = drawTopLevel(path);
    Node* node = Node::create(std::move(key), std::move(value), top + 1);
    Link* links = node->links();
    const std::ptrdiff_t position = path.position[0] + 1;
    for (int level = 0; level < height_; ++level) {
      Link& predecessor = linksOf(path.node[level])[level];
      if (level > top) {
        if (predecessor.next) {
          predecessor.next->links()[level].width += 1;
          ++tailPos_[level];
        }
        continue;
      }
      links[level].width = std::size_t(position - path.position[level]);
      links[level].next = predecessor.next;
      predecessor.next = node;
      if (Node* next = links[level].next) {
        next->links()[level].width = next->links()[level].width - links[level].width + 1;
        ++tailPos_[level];
      } else {
        tail_[level] = node;
        tailPos_[level] = position;
      }
    }
    ++length_;
    return std::nullopt;
  }

  /// Removes `key`; gives its value, or nothing when it was absent.
  std::optional<V> remove(const K& key) {
    Path path;
    Node* node = search(key, path);
    if (!node) return std::nullopt;
    const int top = node->levels_ - 1;
    Link* links = node->links();
    for (int level = 0; level < height_; ++level) {
      Link& predecessor = linksOf(path.node[level])[level];
      if (level > top) {
        if (predecessor.next) {
          predecessor.next->links()[level].width -= 1;
          --tailPos_[level];
        }
        continue;
      }
      predecessor.next = links[level].next;
      if (Node* next = links[level].next) {
        next->links()[level].width += links[level].width - 1;
        --tailPos_[level];
      } else {
        tail_[level] = path.node[level];
        tailPos_[level] = path.position[level];
      }
    }
    if (node->levels_ == height_ && height_ > 1 && head_[top].next == nullptr) --height_;
    --length_;
    std::optional<V> result(std::move(node->value_));
    Node::destroy(node);
    return result;
  }

  void clear() noexcept {
    Node* n = head_[0].next;
    while (n) {
      Node* next = n->links()[0].next;
      Node::destroy(n);
      n = next;
    }
    for (int level = 0; level < kMaxLevels; ++level) {
      head_[level] = Link{};
      tail_[level] = nullptr;
      tailPos_[level] = -1;
    }
    height_ = 1;
    length_ = 0;
  }

  /// Walks one level from the head, summing widths: each node met on that
  /// level with the position the widths give it. A checking aid for tests.
  std::vector<std::pair<K, std::size_t>> walkLevel(int level) const {
    std::vector<std::pair<K, std::size_t>> out;
    std::size_t sum = 0;
    for (const Node* n = head_[level].next; n; n = n->links()[level].next) {
      sum += n->links()[level].width;
      out.emplace_back(n->key_, sum - 1);
    }
    return out;
  }

 private:
  /// The predecessor of a key on every level in use (nullptr for the head)
  /// and that predecessor's position.
  struct Path {
    Node* node[kMaxLevels];
    std::ptrdiff_t position[kMaxLevels];
  };

  static std::uint64_t systemSeed() {
    std::random_device device;
    return (std::uint64_t(device()) << 32) ^ device();
  }

  Link* linksOf(Node* n) noexcept { return n ? n->links() : head_; }
  const Link* linksOf(const Node* n) const noexcept { return n ? n->links() : head_; }

  /// Moves right on each level while the next key is smaller than `key`.
  const Node* findNode(const K& key) const {
    const Link* links = head_;
    for (int level = height_ - 1; level >= 0; --level) {
      while (const Node* next = links[level].next) {
        const int order = compare_(key, next->key_);
        if (order == 0) return next;
        if (order < 0) break;
        links = next->links();
      }
    }
    return nullptr;
  }

  /// Fills `path` down to level 0 and gives the node holding `key`, if any.
  Node* search(const K& key, Path& path) {
    Node* current = nullptr;
    std::ptrdiff_t position = -1;
    Node* found = nullptr;
    for (int level = height_ - 1; level >= 0; --level) {
      while (Node* next = linksOf(current)[level].next) {
        const int order = compare_(next->key_, key);
        if (order >= 0) {
          if (order == 0) found = next;
          break;
        }
        position += std::ptrdiff_t(next->links()[level].width);
        current = next;
      }
      path.node[level] = current;
      path.position[level] = position;
    }
    return found;
  }

  /// Draws the new node's top level; a draw at or above the height takes the
  /// height itself and raises it by one (the head is then its predecessor on
  /// the new level).
  int drawTopLevel(Path& path) {
    // Bit i of one draw stands for the i-th fair coin: level rises while it is 0.
    int top = std::countr_zero(nextRandom() | (std::uint64_t(1) << (kMaxLevels - 1)));
    if (top >= height_) {
      top = height_;
      path.node[top] = nullptr;
      path.position[top] = -1;
      ++height_;
    }
    return top;
  }

  /// Inserts a key greater than every key present: its predecessor on every
  /// level is that level's last node.
  std::optional<V> append(K key, V value) {
    Path path;
    for (int level = 0; level < height_; ++level) {
      path.node[level] = tail_[level];
      path.position[level] = tailPos_[level];
    }
    const int top = drawTopLevel(path);
    Node* node = Node::create(std::move(key), std::move(value), top + 1);
    Link* links = node->links();
    const std::ptrdiff_t position = std::ptrdiff_t(length_);
    for (int level = 0; level <= top; ++level) {
      linksOf(path.node[level])[level].next = node;
      links[level].width = std::size_t(position - path.position[level]);
      tail_[level] = node;
      tailPos_[level] = position;
    }
    ++length_;
    return std::nullopt;
  }

  Node* nodeAtIndex(std::size_t index) const {
    if (index >= length_) {
      throw RangeError("Index out of range: " + std::to_string(index) + " (length " + std::to_string(length_) + ")");
    }
    const Link* links = head_;
    std::size_t remaining = index;
    for (int level = height_ - 1; level >= 0; --level) {
      while (const Node* next = links[level].next) {
        const std::size_t width = next->links()[level].width;
        if (width > remaining) break;
        remaining -= width;
        links = next->links();
      }
    }
    return links[0].next;
  }

  std::uint64_t nextRandom() noexcept {
    // splitmix64
    std::uint64_t z = (rngState_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }

  Compare compare_;
  Link head_[kMaxLevels];
  Node* tail_[kMaxLevels] = {};              // last node of each level; nullptr: the head
  std::ptrdiff_t tailPos_[kMaxLevels] = {};  // its position; -1 for the head
  int height_ = 1;
  std::size_t length_ = 0;
  std::uint64_t rngState_;
};

}  // namespace brimlo
