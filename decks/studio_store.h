#pragma once
// The deck store: the deck folder, the published lines and the current
// layout. Created once at start-up with its first layout already computed;
// the lines change only when the studio publishes, the layout only through
// relayout. Readers get copies taken under the store's mutex.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "decks/layout.h"
#include "decks/line_info.h"
#include "decks/studio_line.h"
#include "platform/clock.h"

namespace tw {

class StudioStore {
 public:
  explicit StudioStore(std::string folder) : dir(std::move(folder)) {}

  // The deck folder: "lines.json" and "studio.json" live here.
  const std::string dir;

  // Copies under the mutex.
  std::vector<LineInfo> layout() const;
  std::vector<StudioLine> lines() const;
  // Coins to stream: the layout's "c:" keys without the prefix, each once.
  std::vector<std::string> coins() const;
  // Stocks to poll: the layout's "s:" keys with market and name.
  std::vector<StockSym> stocks() const;

  // When the studio last saved its document (in memory only); zero until then.
  WallTime lastStudioSave() const;
  void noteStudioSave(WallTime t);

  std::string linesPath() const;
  std::string studioPath() const;

  // Guards published and current. Taken before the news store's and the
  // quote store's locks, never after.
  mutable std::mutex mu;
  std::vector<StudioLine> published;  // as last published, in stored order
  std::vector<LineInfo> current;      // the layout
  uint64_t publishCount = 0;          // publishes that changed the lines

  // Orders the writes of "lines.json": a publish writes only when no later
  // one has written already, so the file always ends as the newest lines.
  std::mutex linesWriteMu;
  uint64_t linesWritten = 0;  // guarded by linesWriteMu

 private:
  mutable std::mutex saveMu_;
  WallTime lastSave_{};
};

// The store of the deck folder under configDir ("Tickwell" in the working
// folder when there is none): reads "lines.json" (a missing, unreadable or
// malformed file leaves no lines) and computes the first layout without
// market rows, stocks or news.
std::shared_ptr<StudioStore> newStudioStore(const std::string& configDir);

// Largest "lines.json" read; a larger file counts as unreadable.
inline constexpr size_t kMaxLinesFile = 32u << 20;

}  // namespace tw
