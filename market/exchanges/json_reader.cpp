#include "market/exchanges/json_reader.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

namespace tw::ex {
namespace {

constexpr int kMaxDepth = 128;

class Parser {
 public:
  Parser(const std::string& text, std::vector<JsonDoc::Node>& nodes) : s_(text), nodes_(nodes) {}

  bool run() {
    if (s_.size() >= std::numeric_limits<uint32_t>::max()) return false;
    skipSpace();
    if (!value(0)) return false;
    skipSpace();
    return p_ == s_.size();
  }
  size_t where() const { return p_; }

 private:
  using Type = JsonDoc::Type;

  void skipSpace() {
    while (p_ < s_.size()) {
      char c = s_[p_];
      if (c != ' ' && c != '\n' && c != '\r' && c != '\t') break;
      ++p_;
    }
  }

  uint32_t push(Type t, uint32_t pos, uint32_t len, bool escaped = false) {
    nodes_.push_back(JsonDoc::Node{t, escaped, 0, 0, pos, len});
    return static_cast<uint32_t>(nodes_.size() - 1);
  }
  void close(uint32_t node) { nodes_[node].end = static_cast<uint32_t>(nodes_.size()); }

  bool literal(std::string_view word, Type t) {
    if (s_.compare(p_, word.size(), word) != 0) return false;
    close(push(t, static_cast<uint32_t>(p_), static_cast<uint32_t>(word.size())));
    p_ += word.size();
    return true;
  }

  bool string() {
    size_t start = ++p_;  // after the quote
    bool escaped = false;
    while (p_ < s_.size()) {
      unsigned char c = static_cast<unsigned char>(s_[p_]);
      if (c == '"') {
        close(push(Type::String, static_cast<uint32_t>(start), static_cast<uint32_t>(p_ - start), escaped));
        ++p_;
        return true;
      }
      if (c < 0x20) return false;
      if (c == '\\') {
        escaped = true;
        if (++p_ >= s_.size()) return false;
        char e = s_[p_];
        if (e == 'u') {
          if (p_ + 4 >= s_.size()) return false;
          for (int i = 1; i <= 4; ++i)
            if (!std::isxdigit(static_cast<unsigned char>(s_[p_ + i]))) return false;
          p_ += 4;
        } else if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) {
          return false;
        }
      }
      ++p_;
    }
    return false;
  }

  bool number() {
    size_t start = p_;
    if (s_[p_] == '-') ++p_;
    size_t digits = p_;
    while (p_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[p_]))) ++p_;
    if (p_ == digits) return false;
    if (p_ < s_.size() && s_[p_] == '.') {
      size_t frac = ++p_;
      while (p_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[p_]))) ++p_;
      if (p_ == frac) return false;
    }
    if (p_ < s_.size() && (s_[p_] == 'e' || s_[p_] == 'E')) {
      ++p_;
      if (p_ < s_.size() && (s_[p_] == '+' || s_[p_] == '-')) ++p_;
      size_t exp = p_;
      while (p_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[p_]))) ++p_;
      if (p_ == exp) return false;
    }
    close(push(Type::Number, static_cast<uint32_t>(start), static_cast<uint32_t>(p_ - start)));
    return true;
  }

  bool value(int depth) {
    if (p_ >= s_.size()) return false;
    switch (s_[p_]) {
      case '{': return object(depth + 1);
      case '[': return array(depth + 1);
      case '"': return string();
      case 't': return literal("true", Type::True);
      case 'f': return literal("false", Type::False);
      case 'n': return literal("null", Type::Null);
      default: return number();
    }
  }

  bool array(int depth) {
    if (depth > kMaxDepth) return false;
    uint32_t node = push(Type::Array, static_cast<uint32_t>(p_), 0);
    ++p_;
    skipSpace();
    uint32_t count = 0;
    if (p_ < s_.size() && s_[p_] == ']') {
      ++p_;
    } else {
      for (;;) {
        skipSpace();
        if (!value(depth)) return false;
        ++count;
        skipSpace();
        if (p_ >= s_.size()) return false;
        if (s_[p_] == ',') { ++p_; continue; }
        if (s_[p_] == ']') { ++p_; break; }
        return false;
      }
    }
    nodes_[node].count = count;
    close(node);
    return true;
  }

  bool object(int depth) {
    if (depth > kMaxDepth) return false;
    uint32_t node = push(Type::Object, static_cast<uint32_t>(p_), 0);
    ++p_;
    skipSpace();
    uint32_t count = 0;
    if (p_ < s_.size() && s_[p_] == '}') {
      ++p_;
    } else {
      for (;;) {
        skipSpace();
        if (p_ >= s_.size() || s_[p_] != '"' || !string()) return false;
        skipSpace();
        if (p_ >= s_.size() || s_[p_] != ':') return false;
        ++p_;
        skipSpace();
        if (!value(depth)) return false;
        ++count;
        skipSpace();
        if (p_ >= s_.size()) return false;
        if (s_[p_] == ',') { ++p_; continue; }
        if (s_[p_] == '}') { ++p_; break; }
        return false;
      }
    }
    nodes_[node].count = count;
    close(node);
    return true;
  }

  const std::string& s_;
  std::vector<JsonDoc::Node>& nodes_;
  size_t p_ = 0;
};

void appendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

uint32_t hex4(std::string_view s) {
  uint32_t v = 0;
  std::from_chars(s.data(), s.data() + 4, v, 16);
  return v;
}

std::optional<double> toDouble(std::string_view s) {
  if (s.empty()) return std::nullopt;
  double v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

}  // namespace

std::string decodeJsonString(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    char c = raw[i];
    if (c != '\\' || i + 1 >= raw.size()) {
      out += c;
      continue;
    }
    char e = raw[++i];
    switch (e) {
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'u': {
        if (i + 4 >= raw.size()) break;
        uint32_t cp = hex4(raw.substr(i + 1, 4));
        i += 4;
        if (cp >= 0xD800 && cp < 0xDC00 && i + 6 < raw.size() && raw[i + 1] == '\\' && raw[i + 2] == 'u') {
          uint32_t lo = hex4(raw.substr(i + 3, 4));
          if (lo >= 0xDC00 && lo < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
            i += 6;
          }
        }
        if (cp >= 0xD800 && cp < 0xE000) cp = 0xFFFD;  // a lone surrogate
        appendUtf8(out, cp);
        break;
      }
      default: out += e; break;  // \" \\ \/
    }
  }
  return out;
}

Result<JsonDoc> JsonDoc::parse(std::string text) {
  JsonDoc doc;
  doc.text_ = std::move(text);
  doc.nodes_.reserve(doc.text_.size() / 6 + 4);
  Parser parser(doc.text_, doc.nodes_);
  if (!parser.run()) return fail("not a JSON answer (error at byte " + std::to_string(parser.where()) + ")");
  return doc;
}

JsonDoc::JsonDoc(JsonDoc&&) noexcept = default;
JsonDoc& JsonDoc::operator=(JsonDoc&&) noexcept = default;
JsonDoc::~JsonDoc() = default;

bool JVal::isObject() const { return doc_ && doc_->nodes_[index_].type == JsonDoc::Type::Object; }
bool JVal::isArray() const { return doc_ && doc_->nodes_[index_].type == JsonDoc::Type::Array; }
bool JVal::isString() const { return doc_ && doc_->nodes_[index_].type == JsonDoc::Type::String; }
bool JVal::isNumber() const { return doc_ && doc_->nodes_[index_].type == JsonDoc::Type::Number; }
bool JVal::isNull() const { return doc_ && doc_->nodes_[index_].type == JsonDoc::Type::Null; }
bool JVal::isTrue() const { return doc_ && doc_->nodes_[index_].type == JsonDoc::Type::True; }

JVal JVal::operator[](std::string_view key) const {
  if (!isObject()) return {};
  const auto& nodes = doc_->nodes_;
  uint32_t i = index_ + 1, end = nodes[index_].end;
  while (i < end) {
    const auto& k = nodes[i];
    std::string_view rawKey(doc_->text_.data() + k.pos, k.len);
    if (k.escaped ? decodeJsonString(rawKey) == key : rawKey == key) return JVal(doc_, i + 1);
    i = nodes[i + 1].end;
  }
  return {};
}

JVal JVal::at(size_t n) const {
  if (!isArray()) return {};
  const auto& nodes = doc_->nodes_;
  uint32_t i = index_ + 1, end = nodes[index_].end;
  for (size_t k = 0; i < end; ++k) {
    if (k == n) return JVal(doc_, i);
    i = nodes[i].end;
  }
  return {};
}

size_t JVal::size() const {
  if (!isArray() && !isObject()) return 0;
  return doc_->nodes_[index_].count;
}

std::string_view JVal::raw() const {
  if (!isString() && !isNumber()) return {};
  const auto& n = doc_->nodes_[index_];
  return std::string_view(doc_->text_.data() + n.pos, n.len);
}

std::string JVal::str() const {
  if (isString()) {
    const auto& n = doc_->nodes_[index_];
    return n.escaped ? decodeJsonString(raw()) : std::string(raw());
  }
  if (isNumber()) return std::string(raw());
  return {};
}

bool JVal::is(std::string_view text) const {
  if (!isString()) return false;
  return doc_->nodes_[index_].escaped ? decodeJsonString(raw()) == text : raw() == text;
}

std::optional<double> JVal::num() const {
  if (isNumber()) return toDouble(raw());
  if (!isString() || doc_->nodes_[index_].escaped) return std::nullopt;
  std::string_view s = raw();
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  return toDouble(s);
}

}  // namespace tw::ex
