/*
 * Packs entries in memory with ArchiveWriter and reads the bytes back through Archive, without
 * touching the disk. Checks happen at different stages: the writer reports an unusable name at
 * finish, open rejects bytes without a readable directory or with too many entries, and read
 * rejects a damaged or oversized entry. The failing cases depend on that split, so they expect
 * open to succeed before read fails.
 */
#include <gtest/gtest.h>

#include "platform/archive.h"

using namespace vintrel::platform;

TEST(Archive, WrittenEntriesReadBackInOrderAndRepeatedNamesReplace) {
  ArchiveWriter w;
  w.add("library.xml", "<library/>");
  // The explicit length of 7 is needed because the data contains a zero byte, where a plain C
  // string would end.
  w.add("img/a.png", std::string("\x89PNG\0\1\2", 7), false);
  w.add("snd/x.wav", std::string(5000, 'x'));
  // The repeated name keeps its first place and takes the new content, which leaves three entries.
  w.add("library.xml", "<library format=\"1\"/>");
  std::string error;
  auto bytes = w.finish(&error);
  ASSERT_TRUE(bytes) << error;
  auto ar = Archive::open(*bytes, &error);
  ASSERT_TRUE(ar) << error;
  ASSERT_EQ(ar->entries().size(), 3u);
  EXPECT_EQ(ar->entries()[0].name, "library.xml");
  EXPECT_EQ(ar->entries()[1].name, "img/a.png");
  EXPECT_EQ(*ar->read("library.xml"), "<library format=\"1\"/>");
  EXPECT_EQ(*ar->read("img/a.png"), std::string("\x89PNG\0\1\2", 7));
  EXPECT_EQ(ar->read("snd/x.wav")->size(), 5000u);
  EXPECT_LT(ar->entry("snd/x.wav")->compressedSize, 5000u);
  EXPECT_FALSE(ar->read("missing", &error));
  EXPECT_NE(error.find("missing"), std::string::npos);
  // Packing the same entries twice gives the same bytes.
  EXPECT_EQ(*w.finish(), *bytes);
}

TEST(Archive, EmptyArchiveOpensWithoutEntries) {
  auto bytes = ArchiveWriter().finish();
  ASSERT_TRUE(bytes);
  auto ar = Archive::open(*bytes);
  ASSERT_TRUE(ar);
  EXPECT_TRUE(ar->entries().empty());
}

TEST(Archive, BadBytesAndDamagedEntriesAreRefused) {
  std::string error;
  for (const std::string& junk : {std::string(), std::string("PK\3\4 not really"), std::string(100, '\0')}) {
    EXPECT_FALSE(Archive::open(junk, &error));
    EXPECT_FALSE(error.empty());
  }
  ArchiveWriter w;
  std::string data(20000, 'a');
  // 7919 % 26 is 15, which shares no factor with 26, so the text runs a, p, e and meets all 26
  // letters before it repeats.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('a' + (i * 7919) % 26);
  // Stored without compression, so that a slice of the plain text can be found in the packed
  // bytes.
  w.add("data.txt", data, false);
  auto bytes = *w.finish();
  // Flip a byte inside the stored data: the directory still reads, the entry's checksum fails.
  size_t at = bytes.find(data.substr(100, 32));
  ASSERT_NE(at, std::string::npos);
  bytes[at + 5] ^= 0x55;
  auto ar = Archive::open(bytes, &error);
  ASSERT_TRUE(ar) << error;
  EXPECT_FALSE(ar->read("data.txt", &error));
  EXPECT_NE(error.find("damaged"), std::string::npos) << error;
}

TEST(Archive, LimitsBoundWhatAnEntryMayInflateTo) {
  ArchiveWriter w;
  w.add("big", std::string(1 << 20, 'z'));  // deflates to a few kilobytes
  auto bytes = *w.finish();
  ArchiveLimits limits;
  // The entry inflates to 1048576 bytes, far over 4096, yet opening succeeds because this limit
  // applies when the entry is read.
  limits.maxEntrySize = 4096;
  std::string error;
  auto ar = Archive::open(bytes, &error, limits);
  ASSERT_TRUE(ar);
  EXPECT_FALSE(ar->read("big", &error));
  // With a limit of zero, the single entry is already one too many.
  limits.maxEntries = 0;
  EXPECT_FALSE(Archive::open(bytes, &error, limits));
}

TEST(Archive, UnusableEntryNamesAreRefusedByTheWriter) {
  for (const char* name : {"", "/abs", "a/../b", ".."}) {
    ArchiveWriter w;
    w.add(name, "x");
    EXPECT_FALSE(w.finish()) << name;
  }
}
