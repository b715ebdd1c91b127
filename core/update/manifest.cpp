/*
 * Reads an update manifest in two stages: the last line is split off as the signature and checked
 * against the given public key over every byte before it, and only then are those signed lines
 * parsed strictly into a Manifest. The header must open the body, and version and expires must
 * each appear exactly once. Each file line passes through ReadFileLine and IsSafeUpdatePath, and
 * duplicate paths are caught after folding letter case. A last pass rejects a file whose path is
 * also a folder on another file's path. Any failure sets error and returns nothing.
 */
#include "update/manifest.h"

#include <charconv>
#include <cstdio>
#include <set>

#include "update/ecdsa_verify.h"

namespace pavorik {

namespace {

// Must be the exact first line of the signed body, with nothing else on it.
constexpr std::string_view kHeader = "PAVORIK-UPDATE 1";
constexpr std::string_view kSignaturePrefix = "signature ";

bool IsLowerHex(std::string_view s) {
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// Splits on every single space, so doubled or trailing spaces give empty parts and the result
// always holds at least one part; "file  0644" gives three parts with an empty middle one, which
// then fails the strict field checks.
std::vector<std::string_view> SplitSpaces(std::string_view line) {
  std::vector<std::string_view> parts;
  std::size_t pos = 0;
  while (pos <= line.size()) {
    const std::size_t next = line.find(' ', pos);
    parts.push_back(line.substr(pos, next == std::string_view::npos ? std::string_view::npos : next - pos));
    if (next == std::string_view::npos) break;
    pos = next + 1;
  }
  return parts;
}

// Windows reads "Readme" and "README" as one name; one manifest serves both platforms.
std::string FoldedCase(std::string_view path) {
  // Only ASCII letters are folded, which is enough because IsSafeUpdatePath admits no other
  // letters.
  std::string folded(path);
  for (char& c : folded)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return folded;
}

std::optional<ManifestFile> ReadFileLine(const std::vector<std::string_view>& parts) {
  // file <mode> <size> <sha256> <path>
  if (parts.size() != 5) return std::nullopt;
  ManifestFile file;
  if (parts[1] == "0644")
    file.mode = 0644;
  else if (parts[1] == "0755")
    file.mode = 0755;
  else
    return std::nullopt;
  const std::string_view size = parts[2];
  // With at most 12 digits the value stays below 10^12, so from_chars cannot overflow the 64-bit
  // size; the real limit is checked after parsing.
  if (size.empty() || size.size() > 12) return std::nullopt;
  for (char c : size)
    if (c < '0' || c > '9') return std::nullopt;
  // The digit check above guarantees a complete parse, so the result of from_chars is not
  // inspected.
  std::from_chars(size.data(), size.data() + size.size(), file.size);
  if (file.size > kMaxUpdateFileBytes) return std::nullopt;
  // Upper-case hex is refused so that the text compares byte for byte with the lower-case digest
  // of Sha256::FinalHex.
  if (parts[3].size() != 64 || !IsLowerHex(parts[3])) return std::nullopt;
  file.sha256 = std::string(parts[3]);
  if (!IsSafeUpdatePath(parts[4])) return std::nullopt;
  file.path = std::string(parts[4]);
  return file;
}

}  // namespace

// Walks the path one '/'-separated part at a time. An empty part rejects a leading slash, a
// trailing slash and "a//b", and the narrow character set leaves no room for backslashes or
// colons.
bool IsSafeUpdatePath(std::string_view path) {
  if (path.empty() || path.size() > 200) return false;
  std::size_t pos = 0;
  while (true) {
    const std::size_t slash = path.find('/', pos);
    const std::string_view part =
        path.substr(pos, slash == std::string_view::npos ? std::string_view::npos : slash - pos);
    if (part.empty() || part == "." || part == "..") return false;
    for (char c : part) {
      const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                      c == '_' || c == '-' || c == '+';
      if (!ok) return false;
    }
    if (slash == std::string_view::npos) return true;
    pos = slash + 1;
  }
}

std::optional<std::chrono::sys_seconds> ParseUtcTime(std::string_view text) {
  // Every character's place is fixed: digits except at the separators.
  constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:ddZ";
  // The length and shape check leaves only digits in the numeric fields, so each from_chars call
  // in the lambda below parses fully.
  if (text.size() != kShape.size()) return std::nullopt;
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (kShape[i] == 'd' ? !digit : text[i] != kShape[i]) return std::nullopt;
  }
  auto number = [&](std::size_t at, std::size_t length) {
    int value = 0;
    std::from_chars(text.data() + at, text.data() + at + length, value);
    return value;
  };
  const std::chrono::year_month_day date{std::chrono::year(number(0, 4)),
                                         std::chrono::month(static_cast<unsigned>(number(5, 2))),
                                         std::chrono::day(static_cast<unsigned>(number(8, 2)))};
  const int hours = number(11, 2), minutes = number(14, 2), seconds = number(17, 2);
  // date.ok() rejects month 00 or 13 and a day past the end of its month, with leap years counted;
  // hour 24 and second 60 are refused here too.
  if (!date.ok() || hours > 23 || minutes > 59 || seconds > 59) return std::nullopt;
  return std::chrono::sys_days(date) + std::chrono::hours(hours) + std::chrono::minutes(minutes) +
         std::chrono::seconds(seconds);
}

std::string FormatUtcTime(std::chrono::sys_seconds time) {
  // Flooring rather than truncating keeps the time of day non-negative for times before the epoch,
  // so hh_mm_ss always gets less than one day.
  const auto days = std::chrono::floor<std::chrono::days>(time);
  const std::chrono::year_month_day date(days);
  const std::chrono::hh_mm_ss clock(time - days);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                static_cast<int>(clock.seconds().count()));
  return text;
}

std::optional<Manifest> ReadManifest(std::string_view text, std::string_view publicKeyHex, std::string& error) {
  if (text.size() > kMaxManifestBytes) {
    error = "the update manifest is too large";
    return std::nullopt;
  }
  // The signature is the last line; it signs every byte before it.
  std::string_view rest = text;
  // Drops one trailing newline so that rfind finds the newline ending the last body line, not the
  // one ending the signature line. For example, "H\nsignature ab\n" gives lineStart 1, the body
  // "H\n" and the signature line "signature ab".
  if (!rest.empty() && rest.back() == '\n') rest.remove_suffix(1);
  const std::size_t lineStart = rest.rfind('\n');
  // A text with a single line cannot hold both a body and a signature.
  if (lineStart == std::string_view::npos) {
    error = "the update manifest is not signed";
    return std::nullopt;
  }
  // The body keeps its final newline, so the signed bytes include it and the parse loop below can
  // rely on every line ending in '\n'.
  const std::string_view body = text.substr(0, lineStart + 1);
  const std::string_view signatureLine = rest.substr(lineStart + 1);
  if (signatureLine.substr(0, kSignaturePrefix.size()) != kSignaturePrefix) {
    error = "the update manifest is not signed";
    return std::nullopt;
  }
  const std::string_view signatureHex = signatureLine.substr(kSignaturePrefix.size());
  // Only a hex string of exactly twice the signature's byte length is decoded; any other length
  // counts as malformed.
  const auto signature = signatureHex.size() == 2 * kP256SignatureBytes ? HexToBytes(signatureHex) : std::nullopt;
  const auto publicKey = HexToBytes(publicKeyHex);
  if (!signature) {
    error = "the update manifest's signature is malformed";
    return std::nullopt;
  }
  // The key must decode to the uncompressed point form, whose first byte is 0x04.
  if (!publicKey || publicKey->size() != kP256PublicKeyBytes || publicKey->front() != 0x04) {
    error = "the update public key is not an uncompressed P-256 point (130 hex digits, 04 first)";
    return std::nullopt;
  }
  if (!VerifyEcdsaP256Sha256(body, *signature, *publicKey)) {
    error = "the update manifest's signature does not verify";
    return std::nullopt;
  }

  // Only signed text from here on; still read strictly.
  Manifest manifest;
  // Each flag guards a line that may appear only once, and after the loop the flags show what is
  // missing.
  bool headerSeen = false, versionSeen = false, expiresSeen = false;
  std::set<std::string> paths;  // in folded case
  std::size_t pos = 0;
  int lineNumber = 0;
  // Errors name the 1-based line of the body where parsing stopped.
  auto fail = [&](const std::string& why) {
    error = "update manifest line " + std::to_string(lineNumber) + ": " + why;
    return std::nullopt;
  };
  while (pos < body.size()) {
    const std::size_t end = body.find('\n', pos);  // body ends in '\n'
    const std::string_view line = body.substr(pos, end - pos);
    pos = end + 1;
    ++lineNumber;
    if (!headerSeen) {
      if (line != kHeader) return fail("not a Pavorik update manifest");
      headerSeen = true;
      continue;
    }
    if (line.empty() || line.front() == '#') continue;
    const auto parts = SplitSpaces(line);
    // parts is never empty, because SplitSpaces always yields at least one part, so reading
    // parts[0] is safe.
    if (parts[0] == "version") {
      if (versionSeen) return fail("a second version");
      const auto version = parts.size() == 2 ? ParseVersion(parts[1]) : std::nullopt;
      if (!version) return fail("bad version");
      manifest.version = *version;
      manifest.versionText = std::string(parts[1]);
      versionSeen = true;
    } else if (parts[0] == "expires") {
      if (expiresSeen) return fail("a second expiry time");
      const auto expires = parts.size() == 2 ? ParseUtcTime(parts[1]) : std::nullopt;
      if (!expires) return fail("bad expiry time (YYYY-MM-DDTHH:MM:SSZ)");
      manifest.expires = *expires;
      manifest.expiresText = std::string(parts[1]);
      expiresSeen = true;
    } else if (parts[0] == "file") {
      auto file = ReadFileLine(parts);
      if (!file) return fail("bad file entry");
      // Paths are compared in folded case, so "Readme" and "README" count as one name. The
      // duplicate check runs before the count limit, so a duplicate is reported as such even when
      // the list is full.
      if (!paths.insert(FoldedCase(file->path)).second) return fail("file named twice (letter case aside)");
      // At most kMaxUpdateFiles entries are accepted; one more fails here.
      if (manifest.files.size() == kMaxUpdateFiles) return fail("too many files");
      manifest.files.push_back(std::move(*file));
    } else {
      return fail("unknown entry");
    }
  }
  // Errors about missing entries point to the line just past the body.
  ++lineNumber;
  if (!headerSeen) return fail("not a Pavorik update manifest");
  if (!versionSeen) return fail("no version");
  if (!expiresSeen) return fail("no expiry time");
  if (manifest.files.empty()) return fail("no files");
  // A file may not sit where another one is a folder ("a" and "a/b").
  // Every folder on a file's path is checked, since "a" and "a/c" need not be
  // neighbours when sorted ("a-b" sorts between them).
  for (const auto& p : paths) {
    // Each '/' marks a folder prefix; for "a/b/c" the prefixes "a" and "a/b" are looked up among
    // the file paths.
    for (std::size_t slash = p.find('/'); slash != std::string::npos; slash = p.find('/', slash + 1)) {
      if (paths.count(p.substr(0, slash))) return fail("file " + p.substr(0, slash) + " is also a folder");
    }
  }
  return manifest;
}

}  // namespace pavorik
