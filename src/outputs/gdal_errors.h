// GDAL reports its errors through a handler of the calling thread, which by
// default prints them in English on standard error: while a GdalErrors
// lives, they are counted instead, for the caller to answer in its words.
#pragma once

namespace liaison {

class GdalErrors {
 public:
  GdalErrors();
  ~GdalErrors();
  GdalErrors(const GdalErrors&) = delete;
  GdalErrors& operator=(const GdalErrors&) = delete;

  // Whether GDAL reported a failure (warnings do not count) since then.
  bool failed() const { return failures_ > 0; }

 private:
  int failures_ = 0;
};

}  // namespace liaison
