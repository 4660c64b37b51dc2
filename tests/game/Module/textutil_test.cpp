/*
 * Runs the text helpers of Module against fixed tables of input and expected output: URL encoding
 * and its inverse, hex, dates, UTF-8 lengths, splitting and truncation to a width. Most tests walk
 * a local Case table, and SCOPED_TRACE puts the failing row into the message. The truncation tests
 * pass in their own width function, so they need no real font. That function and the
 * whole-character check rest on utf8len and utf8charbytes, so a break in those two can surface in
 * the truncation tests as well.
 */
#include "Module/textutil.h"

#include <gtest/gtest.h>

namespace {

TEST(UrlEncode, EncodesEverythingButLettersDigitsAndSpaces) {
    struct Case {
        // Held as std::string because one row contains a NUL byte: built from a bare literal, it
        // would end at the NUL and compare as empty.
        std::string text, encoded;
    };
    // A space turns into a plus and a lone line feed into CR LF, so the two characters " \n"
    // become "+%0D%0A". The rest is escaped byte by byte in upper-case hex: ねこ is six bytes and
    // gives six escapes.
    for (const auto& [text, encoded] : {Case{"abc XYZ 019", "abc+XYZ+019"},
                                        {" \n", "+%0D%0A"},
                                        {"ねこ", "%E3%81%AD%E3%81%93"},
                                        {"-_.~", "%2D%5F%2E%7E"},
                                        {"a&b=c/d?", "a%26b%3Dc%2Fd%3F"},
                                        {"", ""},
                                        {std::string("\0\xff", 2), "%00%FF"}}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Module::url_encode(text), encoded);
    }
    // An absent text stays absent and does not turn into an empty one.
    EXPECT_EQ(Module::url_encode(std::optional<std::string>()), std::nullopt);
    EXPECT_EQ(Module::url_encode(std::optional<std::string>("a b")), "a+b");
}

TEST(Hex, TwoDigitsAByteInEitherCase) {
    // 0x00 and 0x0f show that a leading zero is kept, 0xa5 and 0xff that the flag changes the case
    // of the letters.
    const unsigned char bytes[] = {0x00, 0x0f, 0xa5, 0xff, 0x10};
    EXPECT_EQ(Module::toHex(bytes, sizeof bytes), "000fa5ff10");
    EXPECT_EQ(Module::toHex(bytes, sizeof bytes, true), "000FA5FF10");
    EXPECT_EQ(Module::toHex(bytes, 0), "");
}

TEST(UrlEncode, DecodeUndoesEncodeLineBreaksIncluded) {
    // The second text must get its \r back too, although a decoded %0D%0A is a bare line feed in
    // the table below.
    for (std::string text : {"みけだま 100匹\nGET!", "a\r\nb\n\nc", "+%-_.~", "", "100%"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Module::url_decode(Module::url_encode(text)), text);
    }
    struct Case {
        const char* encoded;
        const char* text;
    };
    // Lower-case hex is read as well. An escape that is not hex ("%zz") or is cut short ("%4", a
    // final "%") stays in the text as it is.
    for (auto [encoded, text] :
         {Case{"%e3%81%ad", "ね"}, {"a+b", "a b"}, {"%zz%4", "%zz%4"}, {"%0D%0A", "\n"}, {"50%", "50%"}}) {
        SCOPED_TRACE(encoded);
        EXPECT_EQ(Module::url_decode(encoded), text);
    }
}

TEST(DateCast, StartDateAsYearMonthDay) {
    struct Case {
        const char* date;
        const char* shown;
    };
    // Both slashes are written even when parts are missing, so "2016" gives "2016//"; a time after
    // the date is dropped.
    for (auto [date, shown] : {Case{"2016-04-01 12:34:56", "2016/04/01"},
                               {"2016-04-01", "2016/04/01"},
                               {"2016", "2016//"},
                               {"2016-04", "2016/04/"},
                               {"", "//"}}) {
        SCOPED_TRACE(date);
        EXPECT_EQ(Module::date_cast(date), shown);
    }
}

TEST(Utf8, CharacterLengthsFromTheLeadByte) {
    struct Case {
        std::string text;
        size_t pos;
        std::optional<int> bytes;
    };
    // No length comes back for a position inside a character, a NUL, the lead bytes C1 and F5,
    // which valid UTF-8 never uses, or a position at the end of the text.
    for (const auto& [text, pos, bytes] : {Case{"a", 0, 1},
                                           {"\xC3\xA9", 0, 2},
                                           {"ね", 0, 3},
                                           {"\xF0\x9F\x90\xB1", 0, 4},
                                           {"ね", 1, std::nullopt},
                                           {std::string(1, '\0'), 0, std::nullopt},
                                           {"\xC1\x81", 0, std::nullopt},
                                           {"\xF5", 0, std::nullopt},
                                           {"ab", 1, 1},
                                           {"ab", 2, std::nullopt}}) {
        SCOPED_TRACE(pos);
        EXPECT_EQ(Module::utf8charbytes(text, pos), bytes);
    }
}

TEST(Utf8, LengthCountsCharactersAndBrokenBytesAsOne) {
    struct Case {
        std::string text;
        size_t chars;
    };
    // A cut character counts once for each byte left of it: "\xE3\x81" gives 2. A broken lead byte
    // does not swallow the letters after it, so E3 followed by "ab" gives 3.
    for (const auto& [text, chars] : {Case{"", 0},
                                      {"abc", 3},
                                      {"みけだま", 4},
                                      {"ねこ😺!", 4},
                                      {"\x80", 1},
                                      {"a\x80"
                                       "b",
                                       3},
                                      {"\xE3\x81", 2},
                                      {"\xE3"
                                       "ab",
                                       3},
                                      {std::string("a\0b", 3), 3},
                                      {"\xFF\xFE", 2}}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Module::utf8len(text), chars);
    }
}

TEST(Split, PiecesBetweenSeparatorsEmptyOnesKept) {
    using V = std::vector<std::string>;
    struct Case {
        const char* text;
        const char* sep;
        V pieces;
    };
    // The number of pieces is the number of separators plus one: ",a," gives three, and the empty
    // text still gives one empty piece.
    for (const auto& [text, sep, pieces] : {Case{"a,,b", ",", V{"a", "", "b"}},
                                            {"abc", ",", V{"abc"}},
                                            {"", ",", V{""}},
                                            {",a,", ",", V{"", "a", ""}},
                                            {"1::2::3", "::", V{"1", "2", "3"}},
                                            {"a.b", ".", V{"a", "b"}}}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Module::split(text, sep), pieces);
    }
    EXPECT_THROW(Module::split("abc", ""), std::invalid_argument);
}

// A stand-in font: every character, whole or broken, is 10 units wide.
double tenPerChar(const std::string& s) { return 10.0 * static_cast<double>(Module::utf8len(s)); }

bool wholeCharacters(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        auto n = Module::utf8charbytes(s, i);
        // The second condition catches a last character whose lead byte promises more bytes than
        // are left. An empty string passes, as the loop never runs.
        if (!n || i + static_cast<size_t>(*n) > s.size()) return false;
        i += static_cast<size_t>(*n);
    }
    return true;
}

TEST(TextTruncate, FitsTheWidthWithWholeCharacters) {
    struct Case {
        const char* what;
        std::string text;
        double maxWidth;
        std::string result;
    };
    for (const auto& [what, text, maxWidth, result] : {
             // Line feeds go before the measuring: with its line feed this text would be 50 wide
             // and be cut. A text must be narrower than the limit to stay, while a cut one may
             // fill it: "abcd…" is exactly 50. At 15 the ellipsis alone would fit, but without a
             // character before it the result is empty.
             Case{"narrow text stays, less its line feeds", "ab\ncd", 50, "abcd"},
             Case{"exactly the width is too wide", "abcde", 50, "abcd…"},
             Case{"ascii prefix", "abcdefghij", 60, "abcde…"},
             Case{"kana are never cut", "みけだまのしっぽ", 60, "みけだまの…"},
             Case{"two- and four-byte characters stay whole", "é😺é😺é😺", 40, "é😺é…"},
             Case{"nothing fits", "abcdef", 5, ""},
             Case{"only the ellipsis fits", "abcdef", 15, ""},
             Case{"empty text", "", 10, ""},
         }) {
        SCOPED_TRACE(what);
        const std::string got = Module::textTruncate(text, "…", maxWidth, tenPerChar);
        EXPECT_EQ(got, result);
        EXPECT_TRUE(wholeCharacters(got));
        if (got != text) { EXPECT_LE(tenPerChar(got), maxWidth); }
    }
}

TEST(TextTruncate, StopsAfterSixHundredCharacters) {
    const std::string text(2000, 'x');
    // Only the whole text is too wide: the search runs until its cap.
    auto measure = [&](const std::string& s) { return s == text ? 1e9 : 0.0; };
    std::string cut(600, 'x');
    cut += "…"; // not `std::string(600, 'x') + "…"`: gcc 12 at -O2 warns of a bound it doesn't pass
    // The cap counts characters of the text only; the ellipsis comes on top, which makes 601.
    EXPECT_EQ(Module::textTruncate(text, "…", 100, measure), cut);
}

} // namespace
