/*
 * Builds a small tree of folders, desktop entries and links in a temporary folder, then asks
 * sparkburn::IsInstalledProgramFolder about a table of paths, some of them real system folders and
 * some from the tree. The system's list is extended with one of the tree's own folders, so a match
 * by the list and a match by the share folder next to bin are tried apart. The tree and the
 * application object have to exist before the table is built.
 */
#include "programfolder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// A failed ASSERT leaves only this helper; the test that called it goes on.
void Touch(const QString& path) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

// A temporary tree stands in for /usr and for the places a program is copied to:
//   prefix/bin + prefix/share/applications/sparkburn.desktop   as `cmake --install` lays it out
//   bare/bin                                                    a bin folder of no install
//   portable/app + portable/share/applications/sparkburn.desktop
//   listed/bin                                                  named in the system's list
// and links to some of them.
TEST(ProgramFolder, SystemFoldersAndInstallTreesAreInstalledOthersNot) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path();
    Touch(root + "/prefix/share/applications/sparkburn.desktop");
    Touch(root + "/portable/share/applications/sparkburn.desktop");
    for (const char* folder :
         {"prefix/bin", "bare/bin", "portable/app", "listed/bin", "listed/binx"})
        ASSERT_TRUE(QDir(root).mkpath(QString::fromUtf8(folder)));
    ASSERT_TRUE(QFile::link(root + "/prefix/bin", root + "/prefix-link"));
    ASSERT_TRUE(QFile::link(root + "/listed/bin", root + "/listed-link"));

    // QCoreApplication keeps a reference to argc, so argc and argv are declared first and outlive
    // it; applicationDirPath() below needs the object.
    int argc = 1;
    char name[] = "programfolder_test";
    char* argv[] = {name, nullptr};
    const QCoreApplication app(argc, argv);

    QStringList system = sparkburn::SystemProgramFolders();
    // listed/binx stays out of the list, to catch a comparison that only looks at how a path
    // starts.
    system << root + "/listed/bin";
    struct Case {
        const char* name;
        QString folder;
        bool installed;
    };
    // portable/app has the same entry in a share folder beside it as prefix/bin has, but it is not
    // called bin, so it must be refused.
    const Case cases[] = {
        {"usr_bin", "/usr/bin", true},
        {"bin_merged_or_not", "/bin", true},
        {"usr_local_bin", "/usr/local/bin", true},
        {"usr_sbin", "/usr/sbin", true},
        {"usr_bin_spelled_loosely", "/usr//bin/", true},
        {"usr_lib", "/usr/lib", false},
        {"root", "/", false},
        {"install_tree_bin", root + "/prefix/bin", true},
        {"install_tree_bin_through_a_link", root + "/prefix-link", true},
        {"install_tree_bin_spelled_loosely", root + "/prefix/./bin/", true},
        {"bin_of_no_install", root + "/bare/bin", false},
        {"portable_copy_beside_a_share", root + "/portable/app", false},
        {"listed_folder", root + "/listed/bin", true},
        {"listed_folder_through_a_link", root + "/listed-link", true},
        {"name_that_only_starts_like_a_listed_one", root + "/listed/binx", false},
        {"build_tree", QCoreApplication::applicationDirPath(), false},
        {"missing_folder", root + "/none/bin", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sparkburn::IsInstalledProgramFolder(c.folder, system), c.installed) << c.name;
    EXPECT_TRUE(sparkburn::IsInstalledProgramFolder(QStringLiteral("/usr/bin")))
        << "the system's list by default";
    EXPECT_FALSE(sparkburn::IsInstalledProgramFolder(QCoreApplication::applicationDirPath()));
}

}  // namespace
