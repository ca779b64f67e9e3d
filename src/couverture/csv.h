// Rows of CSV as RFC 4180 writes them: fields joined by the separator,
// records ended by CR LF.  couverture's fields are numbers and words
// without separators, quotes or line ends, so none needs quoting.
#pragma once

#include <ostream>
#include <string>

namespace liaison {

class CsvRow {
 public:
  CsvRow(std::ostream& out, char separator) : out_(out), separator_(separator) {}
  CsvRow& operator<<(const std::string& field) {
    if (started_) out_ << separator_;
    out_ << field;
    started_ = true;
    return *this;
  }
  ~CsvRow() { out_ << "\r\n"; }

 private:
  std::ostream& out_;
  char separator_;
  bool started_ = false;
};

}  // namespace liaison
