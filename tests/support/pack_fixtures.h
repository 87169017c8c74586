#pragma once

// Small pack files and compiled-map headers built in memory: PACK files
// byte by byte, ZIP archives through libzip itself, BSP files of each
// format with an entity lump.

#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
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

// A ZIP archive written by libzip; compressed (deflate) or stored. `edit`,
// when given, may change each entry after it is added (its attributes,
// its encryption).
inline std::string ZipFile(const std::vector<NamedFile>& files, bool compressed = true,
                           const std::function<void(zip_t*, zip_uint64_t)>& edit = {}) {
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
    if (edit) edit(archive, static_cast<zip_uint64_t>(index));
  }
  if (zip_close(archive) != 0) throw std::runtime_error("zip_close");
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ::unlink(path);
  return bytes;
}

// A raw deflate stream of `head`, then `zeroMiB` MiB of zero bytes, then
// `tail`. One compressed MiB of zeros is repeated (each piece flushed
// whole, so the pieces join), so that gigabytes cost milliseconds.
struct PackedStream {
  std::string bytes;
  uint64_t size = 0;  // unpacked
  uint32_t crc = 0;
};

inline PackedStream DeflateWithZeros(const std::string& head, uint64_t zeroMiB, const std::string& tail) {
  z_stream z{};
  if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflateInit2");
  const auto pack = [&](const std::string& in, int flush) {
    std::string out;
    char buffer[1 << 16];
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    int result = Z_OK;
    do {
      z.next_out = reinterpret_cast<Bytef*>(buffer);
      z.avail_out = sizeof buffer;
      result = deflate(&z, flush);
      out.append(buffer, sizeof buffer - z.avail_out);
    } while (z.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
    return out;
  };
  const std::string mib(1 << 20, '\0');
  PackedStream stream;
  stream.bytes = pack(head, Z_FULL_FLUSH);
  std::string piece;
  for (uint64_t i = 0; i < zeroMiB; ++i) {
    // After a full flush the same input packs the same: the second piece
    // stands for all the rest.
    if (i < 2) piece = pack(mib, Z_FULL_FLUSH);
    stream.bytes += piece;
  }
  stream.bytes += pack(tail, Z_FINISH);
  deflateEnd(&z);
  stream.size = head.size() + zeroMiB * mib.size() + tail.size();
  const auto crcOf = [](const std::string& bytes) {
    return crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
  };
  uLong crc = crcOf(head);
  const uLong mibCrc = crcOf(mib);
  for (uint64_t i = 0; i < zeroMiB; ++i) crc = crc32_combine(crc, mibCrc, static_cast<z_off_t>(mib.size()));
  stream.crc = static_cast<uint32_t>(crc32_combine(crc, crcOf(tail), static_cast<z_off_t>(tail.size())));
  return stream;
}

inline void PutLe16(std::string& out, uint16_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>(value >> 8);
}

// A ZIP archive whose entries, one for each name, all point at the one
// stored entry that holds the packed stream: a small file that unpacks to
// as many times its stream as it has names.
inline std::string SharedStreamZip(const std::vector<std::string>& names, const PackedStream& stream) {
  const auto common = [&](std::string& out, const std::string& name) {
    PutLe16(out, 20);       // version needed
    PutLe16(out, 0);        // flags
    PutLe16(out, 8);        // deflate
    PutLe16(out, 0);        // time
    PutLe16(out, 0x21);     // date: 1980-01-01
    PutLe32(out, stream.crc);
    PutLe32(out, static_cast<uint32_t>(stream.bytes.size()));
    PutLe32(out, static_cast<uint32_t>(stream.size));
    PutLe16(out, static_cast<uint16_t>(name.size()));
    PutLe16(out, 0);        // extra field
  };
  std::string zip;
  PutLe32(zip, 0x04034b50);
  common(zip, names.front());
  zip += names.front() + stream.bytes;
  const size_t central = zip.size();
  for (const std::string& name : names) {
    PutLe32(zip, 0x02014b50);
    PutLe16(zip, 20);  // made by
    common(zip, name);
    PutLe16(zip, 0);   // comment
    PutLe16(zip, 0);   // disk
    PutLe16(zip, 0);   // internal attributes
    PutLe32(zip, 0);   // external attributes
    PutLe32(zip, 0);   // the one local entry
    zip += name;
  }
  const size_t centralSize = zip.size() - central;
  PutLe32(zip, 0x06054b50);
  PutLe16(zip, 0);
  PutLe16(zip, 0);
  PutLe16(zip, static_cast<uint16_t>(names.size()));
  PutLe16(zip, static_cast<uint16_t>(names.size()));
  PutLe32(zip, static_cast<uint32_t>(centralSize));
  PutLe32(zip, static_cast<uint32_t>(central));
  PutLe16(zip, 0);
  return zip;
}

// The first bytes of a Quake 2 map: the header alone, its entity lump at
// `offset` for `length` bytes.
inline std::string Quake2BspHeader(uint32_t offset, uint32_t length) {
  std::string header = "IBSP";
  PutLe32(header, 38);
  PutLe32(header, offset);
  PutLe32(header, length);
  header.resize(8 + 19 * 8, '\0');
  return header;
}

// A 2 MB .pk3 of `entries` maps maps/m0.bsp ... that share one stream of
// 2 GiB, each one's entity lump (titled "Far") at the stream's end.
inline std::string SharedStreamPk3(int entries = 60) {
  const std::string entities = "{ \"message\" \"Far\" }";
  const uint64_t zeroMiB = 2047;  // the lump offset is a signed 32-bit number
  const PackedStream stream = DeflateWithZeros(
      Quake2BspHeader(static_cast<uint32_t>(160 + (zeroMiB << 20)), static_cast<uint32_t>(entities.size())),
      zeroMiB, entities);
  std::vector<std::string> names;
  for (int i = 0; i < entries; ++i) names.push_back("maps/m" + std::to_string(i) + ".bsp");
  return SharedStreamZip(names, stream);
}

enum class BspFormat { kQuake2, kQuake, kBsp2, k2psb };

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
    case BspFormat::k2psb:
      bsp = "2PSB";
      lumps = 15;
      break;
  }
  const size_t lumpTable = bsp.size();
  for (int i = 0; i < lumps; ++i) {
    PutLe32(bsp, 0);
    PutLe32(bsp, 0);
  }
  // Map data packs about as badly as real maps do, not a thousand to one.
  uint32_t noise = 12345;
  for (size_t i = 0; i < filler; ++i) {
    noise = noise * 1103515245u + 12345u;
    bsp += static_cast<char>(noise >> 24);
  }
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
