#pragma once
// The feed reader: RSS 0.9x, 1.0 and 2.0 and Atom documents as publishers
// really write them.
#include <string_view>
#include <vector>

#include "news/headline.h"
#include "platform/result.h"

namespace tw::news {

// Every item with a title, in document order: the RSS items (under the
// channel, or at the top as RSS 1.0 has them) first, then the Atom entries.
// Element names are matched without their namespace prefix.
//   title: the title's text, markup inside it read as its text, then clean
//   link:  RSS: link, or guid when link is empty; Atom: the href of the first
//          link whose rel is empty or "alternate"
//   date:  RSS: pubDate, else (Dublin Core) date; Atom: published, else updated
// Markup broken after the items still leaves the items before it. An error
// when the text is no feed at all (no XML element, or a root that is not
// rss, RDF or feed).
Result<std::vector<FeedItem>> readFeed(std::string_view body);

}  // namespace tw::news
