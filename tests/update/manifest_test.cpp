/*
 * Tests for ReadManifest, which takes manifest text, a hex public key and an error string, and
 * returns a Manifest only when the signature matches and every line parses. The fixture signs each
 * body with its own TestSigner and reads it back against that signer's public key, so one test can
 * check both the accepted format and its refusals. Other tests cover the exact UTC expiry form,
 * the size limit, the path rule of IsSafeUpdatePath and the Sha256 helper.
 */
#include "update/manifest.h"

#include <gtest/gtest.h>

#include "test_server.h"

namespace pavorik {
namespace {

using testing::ManifestBody;
using testing::TestSigner;

class ManifestTest : public ::testing::Test {
 protected:
  // Clears error first, so a message left by an earlier failed read cannot make a later check on
  // error pass.
  std::optional<Manifest> Read(const std::string& text) {
    error.clear();
    return ReadManifest(text, signer.PublicKeyHex(), error);
  }
  TestSigner signer;
  std::string error;
};

TEST_F(ManifestTest, ReadsASignedManifest) {
  // Only the file lines, from the first "file " onward, are kept, so the test writes its own
  // header, comment, blank line, version and expiry. The second entry is given no mode, and the
  // read is expected to report 0644 for it.
  const std::string files = ManifestBody("x", {{"pavorik", "program", 0755}, {"share/doc/readme.txt", "read me"}});
  const std::string body =
      "PAVORIK-UPDATE 1\n"
      "# comments and empty lines are allowed\n"
      "\n"
      "version 1.0.0.4\n"
      "expires 2030-07-01T08:30:05Z\n" +
      files.substr(files.find("file "));
  const auto m = Read(signer.Sign(body));
  ASSERT_TRUE(m) << error;
  EXPECT_EQ(m->versionText, "1.0.0.4");
  EXPECT_EQ(m->version, (FileVersion{1, 0, 0, 4}));
  EXPECT_EQ(m->expiresText, "2030-07-01T08:30:05Z");
  EXPECT_EQ(FormatUtcTime(m->expires), "2030-07-01T08:30:05Z");
  EXPECT_EQ(m->expires.time_since_epoch(), std::chrono::seconds(1909125005));
  ASSERT_EQ(m->files.size(), 2u);
  EXPECT_EQ(m->files[0].path, "pavorik");
  EXPECT_EQ(m->files[0].mode, 0755u);
  // 7 is the byte length of "program".
  EXPECT_EQ(m->files[0].size, 7u);
  EXPECT_EQ(m->files[0].sha256, Sha256Hex("program"));
  EXPECT_EQ(m->files[1].path, "share/doc/readme.txt");
  EXPECT_EQ(m->files[1].mode, 0644u);
  // The final newline after the signature is optional.
  std::string text = signer.Sign(body);
  // Drops the newline that ends the signed text.
  text.pop_back();
  EXPECT_TRUE(Read(text)) << error;
}

// Nothing that is not signed by the trusted key is read.
TEST_F(ManifestTest, RefusesWhatIsNotSignedByTheTrustedKey) {
  const std::string body = ManifestBody("1.0.0.4", {{"pavorik", "program", 0755}});
  const std::string good = signer.Sign(body);
  TestSigner other;

  std::string tampered = good;
  // Changes the signed body after signing, so the signature no longer matches it.
  tampered.replace(tampered.find("1.0.0.4"), 7, "9.0.0.4");
  std::string flipped = good;
  // Changes the last hex digit of the signature, just before the final newline, to another hex
  // digit, so the text stays well formed but the signature is wrong.
  flipped[flipped.size() - 2] = flipped[flipped.size() - 2] == '0' ? '1' : '0';

  // Covers no signature at all, an altered body or signature, another key, a cut-off text, a
  // signature with no body, an empty text, non-hex or short signatures, and a line after the
  // signature; each must fail and leave a message.
  for (const std::string& text :
       {body, tampered, flipped, other.Sign(body), good.substr(0, good.size() - 10),
        "signature " + std::string(128, '0') + "\n", body + "signature " + std::string(128, 'f') + "\n", std::string(),
        std::string("\n"), body + "signature zz\n", body + "signature " + std::string(128, 'g') + "\n",
        good + "version 9.0.0.0\n"}) {
    EXPECT_FALSE(Read(text)) << text;
    EXPECT_FALSE(error.empty());
  }
  // A key that is not a key: too short, not hex, compressed, not on the curve.
  const std::string point = signer.PublicKeyHex();
  // "02" plus the first coordinate is the compressed form; point.substr(0, 128) drops the last
  // byte of a real point.
  for (const std::string& key : {std::string("abcd"), std::string(130, 'x'), "02" + point.substr(2, 64),
                                 "04" + std::string(128, '1'), point.substr(0, 128)}) {
    // Calls ReadManifest directly because Read always passes the signer's own key.
    EXPECT_FALSE(ReadManifest(good, key, error)) << key;
    EXPECT_FALSE(error.empty());
  }
}

// Signed but malformed: refused with the line named.
TEST_F(ManifestTest, RefusesMalformedSignedManifests) {
  const std::string hash = Sha256Hex("x");
  // A file line is "file MODE SIZE HASH PATH"; size 1 and the hash of "x" agree, so each case
  // below differs from a valid line in one field only.
  const std::string file = "file 0644 1 " + hash + " a\n";
  const std::string head = "PAVORIK-UPDATE 1\nversion 1.0.0.4\nexpires 2030-07-01T00:00:00Z\n";
  struct Case {
    const char* what;
    std::string body;
  } cases[] = {
      {"no header", "version 1.0.0.4\n" + file},
      {"other header", "PAVORIK-UPDATE 2\nversion 1.0.0.4\nexpires 2030-07-01T00:00:00Z\n" + file},
      {"no version", "PAVORIK-UPDATE 1\nexpires 2030-07-01T00:00:00Z\n" + file},
      {"two versions", head + "version 1.0.0.5\n" + file},
      {"bad version", "PAVORIK-UPDATE 1\nversion 1.x\nexpires 2030-07-01T00:00:00Z\n" + file},
      {"no expiry time", "PAVORIK-UPDATE 1\nversion 1.0.0.4\n" + file},
      {"two expiry times", head + "expires 2031-07-01T00:00:00Z\n" + file},
      {"no files", head},
      {"unknown entry", head + file + "run a\n"},
      {"CR line ends", "PAVORIK-UPDATE 1\r\nversion 1.0.0.4\r\n" + file},
      {"bad mode", head + "file 4755 1 " + hash + " a\n"},
      {"bad size", head + "file 0644 -1 " + hash + " a\n"},
      {"too big", head + "file 0644 1073741825 " + hash + " a\n"},
      {"short hash", head + "file 0644 1 " + hash.substr(1) + " a\n"},
      {"upper-case hash", head + "file 0644 1 " + std::string(64, 'A') + " a\n"},
      {"two blanks", head + "file 0644  1 " + hash + " a\n"},
      {"missing path", head + "file 0644 1 " + hash + "\n"},
      {"parent path", head + "file 0644 1 " + hash + " ../a\n"},
      {"absolute path", head + "file 0644 1 " + hash + " /etc/a\n"},
      {"same path twice", head + file + file},
      {"same path in other letter case", head + file + "file 0644 1 " + hash + " A\n"},
      {"file and folder in other letter case", head + file + "file 0644 1 " + hash + " A/b\n"},
      {"file and folder", head + file + "file 0644 1 " + hash + " a/b\n"},
      {"file and folder apart when sorted",
       head + file + "file 0644 1 " + hash + " a-b\nfile 0644 1 " + hash + " a/c\n"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(Read(signer.Sign(c.body))) << c.what;
    // Every body is validly signed, so the refusal comes from parsing, and the message must point
    // at a line.
    EXPECT_NE(error.find("line"), std::string::npos) << c.what << ": " << error;
  }
  std::string many = head;
  // Runs from 0 through kMaxUpdateFiles, giving one entry more than the limit; the names f0, f1, …
  // differ, so only the count can cause the refusal.
  for (std::size_t i = 0; i <= kMaxUpdateFiles; ++i) many += "file 0644 1 " + hash + " f" + std::to_string(i) + "\n";
  EXPECT_FALSE(Read(signer.Sign(many)));
}

// The expiry is a UTC time in one exact form; nothing else is guessed at.
TEST_F(ManifestTest, RefusesBadExpiryTimes) {
  const std::string file = "file 0644 1 " + Sha256Hex("x") + " a\n";
  // Each text differs from the accepted form in one way: a missing part, another zone form, a
  // space for T, one-digit month, an impossible date or time, lower-case letters, a sign, or
  // trailing text.
  for (const char* bad : {"", "2030-07-01", "2030-07-01T00:00:00", "2030-07-01T00:00:00+00:00", "2030-07-01 00:00:00Z",
                          "2030-7-01T00:00:00Z", "2030-02-30T00:00:00Z", "2030-13-01T00:00:00Z", "2030-00-01T00:00:00Z",
                          "2030-07-01T24:00:00Z", "2030-07-01T00:60:00Z", "2030-07-01T00:00:60Z",
                          "2030-07-01t00:00:00z", "+030-07-01T00:00:00Z", "2030-07-01T00:00:00Z x"}) {
    EXPECT_FALSE(Read(signer.Sign("PAVORIK-UPDATE 1\nversion 1.0.0.4\nexpires " + std::string(bad) + "\n" + file)))
        << bad;
    EXPECT_NE(error.find("expiry"), std::string::npos) << bad << ": " << error;
  }
  // 2028 is a leap year, so its 29 February must be accepted and counted to the exact second.
  EXPECT_EQ(ParseUtcTime("2028-02-29T23:59:59Z")->time_since_epoch(), std::chrono::seconds(1835481599));
}

TEST_F(ManifestTest, RefusesOversizedText) {
  // The body also has no expires line, so the expected message is about size rather than about
  // that missing line.
  std::string body = "PAVORIK-UPDATE 1\nversion 1.0.0.4\nfile 0644 1 " + Sha256Hex("x") + " a\n";
  // This one comment line alone is already kMaxManifestBytes long, so the whole text is over the
  // limit.
  body += "#" + std::string(kMaxManifestBytes, 'c') + "\n";
  EXPECT_FALSE(Read(signer.Sign(body)));
  EXPECT_NE(error.find("too large"), std::string::npos);
}

TEST(UpdatePath, OnlyPlainRelativePaths) {
  // Leading dots and the characters _ - + are allowed within a name.
  for (const char* ok : {"pavorik", "bin/pavorik", "lib/libx.so.6", "a_b-c+d.txt", ".hidden", "a/b/c/d"})
    EXPECT_TRUE(IsSafeUpdatePath(ok)) << ok;
  // Refuses empty, absolute, empty or dot components, spaces, backslashes, colons, control
  // characters, bytes beyond ASCII, a tilde and wildcards.
  for (const char* bad :
       {"", "/abs", "a/", "a//b", ".", "..", "a/../b", "a/./b", "a b", "a\\b", "C:x", "a\n", "\xc3\xa9", "~/x", "a*"})
    EXPECT_FALSE(IsSafeUpdatePath(bad)) << bad;
  // The length limit is 200 characters: 200 passes and 201 fails.
  EXPECT_TRUE(IsSafeUpdatePath(std::string(200, 'a')));
  EXPECT_FALSE(IsSafeUpdatePath(std::string(201, 'a')));
}

TEST(Sha256, KnownDigestsAndPieces) {
  // The well-known digests of the empty string and of "abc".
  EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  Sha256 pieces;
  // Feeding the data in pieces must give the same digest as hashing it in one call.
  pieces.Update("a", 1);
  pieces.Update("bc", 2);
  EXPECT_EQ(pieces.FinalHex(), Sha256Hex("abc"));
}

}  // namespace
}  // namespace pavorik
