#include "platform/terminal/size.h"

#include <algorithm>

namespace rorodir {
namespace {

// Words of `text` in lines of at most `width` characters; a word longer
// than the width is cut. '\1' joins words that belong on one line.
std::vector<std::string> Wrap(const std::string& text, size_t width) {
  std::vector<std::string> lines;
  std::string line;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(at, end - at);
    at = end + 1;
    std::replace(word.begin(), word.end(), '\1', ' ');
    if (word.size() > width) word.resize(width);
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines.push_back(line);
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

std::vector<NoticeLine> SizeNotice(int rows, int columns) {
  if (rows <= 0 || columns <= 0) return {};
  const std::string size = std::to_string(columns) + "\1x\1" + std::to_string(rows);
  std::vector<std::string> lines;
  for (const std::string& sentence : {std::string("Please make this terminal at least 80\1x\1" "25."),
                                      "It is " + size + " now.", std::string("Ctrl+C leaves.")}) {
    for (std::string& line : Wrap(sentence, static_cast<size_t>(columns))) lines.push_back(line);
  }
  // Too few rows even so: the request, then how to leave, as far as they go.
  if (static_cast<int>(lines.size()) > rows) lines.resize(static_cast<size_t>(rows));
  std::vector<NoticeLine> out;
  const int top = (rows - static_cast<int>(lines.size())) / 2;
  for (size_t i = 0; i < lines.size(); ++i) {
    const int column = (columns - static_cast<int>(lines[i].size())) / 2;
    out.push_back({top + static_cast<int>(i), std::max(0, column), lines[i]});
  }
  return out;
}

}  // namespace rorodir
