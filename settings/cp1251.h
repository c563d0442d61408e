#pragma once
// Windows-1251, the Cyrillic code page in which pref.ini is stored, to and from Unicode.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace sparkburn {

// Every byte has a character: the one unassigned byte 0x98 becomes U+0098, so decoding and
// encoding again gives back the same bytes.
QString DecodeCp1251(QByteArrayView bytes);

// A character the code page cannot hold (one code point, even outside the BMP) becomes "?".
QByteArray EncodeCp1251(QStringView text);

}  // namespace sparkburn
