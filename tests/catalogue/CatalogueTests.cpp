#include "catalogue/Adding.h"
#include "catalogue/CatalogueMessages.h"
#include "catalogue/PostgresConnection.h"
#include "catalogue/SqliteConnection.h"
#include "tests/catalogue/CatalogueFixture.h"
#include "tests/support/FileTimes.h"
#include "tests/support/NulFields.h"
#include "tests/support/ReadAll.h"
#include "tests/support/RunCommand.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/WaitUntil.h"

#include <gmock/gmock.h>

#include <chrono>
#include <fcntl.h>
#include <mutex>
#include <regex>
#include <set>
#include <sys/stat.h>
#include <thread>

using ::testing::HasSubstr;

namespace {

// Names a directory may hold and a catalogue must keep byte for byte.
const std::vector<std::string> kHostileNames = {"plain.txt",
                                                "Report 2024.PDF",
                                                "\xC3\x84RGER.txt",
                                                "\xC3\xA4rger-klein.txt",
                                                "stra\xC3\x9F"
                                                "e.doc",
                                                "new\nline.txt",
                                                "tab\tname",
                                                "quote\"d",
                                                "apo'strophe",
                                                "back\\slash",
                                                "percent%50_under",
                                                "star*name",
                                                "question?mark",
                                                "[bracket]",
                                                "-leading-dash",
                                                " leading space",
                                                "trailing space ",
                                                "emoji\xF0\x9F\x98\x80.png",
                                                "kelvin\xE2\x84\xAA.txt",
                                                "bad\xFF\xFE"
                                                "bytes.bin",
                                                "\xC3(invalid.txt",
                                                std::string(250, 'a') + ".txt",
                                                ".hidden",
                                                "UPPER.TXT",
                                                "mixed.TxT"};

// A tree of hostile names: each in the listed folder and in a folder below, a deep chain of
// folders, links that must not be followed and a FIFO that must not be opened.
void MakeHostileTree(const std::filesystem::path& root) {
    std::filesystem::create_directories(root / "Folder with %" / "inner");
    for (const auto& name : kHostileNames) {
        std::ofstream(root / name) << name;
        std::ofstream(root / "Folder with %" / "inner" / name) << name << name;
    }
    auto deep = root / "deep";
    for (int level = 0; level < 20; ++level)
        deep /= "level" + std::to_string(level);
    std::filesystem::create_directories(deep);
    std::ofstream(deep / "bottom-file.txt") << "bottom";
    std::filesystem::create_symlink("plain.txt", root / "link-to-plain");
    std::filesystem::create_symlink("deep", root / "link-dir");
    ::mkfifo((root / "pipe").c_str(), 0600);
}

// A pattern as `find -iname` takes it: substrings become *PATTERN*.
std::set<std::string> FindNames(const std::filesystem::path& root, const std::string& pattern) {
    const bool glob = pattern.find_first_of("*?") != std::string::npos;
    const auto result = RunCommand({"find", root.string(), "-mindepth", "1", "-iname",
                                    glob ? pattern : "*" + pattern + "*", "-print0"});
    const std::vector<std::string> paths = NulFields(result.out);
    return {paths.begin(), paths.end()};
}

class CatalogueStore : public CatalogueTest {
protected:
    // A connection of the store's own to its database, which holds a table `numbers` of the
    // numbers 0 to count - 1.
    std::unique_ptr<IConnection> ConnectionWithNumbers(int count) const {
        std::unique_ptr<IConnection> db;
        if (IsSqlite())
            db = std::make_unique<SqliteConnection>(Location(), SqliteAccess::Create);
        else
            db = std::make_unique<PostgresConnection>(Location());
        db->Execute("CREATE TABLE numbers(n BIGINT NOT NULL)");
        db->Execute("WITH RECURSIVE counting(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM "
                    "counting WHERE n < " +
                    std::to_string(count - 1) + ") INSERT INTO numbers(n) SELECT n FROM counting");
        return db;
    }
};

TEST_P(CatalogueStore, SearchFindsWhatFindFindsAmongHostileNames) {
    const auto tree = m_dir.path() / "tree";
    MakeHostileTree(tree);
    auto catalogue = Open();
    Add(*catalogue, "Hostile", tree);
    for (const std::string pattern : {"plain",
                                      "PLAIN",
                                      "txt",
                                      ".TXT",
                                      "\xC3\xA4rger",
                                      "\xC3\x84RGER",
                                      "%50_",
                                      "_",
                                      "%",
                                      "star",
                                      "\"",
                                      "'",
                                      "slash",
                                      "VIN\xE2\x84\xAA",
                                      "VINK",
                                      "*.txt",
                                      "*.TXT",
                                      "?lain.txt",
                                      "*e*e*",
                                      "emoji*",
                                      "*",
                                      "a?b",
                                      "bytes",
                                      "BOTTOM",
                                      "level1",
                                      "new\nline",
                                      "zzz-nothing",
                                      "e",
                                      "ab",
                                      "-lead",
                                      " ",
                                      "Folder with %",
                                      "*\xF0\x9F\x98\x80*",
                                      "\xC3\x9F"}) {
        SCOPED_TRACE(pattern);
        EXPECT_EQ(Paths(Matches(*catalogue, Query(pattern))), FindNames(tree, pattern));
    }
}

TEST_P(CatalogueStore, KeepsEveryEntryWithItsSizeTimeAndAttributes) {
    const auto tree = m_dir.path() / "tree";
    MakeHostileTree(tree);
    SetLastWrite(tree / "plain.txt", 1700000000);
    ::chmod((tree / "UPPER.TXT").c_str(), 0444);
    auto catalogue = Open();
    Add(*catalogue, "Hostile", tree);
    for (const auto& m : Matches(*catalogue, Query("*"))) {
        SCOPED_TRACE(m.path);
        struct stat st;
        ASSERT_EQ(::lstat(m.path.c_str(), &st), 0);
        EXPECT_EQ(m.modified, st.st_mtim.tv_sec);
        EXPECT_EQ(m.medium, "Hostile");
        EXPECT_EQ((m.attributes & 0x10) != 0, S_ISDIR(st.st_mode));
        if (!S_ISDIR(st.st_mode)) {
            EXPECT_EQ(m.size, static_cast<std::uint64_t>(st.st_size));
        }
    }
    // The listed folder's own matches come first.
    const auto plain = Matches(*catalogue, Query("plain.txt"));
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_EQ(plain[0].modified, 1700000000);
    const auto upper = Matches(*catalogue, Query("UPPER.TXT"));
    EXPECT_EQ(upper[0].attributes, 0x21u); // read-only file
    // A folder's size is the total of the files below it, as in the listing.
    const auto inner = Matches(*catalogue, Query("inner"));
    ASSERT_EQ(inner.size(), 1u);
    std::uint64_t below = 0;
    for (const auto& name : kHostileNames)
        below += 2 * name.size();
    EXPECT_EQ(inner[0].size, below);
    const auto media = catalogue->Media();
    ASSERT_EQ(media.size(), 1u);
    EXPECT_EQ(media[0].folder, tree.string());
    EXPECT_EQ(media[0].files, static_cast<std::int64_t>(2 * kHostileNames.size() + 4));
    EXPECT_EQ(media[0].folders, 2 + 21);
}

struct FilterRow {
    const char* label;
    FindQuery query;
    std::set<std::string> expected; // names below the media's folders
};

TEST_P(CatalogueStore, FiltersByMediumSizeAndDate) {
    const auto disc = m_dir.path() / "disc";
    const auto drive = m_dir.path() / "drive";
    const auto make = [](const std::filesystem::path& path, std::size_t size, time_t mtime) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << std::string(size, 'x');
        SetLastWrite(path, mtime);
    };
    make(disc / "photo-small.jpg", 10, 1000000000);
    make(disc / "photo-large.jpg", 5000, 1500000000);
    make(drive / "photo-old.jpg", 100, 900000000);
    make(drive / "notes.txt", 100, 1500000000);
    auto catalogue = Open();
    Add(*catalogue, "Disc", disc);
    Add(*catalogue, "Drive", drive);
    const auto query = [](std::optional<std::string> medium, std::optional<std::uint64_t> min,
                          std::optional<std::uint64_t> max, std::optional<std::int64_t> from,
                          std::optional<std::int64_t> to) {
        FindQuery q = Query("photo");
        q.medium = medium;
        q.minSize = min;
        q.maxSize = max;
        q.modifiedFrom = from;
        q.modifiedTo = to;
        return q;
    };
    const std::vector<FilterRow> rows = {
        {"none",
         query({}, {}, {}, {}, {}),
         {"disc/photo-large.jpg", "disc/photo-small.jpg", "drive/photo-old.jpg"}},
        {"medium", query("Drive", {}, {}, {}, {}), {"drive/photo-old.jpg"}},
        {"unknown medium", query("Tape", {}, {}, {}, {}), {}},
        {"at least 100",
         query({}, 100, {}, {}, {}),
         {"disc/photo-large.jpg", "drive/photo-old.jpg"}},
        {"at most 100",
         query({}, {}, 100, {}, {}),
         {"disc/photo-small.jpg", "drive/photo-old.jpg"}},
        {"exactly 100", query({}, 100, 100, {}, {}), {"drive/photo-old.jpg"}},
        {"from 2001",
         query({}, {}, {}, 1000000000, {}),
         {"disc/photo-large.jpg", "disc/photo-small.jpg"}},
        {"up to 2001",
         query({}, {}, {}, {}, 1000000000),
         {"disc/photo-small.jpg", "drive/photo-old.jpg"}},
        {"all at once",
         query("Disc", 5000, 5000, 1500000000, 1500000000),
         {"disc/photo-large.jpg"}},
        // Bounds beyond the largest signed 64-bit number must not wrap round to negatives.
        {"at least 2^63", query({}, std::uint64_t{1} << 63, {}, {}, {}), {}},
        {"at least 9999999999999999999", query({}, 9999999999999999999u, {}, {}, {}), {}},
        {"at least 2^64-1", query({}, UINT64_MAX, {}, {}, {}), {}},
        {"at most 2^64-1",
         query({}, {}, UINT64_MAX, {}, {}),
         {"disc/photo-large.jpg", "disc/photo-small.jpg", "drive/photo-old.jpg"}},
        {"between 100 and 2^63",
         query({}, 100, std::uint64_t{1} << 63, {}, {}),
         {"disc/photo-large.jpg", "drive/photo-old.jpg"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        std::set<std::string> expected;
        for (const auto& name : row.expected)
            expected.insert((m_dir.path() / name).string());
        EXPECT_EQ(Paths(Matches(*catalogue, row.query)), expected);
        EXPECT_EQ(catalogue->Count(row.query), expected.size());
    }
}

TEST_P(CatalogueStore, OrdersByMediumThenPathAndPagesThroughMatches) {
    const auto a = m_dir.path() / "a";
    const auto b = m_dir.path() / "b";
    for (const char* name : {"x/one.dat", "x y/two.dat", "x-z.dat", "three.dat"}) {
        std::filesystem::create_directories((a / name).parent_path());
        std::ofstream(a / name) << name;
    }
    std::filesystem::create_directories(b);
    std::ofstream(b / "four.dat") << "4444";
    auto catalogue = Open();
    Add(*catalogue, "Beta", a);
    Add(*catalogue, "Alpha", b);
    FindQuery query = Query(".dat");
    std::vector<std::string> order;
    for (const auto& m : Matches(*catalogue, query))
        order.push_back(m.medium + ":" + m.path.substr(m_dir.str().size()));
    // The matches of a folder come together, the folders in the byte order of their paths
    // ("x y/" before "x/", as " " < "/").
    EXPECT_THAT(order,
                ::testing::ElementsAre("Alpha:/b/four.dat", "Beta:/a/three.dat", "Beta:/a/x-z.dat",
                                       "Beta:/a/x y/two.dat", "Beta:/a/x/one.dat"));
    query.order = MatchOrder::Size;
    query.descending = true;
    query.offset = 1;
    query.limit = 3;
    std::vector<std::uint64_t> sizes;
    for (const auto& m : Matches(*catalogue, query))
        sizes.push_back(m.size);
    EXPECT_THAT(sizes, ::testing::ElementsAre(9u, 9u, 7u));
}

// The name index narrows a search to few more entries than it finds; only a pattern without a
// character reads every entry.
TEST_P(CatalogueStore, SearchIsServedByTheNameIndex) {
    const auto& tree = ManyFiles();
    auto catalogue = Open();
    Add(*catalogue, "Many", tree);
    const auto namesHolding = [&](const std::string& text) {
        std::size_t count = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(tree))
            count += entry.path().filename().string().find(text) != std::string::npos;
        return count;
    };
    const auto candidates = [&](const FindQuery& query) -> std::size_t {
        const std::string plan = catalogue->ExplainFind(query);
        std::smatch found;
        if (!std::regex_search(plan, found, std::regex("name index: .*, ([0-9]+) candidates")))
            return SIZE_MAX;
        return std::stoul(found[1]);
    };
    FindQuery filtered = Query("*e12?4*");
    filtered.medium = "Many";
    filtered.minSize = 0;
    filtered.modifiedFrom = 0;
    for (const auto& [query, text] :
         {std::pair(Query("e123"), std::string("e123")),
          std::pair(Query("FILE1234"), std::string("file1234")),
          std::pair(filtered, std::string("e12")), std::pair(Query("e1"), std::string("e1"))}) {
        SCOPED_TRACE(query.pattern);
        const std::size_t expected = catalogue->Count(query);
        EXPECT_GE(candidates(query), expected);
        EXPECT_LE(candidates(query), namesHolding(text));
        EXPECT_LT(candidates(query), 20000u);
    }
    EXPECT_THAT(catalogue->ExplainFind(Query("*?")), HasSubstr("every entry"));
}

TEST_P(CatalogueStore, ReplacesByNameOnlyWhenAllowed) {
    const auto first = m_dir.path() / "first";
    const auto second = m_dir.path() / "second";
    m_dir.WriteFile("first/old.txt", "old");
    m_dir.WriteFile("second/new.txt", "new!");
    auto catalogue = Open();
    Add(*catalogue, "Disc", first);
    const std::string before = Snapshot(*catalogue);
    const std::atomic<bool> stop = false;
    EXPECT_THROW(AddToCatalogue(*catalogue, "Disc", second.string(), false, stop),
                 MediumExistsError);
    EXPECT_EQ(Snapshot(*catalogue), before);
    Add(*catalogue, "Disc", second, true);
    EXPECT_EQ(Paths(Matches(*catalogue, Query(".txt"))),
              std::set<std::string>{(second / "new.txt").string()});
    ASSERT_EQ(catalogue->Media().size(), 1u);
    EXPECT_EQ(catalogue->Media()[0].bytes, 4u);
}

std::vector<std::string> Names(ICatalogue& catalogue) {
    std::vector<std::string> names;
    for (const auto& m : catalogue.Media())
        names.push_back(m.name);
    return names;
}

// One volume, many media: a medium is the same as another only by its name or by its folder
// (the volume and the path within it).
TEST_P(CatalogueStore, FoldersOfOneVolumeAreMediaOfTheirOwn) {
    const auto onVolume = [&](const std::string& name, const std::string& path) {
        Medium medium = NewMedium(name, m_dir.str());
        medium.volume.uuid = "1234-ABCD";
        medium.volume.path = path;
        return medium;
    };
    auto catalogue = Open();
    catalogue->BeginAdd(onVolume("Pictures", "/home/ann/Pictures"), false)->Commit();
    catalogue->BeginAdd(onVolume("Music", "/home/ann/Music"), false)->Commit();
    catalogue->BeginAdd(onVolume("Home", "/home/ann"), false)->Commit();
    catalogue->BeginAdd(onVolume("Root", "/"), false)->Commit();
    Medium elsewhere = onVolume("Other disk", "/home/ann/Pictures");
    elsewhere.volume.uuid = "9999-0000";
    catalogue->BeginAdd(elsewhere, false)->Commit();
    EXPECT_THAT(Names(*catalogue),
                ::testing::ElementsAre("Home", "Music", "Other disk", "Pictures", "Root"));

    // The same folder under another name: refused, or replaces that one medium only.
    EXPECT_THAT(catalogue->Conflicts("Photos", onVolume("", "/home/ann/Pictures").volume),
                ::testing::ElementsAre("Pictures"));
    try {
        catalogue->BeginAdd(onVolume("Photos", "/home/ann/Pictures"), false);
        ADD_FAILURE() << "added";
    } catch (const MediumExistsError& error) {
        EXPECT_THAT(error.what(), HasSubstr("\"Pictures\""));
    }
    catalogue->BeginAdd(onVolume("Photos", "/home/ann/Pictures"), true)->Commit();
    EXPECT_THAT(Names(*catalogue),
                ::testing::ElementsAre("Home", "Music", "Other disk", "Photos", "Root"));

    // The name of one medium and the folder of another: never both replaced.
    const std::string before = Snapshot(*catalogue);
    EXPECT_THAT(catalogue->Conflicts("Music", onVolume("", "/home/ann/Pictures").volume),
                ::testing::ElementsAre("Music", "Photos"));
    for (const bool replace : {false, true}) {
        try {
            catalogue->BeginAdd(onVolume("Music", "/home/ann/Pictures"), replace);
            ADD_FAILURE() << "added";
        } catch (const TwoMediaError& error) {
            EXPECT_THAT(error.what(), HasSubstr("\"Music\""));
            EXPECT_THAT(error.what(), HasSubstr("\"Photos\""));
        }
    }
    EXPECT_EQ(Snapshot(*catalogue), before);

    // A folder whose volume or path is unknown is the same as no other.
    EXPECT_TRUE(catalogue->Conflicts("New", onVolume("", "").volume).empty());
    Medium unknown = onVolume("New", "/home/ann/Music");
    unknown.volume.uuid.clear();
    EXPECT_TRUE(catalogue->Conflicts("New", unknown.volume).empty());
}

TEST_P(CatalogueStore, StoppedOrFailedAddLeavesTheCatalogueAsItWas) {
    const auto kept = m_dir.path() / "kept";
    m_dir.WriteFile("kept/kept.txt", "kept");
    const auto big = m_dir.path() / "big";
    for (int folder = 0; folder < 50; ++folder)
        m_dir.WriteFile("big/" + std::to_string(folder) + "/file.txt", "x");
    auto catalogue = Open();
    Add(*catalogue, "Kept", kept);
    const std::string before = Snapshot(*catalogue);

    std::atomic<bool> stop = false;
    EXPECT_EQ(AddToCatalogue(*catalogue, "Big", big.string(), false, stop,
                             [&](std::int64_t entries) { stop = entries > 10; }),
              AddOutcome::Stopped);
    EXPECT_EQ(Snapshot(*catalogue), before);
    // Replacing that is stopped keeps the medium it would have replaced.
    stop = false;
    EXPECT_EQ(AddToCatalogue(*catalogue, "Kept", big.string(), true, stop,
                             [&](std::int64_t entries) { stop = entries > 10; }),
              AddOutcome::Stopped);
    EXPECT_EQ(Snapshot(*catalogue), before);
    // Stopped late, with thousands of rows already on their way to the server.
    const auto wide = m_dir.path() / "wide";
    for (int file = 0; file < 8000; ++file)
        m_dir.WriteFile("wide/" + std::to_string(file / 100) + "/" + std::to_string(file), "");
    stop = false;
    EXPECT_EQ(AddToCatalogue(*catalogue, "Wide", wide.string(), false, stop,
                             [&](std::int64_t entries) { stop = entries > 7000; }),
              AddOutcome::Stopped);
    EXPECT_EQ(Snapshot(*catalogue), before);
    stop = false;
    EXPECT_EQ(
        AddToCatalogue(*catalogue, "Nowhere", (m_dir.path() / "missing").string(), false, stop),
        AddOutcome::CannotRead);
    EXPECT_EQ(Snapshot(*catalogue), before);
    // A catalogue that fails in the middle: the server ends the connection.
    if (!IsSqlite()) {
        EXPECT_THROW(AddToCatalogue(*catalogue, "Big", big.string(), false, stop,
                                    [&](std::int64_t) {
                                        PostgresExec(SharedPostgres().Uri(),
                                                     "SELECT pg_terminate_backend(pid) FROM "
                                                     "pg_stat_activity WHERE application_name = "
                                                     "'catalogrium3'");
                                    }),
                     CatalogueError);
        // Nor is a connection made again to roll back what the server dropped (the ended one
        // may take a moment to leave the server's list).
        const auto connections = [] {
            return PostgresValue(SharedPostgres().Uri(),
                                 "SELECT count(*) FROM pg_stat_activity WHERE application_name = "
                                 "'catalogrium3'");
        };
        WaitUntil([&] { return connections() == "0"; }, std::chrono::seconds(5),
                  std::chrono::milliseconds(100));
        EXPECT_EQ(connections(), "0");
        EXPECT_EQ(Snapshot(*Open()), before);
    }
    // What was stopped can be added afterwards.
    catalogue = Open();
    Add(*catalogue, "Big", big);
    EXPECT_EQ(catalogue->Count(Query("file.txt")), 50u);
}

TEST_P(CatalogueStore, ConcurrentAddsBothSucceed) {
    for (int folder = 0; folder < 40; ++folder) {
        m_dir.WriteFile("one/" + std::to_string(folder) + "/a.txt", "a");
        m_dir.WriteFile("two/" + std::to_string(folder) + "/b.txt", "b");
    }
    Open(); // makes the tables
    std::vector<std::jthread> adds;
    std::atomic<int> added = 0;
    for (const char* name : {"one", "two"})
        adds.emplace_back([&, name] {
            auto catalogue = Open();
            const std::atomic<bool> stop = false;
            if (AddToCatalogue(*catalogue, name, (m_dir.path() / name).string(), false, stop) ==
                AddOutcome::Added)
                ++added;
        });
    adds.clear();
    EXPECT_EQ(added, 2);
    auto catalogue = Open();
    EXPECT_EQ(catalogue->Count(Query("a.txt")), 40u);
    EXPECT_EQ(catalogue->Count(Query("b.txt")), 40u);
    EXPECT_EQ(catalogue->Media().size(), 2u);
}

// Adds of one name at once: each sees the medium of the one before it, as if one by one.
TEST_P(CatalogueStore, ConcurrentAddsOfOneNameTakeTurns) {
    for (int file = 0; file < 3000; ++file)
        m_dir.WriteFile("one/" + std::to_string(file / 100) + "/" + std::to_string(file), "1");
    m_dir.WriteFile("two/b.txt", "b");
    Open();
    for (const bool replace : {true, false}) {
        SCOPED_TRACE(replace);
        Open()->Forget("Same");
        std::atomic<int> added = 0;
        std::atomic<int> refused = 0;
        std::vector<std::string> errors;
        std::mutex mutex;
        std::vector<std::jthread> adds;
        for (const char* folder : {"one", "two", "one", "two"})
            adds.emplace_back([&, folder] {
                const std::atomic<bool> stop = false;
                try {
                    auto catalogue = Open();
                    AddToCatalogue(*catalogue, "Same", (m_dir.path() / folder).string(), replace,
                                   stop);
                    ++added;
                } catch (const MediumExistsError&) {
                    ++refused;
                } catch (const CatalogueError& error) {
                    std::lock_guard lock(mutex);
                    errors.push_back(error.what());
                }
            });
        adds.clear();
        EXPECT_THAT(errors, ::testing::IsEmpty());
        EXPECT_EQ(added + refused, 4);
        // With leave to replace, every add goes in, each replacing the one before it.
        EXPECT_EQ(added, replace ? 4 : 1);
        EXPECT_EQ(Open()->Media().size(), 1u);
    }
}

TEST_P(CatalogueStore, ForgetsAndRenamesMedia) {
    m_dir.WriteFile("one/a.txt", "a");
    m_dir.WriteFile("two/b.txt", "b");
    auto catalogue = Open();
    Add(*catalogue, "One", m_dir.path() / "one");
    Add(*catalogue, "Two", m_dir.path() / "two");
    EXPECT_THROW(catalogue->Rename("One", "Two"), CatalogueError);
    EXPECT_TRUE(catalogue->Rename("One", "First"));
    EXPECT_FALSE(catalogue->Rename("One", "Again"));
    EXPECT_EQ(Matches(*catalogue, Query("a.txt")).at(0).medium, "First");
    EXPECT_TRUE(catalogue->Forget("Two"));
    EXPECT_FALSE(catalogue->Forget("Two"));
    EXPECT_EQ(catalogue->Count(Query("")), 1u);
    // The forgotten names leave the index too: adding them again finds each once.
    Add(*catalogue, "Two", m_dir.path() / "two");
    EXPECT_EQ(catalogue->Count(Query("b.txt")), 1u);
}

TEST_P(CatalogueStore, RefusesUnfitMediumNamesAtAddAndRename) {
    m_dir.WriteFile("one/a.txt", "a");
    auto catalogue = Open();
    Add(*catalogue, "One", m_dir.path() / "one");
    const std::string before = Snapshot(*catalogue);
    const struct {
        std::string name;
        const char* why;
    } unfit[] = {
        {"", "needs a name"},
        {std::string(256, 'x'), "at most 255 bytes"},
        {std::string(253, 'x') + "\xE2\x82\xAC", "at most 255 bytes"},
        {"two\nlines", "one line"},
        {"carriage\rreturn", "one line"},
        {"tab\tname", "one line"},
        {std::string("nul\0byte", 8), "one line"},
        {"del\x7f", "one line"},
        {"next line \xC2\x85", "one line"},
        {"line separator \xE2\x80\xA8", "one line"},
        {"bad \xFF byte", "valid UTF-8"},
        {"cut \xC3", "valid UTF-8"},
        {"overlong \xC0\xAF", "valid UTF-8"},
        {"surrogate \xED\xA0\x80", "valid UTF-8"},
    };
    const std::atomic<bool> stop = false;
    for (const auto& [name, why] : unfit) {
        SCOPED_TRACE(name);
        for (const bool replace : {false, true}) {
            try {
                AddToCatalogue(*catalogue, name, (m_dir.path() / "one").string(), replace, stop);
                ADD_FAILURE() << "added";
            } catch (const MediumExistsError&) {
                ADD_FAILURE() << "taken for a conflict";
            } catch (const CatalogueError& error) {
                EXPECT_THAT(error.what(), HasSubstr(why));
            }
        }
        EXPECT_THROW(catalogue->Rename("One", name), CatalogueError);
        EXPECT_EQ(Snapshot(*catalogue), before);
    }
    // The longest name, in characters of two and three bytes, and names of any script.
    const std::string longest = std::string(1, 'x') + [] {
        std::string text;
        for (int i = 0; i < 127; ++i)
            text += "\xC3\xA4";
        return text;
    }();
    ASSERT_EQ(longest.size(), 255u);
    for (const std::string& name :
         {longest, std::string("\xE2\x82\xAC") + std::string(252, 'y'),
          std::string("Urlaub 2024 \xF0\x9F\x8F\x96"), std::string("  leading and trailing  ")}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(catalogue->Rename("One", name));
        EXPECT_EQ(catalogue->Media().at(0).name, name);
        EXPECT_TRUE(catalogue->Rename(name, "One"));
    }
    Add(*catalogue, longest, m_dir.path() / "one");
    EXPECT_EQ(Matches(*catalogue, Query("a.txt")).size(), 2u);
}

TEST_P(CatalogueStore, CatalogueOfANewerProgramIsRefusedUntouched) {
    m_dir.WriteFile("one/a.txt", "a");
    Add(*Open(), "One", m_dir.path() / "one");
    std::string before;
    if (IsSqlite()) {
        RunCommand({"sqlite3", Location(),
                    "PRAGMA user_version=" + std::to_string(kCatalogueSchemaVersion + 1)});
        before = ReadAll(Location());
    } else {
        PostgresExec(Location(), "UPDATE catalogue_version SET version = " +
                                     std::to_string(kCatalogueSchemaVersion + 1));
    }
    try {
        Open();
        FAIL() << "opened";
    } catch (const CatalogueError& error) {
        EXPECT_THAT(error.what(), HasSubstr("newer version"));
    }
    if (IsSqlite()) {
        EXPECT_EQ(ReadAll(Location()), before);
        EXPECT_FALSE(std::filesystem::exists(Location() + "-wal"));
    } else {
        PostgresExec(Location(), "UPDATE catalogue_version SET version = " +
                                     std::to_string(kCatalogueSchemaVersion));
        EXPECT_EQ(Open()->Count(Query("a.txt")), 1u);
    }
}

// A reader that fails part way through the rows (a full disk under an export, a damaged row)
// leaves the connection able to roll back and go on, whether the rows come one by one or in
// chunks.
TEST_P(CatalogueStore, AReaderThatFailsPartWayLeavesTheConnectionUsable) {
    const auto db = ConnectionWithNumbers(2000);
    const auto failAtTheTenth = [](const SqlRow& row) {
        if (row.Int(0) == 10)
            throw std::runtime_error("No space left");
        return true;
    };
    using Read = void (IConnection::*)(const std::string&, const SqlParams&, const RowVisitor&);
    for (const Read read : {&IConnection::Query, &IConnection::QueryMany}) {
        db->Begin();
        db->Execute("INSERT INTO numbers(n) VALUES (-1)");
        EXPECT_THROW((db.get()->*read)("SELECT n FROM numbers ORDER BY n", {}, failAtTheTenth),
                     std::runtime_error);
        db->Rollback();
        EXPECT_EQ(QueryNumber(*db, "SELECT count(*) FROM numbers"), 2000);
    }
}

// An interruption stops the rows at once, not at the end of the chunk that has come, whether
// they come one by one or in chunks; the next statement runs as usual.
TEST_P(CatalogueStore, AnInterruptionStopsTheRowsAtOnce) {
    const auto db = ConnectionWithNumbers(30000);
    using Read = void (IConnection::*)(const std::string&, const SqlParams&, const RowVisitor&);
    for (const Read read : {&IConnection::Query, &IConnection::QueryMany}) {
        int afterInterruption = -1;
        const auto interruptAtTheTenth = [&](const SqlRow& row) {
            if (afterInterruption >= 0)
                ++afterInterruption;
            if (row.Int(0) == 10) {
                db->Interrupt();
                afterInterruption = 0;
            }
            return true;
        };
        EXPECT_THROW((db.get()->*read)("SELECT n FROM numbers ORDER BY n", {}, interruptAtTheTenth),
                     CatalogueInterrupted);
        EXPECT_EQ(afterInterruption, 0);
        db->EndCall();
        EXPECT_EQ(QueryNumber(*db, "SELECT count(*) FROM numbers"), 30000);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, CatalogueStore, ::testing::Values("sqlite", "postgres"),
                         BackendName);

TEST(SqliteCatalogue, DamagedOrForeignFilesAreReportedAndNeverOverwritten) {
    TempDir dir;
    const struct {
        const char* label;
        std::function<void(const std::string&)> make;
        const char* message;
    } rows[] = {
        {"garbage", [](const std::string& p) { std::ofstream(p) << std::string(8192, 'x'); },
         "is damaged"},
        {"truncated catalogue",
         [&](const std::string& p) {
             const auto source = (dir.path() / "source.sqlite").string();
             dir.WriteFile("one/a.txt", "a");
             Add(*OpenCatalogue(source), "One", dir.path() / "one");
             const std::string bytes = ReadAll(source);
             std::ofstream(p, std::ios::binary)
                 << bytes.substr(0, 100) << std::string(bytes.size() - 100, '\x7f');
         },
         "is damaged"},
        {"another program's database",
         [](const std::string& p) {
             RunCommand({"sqlite3", p, "CREATE TABLE t(x)"});
         },
         "not a catalogue"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        const auto path = (dir.path() / (std::string(row.label) + ".sqlite")).string();
        row.make(path);
        const std::string before = ReadAll(path);
        try {
            auto catalogue = OpenCatalogue(path);
            catalogue->Find(Query("a"), [](const CatalogueMatch&) { return true; });
            FAIL() << "used";
        } catch (const CatalogueError& error) {
            EXPECT_THAT(error.what(), HasSubstr(row.message));
            EXPECT_THAT(error.what(), HasSubstr(path));
        }
        EXPECT_EQ(ReadAll(path), before);
    }
}

TEST(PostgresCatalogue, PasswordNeverAppearsInMessages) {
    SKIP_WITHOUT_POSTGRES();
    const std::string uri =
        "postgresql://postgres:s3cret@/nosuchdb?host=" + SharedPostgres().SocketFolder() +
        "&password=s3cret";
    try {
        OpenCatalogue(uri);
        FAIL() << "opened";
    } catch (const CatalogueError& error) {
        EXPECT_THAT(error.what(), Not(HasSubstr("s3cret")));
        EXPECT_THAT(error.what(), HasSubstr("postgres:***@"));
        EXPECT_THAT(error.what(), HasSubstr("nosuchdb"));
    }
}

TEST(CatalogueLocation, MasksPasswordsAndFindsTheDataFolder) {
    const std::pair<const char*, const char*> rows[] = {
        {"postgresql://ann:pw@host/db", "postgresql://ann:***@host/db"},
        {"postgres://ann@host:5432/db", "postgres://ann@host:5432/db"},
        {"postgresql://host/db?password=pw&sslmode=require",
         "postgresql://host/db?password=***&sslmode=require"},
        {"postgresql://ann:p%40ss@host/db?password=x", "postgresql://ann:***@host/db?password=***"},
        {"/home/ann/my:file.sqlite", "/home/ann/my:file.sqlite"},
    };
    for (const auto& [location, shown] : rows)
        EXPECT_EQ(LocationForMessages(location), shown);
    const ScopedVariable data("XDG_DATA_HOME", "/data");
    EXPECT_EQ(DefaultCatalogueLocation(), "/data/catalogrium3/catalogue.sqlite");
    data.Set("relative");
    const ScopedVariable home("HOME", "/home/ann");
    EXPECT_EQ(DefaultCatalogueLocation(), "/home/ann/.local/share/catalogrium3/catalogue.sqlite");
}

} // namespace
