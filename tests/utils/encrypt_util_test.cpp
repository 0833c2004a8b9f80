/*
 * Checks the enciphering of text to base64 and back, and the reader that accepts a data file
 * either as plain markup or enciphered. A failure shows in two ways, an empty result and an error
 * line in the trace, so most failure tests hold a TraceCapture and check both. Fixed answers pin
 * the byte layout, round trips cover the sizes and compression, and prepared buffers reach the
 * decipher's checks one by one.
 */
#include "utils/encrypt_util.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/trace.h"
#include "utils/data_text.h"

namespace vintrel::utils {
namespace {

using platform::TraceCapture;

// Both texts are looked up in the captured trace, so a change of wording there has to be made here
// too.
constexpr const char* kEncryptError = "An encryption error occured.";
constexpr const char* kDecryptError = "A decryption error occured.";

// Known answers made with an independent Blowfish implementation from the same layout.
TEST(EncryptUtil, KnownAnswers) {
  struct Case {
    std::string plain;
    std::string key;
    std::string cipher;
  };
  const Case cases[] = {
      {"<room id=\"Altar\">\xC3\x91" "and\xC3\xBA \xE2\x82\xAC</room>", std::string(kDefaultCipherKey),
       "3coxcst4ouA9cCRHqg5FrsYJT6KNKz/ZjFQ/h48Vwl9TDg8T4exeRw=="},
      {"", std::string(kDefaultCipherKey), "H8gy6z9CrLM="},
      {"abcdef", std::string(kDefaultCipherKey), "6IUNjfgkY0SEczRH0942zw=="},  // a whole block of padding
      {"<global/>", "AAECAwQFBgcICQoLDA0ODw==", "cOoZGS+Y2LFkTvBsgobBFw=="},
  };
  // The expected ciphers are fixed, so the same text and key must give the same output every time.
  // A two-byte count precedes the text: "abcdef" makes 2 + 6 = 8 bytes, a full block, and 8 bytes
  // of padding follow, 16 in all. The fallback text makes a missing result show up as a mismatch
  // instead of reading an empty optional.
  for (const auto& c : cases) {
    EXPECT_EQ(c.cipher, EncryptUtil::encrypt(c.plain, c.key).value_or("(none)")) << c.plain;
    EXPECT_EQ(c.plain, EncryptUtil::decrypt(c.cipher, c.key).value_or("(none)")) << c.cipher;
  }
  EXPECT_EQ(14u, kDefaultCipherKey.size());
  // 14 base64 characters carry 84 bits: 10 whole bytes, with the 4 bits left over dropped.
  EXPECT_EQ(10u, EncryptUtil::keyBytes(kDefaultCipherKey)->size());
}

TEST(EncryptUtil, RoundTripsWithAndWithoutCompression) {
  std::string allBytes;
  // These bytes include zero and sequences that are not valid UTF-8, so the text must be handled
  // by its length and never as a terminated or decoded string.
  for (int i = 0; i < 256; ++i) allBytes.push_back(static_cast<char>(i));
  const std::string texts[] = {
      "",
      "a",
      "1234567",   // count and text fill exactly one block
      "12345678",
      "<script><cache id=\"x\" value=\"\xC3\xB1\"/></script>\n",
      allBytes,
      std::string(65535, 'x'),
  };
  for (bool compression : {false, true}) {
    for (const auto& t : texts) {
      TraceCapture capture;
      auto enc = EncryptUtil::encrypt(t, kDefaultCipherKey, compression);
      ASSERT_TRUE(enc.has_value()) << t.size();
      // A leading "<" is how `isPlainDataText` knows markup, so enciphered output must not begin
      // with one.
      EXPECT_NE('<', enc->front());
      EXPECT_EQ(t, EncryptUtil::decrypt(*enc, kDefaultCipherKey, compression).value_or("(none)")) << t.size();
      EXPECT_TRUE(capture.lines().empty());
    }
  }
  // Compression really shrinks a repetitive text.
  EXPECT_LT(EncryptUtil::encrypt(std::string(65535, 'x'), kDefaultCipherKey, true)->size(), 2000u);
}

TEST(EncryptUtil, EncryptFailures) {
  {
    TraceCapture capture;
    // 65535 is the largest length a two-byte count can hold, so one byte more is refused.
    EXPECT_FALSE(EncryptUtil::encrypt(std::string(65536, 'x')).has_value());
    EXPECT_TRUE(capture.contains(kEncryptError));
  }
  // The keys are empty, outside the base64 alphabet, and too long: 80 characters give 60 bytes,
  // above the 56 that Blowfish takes.
  for (const std::string& key : {std::string(), std::string("not*base64"), std::string(80, 'A')}) {
    TraceCapture capture;
    EXPECT_FALSE(EncryptUtil::encrypt("text", key).has_value()) << key;
    EXPECT_TRUE(capture.contains(kEncryptError)) << key;
  }
}

// Buffers built layer by layer with an independent Blowfish implementation and the default key,
// to reach each check of the decipher.
TEST(EncryptUtil, DecipherLayerChecks) {
  struct Case {
    const char* label;
    const char* text;
    bool compression;
    std::optional<std::string> expected;
  };
  // Bytes after the counted string or after the end of a zlib stream are ignored, but a count or
  // stream that runs past the data is an error. The first and last zlib rows hold the same text:
  // the compression flag comes from the caller and has to match how the text was made.
  const Case cases[] = {
      {"count 3, text abc", "JJ5rMGFwECk=", false, "abc"},
      {"bytes after the counted string", "3untPGzcC8rdXWNQqBT2xQ==", false, "abc"},
      {"count beyond the data", "q7CPDSJYO38=", false, std::nullopt},
      {"no room for the count", "U9iDsJEU+EI=", false, std::nullopt},
      {"pad byte 0", "BS6DCew49pk=", false, std::nullopt},
      {"pad byte 9", "dfwZVZPQnBbIFgQciAu9VA==", false, std::nullopt},
      {"pad bytes that differ", "q3O9XUzhj1E=", false, std::nullopt},
      {"zlib stream", "iiWJFdNytjSdSciFHt6JGA==", true, "hello"},
      {"zlib stream with bytes after it", "iiWJFdNytjTrfVE7iHppeC8xIlM+1+dy", true, "hello"},
      {"zlib stream cut short", "iiWJFdNytjQfW8gzBGPpSg==", true, std::nullopt},
      {"zlib check value wrong", "iiWJFdNytjSypwOfeIsDXQ==", true, std::nullopt},
      {"zlib stream read without the flag", "iiWJFdNytjSdSciFHt6JGA==", false, std::nullopt},
  };
  for (const auto& c : cases) {
    TraceCapture capture;
    EXPECT_EQ(c.expected, EncryptUtil::decrypt(c.text, kDefaultCipherKey, c.compression)) << c.label;
    // The error line must appear exactly when there is no result, so a success that traces fails
    // as well.
    EXPECT_EQ(!c.expected.has_value(), capture.contains(kDecryptError)) << c.label;
  }
}

TEST(EncryptUtil, DecryptFailuresTraceAndGiveNone) {
  const std::string good = *EncryptUtil::encrypt("<room/>");
  const std::string key(kDefaultCipherKey);
  struct Case {
    const char* label;
    std::string text;
    std::string key;
    bool compression;
  };
  // The "cut short" row loses 12 base64 characters, which is 9 bytes: 16 become 7, no longer a
  // whole number of 8-byte blocks.
  const Case cases[] = {
      {"empty", "", key, false},
      {"not base64", "<<<>>>", key, false},
      {"not whole blocks", "AAAA", key, false},
      {"cut short", good.substr(0, good.size() - 12), key, false},
      {"wrong key", good, "AAECAwQFBgcICQoLDA0ODw==", false},
      {"unusable key", good, "", false},
      {"compression flag on a plain buffer", good, key, true},
  };
  for (const auto& c : cases) {
    TraceCapture capture;
    EXPECT_FALSE(EncryptUtil::decrypt(c.text, c.key, c.compression).has_value()) << c.label;
    EXPECT_TRUE(capture.contains(kDecryptError)) << c.label;
  }
}

TEST(EncryptUtil, IgnoresWhiteSpaceAndTrailingBytes) {
  const std::string enc = *EncryptUtil::encrypt("<global id=\"g\"/>");
  std::string wrapped;
  // A line break after every tenth character falls inside base64's groups of four, so white space
  // has to be skipped before the characters are grouped.
  for (std::size_t i = 0; i < enc.size(); ++i) {
    wrapped += enc[i];
    if (i % 10 == 9) wrapped += "\r\n";
  }
  wrapped += "\n";
  EXPECT_EQ("<global id=\"g\"/>", EncryptUtil::decrypt(wrapped).value_or("(none)"));
}

TEST(EncryptUtil, KeyBytes) {
  EXPECT_EQ((std::vector<std::uint8_t>{0, 1, 2, 3, 4, 5, 6, 7}), EncryptUtil::keyBytes("AAECAwQFBgc="));
  // Unpadded: the same bytes.
  EXPECT_EQ((std::vector<std::uint8_t>{0, 1, 2, 3, 4, 5, 6, 7}), EncryptUtil::keyBytes("AAECAwQFBgc"));
  EXPECT_FALSE(EncryptUtil::keyBytes("").has_value());
  // One character carries 6 bits, short of a byte.
  EXPECT_FALSE(EncryptUtil::keyBytes("A").has_value());  // no whole byte
  EXPECT_FALSE(EncryptUtil::keyBytes("ab$d").has_value());
  // 76 characters are 456 bits, or 57 bytes, one above the Blowfish limit of 56; 75 characters are
  // 450 bits, which leaves 56 whole bytes.
  EXPECT_FALSE(EncryptUtil::keyBytes(std::string(76, 'A')).has_value());  // 57 bytes
  EXPECT_TRUE(EncryptUtil::keyBytes(std::string(75, 'A')).has_value());   // 56 bytes
}

TEST(EncryptUtil, KeyNeverReachesTheTrace) {
  const std::string key = "c2VjcmV0S2V5VGV4dA";
  TraceCapture capture;
  EncryptUtil::decrypt("garbage!", key);
  EncryptUtil::encrypt(std::string(70000, 'a'), key);
  // Both calls above must fail and trace. Without this check the two that follow would pass on an
  // empty trace.
  ASSERT_FALSE(capture.lines().empty());
  EXPECT_FALSE(capture.containsSubstring(key));
  EXPECT_FALSE(capture.containsSubstring(kDefaultCipherKey));
}

TEST(DataText, PlainMarkupPassesThrough) {
  struct Case {
    std::string file;
    std::string expected;
  };
  const Case cases[] = {
      {"<room/>", "<room/>"},
      {"\xEF\xBB\xBF<room/>", "<room/>"},
      {"  \r\n<room/>", "  \r\n<room/>"},
      {"\xEF\xBB\xBF\n\t<?xml version=\"1.0\"?><room/>", "\n\t<?xml version=\"1.0\"?><room/>"},
  };
  // A byte order mark is removed, but white space before the markup is kept in the result. Plain
  // text must also leave the trace empty, which shows that no deciphering was tried and failed.
  for (const auto& c : cases) {
    TraceCapture capture;
    EXPECT_TRUE(isPlainDataText(c.file));
    EXPECT_EQ(c.expected, decodeDataText(c.file, std::string(kDefaultCipherKey)).value_or("(none)"));
    EXPECT_TRUE(capture.lines().empty());
  }
}

TEST(DataText, EncipheredTextIsDeciphered) {
  const std::string key(kDefaultCipherKey);
  const std::string enc = *EncryptUtil::encrypt("<room id=\"r\"/>", key);
  EXPECT_FALSE(isPlainDataText(enc));
  EXPECT_EQ("<room id=\"r\"/>", decodeDataText(enc, key).value_or("(none)"));
  // A byte order mark before the base64 text and a newline after it do not get in the way.
  EXPECT_EQ("<room id=\"r\"/>", decodeDataText("\xEF\xBB\xBF" + enc + "\n", key).value_or("(none)"));
  // Another key text set through the settings works the same way.
  const std::string other = "AAECAwQFBgcICQoLDA0ODw==";
  EXPECT_EQ("<x/>", decodeDataText(*EncryptUtil::encrypt("<x/>", other), other).value_or("(none)"));

  // Text that does not start as markup is taken as enciphered, so even an empty file ends in the
  // decryption error. The last entry lacks one character: 31 are left of 32, too few bits for its
  // three 8-byte blocks.
  for (const std::string& bad : {std::string(""), std::string("   "), std::string("room/>"), enc.substr(1)}) {
    TraceCapture capture;
    EXPECT_FALSE(decodeDataText(bad, key).has_value()) << bad;
    EXPECT_TRUE(capture.contains(kDecryptError)) << bad;
  }
}

}  // namespace
}  // namespace vintrel::utils
