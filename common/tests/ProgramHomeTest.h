// A fixture for the end-to-end tests of a built program: each test gets a home
// of its own (fresh XDG config, data and runtime folders, the runtime one
// private as a session's is) and an environment that points there. Every
// process the test starts is killed when the test ends.
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

class ProgramHomeTest : public ::testing::Test {
protected:
    explicit ProgramHomeTest(QString program)
        : defaultProgram(std::move(program))
    {
    }

    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        for (const char* folder : {"config", "data", "runtime"})
            QDir(home.path()).mkpath(QLatin1String(folder));
        QFile::setPermissions(path("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), path("config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), path("data"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), path("runtime"));
    }
    void TearDown() override
    {
        for (auto& process : processes) {
            process->kill();
            process->waitForFinished();
        }
    }

    QString path(const char* relative) const { return home.filePath(QLatin1String(relative)); }

    // Starts the program, or a copy of it elsewhere, in the test's environment.
    QProcess* start() { return start(defaultProgram); }
    QProcess* start(const QString& executable, const QStringList& arguments = QStringList())
    {
        processes.push_back(std::make_unique<QProcess>());
        QProcess* process = processes.back().get();
        process->setProcessEnvironment(environment);
        process->start(executable, arguments);
        EXPECT_TRUE(process->waitForStarted()) << process->errorString().toStdString();
        return process;
    }

    const QString defaultProgram;
    QTemporaryDir home;
    QProcessEnvironment environment;
    std::vector<std::unique_ptr<QProcess>> processes;
};
