#pragma once

// A short text of a tree item, held in the item up to 30 bytes and on the heap beyond. A
// node's column-1 text ("Number (address)") is nearly always longer than a std::string
// holds in place, and a fill makes one per item, the copies below bandwidth groups included.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>

class CItemText {
 public:
  CItemText() noexcept {
    m_bytes[0] = '\0';
    SetTag(0);
  }
  CItemText(std::string_view text) : CItemText() { Assign(text); }           // NOLINT: a text
  CItemText(const char* text) : CItemText(std::string_view(text)) {}         // NOLINT: a text
  CItemText(const std::string& text) : CItemText(std::string_view(text)) {}  // NOLINT
  CItemText(const CItemText& other) : CItemText() { Assign(other.View()); }
  CItemText(CItemText&& other) noexcept : CItemText() { Take(other); }
  ~CItemText() { Release(); }

  CItemText& operator=(const CItemText& other) {
    if (this != &other) Assign(other.View());
    return *this;
  }
  CItemText& operator=(CItemText&& other) noexcept {
    if (this != &other) {
      Release();
      Take(other);
    }
    return *this;
  }
  CItemText& operator=(std::string_view text) {
    Assign(text);
    return *this;
  }
  CItemText& operator=(const std::string& text) { return *this = std::string_view(text); }
  CItemText& operator=(const char* text) { return *this = std::string_view(text); }

  // The parts one after another.
  void Assign(std::initializer_list<std::string_view> parts) {
    size_t size = 0;
    const std::string_view own = View();
    for (std::string_view part : parts) {
      // A part of this very text is copied out before the text is rewritten.
      if (!part.empty() && part.data() >= own.data() && part.data() <= own.data() + own.size()) {
        std::string whole;
        for (std::string_view p : parts) whole.append(p);
        Assign({std::string_view(whole)});
        return;
      }
      size += part.size();
    }
    char* out = Room(size);
    for (std::string_view part : parts) {
      if (!part.empty()) std::memcpy(out, part.data(), part.size());
      out += part.size();
    }
    *out = '\0';
  }
  void Assign(std::string_view text) { Assign({text}); }
  void clear() { Assign(std::string_view()); }

  std::string_view View() const {
    if (OnHeap()) {
      const Heap heap = GetHeap();
      return std::string_view(heap.text, heap.size);
    }
    return std::string_view(m_bytes, Tag());
  }
  operator std::string_view() const { return View(); }  // NOLINT: read as a text
  std::string str() const { return std::string(View()); }
  const char* c_str() const { return OnHeap() ? GetHeap().text : m_bytes; }
  size_t size() const { return OnHeap() ? GetHeap().size : size_t(Tag()); }
  bool empty() const { return size() == 0; }

  friend bool operator==(const CItemText& a, const CItemText& b) { return a.View() == b.View(); }
  friend bool operator==(const CItemText& a, std::string_view b) { return a.View() == b; }
  friend bool operator==(const CItemText& a, const char* b) { return a.View() == b; }
  friend bool operator==(const CItemText& a, const std::string& b) { return a.View() == b; }
  friend std::string operator+(const std::string& a, const CItemText& b) {
    return a + std::string(b.View());
  }
  friend std::ostream& operator<<(std::ostream& out, const CItemText& text) {
    return out << text.View();
  }

 private:
  // 32 bytes, as a std::string: up to 30 bytes of text and its end mark in place, the last
  // byte the inline length or kHeap; on the heap, the block, its size and room in front.
  static constexpr size_t kInline = 30;
  static constexpr uint8_t kHeap = 0xff;
  struct Heap {
    char* text;
    uint32_t size;
    uint32_t capacity;
  };

  uint8_t Tag() const { return uint8_t(m_bytes[31]); }
  void SetTag(uint8_t tag) { m_bytes[31] = char(tag); }
  bool OnHeap() const { return Tag() == kHeap; }
  Heap GetHeap() const {
    Heap heap;
    std::memcpy(&heap, m_bytes, sizeof heap);
    return heap;
  }
  void SetHeap(const Heap& heap) { std::memcpy(m_bytes, &heap, sizeof heap); }
  void Release() {
    if (OnHeap()) delete[] GetHeap().text;
    SetTag(0);
    m_bytes[0] = '\0';
  }
  // Room for `size` bytes and the end mark; the old text is gone.
  char* Room(size_t size) {
    if (size <= kInline) {
      Release();
      SetTag(uint8_t(size));
      return m_bytes;
    }
    Heap heap = OnHeap() ? GetHeap() : Heap{nullptr, 0, 0};
    if (heap.text == nullptr || heap.capacity < size) {
      char* text = new char[size + 1];
      Release();
      heap = {text, 0, uint32_t(size)};
      SetTag(kHeap);
    }
    heap.size = uint32_t(size);
    SetHeap(heap);
    return heap.text;
  }
  void Take(CItemText& other) {
    std::memcpy(m_bytes, other.m_bytes, sizeof m_bytes);
    other.SetTag(0);
    other.m_bytes[0] = '\0';
  }

  alignas(8) char m_bytes[32];
};

static_assert(sizeof(CItemText) == 32, "an item text takes the room of a std::string");
