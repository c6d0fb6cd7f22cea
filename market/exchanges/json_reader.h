#pragma once
// A small, strict JSON reader for exchange answers. It parses a whole answer
// into one flat tape of nodes that point into the answer's text, so reading
// thousands of tickers costs no allocation per value; numbers and strings are
// converted only when read. Hostile input (deep nesting, bad syntax, huge
// numbers) gives a parse error, never a crash.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace tw::ex {

class JsonDoc;

// A view of one value of a parsed document, or of nothing (a missing key).
class JVal {
 public:
  JVal() = default;

  bool missing() const { return doc_ == nullptr; }
  bool isObject() const;
  bool isArray() const;
  bool isString() const;
  bool isNumber() const;
  bool isNull() const;
  bool isTrue() const;

  // Member of an object by key (the first one when repeated), else missing.
  JVal operator[](std::string_view key) const;
  // Element i of an array, else missing.
  JVal at(size_t i) const;
  // Elements of an array or members of an object; 0 otherwise.
  size_t size() const;

  // A string's decoded text, a number's text; "" for anything else.
  std::string str() const;
  // A string's text as written between its quotes (escapes undecoded), a number's text.
  std::string_view raw() const;
  // True when this is a string equal to text.
  bool is(std::string_view text) const;
  // A number, or a string holding exactly one decimal number; finite values only.
  std::optional<double> num() const;

  // Calls fn(JVal) for each element of an array.
  template <typename Fn>
  void each(Fn&& fn) const;
  // Calls fn(key, JVal) for each member of an object; key is decoded when it had escapes.
  template <typename Fn>
  void members(Fn&& fn) const;

 private:
  friend class JsonDoc;
  JVal(const JsonDoc* doc, uint32_t index) : doc_(doc), index_(index) {}
  const JsonDoc* doc_ = nullptr;
  uint32_t index_ = 0;
};

class JsonDoc {
 public:
  // Parses text (kept inside the document). Fails on any syntax error, on
  // nesting deeper than 128 levels and on trailing garbage.
  static Result<JsonDoc> parse(std::string text);

  JVal root() const { return JVal(this, 0); }

  JsonDoc(JsonDoc&&) noexcept;
  JsonDoc& operator=(JsonDoc&&) noexcept;
  JsonDoc(const JsonDoc&) = delete;
  JsonDoc& operator=(const JsonDoc&) = delete;
  ~JsonDoc();

  enum class Type : uint8_t { Null, False, True, Number, String, Array, Object };
  struct Node {
    Type type;
    bool escaped;    // strings: the text holds backslash escapes
    uint32_t end;    // index one past the last node of this value's subtree
    uint32_t count;  // elements or members
    uint32_t pos;    // offset of the text (strings: after the opening quote)
    uint32_t len;    // length of the text
  };

 private:
  friend class JVal;
  JsonDoc() = default;
  std::string text_;
  std::vector<Node> nodes_;
};

// Decodes the escapes of a JSON string's inner text.
std::string decodeJsonString(std::string_view raw);

template <typename Fn>
void JVal::each(Fn&& fn) const {
  if (!isArray()) return;
  const auto& nodes = doc_->nodes_;
  uint32_t i = index_ + 1, end = nodes[index_].end;
  while (i < end) {
    fn(JVal(doc_, i));
    i = nodes[i].end;
  }
}

template <typename Fn>
void JVal::members(Fn&& fn) const {
  if (!isObject()) return;
  const auto& nodes = doc_->nodes_;
  uint32_t i = index_ + 1, end = nodes[index_].end;
  while (i < end) {
    const auto& k = nodes[i];
    std::string_view rawKey(doc_->text_.data() + k.pos, k.len);
    if (k.escaped) {
      std::string key = decodeJsonString(rawKey);
      fn(std::string_view(key), JVal(doc_, i + 1));
    } else {
      fn(rawKey, JVal(doc_, i + 1));
    }
    i = nodes[i + 1].end;
  }
}

}  // namespace tw::ex
