/*
 * Checks which files a listing chooses, in what order it returns them, and which folder it reads.
 * Unsuitable entries are dropped, the rest are ranked newest first, the requested number is kept,
 * and the result is turned round to oldest first. Among equal dates, the entry listed earlier
 * counts as newer. The folder comes from the stored setting, read at each call, with Downloads as
 * the answer to any tested value but 1. Tests set up the simulated files and settings before
 * calling FileGrabber, which reads them through the simulated platform.
 */
#include <gtest/gtest.h>

#include "files/FileGrabber.h"
#include "files/SourceFolder.h"
#include "platform/sim/SimPlatform.h"

namespace tavi {
namespace {

using Paths = std::vector<std::filesystem::path>;

const std::filesystem::path downloads = "/home/me/Downloads";
const std::filesystem::path desktop = "/home/me/Desktop";

// A regular, visible file of the Downloads folder added at `added` (seconds).
DirectoryEntry file(const std::string& name, FileDate added) { return {name, added, added - 100, true, false}; }

class RecentFiles : public ::testing::Test {
protected:
    // Replaces the whole Downloads listing. Until a test calls this, the folder has no entry and
    // counts as unreadable.
    void list(std::vector<DirectoryEntry> entries) { sim.files.folders[downloads] = std::move(entries); }
    // Keeps the order and strips the directory, so expectations can be written as bare names.
    Paths names(const Paths& files) {
        Paths result;
        for (const auto& f : files) result.push_back(f.filename());
        return result;
    }
    Paths recent(std::int64_t count) { return names(FileGrabber::recentFiles(count).paths()); }

    SimPlatform sim;
};

TEST_F(RecentFiles, WorkedExampleNewestChosenAndReturnedOldestFirst) {
    // Newest first these are A 1005, B 1003, C 1001, D 900. A count of 3 keeps A, B and C, and
    // reversing them gives C, B, A.
    list({file("C", 1001), file("A", 1005), file("D", 900), file("B", 1003)});
    EXPECT_EQ(recent(3), (Paths{"C", "B", "A"}));
    EXPECT_EQ(recent(1), (Paths{"A"}));
    EXPECT_EQ(recent(4), (Paths{"D", "C", "B", "A"}));
    EXPECT_EQ(recent(999), (Paths{"D", "C", "B", "A"}));
}

// The dial lists with 999 and shows the newest of that list: the same files, in the same order,
// as a listing with the smaller count.
TEST_F(RecentFiles, LastOfALongerListIsWhatASmallerCountGives) {
    // B and E tie at 1003 and B is listed first, so it ranks as newer and the full list is D, C,
    // E, B, A. Its last two are B and A, which a count of 2 must also give.
    list({file("C", 1001), file("A", 1005), file("D", 900), file("B", 1003), file("E", 1003)});
    const FileList all = FileGrabber::recentFiles(999);
    EXPECT_EQ(all.size(), 5u);
    for (std::int64_t count : {0, 1, 2, 3, 5, 10})
        EXPECT_EQ(all.last(static_cast<std::size_t>(count)), FileGrabber::recentFiles(count).paths()) << count;
}

TEST_F(RecentFiles, ZeroOrNegativeCountGivesNothing) {
    list({file("A", 1), file("B", 2)});
    // Negative counts must act like zero and not turn into a huge unsigned size.
    for (std::int64_t count : {0, -1, -999}) EXPECT_TRUE(recent(count).empty()) << count;
}

TEST_F(RecentFiles, ReturnsAbsolutePathsAsListed) {
    // Characters that are special in URLs, and non-ASCII names, must come back as plain path text
    // without percent-encoding.
    list({file("a b%#?.png", 1), file("ไฟล์.pdf", 2)});
    EXPECT_EQ(FileGrabber::recentFiles(10).paths(), (Paths{downloads / "a b%#?.png", downloads / "ไฟล์.pdf"}));
}

TEST_F(RecentFiles, FiltersUnfinishedDownloadsFoldersAndHiddenFiles) {
    auto folder = file("sub", 50);
    folder.isRegularFile = false;
    auto flaggedHidden = file("flagged.txt", 51);
    flaggedHidden.isHidden = true;
    auto unknownType = file("unknown.txt", 52);
    // An entry whose type is unknown is left out, as if it were not a regular file.
    unknownType.isRegularFile.reset();
    auto unknownHidden = file("visible.txt", 53);
    // An unknown hidden flag has the opposite effect: the file counts as visible and stays.
    unknownHidden.isHidden.reset();
    // The suffixes .crdownload and .download are matched with case, so clip.DOWNLOAD stays, and so
    // does a file named just download, which has no such suffix. The unfinished downloads carry
    // the newest dates, so a missed filter would put them at the end of the result.
    list({file("report.pdf.crdownload", 60), file("clip.download", 61), file("clip.DOWNLOAD", 10),
          file("clip.Crdownload", 11), file("download", 12), folder, flaggedHidden, unknownType, unknownHidden});
    EXPECT_EQ(recent(999), (Paths{"clip.DOWNLOAD", "clip.Crdownload", "download", "visible.txt"}));
}

TEST_F(RecentFiles, EqualDatesTakenInListingOrderAndReturnedReversed) {
    // The three files dated 7 rank first, second, third, as listed. A count of 2 takes first and
    // second, then returns them reversed.
    list({file("old", 5), file("first", 7), file("second", 7), file("third", 7)});
    EXPECT_EQ(recent(1), (Paths{"first"}));
    EXPECT_EQ(recent(2), (Paths{"second", "first"}));
    EXPECT_EQ(recent(4), (Paths{"old", "third", "second", "first"}));
}

TEST_F(RecentFiles, TopSelectionMatchesStableSortOnManyTies) {
    std::vector<DirectoryEntry> entries;
    // 7919 leaves 2 when divided by 13, so the dates cycle through 0 to 12. The newest date, 12,
    // falls on 38 files (6, 19, up to 487), which is why counts 37, 38 and 39 are tried: they cut
    // just inside, at and just past that group of ties.
    for (int i = 0; i < 500; ++i) entries.push_back(file(std::to_string(i), (i * 7919) % 13));
    list(entries);

    auto expected = entries;
    // A stable sort keeps listing order among equal dates, which is the tie rule the selection
    // must reproduce. Dereferencing the dates is fine here because file() sets them.
    std::stable_sort(expected.begin(), expected.end(), [](const DirectoryEntry& a, const DirectoryEntry& b) {
        return *a.addedToDirectoryDate > *b.addedToDirectoryDate;
    });
    for (std::int64_t count : {1, 2, 37, 38, 39, 250, 499, 500, 501}) {
        Paths want;
        // Walks from the last chosen rank back to the newest, giving oldest first. A count of 501
        // is capped to 500, so the walk starts at index 499.
        for (std::int64_t i = std::min<std::int64_t>(count, 500) - 1; i >= 0; --i)
            want.push_back(downloads / expected[i].name);
        EXPECT_EQ(FileGrabber::recentFiles(count).paths(), want) << count;
    }
}

TEST_F(RecentFiles, MissingAddedDateFallsBackToModificationThenDistantPast) {
    auto modifiedLate = file("modified-late", 0);
    modifiedLate.addedToDirectoryDate.reset();
    modifiedLate.contentModificationDate = 5000;
    // With neither date, the file ranks as older than the dated ones and so comes first in the
    // result.
    auto undated = file("undated", 0);
    undated.addedToDirectoryDate.reset();
    undated.contentModificationDate.reset();
    // The added date wins when present: this file ranks by 10, not by its modification at 9000.
    auto addedEarlyModifiedLate = file("added-early", 10);
    addedEarlyModifiedLate.contentModificationDate = 9000;
    list({undated, file("a", 100), modifiedLate, addedEarlyModifiedLate});
    EXPECT_EQ(recent(1), (Paths{"modified-late"}));
    EXPECT_EQ(recent(10), (Paths{"undated", "added-early", "a", "modified-late"}));
}

TEST_F(RecentFiles, EmptyOrUnreadableFolderGivesNothing) {
    EXPECT_TRUE(recent(999).empty());  // not listed: cannot be read
    list({});
    EXPECT_TRUE(recent(999).empty());
    // The folder can be read, but its one entry is filtered out.
    auto sub = file("sub", 1);
    sub.isRegularFile = false;
    list({sub});
    EXPECT_TRUE(recent(999).empty());
}

TEST_F(RecentFiles, ListsAfreshOnEveryCall) {
    list({file("A", 1)});
    EXPECT_EQ(recent(5), (Paths{"A"}));
    list({file("A", 1), file("B", 2)});
    EXPECT_EQ(recent(5), (Paths{"A", "B"}));
    // One listing per call shows that the second result was not taken from a cache.
    EXPECT_EQ(sim.files.listings, 2);
}

TEST_F(RecentFiles, SettingChoosesTheFolderAtEachCall) {
    list({file("from-downloads", 1)});
    sim.files.folders[desktop] = {{"from-desktop", 1.0, 1.0, true, false}};
    sim.store.values[sourceFolderKey] = 1;
    EXPECT_EQ(recent(5), (Paths{"from-desktop"}));
    // Desktop was selected just before, so falling back to Downloads shows that the setting is
    // read again. The nullopt case is a stored value that is not a number, unlike an absent key.
    for (std::optional<std::int64_t> stored : {std::optional<std::int64_t>(0), {2}, {-1}, {7}, {std::nullopt}}) {
        sim.store.values[sourceFolderKey] = stored;
        EXPECT_EQ(recent(5), (Paths{"from-downloads"})) << ::testing::PrintToString(stored);
        EXPECT_EQ(sim.store.values[sourceFolderKey], stored);
    }
    EXPECT_EQ(sim.store.writes, 0);  // a foreign value is never rewritten
}

struct FolderCase {
    std::optional<std::int64_t> stored;
    bool configured;
    std::filesystem::path expected;
    // GoogleTest finds this by argument-dependent lookup and uses it to describe the case when a
    // test fails.
    friend void PrintTo(const FolderCase& c, std::ostream* out) {
        *out << "stored " << ::testing::PrintToString(c.stored)
             << (c.configured ? ", user dirs configured" : ", no user dirs");
    }
};

class FolderURL : public ::testing::TestWithParam<FolderCase> {};

TEST_P(FolderURL, MapsTheSettingToTheConfiguredFolderOrTheHomeFallback) {
    SimPlatform sim;
    sim.files.home = "/home/ผู้ใช้";
    // Where several directories are configured, the first is taken, so /second/choice must not
    // appear. A Desktop configured as the home folder itself is accepted as it stands.
    sim.files.standard = {{StandardDirectory::Downloads, {"/data/dl", "/second/choice"}},
                          {StandardDirectory::Desktop, {"/home/ผู้ใช้"}}};
    // Without configured directories, the folder name is appended to the home path.
    if (!GetParam().configured) sim.files.standard.clear();
    sim.store.values[sourceFolderKey] = GetParam().stored;
    EXPECT_EQ(FileGrabber::folderURL(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Settings, FolderURL,
                         ::testing::Values(FolderCase{0, true, "/data/dl"}, FolderCase{1, true, "/home/ผู้ใช้"},
                                           FolderCase{2, true, "/data/dl"}, FolderCase{-1, true, "/data/dl"},
                                           FolderCase{7, true, "/data/dl"}, FolderCase{std::nullopt, true, "/data/dl"},
                                           FolderCase{0, false, "/home/ผู้ใช้/Downloads"},
                                           FolderCase{1, false, "/home/ผู้ใช้/Desktop"},
                                           FolderCase{-1, false, "/home/ผู้ใช้/Downloads"}));

// Here the key was never stored at all, and the simulated home is left at its default, /home/me.
TEST(FolderURLAbsentKey, ReadsAsDownloads) {
    SimPlatform sim;
    EXPECT_EQ(FileGrabber::folderURL(), "/home/me/Downloads");
}

TEST(SourceFolderList, TagsNamesAndDirectories) {
    EXPECT_EQ(allSourceFolders.size(), 2u);
    // These numbers are what the setting stores, so changing them would alter the meaning of
    // values already saved.
    EXPECT_EQ(tag(SourceFolder::downloads), 0);
    EXPECT_EQ(tag(SourceFolder::desktop), 1);
    EXPECT_EQ(displayName(SourceFolder::downloads), "Downloads");
    EXPECT_EQ(displayName(SourceFolder::desktop), "Desktop");
    EXPECT_EQ(standardDirectory(SourceFolder::desktop), StandardDirectory::Desktop);
    EXPECT_EQ(standardDirectory(SourceFolder::downloads), StandardDirectory::Downloads);
    EXPECT_EQ(sourceFolderFromSetting(1), SourceFolder::desktop);
    for (std::int64_t stored : std::initializer_list<std::int64_t>{0, 2, -1, 7, INT64_MIN, INT64_MAX})
        EXPECT_EQ(sourceFolderFromSetting(stored), SourceFolder::downloads) << stored;
    EXPECT_EQ(sourceFolderFromSetting(std::nullopt), SourceFolder::downloads) << "not a number";
}

}  // namespace
}  // namespace tavi
