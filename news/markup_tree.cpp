#include "news/markup_tree.h"

#include <algorithm>
#include <array>

#include "news/html_text.h"

namespace tw::news {
namespace {

bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// A tag's name starts with a letter, "_" or ":" (or any non-ASCII byte).
bool nameStart(char c) {
  const auto b = static_cast<unsigned char>(c);
  return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || b == '_' || b == ':' || b >= 0x80;
}

// HTML's empty elements, met in feeds inside descriptions and titles
// written without their escaping. ("link" is one in HTML, not in RSS.)
bool emptyElement(std::string_view name) {
  static constexpr std::array<std::string_view, 12> kEmpty = {"br",    "hr",    "img",   "wbr",  "meta",  "input",
                                                              "area",  "base",  "col",   "embed", "source", "param"};
  for (std::string_view e : kEmpty)
    if (name.size() == e.size()) {
      bool same = true;
      for (size_t i = 0; i < e.size() && same; ++i) same = (name[i] | 0x20) == e[i];
      if (same) return true;
    }
  return false;
}

bool holdsItems(std::string_view local) {
  return local == "channel" || local == "feed" || local == "RDF" || local == "item" || local == "entry";
}

}  // namespace

std::string_view MarkupTree::localName(const Node& n) {
  std::string_view name = n.name;
  const size_t colon = name.rfind(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

uint32_t MarkupTree::add(Node n, uint32_t parent) {
  const auto index = static_cast<uint32_t>(nodes_.size());
  n.parent = parent;
  nodes_.push_back(std::move(n));
  if (parent != kNone) {
    Node& p = nodes_[parent];
    if (p.lastChild == kNone)
      p.firstChild = index;
    else
      nodes_[p.lastChild].next = index;
    p.lastChild = index;
  }
  return index;
}

std::string_view MarkupTree::decoded(std::string_view raw) {
  if (raw.find('&') == std::string_view::npos) return raw;
  return decoded_.emplace_back(unescapeHtml(raw));
}

void MarkupTree::closeFrom(size_t depth) {
  for (size_t k = depth; k < stack_.size(); ++k) nodes_[stack_[k]].finished = true;
  if (depth == 0 && !stack_.empty()) rootDone_ = true;
  stack_.resize(depth);
}

void MarkupTree::open(std::string_view name, size_t attributesFrom, bool empty) {
  if (stack_.empty() && (rootDone_ || root_ != kNone)) {  // past the root: no part of the document
    attributes_.resize(attributesFrom);
    return;
  }
  Node n;
  n.element = true;
  n.name = name;
  n.firstAttribute = static_cast<uint32_t>(attributesFrom);
  n.attributeCount = static_cast<uint32_t>(attributes_.size() - attributesFrom);
  const std::string_view local = localName(n);
  // A new item ends the one still open: its end tag was left out.
  if (local == "item" || local == "entry")
    for (size_t k = stack_.size(); k-- > 0;)
      if (localName(nodes_[stack_[k]]) == local) {
        closeFrom(k);
        break;
      }
  empty = empty || emptyElement(n.name) || stack_.size() >= kMaxDepth;
  const uint32_t index = add(n, stack_.empty() ? kNone : stack_.back());
  if (root_ == kNone) root_ = index;
  if (empty)
    nodes_[index].finished = true;
  else
    stack_.push_back(index);
}

void MarkupTree::close(std::string_view name) {
  for (size_t k = stack_.size(); k-- > 0;)
    if (nodes_[stack_[k]].name == name) {
      closeFrom(k);
      return;
    }
}

void MarkupTree::addText(std::string_view text) {
  if (stack_.empty() || text.empty()) return;
  Node n;
  n.text = text;
  add(n, stack_.back());
}

MarkupTree::MarkupTree(std::string document) : doc_(std::move(document)) {
  const std::string_view doc = doc_;
  const size_t end = doc.size();
  // Most documents have a node for every "<" or two.
  nodes_.reserve(std::min<size_t>(kMaxNodes, 2 * static_cast<size_t>(std::count(doc.begin(), doc.end(), '<')) + 1));
  size_t i = 0;
  bool cut = false;  // the text ended inside a tag, comment or section
  // The text before the next markup: a view of the document, unless a
  // comment or a literal "<" split it and it had to be joined.
  std::string_view pending;
  std::string joined;
  bool isJoined = false;
  auto pendingAppend = [&](std::string_view piece) {
    if (pending.empty() && !isJoined) {
      pending = piece;
    } else if (!isJoined && pending.data() + pending.size() == piece.data()) {
      pending = std::string_view(pending.data(), pending.size() + piece.size());  // still one run of the document
    } else {
      if (!isJoined) joined.assign(pending);
      joined.append(piece);
      isJoined = true;
    }
  };
  auto flushText = [&] {
    if (isJoined) {
      addText(decoded_.emplace_back(unescapeHtml(joined)));
    } else if (!pending.empty()) {
      addText(decoded(pending));
    }
    pending = {};
    joined.clear();
    isJoined = false;
  };
  while (i < end && !cut) {
    if (nodes_.size() >= kMaxNodes) {
      cut = true;
      break;
    }
    if (doc[i] != '<') {
      const size_t lt = doc.find('<', i);
      const size_t stop = lt == std::string_view::npos ? end : lt;
      pendingAppend(doc.substr(i, stop - i));
      i = stop;
      continue;
    }
    std::string_view rest = doc.substr(i);
    if (rest.substr(0, 4) == "<!--") {
      const size_t close = doc.find("-->", i + 4);
      if (close == std::string_view::npos) {
        cut = true;
        break;
      }
      i = close + 3;
      continue;
    }
    if (rest.substr(0, 9) == "<![CDATA[") {
      const size_t close = doc.find("]]>", i + 9);
      if (close == std::string_view::npos) {
        cut = true;
        break;
      }
      flushText();
      addText(doc.substr(i + 9, close - i - 9));
      i = close + 3;
      continue;
    }
    if (rest.substr(0, 2) == "<!" || rest.substr(0, 2) == "<?") {
      // A declaration or processing instruction; a DOCTYPE may hold a
      // bracketed internal subset with ">" inside.
      size_t j = i + 2;
      int brackets = 0;
      while (j < end && (doc[j] != '>' || brackets > 0)) {
        if (doc[j] == '[') ++brackets;
        if (doc[j] == ']' && brackets > 0) --brackets;
        ++j;
      }
      if (j >= end) {
        cut = true;
        break;
      }
      i = j + 1;
      continue;
    }
    const bool endTag = rest.size() > 1 && rest[1] == '/';
    const size_t nameAt = i + (endTag ? 2 : 1);
    if (nameAt >= end || !nameStart(doc[nameAt])) {
      pendingAppend(doc.substr(i, 1));  // no tag: "1 < 2"
      ++i;
      continue;
    }
    flushText();
    size_t j = nameAt;
    while (j < end && !space(doc[j]) && doc[j] != '>' && doc[j] != '/' && doc[j] != '<') ++j;
    const std::string_view name = doc.substr(nameAt, j - nameAt);
    if (endTag) {
      while (j < end && doc[j] != '>' && doc[j] != '<') ++j;
      if (j >= end) {
        cut = true;
        break;
      }
      close(name);
      i = doc[j] == '>' ? j + 1 : j;
      continue;
    }
    // Attributes, quoted or not, up to ">" or "/>"; a "<" ends the tag too
    // (its ">" was left out).
    const size_t attributesFrom = attributes_.size();
    bool empty = false;
    bool ended = false;
    while (j < end) {
      while (j < end && space(doc[j])) ++j;
      if (j >= end) break;
      if (doc[j] == '>') {
        ++j;
        ended = true;
        break;
      }
      if (doc[j] == '<') {
        ended = true;
        break;
      }
      if (doc[j] == '/') {
        ++j;
        if (j < end && doc[j] == '>') {
          ++j;
          empty = true;
          ended = true;
          break;
        }
        continue;
      }
      const size_t attrAt = j;
      while (j < end && !space(doc[j]) && doc[j] != '=' && doc[j] != '>' && doc[j] != '/' && doc[j] != '<') ++j;
      const std::string_view attrName = doc.substr(attrAt, j - attrAt);
      if (attrName.empty()) {  // a stray "=": passed over
        ++j;
        continue;
      }
      size_t k = j;
      while (k < end && space(doc[k])) ++k;
      std::string_view value;
      if (k < end && doc[k] == '=') {
        ++k;
        while (k < end && space(doc[k])) ++k;
        if (k < end && (doc[k] == '"' || doc[k] == '\'')) {
          const size_t close = doc.find(doc[k], k + 1);
          if (close == std::string_view::npos) {
            j = end;
            break;
          }
          value = decoded(doc.substr(k + 1, close - k - 1));
          j = close + 1;
        } else {
          const size_t valueAt = k;
          while (k < end && !space(doc[k]) && doc[k] != '>' && doc[k] != '<') ++k;
          value = decoded(doc.substr(valueAt, k - valueAt));
          j = k;
        }
      }
      attributes_.emplace_back(attrName, value);
    }
    if (!ended) {
      cut = true;
      break;
    }
    open(name, attributesFrom, empty);
    i = j;
  }
  if (!cut) flushText();
  // Whatever is still open was cut off by the end of the text.
  for (uint32_t open : stack_)
    if (holdsItems(localName(nodes_[open]))) cutShort_ = true;
}

std::string_view MarkupTree::attribute(uint32_t element, std::string_view name) const {
  const Node& n = nodes_[element];
  for (uint32_t a = n.firstAttribute; a < n.firstAttribute + n.attributeCount; ++a)
    if (attributes_[a].first == name) return attributes_[a].second;
  return {};
}

uint32_t MarkupTree::following(uint32_t i, uint32_t top) const {
  if (nodes_[i].firstChild != kNone) return nodes_[i].firstChild;
  while (i != top) {
    if (nodes_[i].next != kNone) return nodes_[i].next;
    i = nodes_[i].parent;
  }
  return kNone;
}

std::string MarkupTree::textOf(uint32_t element) const {
  const Node& n = nodes_[element];
  // Most elements hold one piece of text and nothing else.
  if (n.firstChild != kNone && n.firstChild == n.lastChild && !nodes_[n.firstChild].element)
    return std::string(nodes_[n.firstChild].text);
  std::string out;
  for (uint32_t c = n.firstChild == kNone ? kNone : n.firstChild; c != kNone; c = following(c, element))
    if (!nodes_[c].element) out += nodes_[c].text;
  return out;
}

}  // namespace tw::news
