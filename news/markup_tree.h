#pragma once
// A forgiving reader of XML as feeds are really written: it builds the
// element tree of a document the way browsers and feed readers do, reading
// on past the faults an XML parser stops at.
//   - "<" that starts no tag ("1 < 2") is text; "&" that starts no reference
//     is text; named references are the HTML ones.
//   - attribute values may be unquoted (href=https://x.example/a).
//   - an end tag closes the open element of its name and those inside it;
//     an end tag with no open element of its name is passed over.
//   - a start tag of item or entry closes an open item or entry (the end tag
//     that was left out); HTML's empty elements (br, img, hr, ...) hold
//     nothing.
// The one thing it cannot read past is the end of the text: a document cut
// short leaves its open elements unfinished, and says so.
// Hostile markup stays cheap: elements nested deeper than kMaxDepth hold
// nothing (their content goes to the deepest one), and reading stops after
// kMaxNodes nodes, as if the text ended there.
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace tw::news {

class MarkupTree {
 public:
  static constexpr uint32_t kNone = UINT32_MAX;
  // Feeds nest a dozen deep; a 4 MiB feed of real items has some 50,000 nodes.
  static constexpr size_t kMaxDepth = 256;
  static constexpr size_t kMaxNodes = 400'000;

  // Names and texts are views into the document or into text the tree
  // decoded; both live as long as the tree.
  struct Node {
    bool element = false;
    // Elements only: closed by an end tag, by the end tag of an element
    // around it, by the next item, or as an empty element. False for those
    // still open where the text ended.
    bool finished = false;
    std::string_view name;  // element name as written, prefix included
    std::string_view text;  // text nodes: the decoded text (CDATA as it is)
    uint32_t firstAttribute = 0, attributeCount = 0;  // in attributes_
    uint32_t parent = kNone, firstChild = kNone, lastChild = kNone, next = kNone;
  };

  // Reads a UTF-8 document.
  explicit MarkupTree(std::string doc);
  MarkupTree(const MarkupTree&) = delete;
  MarkupTree& operator=(const MarkupTree&) = delete;

  // The document's first top-level element; kNone when it has none.
  uint32_t root() const { return root_; }
  const Node& node(uint32_t i) const { return nodes_[i]; }
  // The text ended inside an element that holds items (channel, feed, RDF)
  // or inside an item or entry: what came after the cut is missing.
  bool cutShort() const { return cutShort_; }

  // The element's name without its namespace prefix.
  static std::string_view localName(const Node& n);
  // The value of an attribute by its name as written; "" when absent.
  std::string_view attribute(uint32_t element, std::string_view name) const;
  // All the text inside an element, markup inside it read as its text.
  std::string textOf(uint32_t element) const;
  // The next node after i in document order within the subtree of top
  // (children first); kNone past its end.
  uint32_t following(uint32_t i, uint32_t top) const;

 private:
  using Attribute = std::pair<std::string_view, std::string_view>;
  uint32_t add(Node n, uint32_t parent);
  void open(std::string_view name, size_t attributesFrom, bool empty);
  void close(std::string_view name);
  void closeFrom(size_t depth);
  void addText(std::string_view text);
  // A view of raw text with its references decoded, kept by the tree.
  std::string_view decoded(std::string_view raw);

  const std::string doc_;
  std::deque<std::string> decoded_;  // texts that differ from the document's bytes
  std::vector<Node> nodes_;
  std::vector<Attribute> attributes_;
  std::vector<uint32_t> stack_;  // the open elements, outermost first
  uint32_t root_ = kNone;
  bool rootDone_ = false;  // the root element was closed: later markup is no part of it
  bool cutShort_ = false;
};

}  // namespace tw::news
