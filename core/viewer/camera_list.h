#pragma once
// The camera list's rows as the logic knows them: each camera's address in the order
// shown, with its sort key worked out once. Answers may carry any bytes and any length,
// so finding, sorting and showing a row must not cost in proportion to the text on
// every answer.
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace pavorik {

// The text as a window shows it: valid UTF-8, each byte that starts no valid sequence
// and each control character replaced by U+FFFD, so that two answers that look the same
// are the same row.
std::string ShownText(std::string_view bytes);

// The order of rows: case-insensitive and locale-aware, as the texts' sort keys compare;
// texts whose first 256 bytes collate equal fall back to their bytes.
int CompareCamTexts(const std::string& address1, const std::string& address2);

class CameraList {
 public:
  int Count() const { return static_cast<int>(rows_.size()); }
  const std::string& Address(int row) const { return rows_.at(static_cast<std::size_t>(row)).address; }
  bool Contains(const std::string& address) const { return listed_.count(address) != 0; }
  // Where a new address goes so that the rows stay in ascending order (after rows that
  // compare equal); the caller adds it there with Insert.
  int InsertPosition(const std::string& address) const;
  void Insert(int row, const std::string& address);
  void Clear();

 private:
  struct Row {
    std::string address;
    std::string key;  // of the first 256 bytes only
  };
  std::vector<Row> rows_;
  std::unordered_set<std::string> listed_;
};

}  // namespace pavorik
