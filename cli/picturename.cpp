#include "picturename.h"

#include <stdlib.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cstdlib>
#include <memory>

#include "filesave.h"
#include "picturefile.h"

namespace sparkburn {

namespace {

bool SpelledByQt(const std::string& bytes) {
    return QFile::encodeName(QFile::decodeName(QByteArray::fromStdString(bytes))).toStdString() ==
           bytes;
}

// A symbolic link to the picture, in a folder of its own, removed with the object.
class PictureLink {
public:
    PictureLink(const std::string& target, const std::string& extension) {
        std::string folder =
            QFile::encodeName(QDir::tempPath()).toStdString() + "/sparkburn-XXXXXX";
        if (!mkdtemp(folder.data())) return;
        m_folder = folder;
        const std::string link = folder + "/picture" + (extension.empty() ? "" : "." + extension);
        if (symlink(target.c_str(), link.c_str()) == 0) m_link = link;
    }
    ~PictureLink() {
        if (!m_link.empty()) unlink(m_link.c_str());
        if (!m_folder.empty()) rmdir(m_folder.c_str());
    }
    PictureLink(const PictureLink&) = delete;
    PictureLink& operator=(const PictureLink&) = delete;

    const std::string& name() const { return m_link; }  // empty when it could not be made

private:
    std::string m_folder;
    std::string m_link;
};

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
        text.replace(at, from.size(), to);
        at += to.size();
    }
    return text;
}

// Loads `name` with `load`, which takes a file name as Qt spells it.
template <typename Load>
auto LoadNamed(const std::string& name, Load load) {
    if (SpelledByQt(name)) return load(QFile::decodeName(QByteArray::fromStdString(name)));
    // Qt 6 reads every file name as UTF-8 and turns other bytes into U+FFFD, so such a name
    // is reached through a link whose name Qt can spell.
    const std::string last = name.substr(name.rfind('/') + 1);
    const std::size_t dot = last.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : last.substr(dot + 1);
    if (!SpelledByQt(extension)) {
        throw PictureFileError("Unknown picture file extension (." + extension + ")");
    }
    // the link leads where the name does: ".." after a linked folder is not taken out
    std::unique_ptr<char, decltype(&std::free)> here(getcwd(nullptr, 0), &std::free);
    const std::string target = name.front() == '/' || !here ? name : here.get() + ("/" + name);
    const PictureLink link(target, extension);
    if (link.name().empty()) return load(QFile::decodeName(QByteArray::fromStdString(name)));
    try {
        return load(QFile::decodeName(QByteArray::fromStdString(link.name())));
    } catch (const PictureFileError& e) {
        throw PictureFileError(Replaced(e.what(), link.name(), AbsoluteName(name)));
    }
}

}  // namespace

Picture LoadPictureNamed(const std::string& name) { return LoadNamed(name, LoadPictureFile); }

PlanePicture LoadPlanePictureNamed(const std::string& name) {
    return LoadNamed(name, LoadPlanePictureFile);
}

}  // namespace sparkburn
