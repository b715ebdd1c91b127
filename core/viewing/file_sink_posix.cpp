// A recording file: POSIX writes, so that a size field can be rewritten in place while
// the file grows, and every failure comes back with the system's error number.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "viewing/recording_sink.h"

namespace pavorik {
namespace {

SinkError Failure(int code) { return {code, std::strerror(code)}; }

class FileSink final : public RecordingSink {
 public:
  explicit FileSink(int fd) : fd_(fd) {}
  ~FileSink() override {
    if (fd_ >= 0) ::close(fd_);
  }

  bool Append(std::span<const std::uint8_t> bytes, SinkError& error) override {
    if (!WriteAll(size_, bytes, error)) return false;
    size_ += bytes.size();
    return true;
  }

  bool Overwrite(std::uint64_t offset, std::span<const std::uint8_t> bytes, SinkError& error) override {
    return WriteAll(offset, bytes, error);
  }

  std::uint64_t Size() const override { return size_; }

  bool Truncate(std::uint64_t size, SinkError& error) override {
    if (fd_ < 0 || ::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
      error = Failure(fd_ < 0 ? EBADF : errno);
      return false;
    }
    size_ = size;
    return true;
  }

  bool Close(SinkError& error) override {
    if (fd_ < 0) return true;
    const int result = ::close(fd_);
    fd_ = -1;
    // A network or quota file system may report a failed write only here.
    if (result != 0) {
      error = Failure(errno);
      return false;
    }
    return true;
  }

 private:
  bool WriteAll(std::uint64_t offset, std::span<const std::uint8_t> bytes, SinkError& error) {
    if (fd_ < 0) {
      error = Failure(EBADF);
      return false;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        error = Failure(n < 0 ? errno : ENOSPC);
        return false;
      }
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

  int fd_;
  std::uint64_t size_ = 0;
};

}  // namespace

std::unique_ptr<RecordingSink> CreateFileSink(const std::string& path, SinkError& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = Failure(errno);
    return nullptr;
  }
  return std::make_unique<FileSink>(fd);
}

}  // namespace pavorik
