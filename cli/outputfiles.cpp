#include "outputfiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstring>
#include <new>

#include "errors.h"
#include "temporaries.h"

namespace sparkburn {

namespace {

// The standard stream (1 or 2) already open on the regular file that `name` reaches, as
// /dev/stdout does under `>> log.nc`; -1 when none. Opening the name again would write from the
// file's start, and a rename would put another file in its place: the shell's own descriptor,
// appending when the shell opened it so, is the way to write it.
int StandardStreamOn(const std::string& name) {
    struct stat file {};
    if (stat(name.c_str(), &file) != 0 || !S_ISREG(file.st_mode)) return -1;
    for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
        struct stat stream {};
        if (fstat(fd, &stream) == 0 && stream.st_dev == file.st_dev && stream.st_ino == file.st_ino)
            return fd;
    }
    return -1;
}

}  // namespace

bool WrittenInPlace(const std::string& name) {
    return KindOf(name) == FileKind::Special || StandardStreamOn(name) >= 0;
}

OutputFiles::OutputFiles(const SaveCalls& calls) : m_calls(calls) {}

OutputFiles::~OutputFiles() {
    for (const InPlace& target : m_inPlace) {
        if (target.fd >= 0) close(target.fd);
    }
}

void OutputFiles::addFile(const std::string& name, const Pieces& pieces) {
    if (!WrittenInPlace(name)) {
        m_files.push_back(std::make_unique<FileReplacement>(
            name, pieces, FileReplacement::Fallback::None, m_calls));
        return;
    }
    const int stream = StandardStreamOn(name);
    const int fd =
        stream >= 0 ? fcntl(stream, F_DUPFD_CLOEXEC, 0) : open(name.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) throw CannotCreate(name, errno);
    m_inPlace.push_back({name, fd, nullptr, pieces});
}

void OutputFiles::addStream(std::ostream& out, const Pieces& pieces) {
    m_inPlace.push_back({{}, -1, &out, pieces});
}

void OutputFiles::openProgram(const std::string& name) {
    assert(!WrittenInPlace(name) && !m_programFile);
    m_files.push_back(std::make_unique<FileReplacement>(name, m_calls));
    m_programFile = m_files.back().get();
}

void OutputFiles::writeProgram(std::string_view text) { m_programFile->write(text); }

void OutputFiles::writeInPlace(InPlace& target) {
    if (target.stream) {
        WriteStream(*target.stream, target.pieces);
        return;
    }
    const bool written = WriteAll(target.fd, target.pieces, m_calls);
    const int error = errno;
    const bool closed = close(target.fd) == 0;
    target.fd = -1;
    if (!written || !closed) throw CannotCreate(target.name, written ? errno : error);
}

void OutputFiles::commit() {
    if (m_programFile) m_programFile->finish();  // on disk before anything is put in place
    for (InPlace& target : m_inPlace) writeInPlace(target);
    m_inPlace.clear();
    // An interrupt waits for the renames, so it finds every file old or every file new; a
    // rename that fails after another succeeded puts the earlier files back.
    const CommitSpan span;
    for (std::size_t i = 0; i < m_files.size(); ++i) {
        try {
            m_files[i]->commit(/*keepOld=*/true);
        } catch (...) {
            for (std::size_t j = 0; j < i; ++j) m_files[j]->restoreOld();
            throw;
        }
    }
    m_files.clear();
}

void WriteStream(std::ostream& out, const Pieces& pieces) {
    errno = 0;
    for (const std::string_view piece : pieces) {
        if (!out.write(piece.data(), static_cast<std::streamsize>(piece.size()))) break;
    }
    if (out) out.flush();
    if (out) return;
    // errno is what the failing write left, if the stream reached the system at all
    const int error = errno;
    throw WriteError(error != 0
                         ? std::string("Cannot write to standard output. ") + std::strerror(error)
                         : std::string("Cannot write to standard output"));
}

}  // namespace sparkburn
