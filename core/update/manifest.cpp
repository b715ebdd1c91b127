#include "update/manifest.h"

#include <openssl/evp.h>

#include <charconv>
#include <cstdio>
#include <memory>
#include <set>

namespace pavorik {

namespace {

constexpr std::string_view kHeader = "PAVORIK-UPDATE 1";
constexpr std::string_view kSignaturePrefix = "signature ";

bool IsLowerHex(std::string_view s) {
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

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

bool VerifyEd25519(std::string_view message, std::string_view signature, std::string_view publicKey) {
  using PkeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
  using CtxPtr = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;
  PkeyPtr key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                          reinterpret_cast<const unsigned char*>(publicKey.data()), publicKey.size()),
              EVP_PKEY_free);
  if (!key) return false;
  CtxPtr ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
  return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                          reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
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
  if (size.empty() || size.size() > 12) return std::nullopt;
  for (char c : size)
    if (c < '0' || c > '9') return std::nullopt;
  std::from_chars(size.data(), size.data() + size.size(), file.size);
  if (file.size > kMaxUpdateFileBytes) return std::nullopt;
  if (parts[3].size() != 64 || !IsLowerHex(parts[3])) return std::nullopt;
  file.sha256 = std::string(parts[3]);
  if (!IsSafeUpdatePath(parts[4])) return std::nullopt;
  file.path = std::string(parts[4]);
  return file;
}

}  // namespace

std::optional<std::string> HexToBytes(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string bytes;
  bytes.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int hi = digit(hex[i]), lo = digit(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes.push_back(static_cast<char>(hi * 16 + lo));
  }
  return bytes;
}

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
  if (!date.ok() || hours > 23 || minutes > 59 || seconds > 59) return std::nullopt;
  return std::chrono::sys_days(date) + std::chrono::hours(hours) + std::chrono::minutes(minutes) +
         std::chrono::seconds(seconds);
}

std::string FormatUtcTime(std::chrono::sys_seconds time) {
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
  if (!rest.empty() && rest.back() == '\n') rest.remove_suffix(1);
  const std::size_t lineStart = rest.rfind('\n');
  if (lineStart == std::string_view::npos) {
    error = "the update manifest is not signed";
    return std::nullopt;
  }
  const std::string_view body = text.substr(0, lineStart + 1);
  const std::string_view signatureLine = rest.substr(lineStart + 1);
  if (signatureLine.substr(0, kSignaturePrefix.size()) != kSignaturePrefix) {
    error = "the update manifest is not signed";
    return std::nullopt;
  }
  const std::string_view signatureHex = signatureLine.substr(kSignaturePrefix.size());
  const auto signature = signatureHex.size() == 128 ? HexToBytes(signatureHex) : std::nullopt;
  const auto publicKey = HexToBytes(publicKeyHex);
  if (!signature) {
    error = "the update manifest's signature is malformed";
    return std::nullopt;
  }
  if (!publicKey || publicKey->size() != 32) {
    error = "the update public key is not 64 hex digits";
    return std::nullopt;
  }
  if (!VerifyEd25519(body, *signature, *publicKey)) {
    error = "the update manifest's signature does not verify";
    return std::nullopt;
  }

  // Only signed text from here on; still read strictly.
  Manifest manifest;
  bool headerSeen = false, versionSeen = false, expiresSeen = false;
  std::set<std::string> paths;
  std::size_t pos = 0;
  int lineNumber = 0;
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
      if (!paths.insert(file->path).second) return fail("file named twice");
      if (manifest.files.size() == kMaxUpdateFiles) return fail("too many files");
      manifest.files.push_back(std::move(*file));
    } else {
      return fail("unknown entry");
    }
  }
  ++lineNumber;
  if (!headerSeen) return fail("not a Pavorik update manifest");
  if (!versionSeen) return fail("no version");
  if (!expiresSeen) return fail("no expiry time");
  if (manifest.files.empty()) return fail("no files");
  // A file may not sit where another one is a folder ("a" and "a/b").
  // Every folder on a file's path is checked, since "a" and "a/c" need not be
  // neighbours when sorted ("a-b" sorts between them).
  for (const auto& p : paths) {
    for (std::size_t slash = p.find('/'); slash != std::string::npos; slash = p.find('/', slash + 1)) {
      if (paths.count(p.substr(0, slash))) return fail("file " + p.substr(0, slash) + " is also a folder");
    }
  }
  return manifest;
}

Sha256::Sha256() : ctx_(EVP_MD_CTX_new()) { EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(ctx_), EVP_sha256(), nullptr); }

Sha256::~Sha256() { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(ctx_)); }

void Sha256::Update(const void* data, std::size_t size) {
  EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(ctx_), data, size);
}

std::string Sha256::FinalHex() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(ctx_), digest, &length);
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned i = 0; i < length; ++i) {
    hex.push_back(kDigits[digest[i] >> 4]);
    hex.push_back(kDigits[digest[i] & 15]);
  }
  return hex;
}

std::string Sha256Hex(std::string_view bytes) {
  Sha256 hash;
  hash.Update(bytes.data(), bytes.size());
  return hash.FinalHex();
}

}  // namespace pavorik
