// Application and debug log files: record format, levels, modes, rotation.
#include "util/Logger.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sys/stat.h>
#include <unistd.h>
#include <sstream>
#include <vector>

#include "tests/e2e/file_flags.h"
#include "tests/unit/util_child.h"

namespace util_log_test {

namespace {

const char kStamp[] = R"(\d\d/\d\d/\d{4} [ \d]\d:\d\d:\d\d )";

// Lines of a log with the time stamp checked and removed.
std::vector<std::string> records(const std::string& log) {
    std::vector<std::string> out;
    std::istringstream in(log);
    std::string line;
    std::regex stamp(std::string("^") + kStamp + " ");
    while (std::getline(in, line)) {
        std::smatch m;
        if (line.empty()) {
            out.push_back(line);
        } else if (std::regex_search(line, m, stamp)) {
            out.push_back(m.suffix());
        } else {
            out.push_back("BAD STAMP: " + line);
        }
    }
    return out;
}

typedef std::vector<std::string> Lines;

}  // namespace

TEST(UtilLog, RecordFormatNamesAndLevels) {
    UtilTempDir dir;
    std::string out = runUtilChild(dir.path(), "", [] {
        appLog("AdInfoCp.cpp", 42, ModPravik, LogError, 0x0301, 5, "ignored");
        appLog("x.cpp", 1, ModPravik, LogInfo, 0x0308);  // no text: no record
        logFirmwareFailure("LdPropCp", 31, 0x05010000u, 4);
        appLogAndPrint("p.cpp", 7, 12, 7, "shown 100%d\n");
        debugLog("d.cpp", 9, ModControllerMgmt, LogDebug, 0x0301, 0x8010000u, 0x3u);
        setDebugLogLevel(3);
        debugLog("d.cpp", 10, 1, LogWarning, 0x0001);  // below the threshold
        debugLog("d.cpp", 11, 1, LogError, 0x0300, "cfg.txt");
        setDebugLogLevel(9);
        return getDebugLogger()->getLevel() * 10 + getAppLogger()->getLevel();
    });
    EXPECT_EQ("shown 100%d\n", out);
    EXPECT_EQ((Lines{"(Pravik)(Error) AdInfoCp.cpp 42 : AdpAllInfo option execution completed successfully",
                     "(Pravik)(Error) LdPropCp 31 : AdpAllInfo option execution completed successfully",
                     "(Unknown Module)(Fatal) p.cpp 7 : shown 100%d", ""}),
              records(dir.read("Pravik.log")));
    EXPECT_EQ((Lines{"(Controller Mgmt)(Debug) d.cpp 9 : Ozm opcode 0x08010000 returned with error code 0x00000003",
                     "(Controller Mgmt)(Error) d.cpp 11 : Fatal error - failed to open file cfg.txt"}),
              records(dir.read("CtDbg.log")));
}

TEST(UtilLog, ModesAndFileName) {
    UtilTempDir dir;
    dir.write("Pravik.log", "old run\n");
    dir.write("CtDbg.log", "old run\n");
    std::string out = runUtilChild(dir.path(), "", [] {
        setAppLogMode(1);
        setDebugLogMode(7);  // counts as off
        appLog("a.cpp", 1, 3, 1, 0x0300);
        appLog("a.cpp", 2, 3, 1, 0x0301);
        debugLog("d.cpp", 1, 3, 1, 0x0001);
        setAppLogFileName("./second.log");
        appLog("a.cpp", 3, 3, 1, 0x0302);
        appLog("a.cpp", 4, 3, 1, 0x0303);
        setAppLogMode(2);
        appLog("a.cpp", 5, 3, 1, 0x0304);
        appLogAndPrint("a.cpp", 6, 3, 1, "still printed\n");
        return getDebugLogMode();
    });
    EXPECT_EQ("still printed\n", out);
    // The new-file mode starts each file once per run, then appends.
    EXPECT_EQ((Lines{"(Pravik)(Info) a.cpp 1 : AdpAllInfo option execution started",
                     "(Pravik)(Info) a.cpp 2 : AdpAllInfo option execution completed successfully"}),
              records(dir.read("Pravik.log")));
    EXPECT_EQ((Lines{"(Pravik)(Info) a.cpp 3 : AdpAlarm option execution started",
                     "(Pravik)(Info) a.cpp 4 : AdpAlarm option execution completed successfully"}),
              records(dir.read("second.log")));
    EXPECT_EQ("old run\n", dir.read("CtDbg.log"));
}

TEST(UtilLog, RotationAtHalfAMebibyte) {
    struct Case {
        const char* name;
        size_t size;
        bool oldCopy;
        bool rotated;
    } cases[] = {
        {"below the limit", 524287, true, false},
        {"at the limit, older copy replaced", 524288, true, true},
        {"at the limit, no older copy", 600000, false, true},
    };
    for (const auto& c : cases) {
        UtilTempDir dir;
        std::string big(c.size, 'z');
        dir.write("CtDbg.log", big);
        if (c.oldCopy) {
            dir.write("CtDbg.log.1", "older\n");
        }
        runUtilChild(dir.path(), "", [] {
            debugLog("r.cpp", 1, 0, 0, 0x0003);
            return 0;
        });
        std::string log = dir.read("CtDbg.log");
        if (c.rotated) {
            EXPECT_EQ(big, dir.read("CtDbg.log.1")) << c.name;
            EXPECT_EQ((Lines{"(Zequon Monitor)(Debug) r.cpp 1 : Created a new tokenizer successfully"}), records(log))
                << c.name;
        } else {
            EXPECT_EQ("older\n", dir.read("CtDbg.log.1")) << c.name;
            EXPECT_EQ(c.size + 1 + strlen(" (Zequon Monitor)(Debug) r.cpp 1 : Created a new tokenizer successfully\n") +
                          19,
                      log.size())
                << c.name;
        }
    }
}

// A log at the limit that the caller may not write (another user's, or one
// without write permission) is neither moved nor written to, and its older
// copy stays: the record is lost as for a log that cannot be opened.
TEST(UtilLog, RotationLeavesALogTheCallerMayNotWrite) {
    UtilTempDir dir;
    std::string big(655360, 'z');
    dir.write("Pravik.log", big);
    dir.write("Pravik.log.1", "older\n");
    const bool root = geteuid() == 0;
    const uid_t nobody = 65534;
    if (root) {
        // Root's 0644 files in a folder any user may write; the child runs as nobody.
        ASSERT_EQ(0, chmod(dir.path().c_str(), 0777));
    } else {
        ASSERT_EQ(0, chmod(dir.file("Pravik.log").c_str(), 0444));
    }
    int status = -1;
    std::string out = runUtilChild(
        dir.path(), "",
        [root] {
            if (root && (setgid(nobody) != 0 || setuid(nobody) != 0)) {
                return 99;
            }
            appLogAndPrint("r.cpp", 1, ModPravik, LogInfo, "printed\n");
            appLog("r.cpp", 2, ModPravik, LogInfo, 0x0301);
            return 0;
        },
        &status);
    ASSERT_EQ(0, status);
    EXPECT_EQ("printed\n", out);
    EXPECT_TRUE(big == dir.read("Pravik.log")) << "the log was changed";
    EXPECT_EQ("older\n", dir.read("Pravik.log.1"));
    struct stat st;
    ASSERT_EQ(0, stat(dir.file("Pravik.log").c_str(), &st));
    EXPECT_EQ(getuid(), st.st_uid);

    // The same log that the caller may write is moved as usual, over a copy the
    // caller may write.
    ASSERT_EQ(0, chmod(dir.file("Pravik.log").c_str(), 0666));
    ASSERT_EQ(0, chmod(dir.file("Pravik.log.1").c_str(), 0666));
    runUtilChild(
        dir.path(), "",
        [root] {
            if (root && (setgid(nobody) != 0 || setuid(nobody) != 0)) {
                return 99;
            }
            appLog("r.cpp", 3, ModPravik, LogInfo, 0x0301);
            return 0;
        },
        &status);
    ASSERT_EQ(0, status);
    EXPECT_TRUE(big == dir.read("Pravik.log.1")) << "the log was not moved";
    EXPECT_EQ((Lines{"(Pravik)(Info) r.cpp 3 : AdpAllInfo option execution completed successfully"}),
              records(dir.read("Pravik.log")));
}

// The descriptors open in this process.
int openDescriptors() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') ++n;
        closedir(d);
    }
    return n - 1;  // the listing's own
}

// A log at the limit whose older copy the caller may not write (another user's in a
// folder any user may write, or the caller's own read-only copy) is not moved, and
// the copy stays; the record goes to the log. A copy the caller may write is
// replaced as usual. A rotation, done or not, leaves only the log open.
TEST(UtilLog, RotationLeavesACopyTheCallerMayNotWrite) {
    const bool root = geteuid() == 0;
    const uid_t nobody = 65534;
    const std::string record = "(Pravik)(Info) r.cpp 1 : AdpAllInfo option execution completed successfully";
    for (bool copyWritable : {false, true}) {
        SCOPED_TRACE(copyWritable ? "a copy the caller may write" : "a copy the caller may not write");
        UtilTempDir dir;
        std::string big(655360, 'z');
        dir.write("Pravik.log", big);
        dir.write("Pravik.log.1", "older\n");
        if (root) {
            // Root's copy, nobody's log, in a folder any user may write.
            ASSERT_EQ(0, chmod(dir.path().c_str(), 0777));
            ASSERT_EQ(0, chown(dir.file("Pravik.log").c_str(), nobody, nobody));
            ASSERT_EQ(0, chmod(dir.file("Pravik.log.1").c_str(), copyWritable ? 0666 : 0644));
        } else {
            ASSERT_EQ(0, chmod(dir.file("Pravik.log.1").c_str(), copyWritable ? 0644 : 0444));
        }
        int status = -1;
        runUtilChild(
            dir.path(), "",
            [root] {
                if (root && (setgid(nobody) != 0 || setuid(nobody) != 0)) {
                    return 99;
                }
                const int before = openDescriptors();
                appLog("r.cpp", 1, ModPravik, LogInfo, 0x0301);
                // The log stays open for the next record.
                return openDescriptors() - before;
            },
            &status);
        EXPECT_EQ(1, status) << "descriptors left open besides the log's";
        std::string log = dir.read("Pravik.log");
        if (copyWritable) {
            EXPECT_TRUE(big == dir.read("Pravik.log.1")) << "the log was not moved";
            EXPECT_EQ((Lines{record}), records(log));
        } else {
            EXPECT_EQ("older\n", dir.read("Pravik.log.1"));
            ASSERT_TRUE(log.compare(0, big.size(), big) == 0) << "the log was changed";
            EXPECT_EQ((Lines{record}), records(log.substr(big.size())));
            struct stat st;
            ASSERT_EQ(0, stat(dir.file("Pravik.log.1").c_str(), &st));
            EXPECT_EQ(getuid(), st.st_uid);
        }
    }
}

// In a folder with the sticky bit only the owner of a file (or of the folder, or
// root) may replace it, whoever may write it. A log at the limit whose older copy,
// or which itself, the caller may write but not replace stays as it is, and so does
// the copy; the record goes to the log. Where the caller may replace both, the log
// is moved as usual.
TEST(UtilLog, RotationReplacesOnlyWhatTheCallerMayReplace) {
    if (geteuid() != 0) GTEST_SKIP() << "gives files to other users, which needs root";
    const uid_t nobody = 65534;
    struct Case {
        const char* name;
        mode_t folderMode;
        uid_t folderOwner, logOwner, copyOwner;
        bool asRoot;  // the caller: root, else nobody
        bool rotated;
    };
    const Case cases[] = {
        {"another user's copy, sticky folder", 01777, 0, nobody, 0, false, false},
        {"another user's log, sticky folder", 01777, 0, 0, nobody, false, false},
        {"the caller's own files, sticky folder", 01777, 0, nobody, nobody, false, true},
        {"another user's copy, folder without the sticky bit", 0777, 0, nobody, 0, false, true},
        {"another user's copy, the caller's own sticky folder", 01777, nobody, nobody, 0, false, true},
        {"root, another user's files, sticky folder", 01777, nobody, nobody, nobody, true, true},
    };
    const std::string record = "(Pravik)(Info) r.cpp 1 : AdpAllInfo option execution completed successfully";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UtilTempDir dir;
        std::string big(655360, 'z');
        dir.write("Pravik.log", big);
        dir.write("Pravik.log.1", "older\n");
        ASSERT_EQ(0, chown(dir.path().c_str(), c.folderOwner, c.folderOwner));
        ASSERT_EQ(0, chmod(dir.path().c_str(), c.folderMode));
        ASSERT_EQ(0, chown(dir.file("Pravik.log").c_str(), c.logOwner, c.logOwner));
        ASSERT_EQ(0, chown(dir.file("Pravik.log.1").c_str(), c.copyOwner, c.copyOwner));
        ASSERT_EQ(0, chmod(dir.file("Pravik.log").c_str(), 0666));
        ASSERT_EQ(0, chmod(dir.file("Pravik.log.1").c_str(), 0666));
        int status = -1;
        const bool asRoot = c.asRoot;
        runUtilChild(
            dir.path(), "",
            [asRoot] {
                if (!asRoot && (setgid(nobody) != 0 || setuid(nobody) != 0)) {
                    return 99;
                }
                appLog("r.cpp", 1, ModPravik, LogInfo, 0x0301);
                return 0;
            },
            &status);
        ASSERT_EQ(0, status);
        std::string log = dir.read("Pravik.log");
        if (c.rotated) {
            EXPECT_TRUE(big == dir.read("Pravik.log.1")) << "the log was not moved";
            EXPECT_EQ((Lines{record}), records(log));
        } else {
            EXPECT_EQ("older\n", dir.read("Pravik.log.1"));
            if (log.size() < big.size()) {
                ADD_FAILURE() << "the log was removed";
                continue;
            }
            EXPECT_TRUE(log.compare(0, big.size(), big) == 0) << "the log was changed";
            EXPECT_EQ((Lines{record}), records(log.substr(big.size())));
        }
    }
}

// An older copy that cannot be removed nor replaced (append-only) keeps the log:
// the record goes to it, as to a log that is not moved.
TEST(UtilLog, RotationKeepsTheLogWhenItsCopyCanNeitherGoNorBeReplaced) {
    UtilTempDir dir;
    std::string big(524288, 'z');
    dir.write("Pravik.log", big);
    dir.write("Pravik.log.1", "older\n");
    if (!setFileFlag(dir.file("Pravik.log.1"), FS_APPEND_FL, true)) GTEST_SKIP() << whyNoFileFlag("append-only files");
    int status = -1;
    runUtilChild(
        dir.path(), "",
        [] {
            appLog("r.cpp", 1, ModPravik, LogInfo, 0x0301);
            return 0;
        },
        &status);
    setFileFlag(dir.file("Pravik.log.1"), FS_APPEND_FL, false);
    EXPECT_EQ(0, status);
    EXPECT_EQ("older\n", dir.read("Pravik.log.1"));
    const std::string log = dir.read("Pravik.log");
    ASSERT_GE(log.size(), big.size()) << "the log was removed";
    EXPECT_TRUE(log.compare(0, big.size(), big) == 0) << "the log was changed";
    EXPECT_EQ((Lines{"(Pravik)(Info) r.cpp 1 : AdpAllInfo option execution completed successfully"}),
              records(log.substr(big.size())));
}

TEST(UtilLog, LongTextIsCutAndUnopenableLogIsSkipped) {
    UtilTempDir dir;
    std::string out = runUtilChild(dir.path(), "", [] {
        std::string big(2000, 'q');
        debugLog("l.cpp", 1, 0, 0, 0x0300, big.c_str());
        setAppLogFileName("./no/such/dir.log");
        appLogAndPrint("l.cpp", 2, 0, 0, "ok\n");
        return getAppLogger()->fileSize() == -1 ? 0 : 1;
    });
    EXPECT_EQ("ok\n", out);
    Lines r = records(dir.read("CtDbg.log"));
    ASSERT_EQ(1u, r.size());
    std::string prefix = "(Zequon Monitor)(Debug) l.cpp 1 : ";
    EXPECT_EQ(prefix + "Fatal error - failed to open file " + std::string(1023 - 34, 'q'), r[0]);
}

// Rotation while the log is open: the record that finds the file at the limit
// goes to a new file, and the records after it follow it there. When another
// program has moved the file already, the record goes to the file now at the
// name and the moved copy is left alone.
TEST(UtilLog, RotationDuringARunKeepsTheNextRecords) {
    struct Case {
        const char* name;
        bool movedByAnother;
    } cases[] = {{"moved by this run", false}, {"moved by another program", true}};
    const std::string first = "(Zequon Monitor)(Debug) r.cpp 1 : Created a new tokenizer successfully";
    const std::string second = "(Zequon Monitor)(Debug) r.cpp 2 : Created a new tokenizer successfully";
    const std::string third = "(Zequon Monitor)(Debug) r.cpp 3 : Created a new tokenizer successfully";
    for (const auto& c : cases) {
        UtilTempDir dir;
        std::string fill(524200, 'z');  // below the limit; the first record crosses it
        dir.write("CtDbg.log", fill);
        bool moved = c.movedByAnother;
        runUtilChild(dir.path(), "", [moved] {
            debugLog("r.cpp", 1, 0, 0, 0x0003);
            if (moved) {
                std::rename("CtDbg.log", "CtDbg.log.1");
                std::ofstream("CtDbg.log", std::ios::binary) << "other\n";
            }
            debugLog("r.cpp", 2, 0, 0, 0x0003);
            debugLog("r.cpp", 3, 0, 0, 0x0003);
            return 0;
        });
        std::string older = dir.read("CtDbg.log.1");
        ASSERT_EQ(fill, older.substr(0, fill.size())) << c.name;
        EXPECT_EQ((Lines{first}), records(older.substr(fill.size()))) << c.name;
        std::string log = dir.read("CtDbg.log");
        if (moved) {
            ASSERT_EQ("other\n", log.substr(0, 6)) << c.name;
            log = log.substr(6);
        }
        EXPECT_EQ((Lines{second, third}), records(log)) << c.name;
    }
}

}  // namespace util_log_test
