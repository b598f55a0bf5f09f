// SPDX-License-Identifier: MIT
// The points file in the user's state directory: where it goes, and the
// directory its first save makes.
#include "pointsplace.h"

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "files.h"
#include "other_user.h"
#include "resultlist.h"
#include "table.h"

using namespace lumask;
namespace fs = std::filesystem;

namespace {

class StateDirectory : public ::testing::Test {
protected:
    // One known point makes the saved text predictable in full.
    void SetUp() override {
        m_list.AppendPoint(275, 150);
        fs::permissions(m_dir.path(), fs::perms(0755));  // only home's own mode stops an other user
        fs::create_directory(m_home);
    }
    TResultList m_list;
    TTempDir m_dir;
    // Must stay declared after m_dir: members are initialised in declaration order, and this path
    // is built from that one.
    const fs::path m_home = m_dir.path() / "home";
};

}  // namespace

TEST(StatePointsFile, IsInTheBaseDirectoryOrBelowHome) {
    const TTable<const char*, const char*, const char*> rows = {
        {"/s", "/s/lumask2", "XDG_STATE_HOME used"},
        {"/s/", "/s/lumask2", "no doubled slash"},
        {nullptr, "/h/.local/state/lumask2", "unset: below home"},
        {"", "/h/.local/state/lumask2", "empty counts as unset"},
        {"s", "/h/.local/state/lumask2", "a relative value is ignored"},
    };
    for (const auto& [stateHome, dir, guards] : rows) {
        // Both directories are passed in, so the rows don't depend on the environment the test
        // runs in.
        const TPointsFile file = StatePointsFile(stateHome, "/h");
        EXPECT_EQ(file.path, std::string(dir) + "/zzzLumask.txt") << guards;
        EXPECT_EQ(file.makeDirectory, dir) << guards;
    }
}

// The save has three nested directories to make below home, and each of them, not just the last,
// must be closed to other users.
TEST_F(StateDirectory, TheFirstSaveMakesItPrivate) {
    fs::permissions(m_home, fs::perms(0755));
    const TPointsFile file = StatePointsFile(nullptr, m_home.string());
    // With nothing masked, 0700 can only come from the save itself; a mask of 077 would turn even
    // a request for 0777 into it. The mask belongs to the whole process, so it is put back before
    // the checks.
    const mode_t mask = umask(0);
    SavePointsFile(m_list, file);
    SavePointsFile(m_list, file);  // the directory is there now
    umask(mask);
    // A single line after two saves: the second replaced the text and did not append to it.
    EXPECT_EQ(ReadWholeFile(file.path), "275, 150\r\n");
    for (const char* made : {".local", ".local/state", ".local/state/lumask2"})
        EXPECT_EQ(ModeOf(m_home / made), 0700u) << made;
    EXPECT_EQ(ModeOf(m_home), 0755u) << "a directory that was there is left as it was";
    // Nothing but the points file remains, so a save leaves no helper file beside it.
    EXPECT_EQ(DirEntries(m_home / ".local/state/lumask2"), std::vector<std::string>{"zzzLumask.txt"});
}

TEST_F(StateDirectory, OneThatCannotBeMadeFailsTheSave) {
    // Mode 0555 lets home be entered and listed but nothing be made in it, so already .local
    // fails.
    fs::permissions(m_home, fs::perms(0555));
    const TPointsFile file = StatePointsFile(nullptr, m_home.string());
    // Root would pass over the mode bits, hence the other user. The error is caught inside the
    // call and handed back as text to compare.
    const std::string outcome = AsUnprivilegedUser([&]() -> std::string {
        try {
            SavePointsFile(m_list, file);
            return "saved";
        } catch (const CoreError& e) {
            return e.what();
        }
    });
    if (outcome == NoUnprivilegedUser) GTEST_SKIP() << "no unprivileged user to run the save as";
    // The message names the points file, though it is a directory that could not be made.
    EXPECT_EQ(outcome, "Cannot create file \"" + file.path + "\". Permission denied");
    EXPECT_TRUE(DirEntries(m_home).empty());
}
