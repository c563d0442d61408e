/*
 * Converts between Windows-1251 bytes and Unicode text through one table for the upper 128 byte
 * values, while ASCII passes unchanged. Decoding indexes the table by byte; encoding goes the
 * other way, from character to position. Both directions share the table and its characters are
 * distinct, so changing an entry changes both together.
 */
#include "cp1251.h"

#include <QList>
#include <array>

namespace sparkburn {

namespace {

// Bytes 0x80..0xFF; the lower half is ASCII.
constexpr std::array<char16_t, 128> kUpperHalf = {
    u'\u0402', u'\u0403', u'\u201A', u'\u0453', u'\u201E', u'\u2026', u'\u2020', u'\u2021',
    u'\u20AC', u'\u2030', u'\u0409', u'\u2039', u'\u040A', u'\u040C', u'\u040B', u'\u040F',
    u'\u0452', u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',
    u'\u0098', u'\u2122', u'\u0459', u'\u203A', u'\u045A', u'\u045C', u'\u045B', u'\u045F',
    u'\u00A0', u'\u040E', u'\u045E', u'\u0408', u'\u00A4', u'\u0490', u'\u00A6', u'\u00A7',
    u'\u0401', u'\u00A9', u'\u0404', u'\u00AB', u'\u00AC', u'\u00AD', u'\u00AE', u'\u0407',
    u'\u00B0', u'\u00B1', u'\u0406', u'\u0456', u'\u0491', u'\u00B5', u'\u00B6', u'\u00B7',
    u'\u0451', u'\u2116', u'\u0454', u'\u00BB', u'\u0458', u'\u0405', u'\u0455', u'\u0457',
    u'\u0410', u'\u0411', u'\u0412', u'\u0413', u'\u0414', u'\u0415', u'\u0416', u'\u0417',
    u'\u0418', u'\u0419', u'\u041A', u'\u041B', u'\u041C', u'\u041D', u'\u041E', u'\u041F',
    u'\u0420', u'\u0421', u'\u0422', u'\u0423', u'\u0424', u'\u0425', u'\u0426', u'\u0427',
    u'\u0428', u'\u0429', u'\u042A', u'\u042B', u'\u042C', u'\u042D', u'\u042E', u'\u042F',
    u'\u0430', u'\u0431', u'\u0432', u'\u0433', u'\u0434', u'\u0435', u'\u0436', u'\u0437',
    u'\u0438', u'\u0439', u'\u043A', u'\u043B', u'\u043C', u'\u043D', u'\u043E', u'\u043F',
    u'\u0440', u'\u0441', u'\u0442', u'\u0443', u'\u0444', u'\u0445', u'\u0446', u'\u0447',
    u'\u0448', u'\u0449', u'\u044A', u'\u044B', u'\u044C', u'\u044D', u'\u044E', u'\u044F',
};

char EncodeChar(char32_t c) {
    if (c < 0x80) return static_cast<char>(c);
    // А..я are one run in both tables.
    if (c >= 0x0410 && c <= 0x044F) return static_cast<char>(0xC0 + (c - 0x0410));
    // Reached by the characters outside that run. The position gives the byte: U+20AC at index 8
    // becomes 0x88, and U+0098 at index 24 returns to 0x98.
    for (std::size_t i = 0; i < kUpperHalf.size(); ++i) {
        if (kUpperHalf[i] == c) return static_cast<char>(0x80 + i);
    }
    return '?';
}

}  // namespace

QString DecodeCp1251(QByteArrayView bytes) {
    QString text;
    text.reserve(bytes.size());
    for (char b : bytes) {
        // Plain char may be signed; a byte such as 0xC0 would then be negative, pass the ASCII
        // test and miss the table.
        const auto u = static_cast<unsigned char>(b);
        text.append(QChar(u < 0x80 ? char16_t(u) : kUpperHalf[u - 0x80]));
    }
    return text;
}

QByteArray EncodeCp1251(QStringView text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    // UTF-32 joins a surrogate pair into one code point, so a character outside the BMP yields a
    // single '?' instead of two.
    for (char32_t c : text.toUcs4()) bytes.append(EncodeChar(c));
    return bytes;
}

}  // namespace sparkburn
