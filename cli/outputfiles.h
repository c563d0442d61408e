#pragma once
// Writing the results of a run: whole or not at all.

#include <QImage>
#include <QString>
#include <ostream>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace sparkburn {

// A file or stream that cannot be written; the message follows the pref.ini messages:
// Cannot create file "<full path>". <reason>
class WriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    static WriteError forFile(const QString& path, const QString& reason);
};

// Through a temporary file in the same folder, renamed over `path` only when every byte is
// written, so a failure leaves an earlier file at `path` as it was. An existing device or pipe
// (/dev/null, a FIFO) is written in place instead: a rename would replace it by a plain file.
using Pieces = std::vector<std::string_view>;  // written one after the other

void WriteFileAtomically(const QString& path, const Pieces& pieces);
void WritePngAtomically(const QString& path, const QImage& image);

void WriteStream(std::ostream& out, const Pieces& pieces);

}  // namespace sparkburn
