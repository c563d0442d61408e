/*
 * Checks the CP1251 conversion against glibc's iconv, then runs IniFile over tables of small
 * files. Table texts are UTF-8; Cp turns them into file bytes, fromBytes parses these, and the
 * tests compare what value() finds or what toBytes() writes. Cp relies on EncodeCp1251 itself, so
 * when a conversion test fails, look there before trusting a failure of the IniFile cases.
 */
#include "inifile.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>
#include <string_view>
#include <vector>

#include "cp1251.h"

using namespace std::literals;
using sparkburn::DecodeCp1251;
using sparkburn::EncodeCp1251;
using sparkburn::IniFile;

namespace {

// Test texts are written in UTF-8 and stored as the file would hold them.
QByteArray Cp(std::string_view utf8) {
    // The size is passed because some case files hold NUL bytes; a bare pointer would end the text
    // at the first one.
    return EncodeCp1251(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
}

// glibc's converter as the reference; it leaves 0x98 unassigned, so that byte is not asked.
std::string IconvDecode(unsigned char byte) {
    iconv_t cd = iconv_open("UTF-8", "CP1251");
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
    char in[1] = {static_cast<char>(byte)};
    char out[8] = {};
    char* inPtr = in;
    char* outPtr = out;
    size_t inLeft = 1;
    size_t outLeft = sizeof out;
    const size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    EXPECT_NE(done, size_t(-1)) << "byte " << int(byte);
    // iconv moves outPtr past what it wrote, so the length is exact: three bytes for 0x88, the
    // euro sign, and one NUL character for byte 0.
    return std::string(out, outPtr);
}

// Byte 0x98 is left out of the comparison with iconv only; it too must decode to one UTF-16 unit
// and encode back to itself.
TEST(Cp1251, EveryByteDecodesAsTheReferenceAndEncodesBack) {
    for (int b = 0; b < 256; ++b) {
        const QByteArray byte(1, static_cast<char>(b));
        const QString text = DecodeCp1251(byte);
        ASSERT_EQ(text.size(), 1) << "byte " << b;
        if (b != 0x98) {
            EXPECT_EQ(text.toUtf8().toStdString(), IconvDecode(static_cast<unsigned char>(b)))
                << "byte " << b;
        }
        EXPECT_EQ(EncodeCp1251(text), byte) << "byte " << b;
    }
}

TEST(Cp1251, CharactersTheCodePageLacksBecomeOneQuestionMarkEach) {
    struct Case {
        const char* name;
        QString text;
        QByteArray bytes;
    };
    // Marks count characters, not UTF-16 units: the emoji is a surrogate pair, yet its row gives
    // three bytes, "1?2". Half a pair alone also costs one mark.
    const Case cases[] = {
        {"euro_is_held", QString::fromUtf8("7€"), "7\x88"},
        {"cjk", QString::fromUtf8("a日b"), "a?b"},
        {"outside_bmp", QString::fromUtf8("1😀2"), "1?2"},
        {"lone_surrogate", QString(u'x') + QChar(0xD800) + u'y', "x?y"},
        {"latin_accent", QString::fromUtf8("é"), "?"},
    };
    for (const Case& c : cases) EXPECT_EQ(EncodeCp1251(c.text), c.bytes) << c.name;
}

struct ReadCase {
    const char* name;
    std::string_view file;  // UTF-8, may hold NUL
    const char* section;
    const char* key;
    const char* expected;  // nullptr: the default
};

// Sections of one name are not merged: in last_section_is_read the lookup goes to the final [S],
// which holds only j, so the k=1 of the first [s] is not found. Trimming takes blanks and control
// characters below 0x20 but not 0x7F, so controls_trimmed keeps "1 \x7f" with its inner blank.
const ReadCase kReadCases[] = {
    {"crlf", "[s]\r\nk=1\r\n", "s", "k", "1"},
    {"lf", "[s]\nk=1\n", "s", "k", "1"},
    {"cr", "[s]\rk=1\r", "s", "k", "1"},
    {"mixed_breaks", "[t]\r\n\rj=0\n\r[s]\rx=0\n\r\nk=1", "s", "k", "1"},
    {"nul_ends_text", "[s]\r\nk=1\0\r\nk=2\r\n"sv, "s", "k", "1"},
    {"nul_inside_value", "[s]\r\nk=12\0 34"sv, "s", "k", "12"},
    {"nul_before_section", "\0[s]\r\nk=1"sv, "s", "k", nullptr},
    {"controls_trimmed", "\t\x01[s]\x1f \r\n\v k=1 \x7f\x02\t\r\n", "s", "k", "1 \x7f"},
    {"blanks_around_eq", "[s]\r\n  k \t=\t 1 2  \r\n", "s", "k", "1 2"},
    {"section_name_trimmed", "[ \ts\t ]\r\nk=1", "s", "k", "1"},
    {"comment", "[s]\r\n;k=1\r\n", "s", "k", nullptr},
    {"comment_after_blanks", "[s]\r\n  ;k=1\r\n", "s", "k", nullptr},
    {"semicolon_in_value", "[s]\r\nk=1;2", "s", "k", "1;2"},
    {"before_first_section", "k=1\r\n[s]\r\n", "s", "k", nullptr},
    {"keyless_line_is_no_key", "[s]\r\nk\r\n", "s", "k", nullptr},
    {"empty_value", "[s]\r\nk=\r\n", "s", "k", ""},
    {"first_eq_splits", "[s]\r\na=b=c", "s", "a", "b=c"},
    {"unclosed_header_is_a_line", "[s]\r\n[t\r\nk=1", "s", "k", "1"},
    {"empty_section_name", "[]\r\nk=1", "", "k", "1"},
    {"key_upper", "[s]\r\nПЯТНО=5", "s", "пятно", "5"},
    {"key_capital", "[s]\r\nПятно=5", "s", "пятно", "5"},
    {"section_upper", "[ИСКРЕНИЕ]\r\nk=5", "искрение", "k", "5"},
    {"yo", "[s]\r\nЁЛКА=1", "s", "ёлка", "1"},
    {"other_cyrillic", "[s]\r\nЂЃЉЊЌЋЏЎЈҐЄЇІЅ=1", "s", "ђѓљњќћџўјґєїіѕ", "1"},
    {"latin_case", "[S]\r\nKey=1", "s", "kEY", "1"},
    {"last_duplicate_key_wins", "[s]\r\nk=1\r\nK=2\r\nj=3", "s", "k", "2"},
    {"last_section_is_read", "[s]\r\nk=1\r\n[t]\r\n[S]\r\nj=2", "s", "k", nullptr},
    {"wrong_section", "[t]\r\nk=1", "s", "k", nullptr},
    {"cp1251_value", "[s]\r\nk=абв€", "s", "k", "абв€"},
};

class IniRead : public testing::TestWithParam<ReadCase> {};

TEST_P(IniRead, FindsTheValue) {
    const ReadCase& c = GetParam();
    const IniFile ini = IniFile::fromBytes(Cp(c.file));
    // No row stores this text, so a missing key can be told from a key with an empty value, for
    // which empty_value expects "".
    const QString got = ini.value(QString::fromUtf8(c.section), QString::fromUtf8(c.key),
                                  QStringLiteral("<default>"));
    EXPECT_EQ(got.toStdString(), c.expected ? std::string(c.expected) : "<default>"s);
}

// These become GoogleTest names, so each must be unique in its table and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, IniRead, testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct Write {
    const char* section;
    const char* key;
    const char* value;
};

struct LayoutCase {
    const char* name;
    std::string_view file;
    // Applied in order to one IniFile; an empty list tests reading and writing back alone.
    std::vector<Write> writes;
    std::string_view expected;
};

const LayoutCase kLayoutCases[] = {
    {"empty_stays_empty", "", {}, ""},
    {"normalised",
     "; head\r\nx=1\r\n  [a] \r\n\r\n ; note\r\n k = v \r\n\tkeyless line \r\n\r\n[b]",
     {},
     "[a]\r\nk=v\r\nkeyless line\r\n\r\n[b]\r\n\r\n"},
    {"new_section_at_end", "[a]\r\nk=1", {{"b", "x", "2"}}, "[a]\r\nk=1\r\n\r\n[b]\r\nx=2\r\n\r\n"},
    {"new_key_at_end_of_its_section",
     "[a]\r\nk=1\r\n[b]\r\ny=0",
     {{"A", "x", "2"}},
     "[a]\r\nk=1\r\nx=2\r\n\r\n[b]\r\ny=0\r\n\r\n"},
    {"replaced_in_place_and_respelled",
     "[a]\r\nx=0\r\n  KEY = 1 \r\ny=0",
     {{"a", "Key", "2"}},
     "[a]\r\nx=0\r\nKey=2\r\ny=0\r\n\r\n"},
    {"written_twice", "", {{"a", "k", "1"}, {"A", "K", "2"}}, "[a]\r\nK=2\r\n\r\n"},
    {"last_duplicate_section_written",
     "[a]\r\nk=1\r\n[b]\r\n[A]\r\nj=2",
     {{"a", "k", "3"}},
     "[a]\r\nk=1\r\n\r\n[b]\r\n\r\n[A]\r\nj=2\r\nk=3\r\n\r\n"},
    {"last_duplicate_key_replaced",
     "[a]\r\nk=1\r\nk=2\r\nz=0",
     {{"a", "k", "3"}},
     "[a]\r\nk=1\r\nk=3\r\nz=0\r\n\r\n"},
    {"keyless_line_kept_beside_new_key", "[a]\r\nk", {{"a", "k", "1"}}, "[a]\r\nk\r\nk=1\r\n\r\n"},
    {"text_after_nul_dropped", "[a]\r\nk=1\0[b]\r\n"sv, {}, "[a]\r\nk=1\r\n\r\n"},
    {"line_break_in_value_cannot_split_the_line",
     "",
     {{"a", "k", "1\r\n[b]\nx=\0"}},
     "[a]\r\nk=1??[b]?x=\r\n\r\n"},
    {"unencodable_value", "", {{"a", "k", "日7€"}}, "[a]\r\nk=?7€\r\n\r\n"},
};

class IniLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(IniLayout, WritesTheFileBack) {
    const LayoutCase& c = GetParam();
    IniFile ini = IniFile::fromBytes(Cp(c.file));
    for (const Write& w : c.writes)
        ini.setValue(QString::fromUtf8(w.section), QString::fromUtf8(w.key),
                     QString::fromUtf8(w.value));
    EXPECT_EQ(ini.toBytes(), Cp(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, IniLayout, testing::ValuesIn(kLayoutCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(IniFile, ValueWrittenIsReadBackAfterARoundTrip) {
    IniFile ini = IniFile::fromBytes(Cp("[a]\r\nk=1\r\n[A]\r\nk=2"));
    // The section occurs twice, differing in case, and writing must pick the same one as reading,
    // the last. If this went to the first, the next line would still read 2.
    ini.setValue(u"a", u"k", QString::fromUtf8("ёж 3"));
    EXPECT_EQ(ini.value(u"A", u"K", {}).toStdString(), "ёж 3");
    const IniFile again = IniFile::fromBytes(ini.toBytes());
    EXPECT_EQ(again.value(u"a", u"k", {}).toStdString(), "ёж 3");
}

}  // namespace
