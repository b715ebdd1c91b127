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
// replaced by U+FFFD, so that two answers that look the same are the same row.
std::string ShownText(std::string_view bytes);

// The key by which rows sort: the text lower-cased and transformed by the program's
// locale's collation, so that comparing keys compares the texts case-insensitively
// and locale-aware.
std::string CamSortKey(const std::string& address);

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
    std::string key;
  };
  std::vector<Row> rows_;
  std::unordered_set<std::string> listed_;
};

}  // namespace pavorik
