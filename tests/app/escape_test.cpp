// Stored names as JSON strings and as terminal text: every control character escaped (C0,
// DEL and the C1 pairs of UTF-8), a byte that starts no well-formed UTF-8 sequence escaped
// byte by byte, every other character raw.
#include <gtest/gtest.h>

#include "app/text_escape.h"

namespace {

TEST(Escape, EveryControlCharacterIsEscapedAndOtherTextStaysRaw) {
  using namespace std::string_literals;
  struct Case {
    std::string text, json, shown;
  } cases[] = {
      {"", R"("")", ""},
      {"dir\\a b.txt", R"("dir\\a b.txt")", "dir\\a b.txt"},
      {"say \"hi\"", R"("say \"hi\"")", "say \"hi\""},
      {"a\0b"s, R"("a\u0000b")", R"(a\x00b)"},
      {"\x01\t\n\r\x1b[2J\x1f", R"("\u0001\u0009\u000a\u000d\u001b[2J\u001f")", R"(\x01\x09\x0A\x0D\x1B[2J\x1F)"},
      {"~\x7f!", R"("~\u007f!")", R"(~\x7F!)"},
      {"\xc2\x80\xc2\x85\xc2\x9b\xc2\x9f", R"("\u0080\u0085\u009b\u009f")", R"(\xC2\x80\xC2\x85\xC2\x9B\xC2\x9F)"},
      {"\xc2\xa0\xc3\xa4\xe2\x82\xac\xf0\x9f\x92\xbe", "\"\xc2\xa0\xc3\xa4\xe2\x82\xac\xf0\x9f\x92\xbe\"",
       "\xc2\xa0\xc3\xa4\xe2\x82\xac\xf0\x9f\x92\xbe"},
      {"caf\xe9", R"("caf\u00e9")", R"(caf\xE9)"},
      {"\x85", R"("\u0085")", R"(\x85)"},
      {"\xe2\x82", R"("\u00e2\u0082")", R"(\xE2\x82)"},
      {"\xc0\xaf", R"("\u00c0\u00af")", R"(\xC0\xAF)"},
      {"\xed\xa0\x80", R"("\u00ed\u00a0\u0080")", R"(\xED\xA0\x80)"},
      {"\xf4\x90\x80\x80", R"("\u00f4\u0090\u0080\u0080")", R"(\xF4\x90\x80\x80)"},
      {"\xc2", R"("\u00c2")", R"(\xC2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(app::JsonString(c.text), c.json);
    EXPECT_EQ(app::Printable(c.text), c.shown);
  }
}

// A host file name's stray byte is the lone surrogate that Python's surrogateescape reads
// as that byte; every other character as in JsonString.
TEST(Escape, AHostNameInJsonNamesTheFileByItsBytes) {
  EXPECT_EQ(app::JsonHostName("data/b\xe9g.bin"), R"("data/b\udce9g.bin")");
  EXPECT_EQ(app::JsonHostName("\xe2\x82 \xc3\xa4\x1b\xc2\x85\"\\"), "\"\\udce2\\udc82 \xc3\xa4\\u001b\\u0085\\\"\\\\\"");
}

}  // namespace
