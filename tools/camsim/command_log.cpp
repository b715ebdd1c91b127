/*
 * Writes one text line per received datagram or per camera event. Each line starts with a UTC
 * timestamp and names the camera. Write passes the line to the sink when there is one, and
 * otherwise keeps it in lines_. Both Write and Lines lock the same mutex, so cameras on different
 * threads can share one log. EscapeBytes makes the raw datagram printable inside the quoted field
 * of a datagram line.
 */
#include "camsim/command_log.h"

#include <algorithm>
#include <chrono>
#include <ctime>

namespace pavorik::camsim {
namespace {

// UTC with milliseconds, e.g. 2026-12-13T00:50:01.123Z.
std::string Timestamp() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm utc{};
#ifdef _WIN32
  gmtime_s(&utc, &seconds);
#else
  ::gmtime_r(&seconds, &utc);
#endif
  char text[64];
  // tm counts years from 1900 and months from 0, hence the two offsets.
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(ms));
  return text;
}

}  // namespace

std::string EscapeBytes(std::string_view bytes, std::size_t max_shown) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(std::min(bytes.size(), max_shown) + 8);
  std::size_t shown = 0;
  for (char ch : bytes) {
    // The check comes before the byte is written, so "..." is added only when at least one byte
    // beyond max_shown remains.
    if (shown++ == max_shown) {
      out += "...";
      break;
    }
    const auto byte = static_cast<unsigned char>(ch);
    // Quotes and backslashes are escaped as well, so the quoted field in a datagram line always
    // ends at the real closing quote; a CR, for instance, shows as \x0d.
    if (byte >= 0x20 && byte < 0x7f && byte != '"' && byte != '\\') {
      out += ch;
    } else {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  return out;
}

CommandLog::CommandLog() = default;

CommandLog::CommandLog(Sink sink) : sink_(std::move(sink)) {}

CommandLog CommandLog::ToStream(std::FILE* stream) {
  // The stream is captured by pointer, not owned, so it must outlive the log.
  return CommandLog([stream](const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stream);
    std::fputc('\n', stream);
    // Flushing after each line lets another process read the line as soon as it is written.
    std::fflush(stream);
  });
}

void CommandLog::Datagram(std::string_view camera, std::string_view peer_ip, int peer_port, std::string_view bytes,
                          std::string_view outcome) {
  std::string line = Timestamp();
  line += " camera=";
  line += camera;
  line += " from=";
  line += peer_ip;
  line += ':';
  line += std::to_string(peer_port);
  line += " len=";
  line += std::to_string(bytes.size());
  line += " \"";
  line += EscapeBytes(bytes);
  line += "\" -> ";
  line += outcome;
  Write(std::move(line));
}

void CommandLog::Event(std::string_view camera, std::string_view text) {
  std::string line = Timestamp();
  line += " camera=";
  line += camera;
  line += " event: ";
  line += text;
  Write(std::move(line));
}

void CommandLog::Write(std::string line) {
  std::lock_guard lock(mutex_);
  // With a sink set, nothing is kept, and Lines returns an empty list.
  if (sink_) {
    sink_(line);
  } else {
    lines_.push_back(std::move(line));
  }
}

std::vector<std::string> CommandLog::Lines() const {
  std::lock_guard lock(mutex_);
  // Returns a copy, taken under the lock, so the caller can read it while other threads keep
  // writing.
  return lines_;
}

}  // namespace pavorik::camsim
