/*
 * Checks which addresses open_url passes on, with a fake opener that notes its calls instead of
 * starting anything. The opener is a setting of the whole process, so it is replaced for each case
 * and reset afterwards.
 */
#include "platform/web_link.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace q {
namespace {

struct FakeOpener {
  std::vector<std::vector<std::string>> calls;
  FakeOpener() {
    // The arguments are copied into strings of its own, since a span does not keep them alive. The
    // callback holds this object's address, so the destructor has to take it out again.
    set_url_opener([this](std::span<const std::string> args) { calls.emplace_back(args.begin(), args.end()); });
  }
  ~FakeOpener() { reset_url_opener(); }
};

TEST(WebLink, OnlyHttpAndHttpsReachTheOpenerAsOneArgument) {
  struct Case {
    std::string url;
    bool opened;
  };
  // Shell characters and spaces are accepted, control characters are not, and the scheme must be
  // in lower case. The length 22 keeps the zero byte: 20 characters, the zero and the x.
  const std::vector<Case> cases = {
      {"http://", true},
      {"https://", true},
      {"https://example.org/a?b=c&d=e", true},
      {"https://example.org/a b; rm -rf ~ $(id) `x` 'q' \"w\" | y > z", true},
      {"https://例え.jp/パス", true},
      {"HTTP://example.org", false},
      {"Https://example.org", false},
      {"http:/example.org", false},
      {"https:/", false},
      {"http:", false},
      {"ftp://example.org", false},
      {"file:///etc/passwd", false},
      {"mailto:someone@example.org", false},
      {" https://example.org", false},
      {"", false},
      {"https://example.org/\nnext", false},
      {"https://example.org/\t", false},
      {std::string("https://example.org/\0x", 22), false},
      {"https://example.org/\x7f", false},
      {"https://example.org/\x1b[0m", false},
  };
  for (const Case& k : cases) {
    FakeOpener fake;
    open_url(k.url);
    if (k.opened) {
      // One call with one argument, the address unchanged: nothing is split at its spaces.
      EXPECT_EQ(fake.calls, (std::vector<std::vector<std::string>>{{k.url}})) << k.url;
    } else {
      EXPECT_TRUE(fake.calls.empty()) << k.url;
    }
    EXPECT_EQ(is_openable_url(k.url), k.opened) << k.url;
  }
}

TEST(WebLink, NothingHappensWithoutAnOpener) {
  // An empty function: open_url must return without calling it, as that would throw.
  set_url_opener({});
  open_url("https://example.org");
  reset_url_opener();
  SUCCEED();
}

}  // namespace
}  // namespace q
