/*
 * Exercises the scrambling of short secrets such as passwords, through the C-style calls and
 * through the two string classes. A scrambled text is the hex form of an 8-byte salt and the
 * cipher blocks, then four tail digits and a letter from A to R that selects the cipher.
 * Descrambling reads the letter and tail back from the end and needs the same passphrase. The
 * tests steer the state behind this: the installed random source, the cached passphrase setting,
 * and the letter a size query leaves pending for the thread's next fill.
 */
#include "scrambler/Scrambler.h"

#include "scrambler/PlainString.h"
#include "RegistryStore.h"
#include "scrambler/ScrambleCipher.h"
#include "scrambler/ScrambleRandomSource.h"
#include "scrambler/ScrambledString.h"
#include "scrambler/ScramblerPassphrase.h"

#include <cryptopp/default.h>
#include <cryptopp/filters.h>
#include <cryptopp/hex.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// Hands out a fixed byte sequence, over and over.
class FixedRandom : public ScrambleRandomSource {
 public:
  explicit FixedRandom(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}
  // The position carries over between calls, so draws of different sizes share one sequence: of
  // ten bytes, a 2-byte draw and an 8-byte draw use up all, and the next draw starts over. The
  // sequence must not be empty, because its size is the divisor.
  void Generate(uint8_t* out, size_t count) override {
    for (size_t i = 0; i < count; ++i) out[i] = m_bytes[m_pos++ % m_bytes.size()];
  }

 private:
  std::vector<uint8_t> m_bytes;
  size_t m_pos = 0;
};

// Installs a random source for one scope and puts the previous one back at the end. It does not
// own the source, so declare the source first: locals are destroyed in reverse order, and the
// source must still exist until it is replaced.
class ScopedRandom {
 public:
  explicit ScopedRandom(ScrambleRandomSource* source)
      : m_previous(ScrambleRandomSource::Install(source)) {}
  ~ScopedRandom() { ScrambleRandomSource::Install(m_previous); }

 private:
  ScrambleRandomSource* m_previous;
};

// A null text deletes the value, while an empty text is stored as an empty value. The cache reset
// has to come last, or Get would go on returning the passphrase read earlier.
void SetPassphraseSetting(const char* text) {
  CRegistryKey key;
  ASSERT_TRUE(key.Create(RegHive::LocalMachine, ScramblerPassphrase::kKeyPath));
  if (text)
    ASSERT_TRUE(key.WriteString(ScramblerPassphrase::kValueName, text));
  else
    key.DeleteValue(ScramblerPassphrase::kValueName);
  ScramblerPassphrase::ResetCache();
}

// Removing the setting before and after each test means the default passphrase applies at the
// start, whatever an earlier test stored.
class ScramblerTest : public ::testing::Test {
 protected:
  void SetUp() override { SetPassphraseSetting(nullptr); }
  void TearDown() override { SetPassphraseSetting(nullptr); }
};

// The result code is dropped; a refused letter shows up as an empty string.
std::string ScrambleText(const std::string& plain, char letter) {
  ScrambledString s;
  s.AssignPlain(plain, letter);
  return s.Text();
}

// Returns the plain length, or a negative code with plain set to empty.
int DescrambleText(const std::string& text, std::string& plain) {
  PlainString p;
  int result = p.AssignScrambled(text);
  plain = p.Text();
  return result;
}

// Adds the 8 salt bytes, one block for the key check and the padded plain text, doubles that for
// hex and adds 5 for tail and letter. For 'A' and 7 characters: (8 + 7) / 8 + 1 = 2 blocks, 8 + 16
// = 24 bytes, 48 + 5 = 53 characters. A plain text that fills its last block gets a whole block of
// padding, so 8 characters already give 69.
std::string ExpectedLength(char letter, size_t plain) {
  return std::to_string(2 * (8 + ScrambleCipher::BlockLength(letter) *
                                     ((ScrambleCipher::BlockLength(letter) + plain) /
                                          ScrambleCipher::BlockLength(letter) +
                                      1)) +
                        5);
}

// Plain text of the given length using every non-NUL byte value in turn.
std::string MakePlain(size_t length) {
  std::string plain;
  // 37 and 255 share no factor, so the values repeat only after 255 characters. The first two are
  // 12 and 49, and adding 1 after the remainder keeps NUL out.
  for (size_t i = 0; i < length; ++i) plain += static_cast<char>(1 + (i * 37 + 11) % 255);
  return plain;
}

const std::regex kTextPattern("^([0-9A-F]{2})+[0-9A-F]{4}[A-R]$");

}  // namespace

// The letter is stored in every scrambled text, so changing a row here would make texts already
// stored under that letter unreadable.
TEST_F(ScramblerTest, LetterTableIsFixed) {
  struct Row {
    char letter;
    const char* name;
    size_t key, block;
  };
  const Row rows[] = {
      {'A', "DES", 8, 8},        {'B', "DES-EDE2", 16, 8},  {'C', "DES-EDE3", 24, 8},
      {'D', "Blowfish", 8, 8},   {'E', "Blowfish", 16, 8},  {'F', "Blowfish", 32, 8},
      {'G', "CAST-128", 12, 8},  {'H', "CAST-128", 16, 8},  {'I', "CAST-256", 24, 16},
      {'J', "CAST-256", 32, 16}, {'K', "Rijndael", 16, 16}, {'L', "Rijndael", 24, 16},
      {'M', "Rijndael", 32, 16}, {'N', "TEA", 16, 8},       {'O', "RC5", 16, 8},
      {'P', "RC5", 32, 8},       {'Q', "GOST", 32, 8},      {'R', "3-Way", 12, 12},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.letter);
    EXPECT_STREQ(ScrambleCipher::CipherName(row.letter), row.name);
    EXPECT_EQ(ScrambleCipher::KeyLength(row.letter), row.key);
    EXPECT_EQ(ScrambleCipher::BlockLength(row.letter), row.block);
  }
  // '@' and 'S' are the direct neighbours of the valid range. A block length of 0 marks an unknown
  // letter.
  for (char letter : {'@', 'S', 'T', 'a'}) EXPECT_EQ(ScrambleCipher::BlockLength(letter), 0u);
}

TEST_F(ScramblerTest, RoundTripsEveryLetterAndLength) {
  for (char letter = 'A'; letter <= 'R'; ++letter) {
    for (size_t length : {0, 1, 31, 32, 35, 39, 40, 255}) {
      SCOPED_TRACE(std::string(1, letter) + " length " + std::to_string(length));
      const std::string plain = MakePlain(length);
      // A null buffer with size 0 asks for the length only. That length leaves out the terminating
      // NUL, hence the extra byte in the buffer below.
      const int16_t query = Scramble(plain.c_str(), nullptr, 0, letter);
      EXPECT_EQ(std::to_string(query), ExpectedLength(letter, length));
      std::vector<char> buffer(query + 1);
      ASSERT_EQ(Scramble(plain.c_str(), buffer.data(), query, letter), query);
      const std::string text(buffer.data());
      EXPECT_EQ(text.size(), static_cast<size_t>(query));
      EXPECT_TRUE(std::regex_match(text, kTextPattern)) << text;
      EXPECT_EQ(text.back(), letter);

      EXPECT_EQ(Descramble(text.c_str(), nullptr, 0), static_cast<int16_t>(length));
      // Size 0 would be a size query, so an empty plain text needs a fill size of 1.
      std::vector<char> out(length + 2, 'x');
      ASSERT_EQ(Descramble(text.c_str(), out.data(), std::max<size_t>(length, 1)),
                static_cast<int16_t>(length));
      EXPECT_EQ(std::string(out.data(), length), plain);
      // The buffer was filled with 'x', so a NUL here can only come from the call.
      EXPECT_EQ(out[length], '\0');
    }
  }
}

TEST_F(ScramblerTest, LoginLimitDependsOnBlockLength) {
  // 128 characters hold 39 plain characters with 8-byte blocks, 35 with 12 and 31 with 16.
  for (auto [letter, longest] : {std::pair{'A', 39}, {'R', 35}, {'K', 31}}) {
    // All three limits come to the same length. For 'A', 39 characters take 6 blocks: 2 * (8 + 48)
    // + 5 = 117. One more character takes a seventh block and gives 133.
    EXPECT_LE(Scramble(MakePlain(longest).c_str(), nullptr, 0, letter), 128) << letter;
    EXPECT_GT(Scramble(MakePlain(longest + 1).c_str(), nullptr, 0, letter), 128) << letter;
  }
}

// Salt 01 23 45 67 89 AB CD EF, tail "AB38" (random 0x0AB3), plain "Secret!", default
// passphrase text. Letters A-H and K-M were checked against a separate implementation of
// the derivation on other cipher code; B also against Crypto++'s own legacy decryptor below.
TEST_F(ScramblerTest, KnownAnswers) {
  const char* expected[] = {
      "0123456789ABCDEF72AA06195BFD28B81C587D7C7F563CB1AB38A",
      "0123456789ABCDEF5D3D9AAADD1102CE2DAE117426F0B22AAB38B",
      "0123456789ABCDEF40A1EE679DBB4C4455B4130CBE0C3C5CAB38C",
      "0123456789ABCDEF00C59682BA6A226E5B5DACB93367EBF8AB38D",
      "0123456789ABCDEF50C9970BCAFC4F1B9B4341053D8F94FFAB38E",
      "0123456789ABCDEF4E8F9A0879F30A97023DE8FB07824DEFAB38F",
      "0123456789ABCDEFF6DE75CE2194E2DED94DD5F3FB065CCFAB38G",
      "0123456789ABCDEFDD59955FE3A103EA654D913B0E857A34AB38H",
      "0123456789ABCDEF372151AA797FE0A5D74C5F20C737037C4804D671FF7AA9DAB4E87F7B7E4A48F2AB38I",
      "0123456789ABCDEF22EEACB0372B6A25ED024B33A5E56B63BE37C52C96D081CEB0D7C1B5A4FD6D7FAB38J",
      "0123456789ABCDEF8E1AD09FE156D1DAE9046AD75DF13EA1495431FE030EADFADB0413EFE494544AAB38K",
      "0123456789ABCDEF56744DBBADF215F9317991A9A6782257B7AE46D72EFEE416493F52CDB77B5D83AB38L",
      "0123456789ABCDEF24E37CAD4BD7174D2BF11D1EF05101C33D843487375C8CFE9B8225EFA0A4EB05AB38M",
      "0123456789ABCDEF80389D35ED38805A529F052DF7EF9B82AB38N",
      "0123456789ABCDEFA1727A766D6880750E17502CD947CB13AB38O",
      "0123456789ABCDEFCB18E58583DD3CAFDDBBE435A9A1E4B1AB38P",
      "0123456789ABCDEF98314907277D6425D14D06E74685FA11AB38Q",
      "0123456789ABCDEF46296C3969D0BF1D23F8636D1085F3425EAA47DADB377E6CAB38R",
  };
  for (char letter = 'A'; letter <= 'R'; ++letter) {
    // With an explicit letter the first two bytes go to the tail and the next eight to the salt. A
    // new source for each letter starts the sequence from its first byte again.
    FixedRandom random({0x0A, 0xB3, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF});
    ScopedRandom scoped(&random);
    EXPECT_EQ(ScrambleText("Secret!", letter), expected[letter - 'A']) << letter;
    std::string plain;
    EXPECT_EQ(DescrambleText(expected[letter - 'A'], plain), 7);
    EXPECT_EQ(plain, "Secret!");
  }
}

TEST_F(ScramblerTest, DesEde2TextOpensWithTheLibraryLegacyDecryptor) {
  const std::string text = ScrambleText("pa55 word", 'B');
  const std::string hex = text.substr(0, text.size() - 5);
  // The tail digits go in front of the passphrase to form the key material, so the tail influences
  // the key as well as the salt. The letter is cut off, since the library knows nothing of it.
  const std::string passphrase = text.substr(text.size() - 5, 4) + ScramblerPassphrase::Default();
  std::string plain;
  // Passing true pumps all the input through inside the constructor, so the plain text is complete
  // once the statement ends.
  CryptoPP::StringSource(hex, true,
                         new CryptoPP::HexDecoder(new CryptoPP::LegacyDecryptor(
                             passphrase.c_str(), new CryptoPP::StringSink(plain))));
  EXPECT_EQ(plain, "pa55 word");
}

TEST_F(ScramblerTest, TextsDifferEveryTimeButCompareEqual) {
  std::set<std::string> texts;
  for (int i = 0; i < 5; ++i) texts.insert(ScrambleText("same password", 'K'));
  EXPECT_EQ(texts.size(), 5u);
  // The comparison descrambles both texts, since a new salt and tail make equal secrets look
  // different.
  EXPECT_EQ(CompareScrambled(texts.begin()->c_str(), texts.rbegin()->c_str()), 1);
}

// A null plain text gives 0, and every other refusal gives -1. The last case would need 2502
// blocks of 8 bytes, so 2 * (8 + 20016) + 5 = 40053 characters, above the 32767 an int16_t can
// hold.
TEST_F(ScramblerTest, ScrambleResults) {
  char buffer[128];
  EXPECT_EQ(Scramble(nullptr, buffer, sizeof buffer - 1, 'A'), 0);
  for (char letter : {'S', 'a', '@', '\0'})
    EXPECT_EQ(Scramble("x", buffer, sizeof buffer - 1, letter), -1) << int(letter);

  const int16_t length = Scramble("secret", nullptr, 0, 'C');
  ASSERT_GT(length, 0);
  // The size argument must be at least the queried length, and a null buffer is accepted only
  // together with size 0.
  EXPECT_EQ(Scramble("secret", buffer, length - 1, 'C'), -1);
  EXPECT_EQ(Scramble("secret", nullptr, length, 'C'), -1);
  EXPECT_EQ(Scramble("secret", buffer, length, 'C'), length);
  EXPECT_EQ(std::strlen(buffer), static_cast<size_t>(length));
  // Too long for a 16-bit result.
  EXPECT_EQ(Scramble(std::string(20000, 'x').c_str(), nullptr, 0, 'A'), -1);
}

TEST_F(ScramblerTest, RandomLetterQueryFixesTheFillCallsLetter) {
  // The query draws a letter from byte 20 % 18 = 2 ('C'); the fill call draws only tail and salt.
  FixedRandom random({20, 0x12, 0x34, 1, 2, 3, 4, 5, 6, 7, 8});
  ScopedRandom scoped(&random);
  // The letter has to be settled by the query because the length depends on it. "secret" takes 53
  // characters with 8-byte blocks but 85 with 16-byte ones, so a fill that drew another letter
  // might not fit.
  const int16_t length = Scramble("secret", nullptr, 0, kScrambleRandomLetter);
  std::vector<char> buffer(length + 1);
  ASSERT_EQ(Scramble("secret", buffer.data(), length, kScrambleRandomLetter), length);
  EXPECT_EQ(buffer[length - 1], 'C');
  // The tail comes from the bytes right after the 20, which shows that the fill call drew no
  // second letter.
  EXPECT_EQ(std::string(buffer.data() + length - 5, 4), "1234");
}

TEST_F(ScramblerTest, RandomLetterWithSystemSourceKeepsLengthsRight) {
  std::set<size_t> blockLengths;
  for (int i = 0; i < 300; ++i) {
    ScrambledString s;
    const int16_t length = s.AssignPlain("thirty-two characters of secret!", kScrambleRandomLetter);
    ASSERT_EQ(static_cast<size_t>(length), s.length());
    // The expected length follows from the letter actually drawn: 117 characters with 8-byte or
    // 12-byte blocks, 149 with 16-byte ones.
    EXPECT_EQ(std::to_string(length), ExpectedLength(s.Text().back(), 32));
    blockLengths.insert(ScrambleCipher::BlockLength(s.Text().back()));
  }
  // Only 'R' has 12-byte blocks. With letters drawn about evenly, 300 draws miss it less than once
  // in ten million runs.
  EXPECT_EQ(blockLengths.size(), 3u);  // 300 draws reach all three block sizes
}

TEST_F(ScramblerTest, PendingLetterIsPerThreadAndClearedByFill) {
  ASSERT_GT(Scramble("a", nullptr, 0, 'G'), 0);  // an explicit letter becomes pending
  std::string otherThreadText;
  // This thread has no pending letter, so its fill draws one: byte 16 gives 'Q'. The other ten
  // bytes serve the tail and the salt.
  std::thread other([&] {
    FixedRandom random({16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});  // draws 'Q'
    ScopedRandom scoped(&random);
    char buffer[128];
    if (Scramble("a", buffer, sizeof buffer - 1, kScrambleRandomLetter) > 0)
      otherThreadText = buffer;
  });
  // Joining first makes the captured text readable here and ensures that the thread has put the
  // previous random source back.
  other.join();
  EXPECT_EQ(otherThreadText.back(), 'Q');

  char buffer[128];
  ASSERT_GT(Scramble("a", buffer, sizeof buffer - 1, kScrambleRandomLetter), 0);
  // 'G' is still pending from the query at the top, untouched by the other thread's fill.
  EXPECT_EQ(std::strlen(buffer) > 0 ? buffer[std::strlen(buffer) - 1] : 0, 'G');
  // The fill call cleared the pending letter: the next random fill draws anew.
  FixedRandom random({3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  ScopedRandom scoped(&random);
  ASSERT_GT(Scramble("a", buffer, sizeof buffer - 1, kScrambleRandomLetter), 0);
  EXPECT_EQ(buffer[std::strlen(buffer) - 1], 'D');
}

TEST_F(ScramblerTest, DescrambleResults) {
  // Fixed salt and tail: a damaged last block has a small chance of valid padding, so the
  // damaged texts must be the same on every run.
  FixedRandom random({0x4C, 0x1F, 9, 8, 7, 6, 5, 4, 3, 2});
  ScopedRandom scoped(&random);
  const std::string good = ScrambleText("secret", 'E');
  ASSERT_FALSE(good.empty());
  std::string body = good.substr(0, good.size() - 5);
  std::string trailer = good.substr(good.size() - 5);
  // Always changes the digit yet leaves a valid hex digit, so a flipped text is refused for its
  // content and not for its form.
  auto flip = [](std::string text, size_t pos) {
    text[pos] = text[pos] == '0' ? '1' : '0';
    return text;
  };
  struct Case {
    const char* what;
    std::string text;
    int expected;
  };
  // -2 means that the end of the text cannot be used: fewer than five characters, or a last letter
  // outside A to R. Other damage gives -1. With the 8-byte blocks of 'E', digits 0 to 15 are the
  // salt, 16 to 31 the key check and 32 to 47 the data, so position 3 hits the salt and 17 the key
  // check. Cutting 16 digits leaves no data block.
  const std::vector<Case> cases = {
      {"empty", "", -2},
      {"four characters", "ABCD", -2},
      {"ends in S", body + trailer.substr(0, 4) + "S", -2},
      {"ends in T", body + trailer.substr(0, 4) + "T", -2},
      {"ends in lower case", body + trailer.substr(0, 4) + "e", -2},
      {"no cipher text", "1234A", -1},
      {"odd length", body.substr(1) + trailer, -1},
      {"non-hex digit", body.substr(0, 20) + "G" + body.substr(21) + trailer, -1},
      {"blank inside", body.substr(0, 20) + " " + body.substr(21) + trailer, -1},
      {"salt changed", flip(body, 3) + trailer, -1},
      {"key check changed", flip(body, 17) + trailer, -1},
      {"last block changed", flip(body, body.size() - 1) + trailer, -1},
      {"one block missing", body.substr(0, body.size() - 16) + trailer, -1},
      {"tail changed", body + flip(trailer, 0), -1},
      {"other letter", body + trailer.substr(0, 4) + "F", -1},
      {"lower-case hex",
       [&] {
         // Lower-case hex digits are accepted on reading although Scramble writes upper case; the
         // final letter gets no such tolerance.
         std::string lower = body;
         for (char& c : lower) c = static_cast<char>(std::tolower(c));
         return lower + trailer;
       }(),
       6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    char out[64] = "untouched";
    EXPECT_EQ(Descramble(c.text.c_str(), nullptr, 0), c.expected);
    EXPECT_EQ(Descramble(c.text.c_str(), out, sizeof out - 1), c.expected);
    // A failed call must leave the caller's buffer as it was.
    if (c.expected < 0) EXPECT_STREQ(out, "untouched");
    std::string plain = "stale";
    EXPECT_EQ(DescrambleText(c.text, plain), c.expected);
    EXPECT_EQ(plain, c.expected < 0 ? "" : "secret");
  }
  EXPECT_EQ(Descramble(nullptr, nullptr, 0), -2);
  char out[8];
  // As with Scramble, the size does not count the terminating NUL: 6 is enough for "secret", but
  // the buffer needs 7 bytes.
  EXPECT_EQ(Descramble(good.c_str(), out, 5), -1);  // one below the plain length
  EXPECT_EQ(Descramble(good.c_str(), nullptr, 6), -1);
  EXPECT_EQ(Descramble(good.c_str(), out, 6), 6);
}

TEST_F(ScramblerTest, RefusesAPlainTextWithANul) {
  // A forged text whose plain bytes hold a NUL cannot be handed out as a C string.
  std::vector<uint8_t> salt(8, 7);
  const uint8_t plain[] = {'a', 0, 'b'};
  const std::string tail = "1234";
  // The key material is formed as for a real text, tail first and then the current passphrase, so
  // that the NUL is what is wrong with this one. As a C string the three bytes would end after the
  // "a".
  const std::vector<uint8_t> bytes =
      ScrambleCipher::Encrypt('A', tail + ScramblerPassphrase::Get(), salt, plain, sizeof plain);
  std::string text;
  CryptoPP::StringSource(bytes.data(), bytes.size(), true,
                         new CryptoPP::HexEncoder(new CryptoPP::StringSink(text)));
  text += tail + "A";
  EXPECT_EQ(Descramble(text.c_str(), nullptr, 0), -1);
}

TEST_F(ScramblerTest, Compare) {
  const std::string empty1 = ScrambleText("", 'A'), empty2 = ScrambleText("", 'R');
  const std::string secret = ScrambleText("Secret", 'K'), secretAgain = ScrambleText("Secret", 'N');
  const std::string lower = ScrambleText("secret", 'K');
  struct Case {
    std::string a, b;
    int expected;
  };
  // Two empty strings are equal, but an empty string does not match a scrambled empty text. A text
  // that cannot be descrambled does not even match itself, as the rows with the same text twice
  // show.
  const std::vector<Case> cases = {
      {"", "", 1},
      {empty1, empty2, 1},
      {secret, secretAgain, 1},
      {secret, lower, 0},
      {empty1, secret, 0},
      {"", empty1, 0},
      {"", secret, 0},
      {"xyzwS", "xyzwS", 0},
      {"00001234A", "00001234A", 0},
      {secret, secret.substr(0, secret.size() - 1) + "J", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareScrambled(c.a.c_str(), c.b.c_str()), c.expected) << c.a << " / " << c.b;
    // The second function gets the arguments swapped, so each row also checks that order does not
    // matter.
    EXPECT_EQ(ScrambledCompare(c.b.c_str(), c.a.c_str()), c.expected) << c.a << " / " << c.b;
  }
  // Null counts as an empty string.
  EXPECT_EQ(CompareScrambled(nullptr, ""), 1);
  EXPECT_EQ(CompareScrambled(nullptr, secret.c_str()), 0);
}

TEST_F(ScramblerTest, StringsReportFailures) {
  ScrambledString s;
  EXPECT_TRUE(s.empty());
  EXPECT_EQ(s.AssignPlain("x", 'S'), -1);
  EXPECT_TRUE(s.empty());
  EXPECT_EQ(s.AssignPlain(nullptr, 'A'), 0);
  EXPECT_TRUE(s.empty());

  PlainString p;
  EXPECT_TRUE(p.empty());
  // 0 is a success here, an empty plain text. Tell failure by a negative result, not by empty().
  EXPECT_EQ(p.AssignScrambled(ScrambleText("", 'H')), 0);
  EXPECT_TRUE(p.empty());
  EXPECT_EQ(p.AssignScrambled(ScrambleText("abc", 'H')), 3);
  EXPECT_EQ(p.Text(), "abc");
  // A failed assignment also drops the "abc" held before.
  EXPECT_EQ(p.AssignScrambled("bad"), -2);
  EXPECT_TRUE(p.empty());
}

TEST_F(ScramblerTest, PassphraseComesFromTheSetting) {
  EXPECT_EQ(ScramblerPassphrase::Get(), ScramblerPassphrase::Default());
  EXPECT_EQ(ScramblerPassphrase::Default().size(), 9u);
  const std::vector<uint8_t> fixed = {0x0A, 0xB3, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
  // The same text as the 'B' row of KnownAnswers, made from the same ten random bytes.
  const char* underDefault = "0123456789ABCDEF5D3D9AAADD1102CE2DAE117426F0B22AAB38B";

  SetPassphraseSetting("Another!!");
  EXPECT_EQ(ScramblerPassphrase::Get(), "Another!!");
  FixedRandom random(fixed);
  ScopedRandom scoped(&random);
  // Letter, salt and tail match the text above, so the passphrase alone accounts for the
  // difference.
  const std::string underOther = ScrambleText("Secret!", 'B');
  EXPECT_NE(underOther, underDefault);
  std::string plain;
  EXPECT_EQ(DescrambleText(underOther, plain), 7);
  // The text is well formed, so the wrong passphrase gives -1 and not -2.
  EXPECT_EQ(DescrambleText(underDefault, plain), -1);
  EXPECT_EQ(plain, "");

  // The value is cached until the cache is reset.
  CRegistryKey key;
  // Writes the value directly, because SetPassphraseSetting would reset the cache as well.
  ASSERT_TRUE(key.Open(RegHive::LocalMachine, ScramblerPassphrase::kKeyPath));
  ASSERT_TRUE(key.WriteString(ScramblerPassphrase::kValueName, "Third one"));
  EXPECT_EQ(ScramblerPassphrase::Get(), "Another!!");
  ScramblerPassphrase::ResetCache();
  // Now the third passphrase applies, so a text scrambled under the second no longer opens.
  EXPECT_EQ(DescrambleText(underOther, plain), -1);

  SetPassphraseSetting("");  // an empty value falls back to the default
  EXPECT_EQ(ScramblerPassphrase::Get(), ScramblerPassphrase::Default());
  EXPECT_EQ(DescrambleText(underDefault, plain), 7);
}
