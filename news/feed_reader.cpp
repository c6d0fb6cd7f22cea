#include "news/feed_reader.h"

#include <pugixml.hpp>

#include <cstring>
#include <optional>

#include "news/dates.h"
#include "news/html_text.h"
#include "news/xml_prep.h"

namespace tw::news {
namespace {

// The element's name without its namespace prefix.
std::string_view localName(const pugi::xml_node& n) {
  std::string_view name = n.name();
  std::size_t colon = name.rfind(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

bool named(const pugi::xml_node& n, std::string_view local) {
  return n.type() == pugi::node_element && localName(n) == local;
}

// All the text inside an element, markup inside it read as its text. A walk
// without recursion: feeds can nest elements as deep as they like.
void appendText(const pugi::xml_node& n, std::string& out) {
  pugi::xml_node cur = n.first_child();
  while (cur) {
    const pugi::xml_node_type type = cur.type();
    if (type == pugi::node_pcdata || type == pugi::node_cdata) out += cur.value();
    if (type == pugi::node_element && cur.first_child()) {
      cur = cur.first_child();
      continue;
    }
    while (!cur.next_sibling()) {
      cur = cur.parent();
      if (cur == n) return;
    }
    cur = cur.next_sibling();
  }
}

// The text of an element that holds one piece of text and nothing else, as
// most do; nothing otherwise. Saves gathering it into a string of its own.
std::optional<std::string_view> soleText(const pugi::xml_node& n) {
  pugi::xml_node only = n.first_child();
  if (!only || only.next_sibling()) return std::nullopt;
  const pugi::xml_node_type type = only.type();
  if (type != pugi::node_pcdata && type != pugi::node_cdata) return std::nullopt;
  return std::string_view(only.value());
}

std::string textOf(const pugi::xml_node& n) {
  if (!n) return "";
  if (auto sole = soleText(n)) return std::string(*sole);
  std::string out;
  appendText(n, out);
  return out;
}

std::string_view trimSpace(std::string_view s) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

std::string trimmedText(const pugi::xml_node& n) {
  if (auto sole = soleText(n)) return validUtf8(trimSpace(*sole));
  return validUtf8(trimSpace(textOf(n)));
}

pugi::xml_node child(const pugi::xml_node& parent, std::string_view local) {
  for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
    if (named(c, local)) return c;
  return {};
}

// The text of the first child of that name that has any.
std::string firstText(const pugi::xml_node& parent, std::string_view local) {
  for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
    if (!named(c, local)) continue;
    std::string t = trimmedText(c);
    if (!t.empty()) return t;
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

// One pass over the item's children: its title (the first <title>, even
// when empty), and for link, guid, pubDate and date the first of each name
// that has any text.
void rssItem(const pugi::xml_node& n, std::vector<FeedItem>& out) {
  pugi::xml_node title;
  std::string link, guid, pubDate, date;
  auto take = [](std::string& into, const pugi::xml_node& c) {
    if (into.empty()) into = trimmedText(c);
  };
  for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element) continue;
    const std::string_view name = localName(c);
    if (name == "title") {
      if (!title) title = c;
    } else if (name == "link") {
      take(link, c);
    } else if (name == "guid") {
      take(guid, c);
    } else if (name == "pubDate") {
      take(pubDate, c);
    } else if (name == "date") {
      take(date, c);
    }
  }
  add(out, textOf(title), link.empty() ? std::move(guid) : std::move(link),
      pubDate.empty() ? std::move(date) : std::move(pubDate));
}

void atomEntry(const pugi::xml_node& n, std::vector<FeedItem>& out) {
  std::string link;
  for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
    if (!named(c, "link")) continue;
    std::string_view rel = trimSpace(c.attribute("rel").value());
    if (rel.empty() || rel == "alternate") {
      link = validUtf8(trimSpace(c.attribute("href").value()));
      break;
    }
  }
  std::string date = firstText(n, "published");
  if (date.empty()) date = firstText(n, "updated");
  add(out, textOf(child(n, "title")), std::move(link), std::move(date));
}

}  // namespace

Result<std::vector<FeedItem>> readFeed(std::string_view body) {
  std::string doc = numericEntities(toUtf8(body));
  pugi::xml_document xml;
  // Parsed in place: the document text is ours. A parse error leaves the
  // tree read up to the fault, which is all a feed broken after its items
  // needs.
  pugi::xml_parse_result parsed =
      xml.load_buffer_inplace(doc.data(), doc.size(), pugi::parse_default, pugi::encoding_utf8);
  pugi::xml_node root = xml.document_element();
  if (!root) {
    if (!parsed) return fail(std::string("not a feed: ") + parsed.description());
    return fail("not a feed: no XML element");
  }
  std::string_view rootName = localName(root);
  if (rootName != "rss" && rootName != "RDF" && rootName != "feed")
    return fail("not a feed: the document is <" + validUtf8(root.name()) + ">");

  std::vector<FeedItem> items;
  for (pugi::xml_node c = root.first_child(); c; c = c.next_sibling()) {
    if (named(c, "channel")) {
      for (pugi::xml_node i = c.first_child(); i; i = i.next_sibling())
        if (named(i, "item")) rssItem(i, items);
    } else if (named(c, "item")) {
      rssItem(c, items);
    }
  }
  for (pugi::xml_node c = root.first_child(); c; c = c.next_sibling())
    if (named(c, "entry")) atomEntry(c, items);
  return items;
}

}  // namespace tw::news
