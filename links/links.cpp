#include "links/links.h"

#include "links/link_targets.h"

namespace tw {
namespace {

Quote lookUp(const LinkDeps& deps, const std::string& sym) {
  Quote q = deps.quoteOf ? deps.quoteOf(sym) : Quote{};
  if (q.Sym.empty()) q.Sym = sym;
  return q;
}

}  // namespace

std::string linkLabel(const LinkSettings& s, const Quote& q) {
  LinkChoice choice = linkFor(s, q.Kind);
  if (choice.target == "hts") return s.htsPath.empty() ? "" : "Open in " + htsName(s.htsPath) + " →";
  if (choice.target == "custom") return choice.custom.empty() ? "" : "Open my page ↗";
  const std::string* label = targetLabel(q.Kind, choice.target);
  return label ? "Open " + *label + " ↗" : "";
}

std::string linkLabel(const LinkDeps& deps, const std::string& sym) {
  return linkLabel(deps.settings(), lookUp(deps, sym));
}

void openLink(const LinkDeps& deps, const std::string& sym) {
  const LinkSettings s = deps.settings();
  const Quote q = lookUp(deps, sym);
  LinkChoice choice = linkFor(s, q.Kind);
  if (choice.target == "hts") {
    // With no program chosen nothing happens, and the card stays open.
    sendToHTS(HandOff{deps.shell, deps.os, deps.closeCard}, s.htsPath, q.Sym);
    return;
  }
  std::string url = linkURL(choice.target, choice.custom, q);
  if (!url.empty()) (void)deps.shell.openURL(url);
  if (deps.closeCard) deps.closeCard();
}

}  // namespace tw
