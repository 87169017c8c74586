#pragma once

// Small pack files and compiled-map headers built in memory: PACK files
// byte by byte, ZIP archives through libzip itself, BSP files of each
// format with an entity lump.

#include <unistd.h>
#include <zip.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace rorodir::testing {

using NamedFile = std::pair<std::string, std::string>;  // name, bytes

inline void PutLe32(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

inline void SetLe32(std::string& out, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// "PACK", directory offset and length, the files' bytes, then the
// directory of 64-byte entries.
inline std::string PackFile(const std::vector<NamedFile>& files) {
  std::string body;
  std::string directory;
  for (const auto& [name, bytes] : files) {
    std::string entry = name.substr(0, 55);
    entry.resize(56, '\0');
    PutLe32(entry, static_cast<uint32_t>(12 + body.size()));
    PutLe32(entry, static_cast<uint32_t>(bytes.size()));
    directory += entry;
    body += bytes;
  }
  std::string pack = "PACK";
  PutLe32(pack, static_cast<uint32_t>(12 + body.size()));
  PutLe32(pack, static_cast<uint32_t>(directory.size()));
  return pack + body + directory;
}

// A ZIP archive written by libzip; compressed (deflate) or stored.
inline std::string ZipFile(const std::vector<NamedFile>& files, bool compressed = true) {
  char path[] = "/tmp/rorodir-zip-XXXXXX";
  const int fd = ::mkstemp(path);
  if (fd < 0) throw std::runtime_error("mkstemp");
  ::close(fd);
  int error = 0;
  zip_t* archive = zip_open(path, ZIP_TRUNCATE, &error);
  if (archive == nullptr) throw std::runtime_error("zip_open");
  for (const auto& [name, bytes] : files) {
    // libzip frees the copy with the archive (an empty buffer it never owns).
    void* copy = bytes.empty() ? nullptr : std::malloc(bytes.size());
    if (copy != nullptr) std::copy(bytes.begin(), bytes.end(), static_cast<char*>(copy));
    zip_source_t* source = zip_source_buffer(archive, copy, bytes.size(), copy != nullptr);
    const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) throw std::runtime_error("zip_file_add");
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                             compressed ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
  }
  if (zip_close(archive) != 0) throw std::runtime_error("zip_close");
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ::unlink(path);
  return bytes;
}

enum class BspFormat { kQuake2, kQuake, kBsp2 };

// A compiled map of the format: its header (with every lump but the
// entities empty), some filler, then the entity text.
inline std::string BspFile(const std::string& entities, BspFormat format = BspFormat::kQuake2,
                           size_t filler = 64) {
  std::string bsp;
  int lumps = 0;
  switch (format) {
    case BspFormat::kQuake2:
      bsp = "IBSP";
      PutLe32(bsp, 38);
      lumps = 19;
      break;
    case BspFormat::kQuake:
      PutLe32(bsp, 29);
      lumps = 15;
      break;
    case BspFormat::kBsp2:
      bsp = "BSP2";
      lumps = 15;
      break;
  }
  const size_t lumpTable = bsp.size();
  for (int i = 0; i < lumps; ++i) {
    PutLe32(bsp, 0);
    PutLe32(bsp, 0);
  }
  bsp += std::string(filler, 'x');
  SetLe32(bsp, lumpTable, static_cast<uint32_t>(bsp.size()));
  SetLe32(bsp, lumpTable + 4, static_cast<uint32_t>(entities.size()));
  return bsp + entities;
}

// Entity text whose worldspawn carries the message.
inline std::string Worldspawn(const std::string& message) {
  return "{\n\"classname\" \"worldspawn\"\n\"message\" \"" + message +
         "\"\n\"sky\" \"unit1_\"\n}\n{\n\"classname\" \"info_player_start\"\n}\n";
}

}  // namespace rorodir::testing
