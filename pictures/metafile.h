#pragma once
// Enhanced (EMF) and Windows (WMF, placeable or plain) metafiles: checked for soundness and
// shown as a placeholder of their size, never played.

#include <QImage>
#include <cstddef>
#include <cstdint>

namespace sparkburn {

// The bytes of a whole .emf or .wmf file, of either form whatever the extension. Returns a
// Format_RGB32 placeholder (white, thin grey frame) of the picture's size at 96 dpi, each side
// at most kMaxMetafileSide. Throws PictureFileError "Metafile is not valid" for anything damaged.
QImage DecodeMetafile(const std::uint8_t* data, std::size_t size);

// How many bytes of an .emf or .wmf file its header says it has (EMF nBytes; the METAHEADER's
// size in words, after the placeable header if there is one), from the file's first `size`
// bytes. Asked with less than the header, the header's end, to be asked again.
std::uint64_t MetafileBytesNeeded(const std::uint8_t* data, std::size_t size);

inline constexpr int kMaxMetafileSide = 4096;  // pixels; larger pictures are shown cut to this
inline constexpr int kPlainWmfSide = 256;      // pixels; a plain WMF records no size of its own

}  // namespace sparkburn
