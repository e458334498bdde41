// Runs the built ctlgrm on both kinds of catalogue: its output, its exit status, and adds that
// are interrupted, killed or run side by side.

#include "tests/catalogue/CatalogueFixture.h"
#include "tests/support/FileTimes.h"
#include "tests/support/ReadAll.h"
#include "tests/support/RunCommand.h"
#include "tests/support/WaitUntil.h"

#include <gmock/gmock.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <set>
#include <sqlite3.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tuple>

namespace {

using namespace std::string_literals;
using ::testing::HasSubstr;
using ::testing::Not;

// A running ctlgrm, its standard output and error in files of `scratch`.
class Ctlgrm {
public:
    // Runs in `scratch` unless `workingFolder` is given.
    Ctlgrm(const TempDir& scratch, const std::string& tag, std::vector<std::string> args,
           const std::string& workingFolder = {})
        : m_out((scratch.path() / (tag + ".out")).string()),
          m_err((scratch.path() / (tag + ".err")).string()) {
        args.insert(args.begin(), CTLGRM_PATH);
        m_pid = SpawnWithOutputFiles(
            args, EnvironmentWith({"TZ=UTC0", "XDG_CONFIG_HOME=" + scratch.str()}), m_out, m_err,
            workingFolder.empty() ? scratch.str() : workingFolder);
    }

    void Signal(int signal) const { ::kill(m_pid, signal); }
    // The raw wait status.
    int Wait() {
        int status = -1;
        ::waitpid(m_pid, &status, 0);
        return status;
    }
    int ExitCode() {
        const int status = Wait();
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Out() const { return ReadAll(m_out); }
    std::string Err() const { return ReadAll(m_err); }

private:
    std::string m_out;
    std::string m_err;
    pid_t m_pid = -1;
};

class CtlgrmCatalogue : public CatalogueTest {
protected:
    // Runs ctlgrm on the test's catalogue: its exit status, standard output and error.
    std::tuple<int, std::string, std::string> Run(std::vector<std::string> args) {
        args.insert(args.begin(), {"--catalogue", Location()});
        Ctlgrm ctlgrm(m_dir, "run", args);
        const int code = ctlgrm.ExitCode();
        return {code, ctlgrm.Out(), ctlgrm.Err()};
    }
    // Gives the files below the test's folder the last-write time 2023-11-14 22:13:20 UTC.
    void SetTimes(const std::vector<std::string>& files) const {
        for (const std::string& file : files)
            SetLastWrite(m_dir.path() / file, 1700000000);
    }
};

TEST_P(CtlgrmCatalogue, FindsListsAddsAndForgetsWithTheirExitStatus) {
    const auto disc = m_dir.path() / "disc";
    m_dir.WriteFile("disc/Photos/Beach.JPG", "12345");
    m_dir.WriteFile("disc/beach-notes.txt", "notes");
    m_dir.WriteFile("drive/Beach ball.png", "ball");
    m_dir.WriteFile("other/Beach ball.png", "ball");
    SetTimes({"disc/Photos/Beach.JPG", "disc/beach-notes.txt", "drive/Beach ball.png",
              "other/Beach ball.png"});
    const std::string root = m_dir.str();
    EXPECT_EQ(std::get<0>(Run({"--add", "Drive", "-o", "/dev/null", root + "/drive"})), 0);
    const auto [added, listing, addErr] = Run({"--add", "Disc", root + "/disc/"});
    EXPECT_EQ(added, 0) << addErr;
    EXPECT_THAT(listing, ::testing::HasSubstr("beach-notes.txt")); // listed as usual

    const auto [found, lines, findErr] = Run({"--find", "BEACH"});
    EXPECT_EQ(found, 0) << findErr;
    // By medium, then folder by folder: the listed folder's own matches first.
    EXPECT_EQ(lines, "Disc\t" + root + "/disc/beach-notes.txt\t5\t2023-11-14 22:13:20\n" +
                         "Disc\t" + root + "/disc/Photos/Beach.JPG\t5\t2023-11-14 22:13:20\n" +
                         "Drive\t" + root + "/drive/Beach ball.png\t4\t2023-11-14 22:13:20\n");
    EXPECT_EQ(Run({"--find", "beach*", "--medium", "Drive"}),
              std::make_tuple(
                  0, "Drive\t" + root + "/drive/Beach ball.png\t4\t2023-11-14 " + "22:13:20\n",
                  std::string()));
    EXPECT_EQ(Run({"--find", "*.gif"}), std::make_tuple(1, std::string(), std::string()));

    const auto [exists, existsOut, existsErr] = Run({"--add", "Disc", root + "/other"});
    EXPECT_EQ(exists, 1);
    EXPECT_THAT(existsErr, ::testing::HasSubstr("already in the catalogue"));
    const auto [media, mediaOut, mediaErr] = Run({"--media"});
    EXPECT_EQ(media, 0);
    EXPECT_THAT(mediaOut, ::testing::MatchesRegex("Disc\t" + root +
                                                  "/disc\t2\t10\t[-0-9]+ [:0-9]+\n"
                                                  "Drive\t" +
                                                  root + "/drive\t1\t4\t.*\n"));
    EXPECT_EQ(std::get<0>(Run({"--add", "Disc", "--replace", "-o", "/dev/null", root + "/other"})),
              0);
    EXPECT_EQ(std::get<0>(Run({"--forget", "Drive"})), 0);
    EXPECT_EQ(std::get<0>(Run({"--forget", "Drive"})), 1);
    EXPECT_EQ(std::get<1>(Run({"--find", "beach"})),
              "Disc\t" + root + "/other/Beach ball.png\t4\t2023-11-14 22:13:20\n");
}

// Groups of copies print as blocks, lone files as --find prints matches; names that are no
// text are escaped, or given as bytes with -0.
TEST_P(CtlgrmCatalogue, PrintsDuplicatesAndLoneFilesWithTheirExitStatus) {
    m_dir.WriteFile("a/clip\n1.mov", "movie");
    m_dir.WriteFile("a/only-a.txt", "a");
    m_dir.WriteFile("b/keep/clip\n1.mov", "movie");
    m_dir.WriteFile("b/bad\xff", "bb");
    m_dir.WriteFile("b/more/bad\xff", "bb");
    SetTimes({"a/clip\n1.mov", "a/only-a.txt", "b/bad\xff"});
    const std::string root = m_dir.str();
    EXPECT_EQ(std::get<0>(Run({"--duplicates"})), 2); // no catalogue yet
    for (const char* medium : {"a", "b"})
        ASSERT_EQ(std::get<0>(Run({"--add", std::string(1, medium[0] - 32), "-o", "/dev/null",
                                   root + "/" + medium})),
                  0);

    // The copies that waste the most bytes first, each group ended by an empty line.
    EXPECT_EQ(Run({"--duplicates"}),
              std::make_tuple(0,
                              "5\t2\nA\t" + root + "/a/clip\\n1.mov\nB\t" + root +
                                  "/b/keep/clip\\n1.mov\n\n2\t2\nB\t" + root + "/b/bad\\xff\nB\t" +
                                  root + "/b/more/bad\\xff\n\n",
                              std::string()));
    EXPECT_EQ(std::get<1>(Run({"--duplicates", "--medium", "B", "-0"})),
              "2\0"s + "2\0B\0"s + root + "/b/bad\xff\0B\0"s + root + "/b/more/bad\xff\0"s);
    EXPECT_EQ(Run({"--duplicates", "--medium", "A"}),
              std::make_tuple(1, std::string(), std::string()));
    EXPECT_EQ(std::get<0>(Run({"--duplicates", "--by", "content"})), 1); // none hashed

    EXPECT_EQ(Run({"--only-on-one", "--medium", "A"}),
              std::make_tuple(0, "A\t" + root + "/a/only-a.txt\t1\t2023-11-14 22:13:20\n",
                              std::string()));
    const auto [byContent, none, why] = Run({"--only-on-one", "--by", "content", "--medium", "A"});
    EXPECT_EQ(byContent, 2);
    EXPECT_THAT(why, HasSubstr("without checksums"));
    EXPECT_EQ(std::get<0>(Run({"--duplicates", "--medium", "Z"})), 2);
    EXPECT_THAT(std::get<2>(Run({"--duplicates", "--by", "size"})), HasSubstr("name-size"));
    EXPECT_THAT(std::get<2>(Run({"--media", "--by", "content"})), HasSubstr("--by goes with"));
}

// Whether an add holds the catalogue's write transaction right now.
bool AddInProgress(const std::string& location, bool sqlite) {
    if (!sqlite) {
        PGconn* conn = PQconnectdb(location.c_str());
        PGresult* r = PQexec(conn, "SELECT count(*) FROM pg_stat_activity WHERE application_name "
                                   "= 'catalogrium3' AND query LIKE 'COPY%'");
        const bool busy =
            PQresultStatus(r) == PGRES_TUPLES_OK && std::string(PQgetvalue(r, 0, 0)) != "0";
        PQclear(r);
        PQfinish(conn);
        return busy;
    }
    sqlite3* db = nullptr;
    sqlite3_open_v2(location.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    const int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return rc == SQLITE_BUSY;
}

// The listing is written only once the medium is in the catalogue, so an add that is stopped
// leaves both as they were.
TEST_P(CtlgrmCatalogue, InterruptedOrKilledAddLeavesTheCatalogueAndTheListingAsTheyWere) {
    m_dir.WriteFile("small/kept.txt", "kept");
    Add(*Open(), "Kept", m_dir.path() / "small");
    const std::string before = Snapshot(*Open());
    const auto listing = m_dir.WriteFile("listing.txt", "the listing before");
    for (const int signal : {SIGINT, SIGKILL}) {
        SCOPED_TRACE(signal);
        Ctlgrm add(m_dir, "add",
                   {"--catalogue", Location(), "--add", "Many", "-o", listing.string(),
                    ManyFiles().string()});
        WaitUntil([&] { return AddInProgress(Location(), IsSqlite()); }, std::chrono::seconds(120),
                  std::chrono::milliseconds(1));
        add.Signal(signal);
        const int status = add.Wait();
        EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the add had finished";
        EXPECT_EQ(Snapshot(*Open()), before);
        std::ifstream kept(listing, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "the listing before");
    }
}

TEST_P(CtlgrmCatalogue, TwoProgramsAddingAtOnceBothSucceed) {
    for (int folder = 0; folder < 30; ++folder) {
        m_dir.WriteFile("one/" + std::to_string(folder) + "/a.txt", "a");
        m_dir.WriteFile("two/" + std::to_string(folder) + "/b.txt", "b");
    }
    Open();
    std::vector<std::unique_ptr<Ctlgrm>> adds;
    for (const char* name : {"one", "two"})
        adds.push_back(std::make_unique<Ctlgrm>(
            m_dir, name,
            std::vector<std::string>{"--catalogue", Location(), "--add", name, "-o", "/dev/null",
                                     (m_dir.path() / name).string()}));
    for (auto& add : adds)
        EXPECT_EQ(add->ExitCode(), 0) << add->Err();
    auto catalogue = Open();
    EXPECT_EQ(catalogue->Count(Query("a.txt")), 30u);
    EXPECT_EQ(catalogue->Count(Query("b.txt")), 30u);
}

// Patterns as a user types them on the command line: a star in a name is still matched by a
// star, and the Turkish i's find only themselves.
TEST_P(CtlgrmCatalogue, FindTakesWildcardsAndTurkishIsAsTyped) {
    for (const char* name : {"*abc.txt", "plain.txt", "\xC4\xB1.txt", "i.txt", "\xC4\xB0.txt"})
        m_dir.WriteFile(std::string("disc/") + name, "x");
    // The names below the listed folder that `--find pattern` prints.
    const auto find = [&](const std::string& pattern) {
        Ctlgrm ctlgrm(m_dir, "find", {"--catalogue", Location(), "--find", pattern});
        ctlgrm.Wait();
        const std::string folder = "/disc/";
        std::set<std::string> names;
        std::istringstream lines(ctlgrm.Out());
        for (std::string line; std::getline(lines, line);) {
            const std::size_t start = line.find(folder) + folder.size();
            names.insert(line.substr(start, line.find('\t', start) - start));
        }
        return names;
    };
    Ctlgrm add(m_dir, "add",
               {"--catalogue", Location(), "--add", "Disc", "-o", "/dev/null",
                (m_dir.path() / "disc").string()});
    ASSERT_EQ(add.ExitCode(), 0) << add.Err();
    using Names = std::set<std::string>;
    EXPECT_EQ(find("*.txt"),
              (Names{"*abc.txt", "plain.txt", "\xC4\xB1.txt", "i.txt", "\xC4\xB0.txt"}));
    EXPECT_EQ(find("*c*"), (Names{"*abc.txt"}));
    EXPECT_EQ(find("*abc*"), (Names{"*abc.txt"}));
    EXPECT_EQ(find("\xC4\xB1"), (Names{"\xC4\xB1.txt"}));
    EXPECT_EQ(find("\xC4\xB0"), (Names{"\xC4\xB0.txt"}));
    EXPECT_EQ(find("I.TXT"), (Names{"i.txt"}));
}

// Runs ctlgrm commands in a private mount namespace in which `image` (an ext4 file system) is
// mounted on `mountPoint`, with udev's link to its UUID made up as udev would make it. Each
// command is the arguments after `--catalogue location`, or "!" and a shell command; gives
// each ctlgrm's exit status and standard error, in order.
std::vector<std::pair<int, std::string>>
RunOnLoopMount(const TempDir& scratch, const std::string& location,
               const std::vector<std::vector<std::string>>& commands) {
    const auto quote = [](const std::string& text) { return "'" + text + "'"; };
    std::string script = "set -e; mount -o loop " +
                         quote((scratch.path() / "volume.img").string()) + " " +
                         quote((scratch.path() / "mnt").string()) +
                         "; made=; [ -d /dev/disk ] || { mkdir /dev/disk; made=1; }"
                         "; mount -t tmpfs none /dev/disk; mkdir /dev/disk/by-uuid"
                         "; device=$(findmnt -n -o SOURCE " +
                         quote((scratch.path() / "mnt").string()) +
                         "); ln -s $device /dev/disk/by-uuid/$(blkid -o value -s UUID $device)"
                         "; set +e\n";
    for (std::size_t i = 0; i < commands.size(); ++i) {
        const auto& args = commands[i];
        const std::string step = (scratch.path() / ("step" + std::to_string(i))).string();
        if (args.front() == "!") {
            script += args.at(1) + "\n";
            continue;
        }
        script += quote(CTLGRM_PATH) + " --catalogue " + quote(location);
        for (const auto& arg : args)
            script += " " + quote(arg);
        script +=
            " >/dev/null 2>" + quote(step + ".err") + "; echo $? >" + quote(step + ".code") + "\n";
    }
    script += "umount /dev/disk; [ -z \"$made\" ] || rmdir /dev/disk\n";
    RunCommand({"unshare", "-m", "--propagation", "private", "sh", "-c", script});
    std::vector<std::pair<int, std::string>> results;
    for (std::size_t i = 0; i < commands.size(); ++i) {
        if (commands[i].front() == "!")
            continue;
        const std::string step = (scratch.path() / ("step" + std::to_string(i))).string();
        std::ifstream code(step + ".code");
        int status = -1;
        code >> status;
        std::ifstream err(step + ".err");
        results.emplace_back(status, std::string(std::istreambuf_iterator<char>(err), {}));
    }
    return results;
}

// Two folders of one volume are two media; the same folder, by any path, is one.
TEST_P(CtlgrmCatalogue, FoldersOfOneMountedVolumeAreCataloguedSideBySide) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "a loop mount in a private mount namespace needs root";
    const std::string image = (m_dir.path() / "volume.img").string();
    RunCommand({"truncate", "-s", "16M", image});
    ASSERT_EQ(RunCommand({"mkfs.ext4", "-q", image}).status, 0);
    m_dir.MakeDir("mnt");
    m_dir.MakeDir("elsewhere");
    const std::string mnt = (m_dir.path() / "mnt").string();
    const std::string elsewhere = (m_dir.path() / "elsewhere").string();
    Open(); // makes the tables outside the namespace
    const auto results = RunOnLoopMount(
        m_dir, Location(),
        {{"!", "mkdir -p '" + mnt + "/Pictures' '" + mnt + "/Music'; echo p >'" + mnt +
                   "/Pictures/beach.jpg'; echo m >'" + mnt + "/Music/song.ogg'"},
         {"--add", "Pictures", "-o", "/dev/null", mnt + "/Pictures"},
         {"--add", "Music", "-o", "/dev/null", mnt + "/Music"},
         {"--add", "Photos", "-o", "/dev/null", mnt + "/Pictures"},
         {"--add", "Photos", "--replace", "-o", "/dev/null", mnt + "/Pictures"},
         // The same folder, mounted elsewhere too.
         {"!", "mount --bind '" + mnt + "/Pictures' '" + elsewhere + "'"},
         {"--add", "Holiday", "-o", "/dev/null", elsewhere},
         // The name of one medium, the folder of another.
         {"--add", "Music", "--replace", "-o", "/dev/null", elsewhere},
         {"--add", "Music", "--replace", "-o", "/dev/null", mnt + "/Music"}});
    ASSERT_EQ(results.size(), 7u);
    EXPECT_EQ(results[0].first, 0) << results[0].second;
    EXPECT_EQ(results[1].first, 0) << results[1].second;
    EXPECT_EQ(results[2].first, 1);
    EXPECT_THAT(results[2].second, HasSubstr("\"Pictures\""));
    EXPECT_EQ(results[3].first, 0) << results[3].second;
    EXPECT_EQ(results[4].first, 1);
    EXPECT_THAT(results[4].second, HasSubstr("\"Photos\""));
    EXPECT_EQ(results[5].first, 1);
    EXPECT_THAT(results[5].second, HasSubstr("\"Music\""));
    EXPECT_THAT(results[5].second, HasSubstr("\"Photos\""));
    EXPECT_THAT(results[5].second, Not(HasSubstr("--replace")));
    EXPECT_EQ(results[6].first, 0) << results[6].second;
    auto catalogue = Open();
    std::vector<std::string> names;
    for (const auto& m : catalogue->Media())
        names.push_back(m.name);
    EXPECT_THAT(names, ::testing::ElementsAre("Music", "Photos"));
    EXPECT_EQ(Paths(Matches(*catalogue, Query("beach"))),
              std::set<std::string>{mnt + "/Pictures/beach.jpg"});
}

// ctlgrm's exit status and standard error; its output goes to `scratch`.
std::pair<int, std::string> RunCtlgrm(const TempDir& scratch, std::vector<std::string> args,
                                      const std::string& workingFolder = {}) {
    Ctlgrm ctlgrm(scratch, "run", std::move(args), workingFolder);
    const int code = ctlgrm.ExitCode();
    return {code, ctlgrm.Err()};
}

// Another program holds the catalogue's lock and never lets go: ctlgrm says whom it waits
// for, and gives up after half a minute.
TEST(CtlgrmCatalogueWaits, AStuckLockIsNamedAndGivenUp) {
    TempDir dir;
    dir.WriteFile("disc/a.txt", "a");
    const std::string file = (dir.MakeDir("data") / "catalogue.sqlite").string();
    Add(*OpenCatalogue(file), "Disc", dir.path() / "disc");
    // Closing its input ends the holder, whichever way the test ends.
    std::unique_ptr<FILE, decltype(&::pclose)> holder(
        ::popen(("sqlite3 '" + file + "'").c_str(), "w"), &::pclose);
    ASSERT_NE(holder, nullptr);
    // The holder waits out the look-ups below, which take the lock for a moment themselves.
    std::fputs(".timeout 10000\nBEGIN EXCLUSIVE;\n", holder.get());
    std::fflush(holder.get());
    ASSERT_TRUE(WaitUntil([&] { return AddInProgress(file, true); }, std::chrono::seconds(20)))
        << "sqlite3 never took the lock";

    Ctlgrm forget(dir, "forget", {"--catalogue", file, "--forget", "Disc"});
    EXPECT_EQ(forget.ExitCode(), 2);
    std::fputs("ROLLBACK;\n", holder.get());
    holder.reset();
    EXPECT_THAT(forget.Err(), HasSubstr("Waiting for the catalogue " + file + ", which process "));
    EXPECT_THAT(forget.Err(), HasSubstr("(sqlite3) is writing"));
    EXPECT_THAT(forget.Err(),
                HasSubstr("Gave up waiting for the catalogue " + file + " after 30 s"));
    // Nothing was changed, and the catalogue serves the next call.
    EXPECT_EQ(OpenCatalogue(file)->Media().size(), 1u);
}

// A server that does not answer (its table locked by another session): ctlgrm says so, and
// gives up after half a minute.
TEST(CtlgrmCatalogueWaits, AServerThatDoesNotAnswerIsGivenUp) {
    SKIP_WITHOUT_POSTGRES();
    TempDir dir;
    dir.WriteFile("disc/a.txt", "a");
    PostgresExec(SharedPostgres().Uri(), "CREATE DATABASE stuck_lock");
    const std::string uri = SharedPostgres().Uri("stuck_lock");
    Add(*OpenCatalogue(uri), "Disc", dir.path() / "disc");
    PGconn* locker = PQconnectdb(uri.c_str());
    PQclear(PQexec(locker, "BEGIN; LOCK TABLE media IN ACCESS EXCLUSIVE MODE"));
    Ctlgrm find(dir, "find", {"--catalogue", uri, "--find", "a"});
    EXPECT_EQ(find.ExitCode(), 2);
    PQfinish(locker);
    EXPECT_THAT(find.Err(), HasSubstr("Waiting for the PostgreSQL server"));
    EXPECT_THAT(find.Err(), HasSubstr("Gave up waiting for the PostgreSQL server"));
    EXPECT_EQ(OpenCatalogue(uri)->Count(Query("a.txt")), 1u);
}

// Whatever the location names, a look-up makes nothing there, and an add makes only a
// catalogue file in a folder that exists.
TEST(CtlgrmCatalogueLocation, OnlyAFileIsACatalogueAndALookUpNeverMakesOne) {
    TempDir dir;
    const TempDir scratch;
    const auto folder = dir.MakeDir("disc");
    dir.WriteFile("disc/a.txt", "a");
    ::mkfifo((dir.path() / "pipe").c_str(), 0600);
    const auto list = [&] {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path()))
            names.insert(e.path().lexically_relative(dir.path()).string());
        for (const auto& e : std::filesystem::directory_iterator("/dev"))
            if (e.path().string().ends_with("-journal") || e.path().string().ends_with("-wal"))
                names.insert(e.path().string());
        return names;
    };
    const auto before = list();
    const std::string missing = (dir.path() / "missing.sqlite").string();
    const std::string add[] = {"--add", "Disc", "-o", "/dev/null", folder.string()};
    const struct {
        std::vector<std::string> args;
        int status;
        const char* message;
    } rows[] = {
        {{"--catalogue", "/dev/null", "--find", "a"}, 2, "is not a file"},
        {{"--catalogue", "/dev/null", "--media"}, 1, "is not a file"},
        {{"--catalogue", "/dev/null", add[0], add[1], add[2], add[3], add[4]}, 1, "is not a file"},
        {{"--catalogue", (dir.path() / "pipe").string(), "--find", "a"}, 2, "is not a file"},
        {{"--catalogue", folder.string(), "--find", "a"}, 2, "is not a file"},
        {{"--catalogue", missing, "--find", "a"}, 2, "There is no catalogue at"},
        {{"--catalogue", missing, "--media"}, 2, "There is no catalogue at"},
        {{"--catalogue", missing, "--forget", "Disc"}, 2, "There is no catalogue at"},
        {{"--catalogue", (dir.path() / "no/such/folder/c.sqlite").string(), add[0], add[1], add[2],
          add[3], add[4]},
         1,
         "there is no folder"},
        {{"--catalogue", "postgresq://ann:s3cret@host/db", add[0], add[1], add[2], add[3], add[4]},
         1,
         "postgresql://"},
        {{"--catalogue", ":memory:", add[0], add[1], add[2], add[3], add[4]},
         1,
         "no catalogue file"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.args[1] + " " + row.args[2]);
        const auto [status, err] = RunCtlgrm(scratch, row.args, dir.str());
        EXPECT_EQ(status, row.status) << err;
        EXPECT_THAT(err, HasSubstr(row.message));
        EXPECT_THAT(err, Not(HasSubstr("s3cret")));
        EXPECT_EQ(list(), before);
    }
    struct stat st;
    ASSERT_EQ(::stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));

    // A missing file in a folder that exists is made by an add, and then found.
    EXPECT_EQ(
        RunCtlgrm(dir, {"--catalogue", missing, add[0], add[1], add[2], add[3], add[4]}).first, 0);
    EXPECT_EQ(RunCtlgrm(dir, {"--catalogue", missing, "--find", "a.txt"}).first, 0);
}

TEST(CtlgrmCatalogueLocation, ALookUpInADatabaseWithoutACatalogueMakesNone) {
    SKIP_WITHOUT_POSTGRES();
    TempDir dir;
    PostgresExec(SharedPostgres().Uri(), "CREATE DATABASE empty_lookup");
    const std::string uri = SharedPostgres().Uri("empty_lookup");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--find", "a"}, {"--media"}, {"--forget", "Disc"}}) {
        std::vector<std::string> all{"--catalogue", uri};
        all.insert(all.end(), args.begin(), args.end());
        const auto [status, err] = RunCtlgrm(dir, all);
        EXPECT_EQ(status, 2) << err;
        EXPECT_THAT(err, HasSubstr("There is no catalogue in"));
    }
    PGconn* conn = PQconnectdb(uri.c_str());
    PGresult* r = PQexec(conn, "SELECT count(*) FROM pg_tables WHERE schemaname = 'public'");
    EXPECT_EQ(std::string(PQgetvalue(r, 0, 0)), "0");
    PQclear(r);
    PQfinish(conn);
}

// Malformed URIs make libpq quote them, or the part it could not read, in its messages.
TEST(CtlgrmCatalogueLocation, NoPasswordIsShownWhateverTheUri) {
    SKIP_WITHOUT_POSTGRES();
    const TempDir scratch;
    const std::string socket = "host=" + SharedPostgres().SocketFolder();
    const struct {
        std::string uri;
        std::vector<std::string> secrets;
    } rows[] = {
        {"postgresql://alice:50%off@/db?" + socket, {"50%off", "50%of"}},
        {"postgresql://alice:s3cret@[::1/db", {"s3cret"}},
        {"postgresql://alice:s3cret@[::1]:bad/db", {"s3cret"}},
        {"postgresql://alice@/nosuchdb?" + socket + "&password=s3cret&bogus=1", {"s3cret"}},
        {"postgresql://alice@/nosuchdb?" + socket + "&%70assword=s3cret&bogus", {"s3cret"}},
        {"postgresql://alice:s%33cret@/nosuchdb?" + socket, {"s3cret", "s%33cret"}},
        {"postgresql://alice:p@ss@w0rd@/nosuchdb?" + socket, {"p@ss", "ss@w0rd", "w0rd"}},
        {"postgresql://alice:pa/ss@host/db", {"pa/ss"}},
        {"postgres://alice:s3cret@/nosuchdb?" + socket + "&sslmode=bogus", {"s3cret"}},
        {"postgresq://alice:s3cret@host/db", {"s3cret"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.uri);
        for (const std::vector<std::string>& command :
             {std::vector<std::string>{"--find", "a"}, {"--media"}}) {
            std::vector<std::string> args{"--catalogue", row.uri};
            args.insert(args.end(), command.begin(), command.end());
            const auto [status, err] = RunCtlgrm(scratch, args);
            EXPECT_NE(status, 0);
            EXPECT_FALSE(err.empty());
            for (const auto& secret : row.secrets)
                EXPECT_THAT(err, Not(HasSubstr(secret)));
        }
    }
}

// A catalogue on read-only storage, or one the user may not write, is searched as it is.
TEST(CtlgrmCatalogueLocation, ACatalogueThatCannotBeWrittenIsSearched) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "a read-only mount in a private mount namespace needs root";
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    dir.WriteFile("disc/Beach.jpg", "beach");
    const auto shared = dir.MakeDir("shared");
    const std::string catalogue = (shared / "catalogue.sqlite").string();
    Add(*OpenCatalogue(catalogue), "Disc", dir.path() / "disc");
    ::chmod(dir.path().c_str(), 0755);
    ::chmod(catalogue.c_str(), 0644);
    const std::string before = ReadAll(catalogue);
    const auto quote = [](const std::string& text) { return "'" + text + "'"; };
    const std::string find = quote(CTLGRM_PATH) + " --catalogue " + quote(catalogue);
    // On storage mounted read-only: a search, and an add that fails with a message.
    const std::string readOnly =
        "mount --bind " + quote(shared.string()) + " " + quote(shared.string()) +
        " && mount -o remount,bind,ro " + quote(shared.string()) + " && " + find +
        " --find beach; echo \"status $?\"; " + find + " --add Other -o /dev/null " +
        quote((dir.path() / "disc").string()) + " 2>&1; echo \"status $?\"";
    const auto mounted =
        RunCommand({"unshare", "-m", "--propagation", "private", "sh", "-c", readOnly});
    EXPECT_THAT(mounted.out, HasSubstr("Disc\t" + (dir.path() / "disc/Beach.jpg").string()));
    EXPECT_THAT(mounted.out, HasSubstr("status 0\n"));
    EXPECT_THAT(mounted.out, HasSubstr("status 1\n"));
    // As a user who may not write the file nor its folder.
    const auto asNobody =
        RunCommand({"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--",
                    CTLGRM_PATH, "--catalogue", catalogue, "--find", "beach"});
    EXPECT_EQ(asNobody.status, 0);
    EXPECT_THAT(asNobody.out, HasSubstr("Beach.jpg"));
    EXPECT_EQ(ReadAll(catalogue), before);
}

INSTANTIATE_TEST_SUITE_P(Backends, CtlgrmCatalogue, ::testing::Values("sqlite", "postgres"),
                         BackendName);

} // namespace
