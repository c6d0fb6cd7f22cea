#include "news/feed_reader.h"

#include "news/dates.h"
#include "news/html_text.h"
#include "news/markup_tree.h"
#include "news/xml_prep.h"

namespace tw::news {
namespace {

using Tree = MarkupTree;
constexpr uint32_t kNone = MarkupTree::kNone;

std::string_view trimSpace(std::string_view s) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

bool named(const Tree& t, uint32_t n, std::string_view local) {
  return t.node(n).element && MarkupTree::localName(t.node(n)) == local;
}

std::string trimmedText(const Tree& t, uint32_t n) { return validUtf8(trimSpace(t.textOf(n))); }

// The elements of that name an item's fields are read from: its children,
// or, when it has no child of the name (an element left open swallowed
// them), the first of its descendants that has.
std::vector<uint32_t> fieldElements(const Tree& t, uint32_t item, std::string_view local) {
  std::vector<uint32_t> out;
  for (uint32_t c = t.node(item).firstChild; c != kNone; c = t.node(c).next)
    if (named(t, c, local)) out.push_back(c);
  if (!out.empty()) return out;
  for (uint32_t c = t.node(item).firstChild; c != kNone; c = t.following(c, item))
    if (named(t, c, local)) {
      out.push_back(c);
      break;
    }
  return out;
}

// The text of the first of them that has any.
std::string firstText(const Tree& t, uint32_t item, std::string_view local) {
  for (uint32_t c : fieldElements(t, item, local)) {
    std::string text = trimmedText(t, c);
    if (!text.empty()) return text;
  }
  return "";
}

void add(std::vector<FeedItem>& out, std::string title, std::string link, std::string date) {
  FeedItem item;
  item.title = clean(title);
  if (item.title.empty()) return;
  item.link = std::move(link);
  item.time = parseWhen(date);
  item.date = std::move(date);
  out.push_back(std::move(item));
}

// Its title (the first <title>, even when empty), and for link, guid,
// pubDate and date the first of each name that has any text.
void rssItem(const Tree& t, uint32_t n, std::vector<FeedItem>& out) {
  auto titles = fieldElements(t, n, "title");
  std::string link = firstText(t, n, "link");
  if (link.empty()) link = firstText(t, n, "guid");
  std::string date = firstText(t, n, "pubDate");
  if (date.empty()) date = firstText(t, n, "date");
  add(out, titles.empty() ? "" : t.textOf(titles.front()), std::move(link), std::move(date));
}

void atomEntry(const Tree& t, uint32_t n, std::vector<FeedItem>& out) {
  std::string link;
  for (uint32_t c : fieldElements(t, n, "link")) {
    std::string_view rel = trimSpace(t.attribute(c, "rel"));
    if (rel.empty() || rel == "alternate") {
      link = validUtf8(trimSpace(t.attribute(c, "href")));
      break;
    }
  }
  std::string date = firstText(t, n, "published");
  if (date.empty()) date = firstText(t, n, "updated");
  auto titles = fieldElements(t, n, "title");
  add(out, titles.empty() ? "" : t.textOf(titles.front()), std::move(link), std::move(date));
}

}  // namespace

Result<FeedRead> readFeedDocument(std::string_view body) {
  const Tree t(numericEntities(toUtf8(body)));
  const uint32_t root = t.root();
  if (root == kNone) return fail("not a feed: no XML element");
  const std::string_view rootName = MarkupTree::localName(t.node(root));
  if (rootName != "rss" && rootName != "RDF" && rootName != "feed")
    return fail("not a feed: the document is <" + validUtf8(t.node(root).name) + ">");

  // Items wherever an element left open put them, but never an item inside
  // an item; only those read to their end (an item the text broke off in
  // is left out).
  FeedRead read;
  read.cutShort = t.cutShort();
  std::vector<uint32_t> rss, atom;
  uint32_t c = t.node(root).firstChild;
  while (c != kNone) {
    const bool item = named(t, c, "item"), entry = named(t, c, "entry");
    if (item || entry) {
      if (t.node(c).finished) (item ? rss : atom).push_back(c);
      // Past the item's inside: the next node after its subtree.
      uint32_t n = c;
      while (n != root && t.node(n).next == kNone) n = t.node(n).parent;
      c = n == root ? kNone : t.node(n).next;
      continue;
    }
    c = t.following(c, root);
  }
  for (uint32_t i : rss) rssItem(t, i, read.items);
  for (uint32_t e : atom) atomEntry(t, e, read.items);
  return read;
}

Result<std::vector<FeedItem>> readFeed(std::string_view body) {
  auto read = readFeedDocument(body);
  if (!read) return fail(read.error());
  return std::move(read->items);
}

}  // namespace tw::news
