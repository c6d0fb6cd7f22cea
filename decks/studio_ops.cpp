// The studio's back-end operations: its own document, publishing the six
// line slots, and exporting a deck to a file or the clipboard.
#include "decks/studio_ops.h"

#include "base/log.h"
#include "decks/decks.h"
#include "decks/studio_store.h"
#include "platform/files.h"

namespace tw {

namespace {

bool isNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

bool isJsonObject(const std::string& text) {
  size_t first = text.find_first_not_of(" \t\r\n");
  return first != std::string::npos && text[first] == '{' && !jsonBeyondLimits(text, kMaxStudioFile) &&
         Json::accept(text);
}

}  // namespace

std::string deckFileName(std::string_view deckName) {
  std::string out;
  bool inRun = false;
  for (char c : deckName) {
    if (isNameChar(c)) {
      out.push_back(c);
      inRun = false;
    } else if (!inRun) {
      out.push_back('-');
      inRun = true;
    }
  }
  size_t first = out.find_first_not_of('-');
  if (first == std::string::npos) return "deck.deck";
  size_t last = out.find_last_not_of('-');
  return out.substr(first, last - first + 1) + ".deck";
}

std::string withDeckExtension(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  size_t dot = path.rfind('.');
  std::string ext;
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) ext = path.substr(dot);
  std::string lower = ext;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower == ".deck" ? path : path + ".deck";
}

Result<std::string> Decks::studioLoad() {
  auto read = readFileIfAny(deps_.studio->studioPath(), kMaxStudioFile);
  studioUnread_ = !read;
  if (!read) {
    logLine("studio.json: " + read.error());
    return fail(read.error());
  }
  // The document is the page's own; a text that is not even a JSON object
  // was spoilt outside the program, which the log should tell.
  if (read->has_value() && !(*read)->empty() && !isJsonObject(**read))
    logLine("studio.json: not a JSON object — handed to the studio as it is");
  return read->value_or("");
}

Result<void> Decks::studioSave(const std::string& document) {
  StudioStore& sd = *deps_.studio;
  // A document the next load would refuse is not written: the stored one
  // stays, and the page hears why.
  if (document.size() > kMaxStudioFile) {
    logLine("studio.json: a save larger than the file's cap was not written");
    return fail(kStudioTooLarge);
  }
  // The page's document is always one JSON object. Anything else (an empty
  // or cut-off text, text that is not valid Unicode) would replace the
  // user's whole studio with nothing, so it is kept out.
  if (!isJsonObject(document)) {
    logLine("studio.json: a save that is not a studio document was not written");
    return fail(kNotAStudioDocument);
  }
  // Never over a document the page could not read, or one that cannot be
  // read now: it may be the user's whole studio, only out of reach for a while.
  if (studioUnread_) {
    logLine("studio.json: not saved, for the stored document could not be read");
    return {};
  }
  if (auto there = readFileIfAny(sd.studioPath(), kMaxStudioFile); !there) {
    logLine("studio.json: not saved: " + there.error());
    return {};
  }
  (void)makeDirs(sd.dir);
  if (auto written = writeFileAtomic(sd.studioPath(), document); !written) {
    logLine("studio.json: " + written.error());
    return {};
  }
  sd.noteStudioSave(deps_.clock ? deps_.clock->now() : std::chrono::system_clock::now());
  return {};
}

Result<void> Decks::studioPublish(std::vector<StudioLine> lines) {
  StudioStore& sd = *deps_.studio;
  if (auto bad = checkLines(lines); !bad) return bad;
  const std::string text = linesText(lines);
  // The next start reads no larger file: such lines would be lost with every deck.
  if (text.size() > kMaxLinesFile) return fail(kLinesTooLarge);
  uint64_t mine;
  {
    std::lock_guard lock(sd.mu);
    const bool differ = text != linesText(sd.published);
    sd.published = std::move(lines);
    if (!differ) return {};
    mine = ++sd.publishCount;
  }
  {
    // Two publishes racing to the file: the older one is not written after the newer.
    std::lock_guard lock(sd.linesWriteMu);
    if (mine > sd.linesWritten) {
      (void)makeDirs(sd.dir);
      if (auto written = writeFileAtomic(sd.linesPath(), text); !written) logLine("lines.json: " + written.error());
      sd.linesWritten = mine;
    }
  }
  relayout();
  return {};
}

Result<std::string> Decks::saveDeck(const std::string& name, const std::string& content) {
  auto chosen = deps_.shell->saveFileDialog(deckFileName(name), FileFilter{"Tickwell deck", {"*.deck"}});
  if (!chosen) return fail(chosen.error());
  if (!chosen->has_value() || (*chosen)->empty()) return std::string();  // cancelled
  std::string path = withDeckExtension(**chosen);
  if (auto written = writeFileAtomic(path, content); !written) return fail(written.error());
  return path;
}

void Decks::copyText(const std::string& text) { deps_.shell->setClipboard(text); }

}  // namespace tw
