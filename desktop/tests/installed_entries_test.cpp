// The desktop entries, icon, metainfo and the broker's user units as
// `cmake --install` puts them (the test install_destdir stages them under
// build/destdir): what a distribution's validators say of them, and that each
// names the installed program it starts.
#include "AppNames.h"
#include "TrayNames.h"
#include "run_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

namespace fs = std::filesystem;

namespace {

const fs::path kRoot = HUEMARO_STAGED_ROOT;
const fs::path kPrefix = HUEMARO_STAGED_PREFIX; // as the installed files name it
const fs::path kStaged = kRoot / kPrefix.relative_path();

std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The value of `key` in a key file (desktop entry or unit), empty when absent.
std::string value(const std::string& text, const std::string& key)
{
    std::smatch m;
    return std::regex_search(text, m, std::regex("(^|\n)" + key + "=([^\n]*)")) ? m[2].str() : std::string();
}

std::string shellQuoted(const fs::path& path)
{
    return "'" + path.string() + "'";
}

// Where the XDG autostart lookup finds entries with the default
// $XDG_CONFIG_DIRS (/etc/xdg), whatever the prefix.
const fs::path kAutostartFolder = "/etc/xdg/autostart";

struct Entry {
    fs::path file;    // as installed
    fs::path program; // what its Exec starts, relative to the prefix
};

const Entry kEntries[] = {
    {kPrefix / HUEMARO_INSTALL_APPLICATIONSDIR / HUEMARO_APP_ID ".desktop",
     fs::path(HUEMARO_INSTALL_BINDIR) / "Huemaro Bellun"},
    {kPrefix / HUEMARO_INSTALL_APPLICATIONSDIR / HUEMARO_TRAY_ID ".desktop",
     fs::path(HUEMARO_INSTALL_BINDIR) / "Huemaro Bellun Tray"},
    {kAutostartFolder / HUEMARO_TRAY_ID ".desktop", fs::path(HUEMARO_INSTALL_BINDIR) / "Huemaro Bellun Tray"},
};

TEST(InstalledEntries, DesktopEntriesValidateAndStartTheInstalledPrograms)
{
    for (const Entry& entry : kEntries) {
        const fs::path file = kRoot / entry.file.relative_path();
        ASSERT_TRUE(fs::is_regular_file(file)) << file << ": the test install_destdir stages the install there";
        const auto check = test_support::runCommand("desktop-file-validate " + shellQuoted(file) + " 2>&1");
        EXPECT_EQ(check.exitCode, 0) << file << "\n" << check.output;
        const std::string text = readText(file);
        EXPECT_EQ(value(text, "Exec"), "\"" + (kPrefix / entry.program).string() + "\"") << file;
        EXPECT_EQ(value(text, "Icon"), HUEMARO_APP_ID) << file;
    }
    EXPECT_TRUE(fs::is_regular_file(kStaged / kEntries[0].program)) << "the calibration program is not installed";
}

// The stages of both usual prefixes (the tests install_destdir and install_destdir_local).
struct Stage {
    fs::path root;
    fs::path prefix;
};
const Stage kStages[] = {{kRoot, kPrefix}, {HUEMARO_STAGED_LOCAL_ROOT, HUEMARO_STAGED_LOCAL_PREFIX}};

TEST(InstalledEntries, TheAutostartLookupFindsTheTrayAgentForBothUsualPrefixes)
{
    for (const Stage& stage : kStages) {
        const fs::path entry = stage.root / kAutostartFolder.relative_path() / HUEMARO_TRAY_ID ".desktop";
        ASSERT_TRUE(fs::is_regular_file(entry)) << entry;
        const fs::path program = stage.prefix / HUEMARO_INSTALL_BINDIR / "Huemaro Bellun Tray";
        EXPECT_EQ(value(readText(entry), "Exec"), "\"" + program.string() + "\"") << entry;
        EXPECT_TRUE(fs::is_regular_file(stage.root / program.relative_path())) << program;
        // Nothing left where no session looks.
        EXPECT_FALSE(fs::exists(stage.root / stage.prefix.relative_path() / "etc")) << stage.prefix;
    }
}

// bin/ holds programs only (packaging checks refuse data files there): each
// entry an executable file that is a program or a script, besides the empty
// "Translations" folder that the programs work in.
TEST(InstalledEntries, BinHoldsOnlyPrograms)
{
    for (const Stage& stage : kStages) {
        const fs::path bin = stage.root / stage.prefix.relative_path() / HUEMARO_INSTALL_BINDIR;
        ASSERT_TRUE(fs::is_directory(bin)) << bin;
        for (const fs::directory_entry& entry : fs::directory_iterator(bin)) {
            SCOPED_TRACE(entry.path().string());
            if (entry.path().filename() == "Translations") {
                EXPECT_TRUE(fs::is_directory(entry.path()) && fs::is_empty(entry.path()));
                continue;
            }
            ASSERT_TRUE(entry.is_regular_file()) << "a folder or link in bin/";
            EXPECT_NE(entry.status().permissions() & fs::perms::owner_exec, fs::perms::none);
            const std::string start = readText(entry.path()).substr(0, 4);
            EXPECT_TRUE(start
                            == "\x7f"
                               "ELF"
                        || start.rfind("#!", 0) == 0);
        }
    }
}

// The windows name their entry through QGuiApplication::setDesktopFileName.
TEST(InstalledEntries, BothProgramsNameTheirOwnEntries)
{
    EXPECT_EQ(std::string(AppNames::kDesktopFileName) + ".desktop", kEntries[0].file.filename().string());
    EXPECT_EQ(std::string(TrayNames::kDesktopFileName) + ".desktop", kEntries[1].file.filename().string());
}

TEST(InstalledEntries, IconAndMetainfoAreWhereDesktopsLookAndTheMetainfoValidates)
{
    EXPECT_TRUE(fs::is_regular_file(kStaged / HUEMARO_INSTALL_ICONDIR / HUEMARO_APP_ID ".svg"));
    const fs::path metainfo = kStaged / HUEMARO_INSTALL_METAINFODIR / HUEMARO_APP_ID ".metainfo.xml";
    ASSERT_TRUE(fs::is_regular_file(metainfo));
    const auto check = test_support::runCommand("appstreamcli validate --no-net " + shellQuoted(metainfo) + " 2>&1");
    EXPECT_EQ(check.exitCode, 0) << check.output;
    EXPECT_NE(readText(metainfo).find("<launchable type=\"desktop-id\">" HUEMARO_APP_ID ".desktop</launchable>"),
              std::string::npos);
}

TEST(InstalledEntries, TheBrokersUserUnitsStartTheInstalledBrokerOnItsSocket)
{
    const fs::path units = kStaged / HUEMARO_INSTALL_USERUNITDIR;
    const std::string service = readText(units / "cvdeviced.service");
    const std::string socket = readText(units / "cvdeviced.socket");
    const fs::path broker = kPrefix / HUEMARO_INSTALL_HELPERDIR / "cvdeviced";
    EXPECT_EQ(value(service, "ExecStart"), broker.string()) << service;
    EXPECT_TRUE(fs::is_regular_file(kRoot / broker.relative_path()));
    // The socket the clients connect to: "$XDG_RUNTIME_DIR/cvdeviced.socket".
    EXPECT_EQ(value(socket, "ListenStream"), "%t/cvdeviced.socket") << socket;
}

} // namespace
