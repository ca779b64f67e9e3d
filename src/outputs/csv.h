// Rows of CSV as RFC 4180 writes them: fields joined by the separator,
// records ended by CR LF.  couverture's fields are numbers and words
// without separators, quotes or line ends, so none needs quoting.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace liaison {

// ',' with decimal points; ';' with decimal commas, as a spreadsheet set
// to French reads them.
struct CsvFormat {
  char separator = ',';
  bool decimalComma() const { return separator == ';'; }
};

// Fields appended to a text, one record after another, for a writer of
// many records that hands the stream a row of a map at a time.
class CsvText {
 public:
  explicit CsvText(CsvFormat format) : format_(format) {}

  // A number as C writes it ("-81.25", "1e-05"), its point made a comma
  // where the format wants one.
  CsvText& number(std::string_view field) {
    separate();
    const std::size_t at = text_.size();
    text_ += field;
    if (format_.decimalComma())
      for (std::size_t i = at; i < text_.size(); ++i)
        if (text_[i] == '.') text_[i] = ',';
    return *this;
  }
  // A name, as given.
  CsvText& word(std::string_view field) {
    separate();
    text_ += field;
    return *this;
  }
  void endRecord() {
    text_ += "\r\n";
    started_ = false;
  }
  const std::string& text() const { return text_; }
  void clear() {
    text_.clear();
    started_ = false;
  }

 private:
  void separate() {
    if (started_) text_ += format_.separator;
    started_ = true;
  }
  CsvFormat format_;
  std::string text_;
  bool started_ = false;
};

// One record, written to the stream when it goes.
class CsvRow {
 public:
  CsvRow(std::ostream& out, CsvFormat format) : out_(out), text_(format) {}
  CsvRow(const CsvRow&) = delete;
  CsvRow& operator=(const CsvRow&) = delete;
  ~CsvRow() {
    text_.endRecord();
    out_ << text_.text();
  }

  CsvRow& number(std::string_view field) {
    text_.number(field);
    return *this;
  }
  CsvRow& word(std::string_view field) {
    text_.word(field);
    return *this;
  }

 private:
  std::ostream& out_;
  CsvText text_;
};

}  // namespace liaison
