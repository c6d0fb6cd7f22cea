#include "news/publishers.h"

namespace tw::news {
namespace {

// Each publisher's press-release, statistical-release or news feed.
const Publisher kPublishers[] = {
    {"Federal Reserve", "https://www.federalreserve.gov/feeds/press_all.xml"},
    {"European Central Bank", "https://www.ecb.europa.eu/rss/press.html"},
    {"US Treasury", "https://home.treasury.gov/news/press-releases/feed"},
    {"SEC", "https://www.sec.gov/news/pressreleases.rss"},
    {"Bureau of Labor Statistics", "https://www.bls.gov/feed/bls_latest.rss"},
    {"Bureau of Economic Analysis", "https://apps.bea.gov/rss/rss.xml"},
    {"Statistics Korea", "https://kostat.go.kr/boardRss.es?mid=a20108010000&bid=11771"},
    {"Office for National Statistics", "https://www.ons.gov.uk/releasecalendar?rss"},
    {"Bank of Korea", "https://www.bok.or.kr/portal/bbs/B0000552/news.rss?menuNo=200690"},
    {"Bank of Canada", "https://www.bankofcanada.ca/content_type/press-releases/feed/"},
    {"Reserve Bank of India", "https://www.rbi.org.in/pressreleases_rss.xml"},
    {"Commodity Futures Trading Commission", "https://www.cftc.gov/RSS/RSSGP/rssgp.xml"},
    {"CFTC Enforcement", "https://www.cftc.gov/RSS/RSSENF/rssenf.xml"},
    {"FDIC", "https://www.fdic.gov/news/press-releases/rss.xml"},
    {"Office of the Comptroller of the Currency", "https://www.occ.gov/rss/occ_news.xml"},
    {"US Census Bureau", "https://www.census.gov/economic-indicators/indicator.xml"},
    {"US Energy Information Administration", "https://www.eia.gov/rss/todayinenergy.xml"},
    // Two collections of the same site: data releases and the news items.
    {"Eurostat", "https://ec.europa.eu/eurostat/api/dissemination/catalogue/rss/en/statistics-update.rss"},
    {"Eurostat News", "https://ec.europa.eu/eurostat/api/dissemination/catalogue/rss/en/news.rss"},
    {"ESMA", "https://www.esma.europa.eu/rss.xml"},
    {"European Commission", "https://ec.europa.eu/commission/presscorner/api/rss?language=en"},
    {"ECB Banking Supervision", "https://www.bankingsupervision.europa.eu/rss/press.html"},
    {"Destatis", "https://www.destatis.de/SiteGlobals/Functions/RSSFeed/DE/RSSNewsfeed/Aktuell.xml"},
    {"INSEE", "https://www.insee.fr/en/rss/rss.xml"},
    {"Japan Financial Services Agency", "https://www.fsa.go.jp/fsaEnNewsList_rss2.xml"},
    {"Hong Kong Census and Statistics Department", "https://www.censtatd.gov.hk/en/rss/press_release.xml"},
    {"Reserve Bank of New Zealand", "https://www.rbnz.govt.nz/feeds/news"},
    {"Reserve Bank of Australia", "https://www.rba.gov.au/rss/rss-cb-media-releases.xml"},
    {"Statistics Canada", "https://www150.statcan.gc.ca/n1/rss/dai-quo/0-eng.atom"},
    {"Deutsche Bundesbank", "https://www.bundesbank.de/service/rss/en/633286/feed.rss"},
    {"Central Bank of the Republic of China (Taiwan)", "https://www.cbc.gov.tw/en/rss-302-2.xml"},
};

}  // namespace

std::string rebase(const std::string& address, const std::string& base) {
  std::size_t scheme = address.find("://");
  std::size_t path = scheme == std::string::npos ? 0 : address.find('/', scheme + 3);
  std::string rest = path == std::string::npos ? "/" : address.substr(path);
  std::string b = base;
  while (!b.empty() && b.back() == '/') b.pop_back();
  return b + rest;
}

std::vector<Publisher> builtinPublishers(const std::string& base) {
  std::vector<Publisher> out(std::begin(kPublishers), std::end(kPublishers));
  if (!base.empty())
    for (auto& p : out) p.address = rebase(p.address, base);
  return out;
}

}  // namespace tw::news
