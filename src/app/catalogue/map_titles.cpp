#include "app/catalogue/map_titles.h"

#include <algorithm>
#include <optional>

#include "app/catalogue/map_scan.h"
#include "gamefiles/bsp_file.h"
#include "gamefiles/entities.h"
#include "platform/cp437.h"
#include "platform/disk/dos_names.h"
#include "platform/disk/host_file.h"

namespace rorodir {
namespace {

constexpr char kEsc = '\x1b';

bool IsStringIntroducer(char c) { return c == ']' || c == 'P' || c == 'X' || c == '^' || c == '_'; }

// Where an escape sequence ends, given its introducer (the byte after ESC)
// and where the bytes after the introducer start: a control sequence runs
// to its final byte, a control string (OSC, DCS, ...) to BEL or ST, any
// other to the byte that ends it. A sequence cut short runs to the end, or
// to the first byte that cannot belong to it.
size_t PastSequence(std::string_view text, char introducer, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const auto skip = [&](uint8_t low, uint8_t high) {
    while (at < text.size() && byte(at) >= low && byte(at) <= high) ++at;
  };
  if (introducer == '[') {
    skip(0x30, 0x3F);
    skip(0x20, 0x2F);
    if (at < text.size() && byte(at) >= 0x40 && byte(at) <= 0x7E) ++at;
    return at;
  }
  if (IsStringIntroducer(introducer)) {
    for (; at < text.size(); ++at) {
      if (text[at] == '\a') return at + 1;
      const bool twoByteEnd = at + 1 < text.size() && ((text[at] == kEsc && text[at + 1] == '\\') ||
                                                       (text[at] == '\xc2' && text[at + 1] == '\x9c'));
      if (twoByteEnd) return at + 2;
    }
    return at;
  }
  // ESC, intermediates, a final byte: the introducer is the first of them.
  --at;
  skip(0x20, 0x2F);
  if (at < text.size() && byte(at) >= 0x30 && byte(at) <= 0x7E) ++at;
  return at;
}

// The introducer a C1 control written in UTF-8 (C2 80 to C2 9F) stands for
// after ESC, when it opens a sequence; 0 otherwise.
char C1Introducer(std::string_view text, size_t at) {
  if (at + 1 >= text.size() || text[at] != '\xc2') return 0;
  switch (text[at + 1]) {
    case '\x9b': return '[';
    case '\x9d': return ']';
    case '\x90': return 'P';
    case '\x98': return 'X';
    case '\x9e': return '^';
    case '\x9f': return '_';
    default: return 0;
  }
}

}  // namespace

Text CleanTitle(std::string_view raw) {
  // The first line: the engines turn a backslash and n into a line end.
  std::string_view line = raw;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\n' || line[i] == '\r' ||
        (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == 'n')) {
      line = line.substr(0, i);
      break;
    }
  }
  Text title;
  size_t at = 0;
  while (at < line.size()) {
    if (line[at] == kEsc) {
      at = at + 1 < line.size() ? PastSequence(line, line[at + 1], at + 2) : at + 1;
      continue;
    }
    if (const char introducer = C1Introducer(line, at)) {
      at = PastSequence(line, introducer, at + 2);
      continue;
    }
    const auto byte = static_cast<uint8_t>(line[at]);
    uint8_t code = 0;
    if (byte < 0x80) {
      code = byte;
      ++at;
    } else {
      const size_t start = at;
      if (const std::optional<char32_t> ch = DecodeUtf8(line, at)) {
        // A character the code page lacks is dropped rather than guessed at.
        code = UnicodeToCp437(*ch).value_or(0);
      } else {
        // In the games such a byte is a letter of the alternate colour: the
        // letter of its low seven bits.
        at = start + 1;
        code = byte & 0x7F;
      }
    }
    if (code == '\t') code = ' ';
    if (code < 0x20 || code == 0x7F) continue;
    title += code == '"' ? '\'' : static_cast<char>(code);
  }
  const size_t first = title.find_first_not_of(' ');
  if (first == Text::npos) return {};
  title = title.substr(first, kMaxTitle);
  title.erase(title.find_last_not_of(' ') + 1);
  return title;
}

Text MapTitle(std::string_view entities) {
  const std::optional<std::string_view> message = WorldspawnMessage(entities);
  return message ? CleanTitle(*message) : Text();
}

Text TitleOf(const MapFacts& facts) { return CleanTitle(facts.message.value_or("")); }

Text BspTitle(ByteSource& bsp) {
  const std::optional<std::string> entities = ReadEntityLump(bsp);
  return entities ? MapTitle(*entities) : Text();
}

std::optional<std::string> ReadLooseEntityLump(const HostFolderFiles& folder, const std::string& name) {
  std::optional<HostFolderFiles::Start> start = folder.ReadStart(name, kEntityLumpFirstRead);
  if (!start) return std::nullopt;
  if (!start->rest) {
    // The whole map is in hand.
    MemorySource whole(start->first);
    return ReadEntityLump(whole);
  }
  // The first bytes are in hand: only what lies past them is read.
  return LumpAfterFirstRead(std::optional<std::string>(std::move(start->first)), *start->rest);
}

std::optional<MapFacts> ReadLooseMapFacts(const HostFolderFiles& folder, const std::string& name,
                                          GameEngine game) {
  std::optional<HostFolderFiles::Start> start = folder.ReadStart(name, kLooseFactsFirstRead);
  if (!start) return std::nullopt;
  if (!start->rest) {
    MemorySource whole(start->first);
    return ReadMapFacts(whole, game);
  }
  return MapFactsAfterFirstRead(std::optional<std::string>(std::move(start->first)), *start->rest, game);
}

LooseTitles::LooseTitles(const FolderLongNames& folder) : listing_(folder.listing()) {
  if (!listing_) return;
  folder_ = HostFolderFiles::Open(folder.hostFolder());
  // Listed a moment ago: gone now, it was moved meanwhile.
  if (!folder_) ThrowMapFolderChanged(folder.hostFolder());
}

Text LooseTitles::Of(const Text& shortName) const {
  if (const auto known = knownTitles_.find(shortName); known != knownTitles_.end()) return known->second;
  if (!listing_ || !folder_) return {};
  const std::optional<std::string> hostName = HostNameOf(shortName);
  if (!hostName) return {};
  const std::optional<std::string> entities = ReadLooseEntityLump(*folder_, *hostName);
  // A listed map gone from its folder has lost no title: the list would
  // be made from a folder that is not the one listed.
  if (!entities && !folder_->Holds(*hostName)) ThrowMapFolderChanged();
  return entities ? MapTitle(*entities) : Text();
}

void LooseTitles::KnowTitle(const Text& shortName, Text title) {
  knownTitles_.insert_or_assign(shortName, std::move(title));
}

std::optional<std::string> LooseTitles::HostNameOf(const Text& shortName) const {
  if (!listing_ || !folder_) return std::nullopt;
  const DosEntry* entry = listing_->ByShortName(shortName);
  if (entry == nullptr) return std::nullopt;
  return std::string(entry->hostName());
}

}  // namespace rorodir
