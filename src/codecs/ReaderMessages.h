#pragma once
// What the image readers say through Qt's message log (and libtiff on standard error) while this
// thread decodes is not the user's business: a damaged file simply gives no image. Internal to
// the image decoder.

namespace vantorel {

// While one lives, this thread's Qt messages are dropped; every other thread's, and this one's
// outside any scope, go on to the handler the program installed. Scopes nest.
class ReaderMessageScope {
 public:
  ReaderMessageScope();
  ~ReaderMessageScope();
  ReaderMessageScope(const ReaderMessageScope&) = delete;
  ReaderMessageScope& operator=(const ReaderMessageScope&) = delete;

 private:
  const ReaderMessageScope* outer_;
};

}  // namespace vantorel
