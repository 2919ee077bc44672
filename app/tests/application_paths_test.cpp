#include "ApplicationPaths.h"
#include "TestSupport.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

TEST(ApplicationPaths, FoldersOfTheProgram)
{
    TestSupport::application<QCoreApplication>();
    const ApplicationPaths& paths = ApplicationPaths::instance();
    const QString data = TestFiles::dataHome();
    EXPECT_EQ(paths.userDataFolder(), data + QStringLiteral("/Calvora/HuemaroBellun/"));
    EXPECT_EQ(paths.commonDataFolder(), data + QStringLiteral("/"));
    EXPECT_EQ(paths.commonMakerFolder(), data + QStringLiteral("/Calvora/"));
    EXPECT_EQ(paths.commonProductFolder(), data + QStringLiteral("/Calvora/HuemaroBellun/"));
    // Tests run from build/tests/, a sibling of build/bin/: the same relative
    // path leads to the build tree's QML folder.
    EXPECT_TRUE(QFileInfo(paths.qmlFolder() + QStringLiteral("/main.qml")).isFile()) << paths.qmlFolder().toStdString();

    const QString runtime = paths.runtimeFolder();
    EXPECT_EQ(runtime, TestFiles::runtimeDir() + QStringLiteral("/HuemaroBellun/"));
    const QFile::Permissions others =
        QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(QFileInfo(runtime).permissions() & others, QFile::Permissions());

    EXPECT_TRUE(paths.makePath(data + QStringLiteral("/a/b/c")));
    TestFiles::write(data + QStringLiteral("/file"), "x");
    EXPECT_FALSE(paths.makePath(data + QStringLiteral("/file/below")));
}

} // namespace
