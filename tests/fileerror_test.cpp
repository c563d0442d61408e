// The messages of a file that fails: the full path as the operator reads it, every byte of the
// name kept, and the system's reason.

#include "fileerror.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <string>

namespace sparkburn {
namespace {

// Gives the folder as the bytes the file system uses, so the expected texts below can be joined
// from it and compared byte for byte, wherever the test is run.
std::string WorkingFolder() { return QFile::encodeName(QDir::currentPath()).toStdString(); }

TEST(FileError, MessageNamesTheFullPathAndTheReason) {
    const std::string here = WorkingFolder();
    struct Case {
        const char* name;
        FileError error;
        std::string expected;
    };
    // The first two cases pass an errno value and expect the system's text for it; the third
    // passes its own reason, and its relative path must come out unchanged, with no working folder
    // put before it.
    const Case cases[] = {
        {"create_relative", CannotCreate("out/../a.nc", ENOSPC),
         "Cannot create file \"" + here + "/a.nc\". No space left on device"},
        {"open_absolute_not_utf8", CannotOpen("/t/b\xff.bmp", ENOENT),
         "Cannot open file \"/t/b\xff.bmp\". No such file or directory"},
        {"own_reason_path_as_given", FileError("Cannot open file", "rel/x.ini", "Not a file"),
         "Cannot open file \"rel/x.ini\". Not a file"},
    };
    for (const Case& c : cases) EXPECT_EQ(std::string(c.error.what()), c.expected) << c.name;
    EXPECT_EQ(FileErrorText("Cannot create file", "/a/b.nc", "Permission denied"),
              "Cannot create file \"/a/b.nc\". Permission denied");
}

TEST(AbsoluteName, KeepsEveryByteAndTakesOutDotsByTheirText) {
    const std::string here = WorkingFolder();
    struct Case {
        const char* name;
        std::string given;
        std::string expected;
    };
    // Worked through for the third case: "." drops out, "c/.." cancels and "//" becomes one slash,
    // leaving /a/b/x.nc. A ".." at the root has nothing to remove, so /../x gives /x.
    const Case cases[] = {
        {"absolute", "/a/b.nc", "/a/b.nc"},
        {"relative", "b.nc", here + "/b.nc"},
        {"dots_and_doubled_slashes", "/a/./c/../b//x.nc", "/a/b/x.nc"},
        {"above_the_root", "/../x", "/x"},
        {"not_utf8", "/t/out\xff\xfe.nc", "/t/out\xff\xfe.nc"},
    };
    for (const Case& c : cases) EXPECT_EQ(AbsoluteName(c.given), c.expected) << c.name;
}

}  // namespace
}  // namespace sparkburn
