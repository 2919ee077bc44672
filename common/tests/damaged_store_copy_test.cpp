// A damaged settings file under the record store, in a real file: before the
// store writes over it, the file is kept beside it as it was, once, and the
// report names the damaged lines and the copy.
#include "ProfileRecordStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <gtest/gtest.h>

#include <memory>
#include <random>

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

    QStringList reports;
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
    writeStoreFile(contents(storePath()) + "\n[General]\n  Reminder = 14 \r\n");

    writeRecord(QStringLiteral("New"));
    EXPECT_TRUE(keptCopies().isEmpty()) << keptCopies().join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(reports.isEmpty()) << reports.join(QLatin1Char('\n')).toStdString();
}

} // namespace
