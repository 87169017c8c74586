/*
 * Checks how PACK and ZIP archives, and the BSP maps inside them, are read: what is listed, what
 * is refused, and which failures are thrown instead. The archive bytes are built in memory, often
 * with one field overwritten at a known offset, and handed to the readers through a ByteSource.
 * Damaged or oversized input must come back as an empty result, while a read the host could not
 * carry out must surface as a DosError. Two wrapper sources enforce forward reading, or count the
 * reads and fail a chosen one. Limits are tested at the last accepted value and just past it.
 */
#include "gamefiles/pack_files.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/dos_error.h"
#include "support/sanitizer_build.h"

#include "gamefiles/bsp_file.h"
#include "gamefiles/zip_directory.h"
#include "gamefiles/zip_library.h"
#include "support/fake_machine.h"
#include "support/pack_fixtures.h"
#include "support/resource_limits.h"

namespace rorodir {
namespace {

using testing::BspFile;
using testing::BspFormat;
using testing::DeflateWithZeros;
using testing::PackFile;
using testing::Quake2BspHeader;
using testing::SetLe32;
using testing::SharedStreamZip;
using testing::ZipFile;

// Keeps the order of the directory, so comparing the result with a list checks order and
// duplicates as well as the names.
std::vector<std::string> NamesOf(const std::vector<PackEntry>& entries) {
  std::vector<std::string> names;
  for (const PackEntry& e : entries) names.push_back(e.name);
  return names;
}

TEST(PackDirectory, ListsEveryEntryWithItsBytes) {
  const std::string pack = PackFile({{"maps/base1.bsp", "IBSP-one"}, {"pics/x.pcx", "pcx"}});
  MemorySource source(pack);
  const auto entries = ReadPackDirectory(source);
  ASSERT_TRUE(entries);
  EXPECT_EQ(NamesOf(*entries), (std::vector<std::string>{"maps/base1.bsp", "pics/x.pcx"}));
  // Entry offsets count from the start of the pack, not from the end of its header, so they index
  // the whole string directly.
  EXPECT_EQ(pack.substr((*entries)[0].offset, (*entries)[0].length), "IBSP-one");
  EXPECT_EQ(pack.substr((*entries)[1].offset, (*entries)[1].length), "pcx");
}

// A stored name fills at most 55 bytes of its 56, the last a NUL.
TEST(PackDirectory, ANameOfExactlyFiftyFiveCharactersIsReadWhole) {
  // 5 + 46 + 4 characters make 55, which leaves room for just the closing NUL in the 56-byte
  // field. The noNul case in BadPacks covers the name that is one byte longer.
  const std::string name = "maps/" + std::string(46, 'n') + ".bsp";
  ASSERT_EQ(name.size(), 55u);
  const std::string pack = PackFile({{name, "IBSP"}});
  MemorySource source(pack);
  const auto entries = ReadPackDirectory(source);
  ASSERT_TRUE(entries);
  EXPECT_EQ(NamesOf(*entries), (std::vector<std::string>{name}));
}

TEST(PackDirectory, AnEmptyPackHasNoEntries) {
  const std::string pack = PackFile({});
  MemorySource source(pack);
  const auto entries = ReadPackDirectory(source);
  // An empty pack gives a result holding no entries, which differs from the missing result that
  // stands for a refused pack.
  ASSERT_TRUE(entries);
  EXPECT_TRUE(entries->empty());
}

// One damaged archive, used for PACK and ZIP alike. The name becomes part of the test's name,
// where GoogleTest wants letters and digits, unique within the suite. The bytes are a std::string
// because they hold NULs, at which a C string would end.
struct BadPack {
  const char* name;
  std::string bytes;
};

std::string GoodPack() { return PackFile({{"maps/a.bsp", "aaaa"}, {"maps/b.bsp", "bbbb"}}); }

// Takes the pack by value, so the caller's good copy stays intact and each row of the table
// differs from it in one field. Offset 4 holds the directory's offset and 8 its length, both
// little-endian.
std::string With(std::string pack, size_t at, uint32_t value) {
  SetLe32(pack, at, value);
  return pack;
}

// The directory starts at 12 + 8 (the two files' bytes); entry 0's offset
// and length are at 20 + 56 and 20 + 60.
std::vector<BadPack> BadPacks() {
  const std::string good = GoodPack();
  std::string noNul = good;
  // Fills the whole name field of entry 0, closing NUL included. A reader that looks for the end
  // of the name without a bound would run on into the offset and length.
  for (size_t i = 20; i < 20 + 56; ++i) noNul[i] = 'n';
  // A bare 12-byte header whose directory starts at 12, the very end of the file, and claims
  // 64,000,000 bytes. The claim must be checked against the file's size before memory is set aside
  // for it.
  std::string million = "PACK";
  testing::PutLe32(million, 12);
  testing::PutLe32(million, 64u * 1000000u);
  // The good pack is 12 + 8 + 2 * 64 = 148 bytes. A directory offset of 148 leaves no room for its
  // 128 bytes, and a directory length of 100 is one entry and 36 bytes of another. The values with
  // the top bit set are negative as signed numbers and huge as unsigned ones, so they must fail
  // whichever way they are read.
  return {
      {"Empty", ""},
      {"NotAPack", "KCAP" + good.substr(4)},
      {"HeaderCut", good.substr(0, 10)},
      {"Truncated", good.substr(0, good.size() - 1)},
      {"DirectoryPastTheEnd", With(good, 4, static_cast<uint32_t>(good.size()))},
      {"NegativeDirectoryOffset", With(good, 4, 0xFFFFFFF0u)},
      {"NegativeDirectoryLength", With(good, 8, 0xFFFFFFC0u)},
      {"HugeDirectoryLength", With(good, 8, 0x7FFFFFC0u)},
      {"PartOfAnEntry", With(good, 8, 100)},
      {"AMillionEntries", million},
      {"EntryPastTheEnd", With(good, 20 + 56, static_cast<uint32_t>(good.size()))},
      {"NegativeEntryLength", With(good, 20 + 60, 0xFFFFFFFFu)},
      {"EntryLongerThanTheFile", With(good, 20 + 60, static_cast<uint32_t>(good.size()))},
      {"NameWithoutANul", noNul},
  };
}

class BadPackTest : public ::testing::TestWithParam<BadPack> {};

// One bad entry costs the whole directory. In EntryPastTheEnd the second entry is still sound, yet
// nothing is returned.
TEST_P(BadPackTest, IsRefusedAsAWhole) {
  MemorySource source(GetParam().bytes);
  EXPECT_FALSE(ReadPackDirectory(source));
}

INSTANTIATE_TEST_SUITE_P(Cases, BadPackTest, ::testing::ValuesIn(BadPacks()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PackDirectory, AMillionEntriesThatAreThereAreStillTooMany) {
  // Here every directory record is really present, unlike in the AMillionEntries row, so the count
  // is the one thing left to refuse.
  std::vector<testing::NamedFile> files(kMaxPackEntries + 1, {"maps/x.bsp", ""});
  const std::string pack = PackFile(files);
  MemorySource source(pack);
  EXPECT_FALSE(ReadPackDirectory(source));
  // One entry fewer is exactly kMaxPackEntries, which shows that the limit itself is still
  // accepted.
  files.pop_back();
  const std::string most = PackFile(files);
  MemorySource mostSource(most);
  EXPECT_TRUE(ReadPackDirectory(mostSource));
}

TEST(ZipArchive, ListsNamesAndReadsStoredAndDeflatedEntries) {
  // Bytes that pack as real maps do (a thousand to one would be refused).
  std::string big = "qq";
  // The multiplier and seed are fixed, so each run gives the same text. The upper half of the
  // state picks one of 26 letters, which deflate can shrink only modestly, keeping the entry well
  // under the unpacking ratio limit.
  for (uint32_t noise = 1; big.size() < 100000;) {
    noise = noise * 69069u + 1u;
    big += static_cast<char>('a' + (noise >> 16) % 26);
  }
  for (bool compressed : {false, true}) {
    const std::string zip = ZipFile({{"maps/q2dm1.bsp", big + "END"}, {"maps/", ""}}, compressed);
    MemorySource source(zip);
    const auto archive = ZipArchive::Open(source);
    ASSERT_TRUE(archive);
    const auto entries = archive->Entries();
    ASSERT_TRUE(entries);
    // The folder entry "maps/" is listed like a file; leaving out folders is up to the caller.
    EXPECT_EQ(NamesOf(*entries), (std::vector<std::string>{"maps/q2dm1.bsp", "maps/"}));
    // EntrySource takes the offset field of a listed entry, so callers pass that value back as
    // they got it.
    const auto entry = archive->EntrySource((*entries)[0].offset);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->Size(), big.size() + 3);
    // Starting at the far end makes a deflated entry unpack everything before it, so the next
    // read, at 0, goes backward.
    EXPECT_EQ(entry->Read(big.size(), 3), "END");
    EXPECT_EQ(entry->Read(0, 2), "qq");  // backward: read again from the start
    // Asks for one byte more than the entry has. The read must fail as a whole and not return a
    // short piece.
    EXPECT_FALSE(entry->Read(big.size(), 4));
  }
}

std::vector<BadPack> BadZips() {
  const std::string good = ZipFile({{"maps/a.bsp", "aaaa"}, {"maps/b.bsp", "bbbb"}}, false);
  // The end record closes the archive, so it is searched from the back. Within it the two entry
  // counts are at +8 and +10, the central directory's size at +12 and its offset at +16.
  const size_t eocd = good.rfind("PK\x05\x06");
  const size_t central = good.find("PK\x01\x02");
  std::string brokenCentral = good;
  // Spoils the second byte of the first central record's signature while all sizes and offsets
  // stay right.
  brokenCentral[central + 1] = 'X';
  std::string cdPastEnd = good;
  SetLe32(cdPastEnd, eocd + 16, static_cast<uint32_t>(good.size()));
  std::string cdHuge = good;
  SetLe32(cdHuge, eocd + 12, 0xFFFFFF00u);
  std::string manyEntries = good;
  // Sets both two-byte counts to 65535 although the directory holds two records, so a reader must
  // not trust the count for its loop.
  manyEntries[eocd + 8] = manyEntries[eocd + 9] = '\xFF';
  manyEntries[eocd + 10] = manyEntries[eocd + 11] = '\xFF';
  // CentralDirectoryCut keeps ten bytes of the first central record, while the end record still
  // states the old size. DataBeforeTheArchive puts seven bytes in front, so every recorded offset
  // falls seven short of its record.
  return {
      {"NotAZip", std::string(200, 'z')},
      {"Truncated", good.substr(0, good.size() - 5)},
      {"CentralDirectoryCut", good.substr(0, central + 10) + good.substr(eocd)},
      {"BrokenCentralDirectory", brokenCentral},
      {"CentralDirectoryPastTheEnd", cdPastEnd},
      {"HugeCentralDirectory", cdHuge},
      {"MoreEntriesThanItHolds", manyEntries},
      {"DataBeforeTheArchive", "MZ stub" + good},
  };
}

class BadZipTest : public ::testing::TestWithParam<BadPack> {};

TEST_P(BadZipTest, IsRefusedAsAWhole) {
  MemorySource source(GetParam().bytes);
  const auto archive = ZipArchive::Open(source);
  // Damage may show when the archive is opened or only when it is listed, and either counts as a
  // refusal. The reader that works without libzip must refuse the same bytes.
  EXPECT_TRUE(!archive || !archive->Entries());
  EXPECT_FALSE(ReadPlainZipDirectory(source));
}

// Every byte of `from` in the archive (local and central names) becomes `to`.
std::string Patched(std::string zip, char from, char to) {
  // Swaps one byte for another and so moves nothing, which keeps the recorded lengths and offsets
  // right. The name must change in the local and the central record together, or the two would
  // disagree.
  std::replace(zip.begin(), zip.end(), from, to);
  return zip;
}

struct PlainZipCase {
  const char* name;
  std::string bytes;
  // False does not mean damaged: libzip must still open and list the archive, and the plain reader
  // must decline it.
  bool plain;  // read without libzip
};

std::vector<PlainZipCase> PlainZipCases() {
  const std::vector<testing::NamedFile> files = {
      {"maps/q2dm1.bsp", std::string(5000, 'q')}, {"maps/", ""}, {"maps/empty.bsp", ""},
      {"pics/x.pcx", "pcx"}};
  std::string withComment = ZipFile({{"maps/a.bsp", "a"}});
  // An archive without a comment ends in a two-byte comment length of zero. Setting its low byte
  // to 5 matches the five letters of "hello" added after it.
  withComment[withComment.size() - 2] = 5;  // comment length
  withComment += "hello";
  // The last three rows have names with bytes outside printable ASCII, namely a UTF-8 pair, an
  // escape character and a single high byte. How to decode or show such names is left to libzip.
  return {
      {"Stored", ZipFile(files, false), true},
      {"Deflated", ZipFile(files, true), true},
      {"ArchiveComment", withComment, true},
      {"LinksAndEncryptedEntries",
       ZipFile({{"maps/plain.bsp", "p"}, {"maps/link.bsp", "/etc/passwd"}, {"maps/locked.bsp", "l"}}, true,
               [](zip_t* archive, zip_uint64_t index) {
                 // The upper 16 bits of the external attributes carry the Unix mode, hence the
                 // shift. Without ZIP_OPSYS_UNIX they would not be read as a mode, and the entry
                 // would pass for a regular file.
                 if (index == 1) zip_file_set_external_attributes(archive, index, 0, ZIP_OPSYS_UNIX, (S_IFLNK | 0777) << 16);
                 if (index == 2) zip_file_set_encryption(archive, index, ZIP_EM_AES_256, "secret");
               }),
       true},
      {"Utf8Name", ZipFile({{"maps/caf\xc3\xa9.bsp", "utf8"}}), false},
      {"ControlByteInAName", Patched(ZipFile({{"maps/a~b.bsp", "esc"}}), '~', '\x1b'), false},
      {"CodePage437Name", Patched(ZipFile({{"maps/caf~.bsp", "cp437"}}), '~', '\x82'), false},
  };
}

class PlainZipTest : public ::testing::TestWithParam<PlainZipCase> {};

// Read without libzip, a plain archive gives what libzip gives; any other
// is left to libzip.
TEST_P(PlainZipTest, GivesWhatLibzipGives) {
  MemorySource source(GetParam().bytes);
  const auto archive = ZipArchive::Open(source);
  ASSERT_TRUE(archive);
  const auto expected = archive->Entries();
  ASSERT_TRUE(expected);
  const auto plain = ReadPlainZipDirectory(source);
  // Checks the choice of reader in both directions: a plain archive must not be declined, and one
  // that needs libzip must not be accepted.
  ASSERT_EQ(plain.has_value(), GetParam().plain);
  if (!plain) return;
  ASSERT_EQ(plain->size(), expected->size());
  for (size_t i = 0; i < plain->size(); ++i) {
    EXPECT_EQ((*plain)[i].name, (*expected)[i].name);
    // Offsets must agree as well as names, because a listing from either reader has to lead
    // EntrySource to the same entry.
    EXPECT_EQ((*plain)[i].offset, (*expected)[i].offset);
    EXPECT_EQ((*plain)[i].length, (*expected)[i].length);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, PlainZipTest, ::testing::ValuesIn(PlainZipCases()),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Cases, BadZipTest, ::testing::ValuesIn(BadZips()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HostFileSource, ReadsARegularFileOnlyAndNeverPastItsEnd) {
  TempFolder folder;
  const std::string path = folder.WriteFile("pak0.pak", "0123456789");
  const auto file = HostFileSource::Open(path);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->Size(), 10u);
  EXPECT_EQ(file->Read(8, 2), "89");
  EXPECT_FALSE(file->Read(8, 3));
  // A read of no bytes still fails when it starts past the end; the offset is checked even if
  // nothing would be copied.
  EXPECT_FALSE(file->Read(11, 0));
  // From 4 the file has 10 - 4 = 6 bytes left, so the slice is 6 long and not 100. Offsets within
  // it count from its own start.
  SliceSource slice(*file, 4, 100);  // clipped to the file
  EXPECT_EQ(slice.Size(), 6u);
  EXPECT_EQ(slice.Read(0, 6), "456789");
  EXPECT_FALSE(slice.Read(1, 6));
  EXPECT_FALSE(HostFileSource::Open(folder.path()));
  EXPECT_FALSE(HostFileSource::Open(folder.path() + "/missing.pak"));
  const std::string fifo = folder.path() + "/fifo.pak";
  // Opening a FIFO for reading normally waits for a writer, and none ever comes here, so a plain
  // blocking open would hang the test.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(HostFileSource::Open(fifo));  // and does not block
}

struct LumpCase {
  const char* name;
  BspFormat format;
};

class EntityLumpTest : public ::testing::TestWithParam<LumpCase> {};

TEST_P(EntityLumpTest, ReadsLumpZeroOfEachFormat) {
  const std::string bsp = BspFile("{ \"message\" \"hi\" }", GetParam().format);
  MemorySource source(bsp);
  EXPECT_EQ(ReadEntityLump(source), "{ \"message\" \"hi\" }");
}

INSTANTIATE_TEST_SUITE_P(Formats, EntityLumpTest,
                         ::testing::Values(LumpCase{"Quake2", BspFormat::kQuake2},
                                           LumpCase{"Quake", BspFormat::kQuake},
                                           LumpCase{"Bsp2", BspFormat::kBsp2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EntityLump, RefusesOtherFormatsAndLumpsThatDoNotFit) {
  const std::string good = BspFile("{}", BspFormat::kQuake2);
  std::string version = good;
  // In this header the version is at 4, the offset of lump 0 at 8 and its length at 12. Each
  // string below changes one of them and leaves the rest as they were.
  SetLe32(version, 4, 39);
  std::string pastEnd = good;
  SetLe32(pastEnd, 8, static_cast<uint32_t>(good.size()));
  std::string negative = good;
  SetLe32(negative, 12, 0xFFFFFFFFu);
  std::string negativeOffset = good;
  SetLe32(negativeOffset, 8, 0x80000000u);
  const std::string large = BspFile(std::string(kMaxEntityLump + 1, ' '), BspFormat::kQuake2);
  // Exactly kMaxEntityLump bytes must be read, while the string above, one byte longer, must be
  // refused.
  const std::string largest = BspFile(std::string(kMaxEntityLump, ' '), BspFormat::kQuake2);
  for (const std::string& bad :
       {std::string(), good.substr(0, 10), version, pastEnd, negative, negativeOffset, large,
        std::string("VBSP") + good.substr(4)}) {
    MemorySource source(bad);
    EXPECT_FALSE(ReadEntityLump(source));
  }
  MemorySource source(largest);
  EXPECT_TRUE(ReadEntityLump(source));
}

// Bytes that are read forward only, as a packed entry is unpacked: a read
// before the end of the last one fails.
class ForwardOnlySource : public MemorySource {
 public:
  using MemorySource::MemorySource;
  bool ReadAt(uint64_t offset, size_t length, char* out) override {
    // Skipping ahead is allowed, and only going back fails. After a read of 100 bytes at 0 the
    // next may start at 100 or later, but not at 99.
    if (offset < next_) return false;
    next_ = offset + length;
    return MemorySource::ReadAt(offset, length, out);
  }

 private:
  uint64_t next_ = 0;
};

// An entity lump that begins in the first read and runs past it is read on
// from where that read ended, never again from its start.
TEST(EntityLump, ALumpPastTheFirstReadIsReadOnForward) {
  const std::string entities = "{ \"message\" \"long\" \"pad\" \"" + std::string(6000, 'p') + "\" }";
  for (BspFormat format : {BspFormat::kQuake2, BspFormat::kQuake, BspFormat::kBsp2}) {
    const std::string bsp = BspFile(entities, format, 64);
    ForwardOnlySource source(bsp);
    EXPECT_EQ(ReadEntityLump(source), entities);
  }
}

// What was asked of a source: how many bytes, and a read error at the
// nth read when asked for (thrown as the host's source throws it).
class WatchedSource : public ByteSource {
 public:
  // Reads are numbered from 0, so the default of -1 matches none and the source merely counts.
  explicit WatchedSource(std::string_view bytes, int failAt = -1) : inner_(bytes), failAt_(failAt) {}
  uint64_t Size() const override { return inner_.Size(); }
  bool ReadAt(uint64_t offset, size_t length, char* out) override {
    // The failing read is counted too but adds no bytes. The throw comes before the inner source
    // is asked, so the caller's buffer is left untouched.
    if (reads_++ == failAt_) throw DosError(error::kDeviceIoError, "Device I/O error", "Input/output error");
    // Counts the bytes asked for, whether or not the inner source can deliver them.
    bytesRead_ += length;
    return inner_.ReadAt(offset, length, out);
  }
  uint64_t bytesRead() const { return bytesRead_; }
  int reads() const { return reads_; }

 private:
  MemorySource inner_;
  int failAt_;
  int reads_ = 0;
  uint64_t bytesRead_ = 0;
};

constexpr uint64_t kMiB = 1 << 20;

// Takes the top byte of each state, since the low bits of such a generator repeat after short
// cycles and would pack. The fixed start value makes every run use the same bytes.
std::string Noise(size_t size) {
  std::string bytes;
  for (uint32_t noise = 7; bytes.size() < size;) {
    noise = noise * 1103515245u + 12345u;
    bytes += static_cast<char>(noise >> 24);
  }
  return bytes;
}

// A packed map whose entity lump lies after `noiseMiB` MiB of bytes that do
// not pack and `zeroMiB` MiB that pack a thousand to one.
struct UnpackCase {
  const char* name;
  uint64_t noiseMiB;
  uint64_t zeroMiB;
  bool titled;  // the lump is within what the entry may cost
};

class UnpackBound : public ::testing::TestWithParam<UnpackCase> {};

TEST_P(UnpackBound, StopsAtAHundredTimesThePackedSizeAnd64MiB) {
  const UnpackCase& c = GetParam();
  const std::string entities = "{ \"message\" \"Deep\" }";
  const std::string noise = Noise(static_cast<size_t>(c.noiseMiB * kMiB));
  // The stream is the 160-byte header, the noise, the zeros and then the entities, so the lump
  // starts at the sum of the first three. In the 1 and 62 MiB case that is 63 MiB and 160 bytes,
  // just under the cap.
  const uint32_t lumpAt = static_cast<uint32_t>(160 + noise.size() + c.zeroMiB * kMiB);
  const auto stream =
      DeflateWithZeros(Quake2BspHeader(lumpAt, static_cast<uint32_t>(entities.size())) + noise, c.zeroMiB, entities);
  const std::string zip = SharedStreamZip({"maps/deep.bsp"}, stream);
  WatchedSource source(zip);
  const auto archive = ZipArchive::Open(source);
  ASSERT_TRUE(archive);
  const auto entry = archive->EntrySource(0);
  ASSERT_TRUE(entry);
  ASSERT_EQ(entry->Size(), stream.size);
  // Taken after the archive is open, so that reading its directory does not count against the
  // entry.
  const uint64_t before = source.bytesRead();
  const auto lump = ReadEntityLump(*entry);
  if (c.titled) {
    EXPECT_EQ(lump, entities);
  } else {
    EXPECT_FALSE(lump);
    // Refused up front: not a piece of the stream past its first kilobytes.
    EXPECT_LT(source.bytesRead() - before, 256 * 1024u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnpackBound,
    ::testing::Values(UnpackCase{"PacksAsMapsDo", 2, 0, true},
                      UnpackCase{"PastAHundredTimesThePackedSize", 0, 8, false},
                      // 1.2 MiB packed may unpack to 120 MiB: the 64 MiB cap stops it.
                      UnpackCase{"PastSixtyFourMiB", 1, 70, false},
                      UnpackCase{"JustWithinSixtyFourMiB", 1, 62, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Sixty entries over one stream that unpacks to 2 GiB, its lump at the end:
// every entry gives up at once instead of unpacking all of it.
TEST(UnpackBound, EntriesSharingOneStreamCostLittleEach) {
  const std::string zip = testing::SharedStreamPk3(60);
  // At about a thousand to one, 2 GiB pack to some 2 MiB. Staying below 3 MiB shows that the sixty
  // entries really share one stream and do not carry a copy each.
  ASSERT_LT(zip.size(), 3 * kMiB);
  WatchedSource source(zip);
  const auto archive = ZipArchive::Open(source);
  ASSERT_TRUE(archive);
  const auto entries = archive->Entries();
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), 60u);
  const uint64_t before = source.bytesRead();
  for (const PackEntry& e : *entries) {
    const auto entry = archive->EntrySource(e.offset);
    ASSERT_TRUE(entry);
    EXPECT_FALSE(ReadEntityLump(*entry)) << e.name;
  }
  // Allows 256 KiB for each entry, 15 MiB in all. Reading the packed stream to its end sixty times
  // would take far more.
  EXPECT_LT(source.bytesRead() - before, 60 * 256 * 1024u);
}

// A symbolic link's bytes are its target's path, an encrypted entry's are
// no map to us: neither is an entry.
TEST(ZipArchive, LeavesOutLinksAndEncryptedEntries) {
  const std::string bsp = BspFile("{ \"message\" \"x\" }");
  const std::string zip = ZipFile(
      {{"maps/plain.bsp", bsp}, {"maps/link.bsp", "/etc/passwd"}, {"maps/locked.bsp", bsp}}, true,
      [](zip_t* archive, zip_uint64_t index) {
        if (index == 1) zip_file_set_external_attributes(archive, index, 0, ZIP_OPSYS_UNIX, (S_IFLNK | 0777) << 16);
        if (index == 2) zip_file_set_encryption(archive, index, ZIP_EM_AES_256, "secret");
      });
  MemorySource source(zip);
  const auto archive = ZipArchive::Open(source);
  ASSERT_TRUE(archive);
  const auto entries = archive->Entries();
  ASSERT_TRUE(entries);
  EXPECT_EQ(NamesOf(*entries), (std::vector<std::string>{"maps/plain.bsp"}));
}

// A pack whose bytes could not be read is no damaged pack: each reader
// throws, at whichever read the failure comes, and never answers "bad".
TEST(ReadFailure, IsNeverABadPack) {
  const std::string zip = ZipFile({{"maps/a.bsp", BspFile("{ \"message\" \"a\" }", BspFormat::kQuake2, 300000)}});
  // A run without failures counts the reads needed to open the archive and read the lump. The loop
  // below then fails each of them in turn, so it keeps covering every read if their number
  // changes.
  const int reads = [&] {
    WatchedSource counting(zip);
    const auto archive = ZipArchive::Open(counting);
    const auto entry = archive ? archive->EntrySource(0) : nullptr;
    if (entry) ReadEntityLump(*entry);
    return counting.reads();
  }();
  ASSERT_GT(reads, 2);
  for (int failAt = 0; failAt < reads; ++failAt) {
    WatchedSource source(zip, failAt);
    // An ASSERT that fails in this block returns from the whole test, so an archive wrongly
    // refused as bad ends the loop at that read.
    EXPECT_THROW(
        {
          const auto archive = ZipArchive::Open(source);
          ASSERT_TRUE(archive) << "refused as bad at read " << failAt;
          const auto entries = archive->Entries();
          ASSERT_TRUE(entries);
          const auto entry = archive->EntrySource((*entries)[0].offset);
          ASSERT_TRUE(entry);
          ReadEntityLump(*entry);
        },
        DosError)
        << "read " << failAt;
  }
  const std::string pack = PackFile({{"maps/a.bsp", "IBSP"}});
  // The first two reads of a pack are both made to fail, so an error after a successful first read
  // must be thrown as well.
  for (int failAt : {0, 1}) {
    WatchedSource source(pack, failAt);
    EXPECT_THROW(ReadPackDirectory(source), DosError) << "read " << failAt;
  }
}

// No descriptor left: the host could not open the pack, which is there.
TEST(ReadFailure, NoDescriptorLeftIsNoMissingFile) {
  RORODIR_SKIP_WITHOUT_SPARE_DESCRIPTORS();
  TempFolder folder;
  const std::string path = folder.WriteFile("pak0.pak", PackFile({}));
  // The copy gets the lowest free descriptor number. Once it is closed and the limit is set to
  // that number, the next open has no number left to take.
  const int next = ::dup(0);
  ASSERT_GE(next, 0);
  ::close(next);
  DescriptorLimit none(next);
  ASSERT_TRUE(none.set());
  // The outcome is kept in a flag and checked after the limit is lifted, since reporting a failure
  // may itself need a descriptor.
  bool threw = false;
  try {
    HostFileSource::Open(path);
  } catch (const DosError& e) {
    threw = true;
    EXPECT_EQ(e.hostPath(), path);
    EXPECT_EQ(e.reason(), std::strerror(EMFILE));
  }
  none.Lift();
  EXPECT_TRUE(threw);
  // With descriptors to spare again, a file that is not there gives an empty result and no
  // exception.
  EXPECT_FALSE(HostFileSource::Open(folder.path() + "/missing.pak"));
}

}  // namespace
}  // namespace rorodir

namespace rorodir {
namespace {

// Why a pack is refused, where the user is told: too many entries is no
// damage. A PACK at the limit is read; one past it, and a ZIP of 70,000
// entries, are refused for their count.
TEST(PackRefusal, SaysWhetherThePackHasTooManyEntries) {
  struct Case {
    const char* name;
    uint64_t entries;
    bool read;
    PackRefusal why;
  };
  for (const Case& c : {Case{"AtTheLimit", kMaxPackEntries, true, PackRefusal::kNone},
                        Case{"PastIt", kMaxPackEntries + 1, false, PackRefusal::kTooManyEntries},
                        Case{"Seventy thousand", 70000, false, PackRefusal::kTooManyEntries}}) {
    const std::string pack = PackFile(std::vector<testing::NamedFile>(c.entries, {"maps/x.bsp", ""}));
    MemorySource source(pack);
    // Starts with a value that no row expects, so the check passes only if the reader sets the
    // reason, on success too.
    PackRefusal why = PackRefusal::kDamaged;
    EXPECT_EQ(ReadPackDirectory(source, &why).has_value(), c.read) << c.name;
    EXPECT_EQ(why, c.why) << c.name;
  }
  std::string damaged = PackFile({{"maps/x.bsp", "IBSP"}});
  // Cutting the last byte leaves the directory one byte short of its stated length, which is
  // damage and has nothing to do with the count.
  damaged.resize(damaged.size() - 1);
  MemorySource damagedSource(damaged);
  PackRefusal why = PackRefusal::kNone;
  EXPECT_FALSE(ReadPackDirectory(damagedSource, &why));
  EXPECT_EQ(why, PackRefusal::kDamaged);
}

TEST(PackRefusal, AZipOfSeventyThousandEntriesHasTooMany) {
  std::vector<testing::NamedFile> files;
  // The number makes each name distinct, as libzip does not keep two entries of the same name.
  // 70,000 is also more than the 65,535 that the end record's two-byte count can hold.
  for (int i = 0; i < 70000; ++i) files.push_back({"maps/m" + std::to_string(i) + ".bsp", ""});
  const std::string zip = ZipFile(files, false);
  MemorySource source(zip);
  PackRefusal why = PackRefusal::kNone;
  EXPECT_FALSE(ZipArchive::Open(source, &why));
  EXPECT_EQ(why, PackRefusal::kTooManyEntries);
  const std::string small = ZipFile({{"maps/x.bsp", "IBSP"}});
  MemorySource smallSource(small);
  // The reason still says too many entries from the call before, so this also checks that a
  // successful open resets it.
  EXPECT_TRUE(ZipArchive::Open(smallSource, &why));
  EXPECT_EQ(why, PackRefusal::kNone);
}

// The unpacking budget is the entry's, over all its reads: two reads that
// each fit it, but not together, fail at the second, however it starts.
TEST(UnpackBound, CountsEveryReadOfTheEntryTogether) {
  const auto stream = DeflateWithZeros(std::string(160, '\0'), 8, "");
  const std::string zip = SharedStreamZip({"maps/zeros.bsp"}, stream);
  const uint64_t budget = stream.bytes.size() * kMaxUnpackRatio;
  ASSERT_GT(stream.size, budget);
  // Each read takes six tenths of the budget, so one fits and two come to 1.2 times it. With about
  // 8 KiB packed and a ratio of a hundred, both together end near 1 MiB, far from the entry's end
  // at 8 MiB, so it is the budget that stops the second read.
  const size_t part = static_cast<size_t>(budget * 6 / 10);
  for (const bool fromTheStart : {true, false}) {
    // The archive and its entry are made anew for each pass, so the second pass starts with an
    // unspent budget.
    MemorySource source(zip);
    const auto archive = ZipArchive::Open(source);
    ASSERT_TRUE(archive);
    const auto entry = archive->EntrySource(0);
    ASSERT_TRUE(entry);
    std::string bytes(part, 'x');
    ASSERT_TRUE(entry->ReadAt(0, part, bytes.data()));
    // Reading from 0 again unpacks the same bytes a second time and reading from part goes on to
    // new ones; both are charged alike.
    EXPECT_FALSE(entry->ReadAt(fromTheStart ? 0 : part, part, bytes.data())) << fromTheStart;
  }
}

// The loader's words, and the package to install when the library is not
// there at all.
TEST(ZipLibraryFailure, SaysWhyAndWhatToInstall) {
  struct Case {
    const char* loader;
    int number;
    bool namesPackage;
  };
  // The first two messages share "cannot open shared object file", so that phrase alone cannot
  // decide. The cause after it separates a library that is not installed from a process that has
  // run out of descriptors.
  for (const Case& c : {Case{"libzip.so.4: cannot open shared object file: No such file or directory",
                             error::kPathFileAccessError, true},
                        Case{"libzip.so.4: cannot open shared object file: Too many open files",
                             error::kTooManyFiles, false},
                        Case{"libzip.so.4: failed to map segment from shared object: Cannot allocate memory",
                             error::kOutOfMemory, false},
                        Case{"/lib/libzip.so.4: file too short", error::kPathFileAccessError, false}}) {
    try {
      ThrowZipLibraryFailure(c.loader);
      ADD_FAILURE() << "no error for " << c.loader;
    } catch (const DosError& e) {
      EXPECT_EQ(e.number(), c.number) << c.loader;
      // Even when the library itself is missing, the error must not count as absence, or a pack
      // that is there could be taken for one that is not.
      EXPECT_FALSE(IsAbsence(e)) << c.loader;
      EXPECT_NE(e.reason().find(c.loader), std::string::npos) << e.reason();
      // Compares two truth values, so the package hint is required in the first case and forbidden
      // in the others, where installing it would not help.
      EXPECT_EQ(e.reason().find("install the package libzip") != std::string::npos, c.namesPackage)
          << e.reason();
    }
  }
}

}  // namespace
}  // namespace rorodir
