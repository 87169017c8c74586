#pragma once

#include <string>
#include <string_view>

namespace rorodir {

// A folder under the system's temporary folder, removed with its content.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }
  // Creates the folders of a relative path below this one; returns its path.
  std::string MakeFolder(const std::string& relative) const;
  // Writes a file (folders made as needed); returns its path.
  std::string WriteFile(const std::string& relative, std::string_view content) const;
  std::string ReadFile(const std::string& relative) const;

 private:
  std::string path_;
};

}  // namespace rorodir
