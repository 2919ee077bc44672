// A damaged settings file under the record store, in a real file: before the
// store writes over it, the file is kept beside it as it was, once, and the
// report names the damaged lines and the copy; where no copy can be made, the
// file is left as it is and the write is refused with the reason.
#include "ProfileRecordStore.h"
#include "huemaro_test/TracedChild.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

const QString kOrganization = QStringLiteral("StoreTest");
const QString kApplication = QStringLiteral("Damaged");

QString storePath()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, kOrganization, kApplication).fileName();
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeStoreFile(const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(storePath()).absolutePath());
    QFile file(storePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Two display records and a top-level value, as the store writes them.
QByteArray storeAsWritten()
{
    {
        QSettings store(QSettings::NativeFormat, QSettings::UserScope, kOrganization, kApplication);
        store.clear();
        store.setValue(QStringLiteral("Reminder"), 14);
        for (const QString& display : {QStringLiteral("Panel A"), QStringLiteral("Panel B")}) {
            store.beginGroup(QStringLiteral("Devices/Displays/") + display);
            store.setValue(QStringLiteral("DisplayConnected"), QStringLiteral("1"));
            store.setValue(QStringLiteral("ProfileCreatedDate"), QStringLiteral("2026-05-06T07:08:09"));
            store.endGroup();
        }
    }
    return contents(storePath());
}

QByteArray randomBytes(int size)
{
    std::mt19937 generator(20261212);
    std::uniform_int_distribution<int> byte(0, 255);
    QByteArray bytes(size, '\0');
    for (char& b : bytes)
        b = static_cast<char>(byte(generator));
    return bytes;
}

// The 1-based number of the line where text starts.
int lineOf(const QByteArray& file, const QByteArray& text)
{
    return file.left(file.indexOf(text)).count('\n') + 1;
}

// This test program, and the argument that runs the test now running alone in it.
QStringList thisTestAlone()
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return {QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget(),
            QStringLiteral("--gtest_filter=%1.%2")
                .arg(QLatin1String(test->test_suite_name()), QLatin1String(test->name()))};
}

// Set in this test program when it runs as the other program, which writes
// the record of that display once.
constexpr char kOtherWriterVariable[] = "STORE_OTHER_WRITER_RECORD";

class DamagedStoreCopyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const QString& copy : keptCopies())
            QFile::remove(copy);
    }

    // Writes one display's record through the store, as either program does.
    void writeRecord(const QString& display)
    {
        ProfileRecordStore store(kOrganization, kApplication, [this](const QString& message) { reports << message; });
        const ProfileRecordStore::Operation operation(store);
        store.beginGroup(QStringLiteral("Devices"));
        store.beginGroup(QStringLiteral("Displays"));
        store.beginGroup(display);
        store.setFlag(QStringLiteral("DisplayConnected"), true);
    }

    static QStringList keptCopies()
    {
        const QFileInfo store(storePath());
        QStringList paths;
        for (const QFileInfo& copy :
             store.absoluteDir().entryInfoList({store.fileName() + QStringLiteral(".damaged-*")}, QDir::Files))
            paths << copy.absoluteFilePath();
        return paths;
    }

    QStringList damageReports() const { return reports.filter(QStringLiteral("is damaged at")); }

    // In this test program run as the other program: writes its record, with
    // nothing to report. False in the test itself.
    bool wroteAsTheOtherProgram()
    {
        if (!qEnvironmentVariableIsSet(kOtherWriterVariable))
            return false;
        writeRecord(qEnvironmentVariable(kOtherWriterVariable));
        EXPECT_TRUE(reports.isEmpty()) << reports.join(QLatin1Char('\n')).toStdString();
        return true;
    }

    QStringList reports;
};

// The other program writing its record once: this test program run again,
// as wroteAsTheOtherProgram.
class OtherProgram {
public:
    explicit OtherProgram(const QString& display)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QLatin1String(kOtherWriterVariable), display);
        process.setProcessEnvironment(environment);
        const QStringList program = thisTestAlone();
        process.start(program.front(), program.mid(1));
        process.waitForStarted();
    }
    ~OtherProgram()
    {
        if (process.state() != QProcess::NotRunning) {
            ::kill(pid_t(process.processId()), SIGKILL);
            process.waitForFinished();
        }
    }
    // Its exit code once it has ended, -1 when a signal ended it or it hung.
    int exitCode()
    {
        process.waitForFinished(120000);
        if (process.state() != QProcess::NotRunning || process.exitStatus() != QProcess::NormalExit)
            return -1;
        return process.exitCode();
    }
    QByteArray output() { return process.readAllStandardOutput() + process.readAllStandardError(); }

private:
    QProcess process;
};

TEST_F(DamagedStoreCopyTest, ADamagedFileIsKeptBesideItOnceBeforeItIsWrittenOver)
{
    const QByteArray written = storeAsWritten();
    const QByteArray date = "Displays\\Panel%20A\\ProfileCreatedDate=2026-05-06T07:08:09";
    ASSERT_TRUE(written.contains(date)) << written.constData();
    const int dateLine = lineOf(written, date);
    const int groupLine = lineOf(written, "[Devices]");
    QByteArray sixBadBytes = written;
    // A line break and a group line of junk: the records after it move under it.
    sixBadBytes.replace(written.indexOf(date) + date.size() - 8, 6, QByteArray("\0\n[\xff\x07]", 6));
    QByteArray badGroup = written;
    badGroup.replace("[Devices]", "[Dev\xff"
                                  "ces]");
    QByteArray openGroup = written;
    openGroup.replace("[Devices]", "[Devices");
    const QByteArray connected = "Displays\\Panel%20B\\DisplayConnected";
    QByteArray dropped = written;
    dropped.replace(connected + "=1", connected);

    const struct {
        const char* damage;
        QByteArray bytes;
        QString firstLine; // "" where any line may come first
    } cases[] = {
        {"six bad bytes in a date line", sixBadBytes, QStringLiteral("line %1 \"").arg(dateLine)},
        {"a group line with a byte of junk", badGroup, QStringLiteral("line %1 \"[Dev\\xffces]\"").arg(groupLine)},
        {"a group line without its end", openGroup, QStringLiteral("line %1 \"[Devices\"").arg(groupLine)},
        {"a line that is no key", dropped, QStringLiteral("line %1 \"").arg(lineOf(written, connected))},
        {"64 KiB of random bytes", randomBytes(64 * 1024), QString()},
        // Lines that look whole but that the store reads otherwise.
        {"a quote left open, which takes in the lines after it", "[g]\na=\"x\nb=2\n[h]\nc=3\n",
         QStringLiteral("line 2 \"a=\"x\"")},
        {"a backslash at a line's end, which joins the next", "a=x\\\nb=2\n", QStringLiteral("line 1 \"a=x\\\"")},
        {"a semicolon in a value, which cuts it", "a=x;y\n", QStringLiteral("line 1 \"a=x;y\"")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damage);
        const QStringList earlier = keptCopies();
        QHash<QString, QByteArray> earlierBytes;
        for (const QString& copy : earlier)
            earlierBytes.insert(copy, contents(copy));
        writeStoreFile(c.bytes);
        reports.clear();

        writeRecord(QStringLiteral("New"));
        QStringList copies = keptCopies();
        for (const QString& copy : earlier)
            copies.removeOne(copy);
        ASSERT_EQ(copies.size(), 1) << keptCopies().join(QLatin1Char(' ')).toStdString();
        const QString copy = copies.front();
        EXPECT_TRUE(QFileInfo(copy).fileName().startsWith(QFileInfo(storePath()).fileName() + ".damaged-"));
        EXPECT_EQ(contents(copy), c.bytes);
        const QStringList damage = damageReports();
        ASSERT_EQ(damage.size(), 1) << reports.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(damage.front().contains(copy)) << damage.front().toStdString();
        EXPECT_TRUE(damage.front().contains(storePath() + QStringLiteral(" is damaged at ") + c.firstLine))
            << damage.front().toStdString();
        // The store wrote the file again, and no earlier copy changed.
        EXPECT_NE(contents(storePath()), c.bytes);
        EXPECT_EQ(
            QSettings(storePath(), QSettings::IniFormat).value(QStringLiteral("Devices/Displays/New/DisplayConnected")),
            QVariant(QStringLiteral("1")));
        for (const QString& kept : earlier)
            EXPECT_EQ(contents(kept), earlierBytes.value(kept)) << kept.toStdString();

        // The file as the store wrote it is no damage.
        reports.clear();
        writeRecord(QStringLiteral("Newer"));
        EXPECT_TRUE(damageReports().isEmpty()) << reports.join(QLatin1Char('\n')).toStdString();

        // The same damage again (the other program's view of it) has its copy.
        writeStoreFile(c.bytes);
        writeRecord(QStringLiteral("Newer"));
        EXPECT_EQ(keptCopies().size(), earlier.size() + 1);
        ASSERT_EQ(damageReports().size(), 1) << reports.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(damageReports().front().contains(copy)) << damageReports().front().toStdString();
    }
}

// Set in this test program when it runs again with the store's folder on a
// small file system of its own.
constexpr char kOnSmallDiskVariable[] = "STORE_ON_SMALL_DISK";
// Mounts a 128 KiB file system on the folder "$0" and runs the rest; says
// "mounted" first.
const char kMountThenRun[] = "mount -t tmpfs -o size=128k store-small \"$0\" || exit 77; echo mounted; exec \"$@\"";

// A damaged file of 40 KiB in a folder with room for the store's rewrite, which
// keeps one of its lines, but not for the check's scratch file: the file is
// not called damaged, but it stays as it was, the write is refused with the
// real reason, and once there is room the copy is kept and the write goes ahead.
TEST_F(DamagedStoreCopyTest, AFileThatCannotBeCheckedForLackOfRoomIsNotWrittenOver)
{
    const QString folder = QFileInfo(storePath()).absolutePath();
    if (!qEnvironmentVariableIsSet(kOnSmallDiskVariable)) {
        // This test again, in a mount namespace of its own that ends with it.
        ASSERT_TRUE(QDir().mkpath(folder));
        const QStringList run =
            QStringList{QStringLiteral("sh"), QStringLiteral("-c"), QLatin1String(kMountThenRun), folder}
            + thisTestAlone();
        QByteArray refused;
        // A user namespace where the kernel allows one, else root's own mount namespace.
        for (const QStringList& unshare :
             {QStringList{QStringLiteral("--user"), QStringLiteral("--map-root-user"), QStringLiteral("--mount")},
              QStringList{QStringLiteral("--mount")}}) {
            QProcess child;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QLatin1String(kOnSmallDiskVariable), QStringLiteral("1"));
            child.setProcessEnvironment(environment);
            child.start(QStringLiteral("unshare"),
                        unshare + QStringList{QStringLiteral("--propagation"), QStringLiteral("private")} + run);
            // Only a bound for a hung child.
            ASSERT_TRUE(child.waitForFinished(300000));
            const QByteArray output = child.readAllStandardOutput() + child.readAllStandardError();
            if (!output.startsWith("mounted")) {
                refused += output;
                continue;
            }
            EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(child.exitCode(), 0) << output.constData();
            return;
        }
        GTEST_SKIP() << "no file system can be mounted for the store here: " << refused.constData();
    }

    // Takes a third of the room for a while.
    const QString filler = folder + QStringLiteral("/filler");
    {
        QFile file(filler);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(QByteArray(56 * 1024, 'f')), 56 * 1024);
    }
    // One record, then a thousand whose lines lost their values: the store
    // reads none of those.
    QByteArray damaged = "[Devices]\nDisplays\\Kept\\DisplayConnected=1\n";
    for (int i = 0; i < 1000; ++i)
        damaged += QByteArray("Displays\\Panel%20") + QByteArray::number(1000 + i) + "\\DisplayConnected\n";
    ASSERT_GT(damaged.size(), 36 * 1024);
    writeStoreFile(damaged);

    const auto write = [this] {
        ProfileRecordStore store(kOrganization, kApplication, [this](const QString& message) { reports << message; });
        const ProfileRecordStore::Operation operation(store);
        store.beginGroup(QStringLiteral("Devices/Displays/New"));
        store.setFlag(QStringLiteral("DisplayConnected"), true);
        return store.sync();
    };
    EXPECT_FALSE(write());
    EXPECT_EQ(contents(storePath()), damaged);
    EXPECT_TRUE(keptCopies().isEmpty()) << keptCopies().join(QLatin1Char(' ')).toStdString();
    ASSERT_EQ(reports.size(), 2) << reports.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(reports[0].contains(storePath() + QStringLiteral(" could not be checked for damage"))
                && reports[0].contains(QStringLiteral("(No space left on device)")))
        << reports[0].toStdString();
    EXPECT_TRUE(reports[1].contains(storePath() + QStringLiteral(" cannot be written"))) << reports[1].toStdString();

    ASSERT_TRUE(QFile::remove(filler));
    reports.clear();
    EXPECT_TRUE(write());
    ASSERT_EQ(keptCopies().size(), 1);
    EXPECT_EQ(contents(keptCopies().front()), damaged);
    EXPECT_TRUE(contents(storePath()).contains("Displays\\New\\DisplayConnected=1"))
        << contents(storePath()).constData();
    EXPECT_EQ(damageReports().size(), 1) << reports.join(QLatin1Char('\n')).toStdString();

    // A read-only folder takes no scratch file: the file is not called damaged,
    // and the write, which cannot be made either, says so once. (Read-only
    // for this mount alone, which a user namespace's root may make it; the
    // file system as a whole it may not.)
    writeStoreFile(damaged);
    ASSERT_EQ(
        QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,bind,ro"), folder}),
        0);
    reports.clear();
    EXPECT_FALSE(write());
    EXPECT_EQ(contents(storePath()), damaged);
    EXPECT_EQ(keptCopies().size(), 1);
    ASSERT_EQ(reports.size(), 1) << reports.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(reports[0].contains(storePath() + QStringLiteral(" cannot be written"))) << reports[0].toStdString();
}

// A damaged file whose copy cannot be made (its name would be too long) is
// left as it is, and the write is refused with the real reason.
TEST_F(DamagedStoreCopyTest, AFileThatCannotBeKeptIsNotWrittenOver)
{
    // Alone in its folder. "<application>.conf" fits a name of 255 bytes; with ".damaged-<date>-<time>" it does not.
    const QString organization = QStringLiteral("StoreTestLongName");
    const QString application(235, QLatin1Char('n'));
    const QString path = QSettings(QSettings::NativeFormat, QSettings::UserScope, organization, application).fileName();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    const QByteArray damaged = "[g]\na=\"x\nb=2\n";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(damaged), damaged.size());
    }
    {
        ProfileRecordStore store(organization, application, [this](const QString& message) { reports << message; });
        const ProfileRecordStore::Operation operation(store);
        store.setValue(QStringLiteral("Reminder"), 14);
        EXPECT_FALSE(store.sync());
    }
    EXPECT_EQ(contents(path), damaged);
    EXPECT_EQ(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QFileInfo(path).fileName()});
    ASSERT_EQ(reports.size(), 2) << reports.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(reports[0].contains(path + QStringLiteral(" is damaged at line 2"))
                && reports[0].contains(QStringLiteral("(File name too long)")))
        << reports[0].toStdString();
    EXPECT_TRUE(reports[1].contains(path + QStringLiteral(" cannot be written"))) << reports[1].toStdString();
}

// The two programs write the file in turn, each after the other's change, in
// a session whose TMPDIR cannot be used: the check takes no part of TMPDIR,
// so a clean file is never called damaged nor copied, nothing is reported,
// and every record lands.
TEST_F(DamagedStoreCopyTest, TwoProgramsWritingInTurnWithoutAUsableTmpdirLeaveNoCopies)
{
    if (wroteAsTheOtherProgram())
        return;
    const QString session = QFileInfo(storePath()).absolutePath() + QStringLiteral("/../session");
    ASSERT_TRUE(QDir().mkpath(session));
    const QString aFile = session + QStringLiteral("/a-file");
    {
        QFile file(aFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QByteArray tmpdir = qgetenv("TMPDIR");
    const bool hadTmpdir = qEnvironmentVariableIsSet("TMPDIR");
    constexpr int kTurns = 6;
    for (const QString& unusable : {session + QStringLiteral("/missing"), aFile}) {
        SCOPED_TRACE(unusable.toStdString());
        storeAsWritten();
        reports.clear();
        qputenv("TMPDIR", QFile::encodeName(unusable));
        for (int turn = 0; turn < kTurns; ++turn) {
            writeRecord(QStringLiteral("Mine %1").arg(turn));
            OtherProgram other(QStringLiteral("Theirs %1").arg(turn));
            EXPECT_EQ(other.exitCode(), 0) << other.output().constData();
        }
        if (hadTmpdir)
            qputenv("TMPDIR", tmpdir);
        else
            qunsetenv("TMPDIR");
        EXPECT_TRUE(keptCopies().isEmpty()) << keptCopies().join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(reports.isEmpty()) << reports.join(QLatin1Char('\n')).toStdString();
        const QSettings written(storePath(), QSettings::IniFormat);
        for (int turn = 0; turn < kTurns; ++turn) {
            for (const QString& display : {QStringLiteral("Mine %1"), QStringLiteral("Theirs %1")}) {
                const QString key = QStringLiteral("Devices/Displays/%1/DisplayConnected").arg(display.arg(turn));
                EXPECT_EQ(written.value(key), QVariant(QStringLiteral("1"))) << key.toStdString();
            }
        }
        // Nothing of the check is left beside the store.
        EXPECT_EQ(QDir(QFileInfo(storePath()).absolutePath())
                      .entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden)
                      .size(),
                  0);
    }
}

TEST_F(DamagedStoreCopyTest, AFileThatReadsBackAsItStandsIsNotCopied)
{
    // Values of every kind the store writes, names it escapes, and a hand edit
    // with blanks around a value.
    {
        QSettings store(QSettings::NativeFormat, QSettings::UserScope, kOrganization, kApplication);
        store.clear();
        store.beginGroup(QStringLiteral("Devices/Displays/\u00c9cran \u03a9\t%2F"));
        store.setValue(QStringLiteral("Name"), QStringLiteral("\u00c9cran\t\"q\" ; # [x] = y\n"));
        store.setValue(QStringLiteral("Shown"), true);
        store.setValue(QStringLiteral("AmbientLevel"), 120.7);
        store.setValue(QStringLiteral("Listed"), QStringList({QStringLiteral("a"), QStringLiteral("b")}));
        store.setValue(QStringLiteral("Bytes"), QByteArray("\0\xff\x10", 3));
        store.setValue(QStringLiteral("Empty"), QString());
        store.endGroup();
    }
    // Read afresh, as it stands.
    writeRecord(QStringLiteral("New"));
    EXPECT_TRUE(keptCopies().isEmpty()) << keptCopies().join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(reports.isEmpty()) << reports.join(QLatin1Char('\n')).toStdString();

    writeStoreFile(contents(storePath()) + "\n[General]\n  Reminder = 14 \r\n");
    writeRecord(QStringLiteral("Newer"));
    EXPECT_TRUE(keptCopies().isEmpty()) << keptCopies().join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(reports.isEmpty()) << reports.join(QLatin1Char('\n')).toStdString();
}

// Damaged stores at the modes a user may keep them at: each copy gets its
// store's mode, not one the umask gives.
TEST_F(DamagedStoreCopyTest, ACopyHasTheModeOfItsStore)
{
    const mode_t saved = ::umask(022);
    for (const mode_t mode : {mode_t(0600), mode_t(0640), mode_t(0664)}) {
        SCOPED_TRACE(mode);
        writeStoreFile("[g]\na=\"x\nb=" + QByteArray::number(mode) + "\n");
        ASSERT_EQ(::chmod(QFile::encodeName(storePath()).constData(), mode), 0);
        const QStringList earlier = keptCopies();
        writeRecord(QStringLiteral("New"));
        QStringList copies = keptCopies();
        for (const QString& copy : earlier)
            copies.removeOne(copy);
        ASSERT_EQ(copies.size(), 1) << reports.join(QLatin1Char('\n')).toStdString();
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(copies.front()).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, mode);
    }
    ::umask(saved);
}

// The names made in a folder or moved into it (inotify). A system call that
// makes one has queued its event by the time it returns.
class FolderEvents {
public:
    explicit FolderEvents(const QString& folder)
        : fd(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK))
    {
        ::inotify_add_watch(fd, QFile::encodeName(folder).constData(), IN_CREATE | IN_MOVED_TO);
    }
    ~FolderEvents() { ::close(fd); }
    FolderEvents(const FolderEvents&) = delete;
    FolderEvents& operator=(const FolderEvents&) = delete;

    // How many of the names made since the last call start with the prefix.
    int newNames(const QString& prefix)
    {
        int count = 0;
        alignas(inotify_event) char buffer[16384];
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                count += event->len > 0 && QFile::decodeName(event->name).startsWith(prefix);
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        return count;
    }

private:
    const int fd;
};

// The child's part of a traced writer: this test alone, as the other writer
// of the record named, its output going to `output`. All that it needs is
// made before the fork.
std::function<void()> writerBody(const QString& display, int output)
{
    struct Command {
        std::vector<std::string> arguments;
        std::vector<std::string> variables;
        std::vector<char*> argv;
        std::vector<char*> envp;
    };
    auto command = std::make_shared<Command>();
    for (const QString& argument : thisTestAlone())
        command->arguments.push_back(QFile::encodeName(argument).toStdString());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(kOtherWriterVariable), display);
    for (const QString& variable : environment.toStringList())
        command->variables.push_back(QFile::encodeName(variable).toStdString());
    for (std::string& argument : command->arguments)
        command->argv.push_back(argument.data());
    for (std::string& variable : command->variables)
        command->envp.push_back(variable.data());
    command->argv.push_back(nullptr);
    command->envp.push_back(nullptr);
    return [command, output] {
        ::dup2(output, STDOUT_FILENO);
        ::dup2(output, STDERR_FILENO);
        ::execve(command->argv[0], command->argv.data(), command->envp.data());
        ::_exit(127);
    };
}

// The other program under this process's trace (TracedChild.h), its output
// kept in memory.
struct TracedWriter {
    explicit TracedWriter(const QString& display)
        : outputFd(::memfd_create("writer-output", MFD_CLOEXEC))
        , process(writerBody(display, outputFd))
    {
    }
    ~TracedWriter() { ::close(outputFd); }
    TracedWriter(const TracedWriter&) = delete;
    TracedWriter& operator=(const TracedWriter&) = delete;

    // What it wrote to its standard output and error.
    QByteArray output() const
    {
        QByteArray text;
        char buffer[4096];
        for (ssize_t n, at = 0; (n = ::pread(outputFd, buffer, sizeof buffer, at)) > 0; at += n)
            text.append(buffer, int(n));
        return text;
    }

    const int outputFd;
    huemaro_test::TracedChild process;
};

const QString kCheckPrefix = QStringLiteral(".Huemaro-damage-check-");

// Runs the writer until right after the system call that made the step-th
// name of its check in the folder, and holds it there.
void holdAtCheckStep(TracedWriter& writer, const QString& folder, int step)
{
    FolderEvents events(folder);
    int made = 0;
    ASSERT_TRUE(writer.process.runUntil([&] { return (made += events.newNames(kCheckPrefix)) >= step; }))
        << "the writer ended after " << made << " names of its check: " << writer.output().constData();
}

// The names of what checks have beside the store, in order.
std::string checkFiles()
{
    return QDir(QFileInfo(storePath()).absolutePath())
        .entryList({kCheckPrefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name)
        .join(QLatin1Char(' '))
        .toStdString();
}

// A store of 1.2 MB, as the store writes it: its check takes a while.
void writeLargeStore()
{
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, kOrganization, kApplication);
    store.clear();
    for (int display = 0; display < 7000; ++display) {
        store.beginGroup(QStringLiteral("Devices/Displays/Panel %1").arg(display));
        store.setValue(QStringLiteral("DisplayConnected"), QStringLiteral("1"));
        store.setValue(QStringLiteral("ProfileCreatedDate"), QStringLiteral("2026-05-06T07:08:09"));
        store.setValue(QStringLiteral("ProfilePath"), QStringLiteral("/home/user/.local/share/icc/Panel.icc"));
        store.endGroup();
    }
}

// Writers killed at chosen steps of their check: when the first to the fifth
// name of the check's appears beside the store. Their leftovers (a full copy
// of the store, the lock and the new copy QSettings made beside it) are held
// by nobody, and the next check clears them all.
TEST_F(DamagedStoreCopyTest, ChecksKilledMidwayLeaveNothingOnceTheNextWriteIsDone)
{
    if (wroteAsTheOtherProgram())
        return;
    writeLargeStore();
    ASSERT_GT(QFileInfo(storePath()).size(), 1200 * 1000);
    constexpr int kKilled = 20;
    for (int k = 0; k < kKilled; ++k) {
        SCOPED_TRACE(k);
        TracedWriter writer(QStringLiteral("Killed %1").arg(k));
        if (!writer.process.refused().empty())
            GTEST_SKIP() << "the writer cannot be held at a step of its check here: " << writer.process.refused();
        ASSERT_NO_FATAL_FAILURE(holdAtCheckStep(writer, QFileInfo(storePath()).absolutePath(), 1 + k % 5));
        ASSERT_TRUE(writer.process.kill());
        EXPECT_NE(checkFiles(), "") << "the killed writer left nothing";
    }
    const std::string left = checkFiles();

    writeRecord(QStringLiteral("After"));
    EXPECT_EQ(checkFiles(), "") << "left before: " << left;
    EXPECT_TRUE(reports.isEmpty()) << reports.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(
        QSettings(storePath(), QSettings::IniFormat).value(QStringLiteral("Devices/Displays/After/DisplayConnected")),
        QVariant(QStringLiteral("1")));
}

// A writer stopped at chosen steps of its check (its copy made, QSettings's
// lock on it taken, QSettings's new copy made, and renamed into place) while
// this process writes, clearing leftovers first: it takes none of the stopped
// check's files, and the writer, let go, ends its check and its write as if
// alone.
TEST_F(DamagedStoreCopyTest, AFileOfALiveCheckIsNeverTaken)
{
    if (wroteAsTheOtherProgram())
        return;
    writeLargeStore();
    const QByteArray store = contents(storePath());
    constexpr int kRounds = 16;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        TracedWriter writer(QStringLiteral("Stopped %1").arg(round));
        if (!writer.process.refused().empty())
            GTEST_SKIP() << "the writer cannot be held at a step of its check here: " << writer.process.refused();
        // Steps 2 to 5: the held file's lock is taken by its first.
        ASSERT_NO_FATAL_FAILURE(holdAtCheckStep(writer, QFileInfo(storePath()).absolutePath(), 2 + round % 4));
        // In its check it holds no lock of the store's, which a write here
        // would wait for for good.
        ASSERT_FALSE(QFileInfo::exists(storePath() + QStringLiteral(".lock")));
        const std::string held = checkFiles();
        EXPECT_NE(held, "");

        // A state of the store this process has not checked yet.
        writeStoreFile(store);
        reports.clear();
        writeRecord(QStringLiteral("Beside %1").arg(round));
        EXPECT_EQ(checkFiles(), held);
        EXPECT_TRUE(reports.isEmpty()) << reports.join(QLatin1Char('\n')).toStdString();

        EXPECT_EQ(writer.process.finish(), 0) << writer.output().constData();
        EXPECT_EQ(checkFiles(), "");
    }
}

} // namespace
