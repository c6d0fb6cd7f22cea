#pragma once
// The feed reader: RSS 0.9x, 1.0 and 2.0 and Atom documents as publishers
// really write them.
#include <string_view>
#include <vector>

#include "news/headline.h"
#include "platform/result.h"

namespace tw::news {

// What the reader made of a document.
struct FeedRead {
  std::vector<FeedItem> items;
  // The text ended inside the channel or an item (a feed cut short): items
  // after the cut are missing, and the one it cut is left out.
  bool cutShort = false;
};

// Every item with a title, in document order: the RSS items (under the
// channel, at the top as RSS 1.0 has them, or wherever an element left open
// put them) first, then the Atom entries. Element names are matched without
// their namespace prefix. Markup errors are read past as browsers do (see
// news/markup_tree.h); every item read to its end is kept.
//   title: the title's text, markup inside it read as its text, then clean
//   link:  RSS: link, or guid when link is empty; Atom: the href of the first
//          link whose rel is empty or "alternate"
//   date:  RSS: pubDate, else (Dublin Core) date; Atom: published, else updated
// An error when the text is no feed at all (no element, or a root that is not
// rss, RDF or feed).
Result<FeedRead> readFeedDocument(std::string_view body);

// The items alone.
Result<std::vector<FeedItem>> readFeed(std::string_view body);

}  // namespace tw::news
