/*
 * Builds form bodies with the two multipart builders and reads them back with the game server's
 * parser, so that writer and reader are tested against each other. A few tests fix the boundary
 * and compare raw bytes instead. Order matters throughout: fields and files go in first, getBody()
 * then settles the boundary and the headers, and only after that are the boundary and headers used
 * for checking, because getBody() may replace a boundary that occurs in a value.
 */
#include "Module/multipart.h"
#include "Plugin/murmura/class_MultipartFormDataBinary.h"

#include "support/TempDir.h"
#include "tools/game-server/FormData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <set>

namespace {

using Module::class_MultipartFormData;
using ojson = nlohmann::ordered_json;

// The form comes by reference and its boundary is read in here, after the caller's getBody() has
// run, so a replaced boundary is the one used. A body that does not parse records a failure and
// returns an empty list.
std::vector<std::pair<std::string, std::string>> parsed(class_MultipartFormData& form, const std::string& body) {
    auto parts = gameserver::parseMultipart(body, form.boundary);
    EXPECT_TRUE(parts.has_value()) << body;
    std::vector<std::pair<std::string, std::string>> out;
    if (parts)
        for (auto& p : *parts) out.emplace_back(p.name, p.content);
    return out;
}

TEST(Multipart, EmptyBuilderWritesTheClosingLineOnly) {
    class_MultipartFormData form;
    EXPECT_TRUE(std::regex_match(form.boundary, std::regex("MPFD-[0-9a-f]{40}")));
    EXPECT_TRUE(form.isClass);
    std::string body = form.getBody();
    EXPECT_EQ(body, "\r\n\r\n\r\n--" + form.boundary + "--\r\n");
    // Three line breaks are 6 bytes, the leading dashes 2, the boundary 5 + 40, the closing dashes
    // 2 and the last line break 2, together 57.
    EXPECT_EQ(body.size(), 57u);
    EXPECT_EQ(*form.header("Content-Length"), "57");
    EXPECT_EQ(*form.header("Content-Type"), "multipart/form-data; boundary=" + form.boundary);
    EXPECT_EQ(*form.header("MIME-Version"), "1.0");
    EXPECT_EQ(form.toString(), "MultipartFormData [elementCount:0, headerCount:3]");
}

TEST(Multipart, PartsAreWrittenAsRfc7578Asks) {
    class_MultipartFormData form;
    // A fixed boundary lets the whole body be compared literally. Neither value contains "B", so
    // getBody() keeps it.
    form.setBoundry("B");
    form.addField("a", 1.0);
    form.addField("b", "x");
    EXPECT_EQ(form.getBody(), "\r\n\r\n--B\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1"
                              "\r\n--B\r\nContent-Disposition: form-data; name=\"b\"\r\n\r\nx"
                              "\r\n--B--\r\n");
}

TEST(Multipart, ValuesComeBackExactly) {
    // Nothing in a value is changed: not its line breaks, not in the last part.
    std::vector<std::vector<std::pair<std::string, std::string>>> forms = {
        {{"a", "two\nwords"}, {"b", "a\r\nb"}},
        {{"last", "a\r\nb"}},
        {{"cr", "\r"}, {"lf", "\n"}, {"lflf", "\n\n"}, {"lfcr", "\n\r"}, {"edges", "\r\nx\r\n"}},
        {{"empty", ""}, {"dashes", "--"}, {"fake", "\r\n--MPFD-0000\r\n"}},
        {{"ねこ", "みけだま"}, {"nul", std::string("a\0b", 3)}},
        {{"q\"uote", "1"}, {"line\r\nbreak", "2"}},
    };
    // The values include line breaks at the edges, text that resembles a delimiter and a zero
    // byte, which needs the explicit length 3 to get past the string literal's end. Names with
    // quotes or line breaks must also return unescaped.
    for (const auto& fields : forms) {
        SCOPED_TRACE(fields.front().first);
        class_MultipartFormData form;
        for (const auto& [n, v] : fields) form.addField(n, v);
        std::string body = form.getBody();
        EXPECT_EQ(parsed(form, body), fields);
        EXPECT_EQ(*form.header("Content-Length"), std::to_string(body.size()));
    }
}

TEST(Multipart, NamesStayInsideTheirQuotes) {
    class_MultipartFormData form;
    form.setBoundry("B");
    form.addField("a\"b\r\nc", "v");
    std::string body = form.getBody();
    // A raw quote would end the name early and a raw line break would start a new header line, so
    // they are written as %22, %0D and %0A.
    EXPECT_NE(body.find("name=\"a%22b%0D%0Ac\"\r\n"), std::string::npos);
}

TEST(Multipart, NumbersAsTheGameWritesThem) {
    struct Case {
        double value;
        const char* text;
    };
    // Whole numbers below 2^53 are written in full, and other values get 14 significant digits. So
    // 1/3 has fourteen threes, and 2^53 itself already switches to "9.007199254741e+15".
    for (auto [value, text] : {Case{1, "1"},
                               {2.5, "2.5"},
                               {1136, "1136"},
                               {-3, "-3"},
                               {0.1, "0.1"},
                               {1.0 / 3, "0.33333333333333"},
                               {1e15, "1000000000000000"},
                               {9007199254740991.0, "9007199254740991"},
                               {9007199254740992.0, "9.007199254741e+15"},
                               {1e300, "1e+300"}}) {
        SCOPED_TRACE(text);
        class_MultipartFormData form;
        // The value is stored as a floating-point JSON number, so 1 arrives as 1.0 and still has
        // to be written without a fraction.
        form.addField("n", ojson(value));
        EXPECT_EQ(parsed(form, form.getBody()).at(0).second, text);
    }
}

TEST(Multipart, MissingAndOtherValuesAreLeftOut) {
    class_MultipartFormData form;
    // A refused value returns false and adds no part. The other fields are unaffected, as the
    // parsed list below shows.
    EXPECT_FALSE(form.addField("none", ojson()));
    EXPECT_FALSE(form.addField("flag", ojson(true)));
    EXPECT_FALSE(form.addField("table", ojson::object({{"a", 1}})));
    EXPECT_TRUE(form.addField("text", ojson("t")));
    EXPECT_TRUE(form.addField("int", ojson(7)));
    EXPECT_EQ(parsed(form, form.getBody()),
              (std::vector<std::pair<std::string, std::string>>{{"text", "t"}, {"int", "7"}}));
}

TEST(Multipart, EveryBuilderHasItsOwnBoundary) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) seen.insert(class_MultipartFormData().boundary);
    EXPECT_EQ(seen.size(), 200u);
}

TEST(Multipart, ABoundaryFoundInAValueIsReplaced) {
    class_MultipartFormData form;
    // This boundary occurs inside the value, where a parser could take it for a delimiter, so
    // getBody() has to choose another one.
    form.setBoundry("abc");
    form.addField("v", "xx--abc--yy");
    std::string body = form.getBody();
    EXPECT_NE(form.boundary, "abc");
    EXPECT_EQ(parsed(form, body).at(0).second, "xx--abc--yy");
    EXPECT_EQ(*form.header("Content-Type"), "multipart/form-data; boundary=" + form.boundary);
}

TEST(Multipart, HeadersOnlyAfterTheBody) {
    class_MultipartFormData form;
    // Content-Length is known only once the body exists, so asking earlier throws.
    EXPECT_THROW(form.getHeaders(), std::logic_error);
    form.getBody();
    EXPECT_NO_THROW(form.getHeaders());
}

TEST(Multipart, FilesAreCarriedByteForByte) {
    testsupport::TempDir dir{"multipart"};
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    // The tail after the 256 byte values looks like the start of a delimiter and must remain part
    // of the content.
    bytes += "\r\n--\r\n";
    dir.write("Picture.jpg", bytes);

    Plugin::murmura::class_MultipartFormDataBinary form;
    form.addField("token", "t");
    form.addFile("data", (dir / "Picture.jpg").string(), "image/jpeg", "Picture.jpg");
    form.addField("after", "x");
    std::string body = form.getBody();
    auto parts = gameserver::parseMultipart(body, form.boundary);
    ASSERT_TRUE(parts.has_value());
    ASSERT_EQ(parts->size(), 3u);
    EXPECT_EQ((*parts)[1].name, "data");
    EXPECT_EQ((*parts)[1].filename, "Picture.jpg");
    EXPECT_EQ((*parts)[1].contentType, "image/jpeg");
    EXPECT_EQ((*parts)[1].content, bytes);
    EXPECT_EQ((*parts)[2].content, "x");
    EXPECT_EQ(body.find("Content-Transfer-Encoding"), std::string::npos);

    // Both builders write the same bytes for the same parts.
    class_MultipartFormData first;
    // Boundaries are random for each builder, so this one is copied to make the two bodies
    // comparable.
    first.setBoundry(form.boundary);
    first.addField("token", "t");
    first.addFile("data", (dir / "Picture.jpg").string(), "image/jpeg", "Picture.jpg");
    first.addField("after", "x");
    EXPECT_EQ(first.getBody(), body);

    Plugin::murmura::class_MultipartFormDataBinary missing;
    // Adding a file that does not exist is accepted here. The error comes from getBody().
    missing.addFile("data", (dir / "nothing.jpg").string(), "image/jpeg", "nothing.jpg");
    EXPECT_THROW(missing.getBody(), std::logic_error);
}

} // namespace
