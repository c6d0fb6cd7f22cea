#include "market/ticker_scan.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace tw {
namespace {

constexpr int kMaxDepth = 128;  // deeper nesting is refused rather than recursed into

// A one-pass reader over JSON text. Every operation returns false on text
// that is not well-formed; the reader is then left where it stopped.
class Scanner {
 public:
  explicit Scanner(std::string_view s) : p_(s.data()), end_(s.data() + s.size()) {}

  void ws() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }
  bool atEnd() {
    ws();
    return p_ == end_;
  }
  char peek() {
    ws();
    return p_ < end_ ? *p_ : '\0';
  }
  bool consume(char c) {
    ws();
    if (p_ < end_ && *p_ == c) {
      ++p_;
      return true;
    }
    return false;
  }

  // A string token. out points into the text when the string has no escape,
  // else into buf, which holds the decoded text.
  bool string(std::string_view& out, std::string& buf) {
    if (!consume('"')) return false;
    const char* start = p_;
    while (p_ < end_) {
      unsigned char c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        out = std::string_view(start, static_cast<size_t>(p_ - start));
        ++p_;
        return true;
      }
      if (c == '\\') return escaped(start, out, buf);
      if (c < 0x20) return false;
      ++p_;
    }
    return false;
  }

  bool skipString() {
    std::string_view out;
    return string(out, scratch_);
  }

  // A number token; raw is its text.
  bool number(std::string_view& raw, bool& integral) {
    ws();
    const char* start = p_;
    integral = true;
    if (p_ < end_ && *p_ == '-') ++p_;
    if (p_ >= end_) return false;
    if (*p_ == '0') {
      ++p_;
    } else if (*p_ >= '1' && *p_ <= '9') {
      while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    } else {
      return false;
    }
    if (p_ < end_ && *p_ == '.') {
      integral = false;
      ++p_;
      if (!digits()) return false;
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      integral = false;
      ++p_;
      if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (!digits()) return false;
    }
    raw = std::string_view(start, static_cast<size_t>(p_ - start));
    return true;
  }

  bool literal(std::string_view word) {
    ws();
    if (static_cast<size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) return false;
    p_ += word.size();
    return true;
  }

  // Any value, checked and passed over.
  bool skipValue(int depth) {
    switch (peek()) {
      case '"': return skipString();
      case '{': return object(depth, [&](std::string_view) { return skipValue(depth + 1); });
      case '[': return array(depth);
      case 't': return literal("true");
      case 'f': return literal("false");
      case 'n': return literal("null");
      default: {
        std::string_view raw;
        bool integral;
        return number(raw, integral);
      }
    }
  }

  // An object: member(key) is called positioned at each value and must read
  // or skip it.
  template <typename F>
  bool object(int depth, F&& member) {
    if (depth > kMaxDepth || !consume('{')) return false;
    if (consume('}')) return true;
    for (;;) {
      std::string_view key;
      if (!string(key, keyBuf_)) return false;
      std::string keyCopy;
      if (key.data() == keyBuf_.data()) {  // decoded: keep it while the value is read
        keyCopy = keyBuf_;
        key = keyCopy;
      }
      if (!consume(':')) return false;
      if (!member(key)) return false;
      if (consume(',')) continue;
      return consume('}');
    }
  }

  bool array(int depth) {
    if (depth > kMaxDepth || !consume('[')) return false;
    if (consume(']')) return true;
    for (;;) {
      if (!skipValue(depth + 1)) return false;
      if (consume(',')) continue;
      return consume(']');
    }
  }

 private:
  const char* p_;
  const char* end_;
  std::string scratch_;
  std::string keyBuf_;

  bool digits() {
    const char* start = p_;
    while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    return p_ > start;
  }

  static int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  bool hex4(uint32_t& out) {
    if (end_ - p_ < 4) return false;
    out = 0;
    for (int i = 0; i < 4; ++i) {
      int v = hexValue(p_[i]);
      if (v < 0) return false;
      out = out * 16 + static_cast<uint32_t>(v);
    }
    p_ += 4;
    return true;
  }

  static void putUtf8(std::string& s, uint32_t cp) {
    if (cp < 0x80) {
      s += static_cast<char>(cp);
    } else if (cp < 0x800) {
      s += static_cast<char>(0xC0 | (cp >> 6));
      s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      s += static_cast<char>(0xE0 | (cp >> 12));
      s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      s += static_cast<char>(0xF0 | (cp >> 18));
      s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  // The slow path of string(): decodes from start into buf.
  bool escaped(const char* start, std::string_view& out, std::string& buf) {
    buf.assign(start, static_cast<size_t>(p_ - start));
    while (p_ < end_) {
      unsigned char c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        ++p_;
        out = buf;
        return true;
      }
      if (c < 0x20) return false;
      if (c != '\\') {
        buf += static_cast<char>(c);
        ++p_;
        continue;
      }
      if (++p_ >= end_) return false;
      char e = *p_++;
      switch (e) {
        case '"': buf += '"'; break;
        case '\\': buf += '\\'; break;
        case '/': buf += '/'; break;
        case 'b': buf += '\b'; break;
        case 'f': buf += '\f'; break;
        case 'n': buf += '\n'; break;
        case 'r': buf += '\r'; break;
        case 't': buf += '\t'; break;
        case 'u': {
          uint32_t cp;
          if (!hex4(cp)) return false;
          if (cp >= 0xD800 && cp < 0xDC00 && end_ - p_ >= 6 && p_[0] == '\\' && p_[1] == 'u') {
            const char* save = p_;
            p_ += 2;
            uint32_t low;
            if (hex4(low) && low >= 0xDC00 && low < 0xE000) {
              cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            } else {
              p_ = save;
              cp = 0xFFFD;
            }
          } else if (cp >= 0xD800 && cp < 0xE000) {
            cp = 0xFFFD;  // a lone surrogate
          }
          putUtf8(buf, cp);
          break;
        }
        default: return false;
      }
    }
    return false;
  }
};

// A captured text field of a message: absent, text, or some other type.
struct Field {
  enum Kind { Absent, Text, Other } kind = Absent;
  std::string_view text;
  std::string own;  // holds the text when it had escapes

  bool read(Scanner& s, int depth) {
    if (s.peek() == '"') {
      std::string_view v;
      if (!s.string(v, own)) return false;
      kind = Text;
      text = v;
      if (v.data() == own.data()) text = own;
      return true;
    }
    kind = Other;
    text = {};
    return s.skipValue(depth);
  }
  double number() const { return kind == Text ? parseDecimal(text).value_or(0.0) : 0.0; }
};

std::string_view cutSuffix(std::string_view sym, std::string_view suffix) {
  if (sym.size() > 3 && sym.size() >= suffix.size() && sym.substr(sym.size() - suffix.size()) == suffix)
    sym.remove_suffix(suffix.size());
  return sym;
}

// Makes the symbol outlive the fields that hold it.
std::string_view keep(std::string_view sym, const Field& f, std::string& scratch) {
  if (f.own.empty() || sym.data() < f.own.data() || sym.data() >= f.own.data() + f.own.size()) return sym;
  scratch.assign(sym);
  return scratch;
}

}  // namespace

std::optional<double> parseDecimal(std::string_view text) {
  const char* p = text.data();
  const char* end = p + text.size();
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  const char* digits = p;
  size_t count = 0;
  while (p < end && *p >= '0' && *p <= '9') ++p, ++count;
  if (p < end && *p == '.') {
    ++p;
    while (p < end && *p >= '0' && *p <= '9') ++p, ++count;
  }
  if (count == 0) return std::nullopt;
  if (p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    if (p < end && (*p == '+' || *p == '-')) ++p;
    const char* exp = p;
    while (p < end && *p >= '0' && *p <= '9') ++p;
    if (p == exp) return std::nullopt;
  }
  if (p != end) return std::nullopt;
  double value = 0;
  auto [ptr, ec] = std::from_chars(digits, end, value);
  if (ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
  return negative ? -value : value;
}

bool isJson(std::string_view text) {
  Scanner s(text);
  return s.skipValue(0) && s.atEnd();
}

std::optional<Tick> parseCoinbaseTicker(std::string_view msg, std::string& scratch) {
  Scanner s(msg);
  Field type, product, price, open, high, low, volume;
  bool ok = s.object(0, [&](std::string_view key) {
    Field* f = nullptr;
    switch (key.size()) {
      case 4: if (key == "type") f = &type; break;
      case 5: if (key == "price") f = &price; break;
      case 7: if (key == "low_24h") f = &low; break;
      case 8:
        if (key == "open_24h") f = &open;
        else if (key == "high_24h") f = &high;
        break;
      case 10:
        if (key == "product_id") f = &product;
        else if (key == "volume_24h") f = &volume;
        break;
      default: break;
    }
    return f ? f->read(s, 1) : s.skipValue(1);
  });
  if (!ok || !s.atEnd()) return std::nullopt;
  if (type.kind != Field::Text || type.text != "ticker") return std::nullopt;
  Tick t;
  if (product.kind == Field::Text) t.symbol = keep(cutSuffix(product.text, "-USD"), product, scratch);
  t.price = price.number();
  t.open = open.number();
  t.high = high.number();
  t.low = low.number();
  t.volume = volume.number();
  return t;
}

std::optional<Tick> parseBinanceTicker(std::string_view msg, std::string& scratch) {
  Scanner s(msg);
  if (s.peek() != '{') return std::nullopt;  // null or another type: no ticker either way
  Field sym, last, open, high, low, volume;
  // A text field may also be null; any other type fails the message.
  auto text = [&](Field& f) {
    if (s.peek() == 'n') {
      f.kind = Field::Absent;
      return s.literal("null");
    }
    if (s.peek() != '"') return false;
    return f.read(s, 2);
  };
  // An integer field: a number without fraction that fits 64 bits, or null.
  auto integer = [&]() {
    if (s.peek() == 'n') return s.literal("null");
    std::string_view raw;
    bool integral;
    if (!s.number(raw, integral) || !integral) return false;
    int64_t v;
    auto [ptr, ec] = std::from_chars(raw.data(), raw.data() + raw.size(), v);
    return ec == std::errc() && ptr == raw.data() + raw.size();
  };
  bool ok = s.object(0, [&](std::string_view key) {
    if (key != "data") return s.skipValue(1);
    if (s.peek() == 'n') return s.literal("null");
    if (s.peek() != '{') return false;
    return s.object(1, [&](std::string_view k) {
      if (k.size() != 1) return s.skipValue(2);
      switch (k[0]) {
        case 's': return text(sym);
        case 'c': return text(last);
        case 'o': return text(open);
        case 'h': return text(high);
        case 'l': return text(low);
        case 'v': return text(volume);
        case 'C':
        case 'O':
        case 'L': return integer();
        default: return s.skipValue(2);
      }
    });
  });
  if (!ok || !s.atEnd()) return std::nullopt;
  if (sym.kind != Field::Text || sym.text.empty()) return std::nullopt;
  Tick t;
  t.symbol = keep(cutSuffix(sym.text, "USDT"), sym, scratch);
  t.price = last.number();
  t.open = open.number();
  t.high = high.number();
  t.low = low.number();
  t.volume = volume.number();
  return t;
}

}  // namespace tw
