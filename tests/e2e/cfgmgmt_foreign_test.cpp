// Foreign configurations (-CfgForeign): scan, display, preview, import and clear of
// two foreign configurations, and the escrow key for locked foreign drives.
#include "tests/e2e/cfgmgmt_fixture.h"

namespace cfgmgmt {
namespace cfgmgmt_foreign_test {
namespace {

// Two foreign configurations: "fa" a RAID 1 on device ids 12 and 13, "fb" a RAID 0 on 14 and 15.
class CfgForeign : public CfgMgmt {
protected:
    // Tests call this again in mid-body to start over from a fresh state. It plants both
    // configurations straight into the saved state, so each test begins with them present and
    // nothing imported.
    void SetUp() override {
        CfgMgmt::SetUp();
        editState(dir_, [](Json& s) {
            Json& c = s["controllers"][0];
            c["foreignConfigs"] = Json::array();
            const char* names[] = {"fa", "fb"};
            for (int k = 0; k < 2; ++k) {
                // With k = 0 this gives device ids 12 and 13, and with k = 1 it gives 14 and 15.
                // The RAID level is 1 - k, so the first configuration is the mirror and the second
                // the stripe.
                int first = 12 + 2 * k;
                c["foreignConfigs"].push_back(
                    {{"guid", names[k]},
                     {"config",
                      {{"arrays", {{{"ref", k}, {"drives", {first, first + 1}}}}},
                       {"virtualDrives",
                        {{{"targetId", k}, {"raidLevel", 1 - k}, {"arrays", {k}}, {"name", names[k]}}}},
                       {"spares", Json::array()}}}});
            }
            // The drives themselves must carry the foreign mark too, because a listed member that
            // is no foreign drive counts as an empty row. Device ids below 12 stay the
            // controller's own.
            for (Json& d : c["drives"])
                if (d["deviceId"].get<int>() >= 12) d["foreign"] = true;
        });
    }
    // Reads the names back from the controller's own configuration in stored order, so it shows
    // both which configurations were imported and in what sequence. A virtual drive without a name
    // yields an empty entry rather than being skipped.
    std::vector<std::string> importedNames() {
        std::vector<std::string> names;
        for (const Json& v : show("/controllers/0/config/virtualDrives")) names.push_back(v.value("name", ""));
        return names;
    }
    // The lines of an output that start with one of the listing's headings.
    static std::string headings(const std::string& text) {
        // Reduces a long listing to its structure, so that a test can compare it whole without
        // fixing every property line. Each kept line ends in a newline, even when the last line of
        // the input had none.
        std::string kept;
        size_t at = 0;
        while (at < text.size()) {
            size_t end = text.find('\n', at);
            std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
            // The search from position 0 is a prefix test, so a heading word in the middle of a
            // line does not count. No heading here is the start of another, which keeps a line
            // from being added twice.
            for (const char* h : {"Foreign configuration", "Number of DISK", "DISK GROUP", "SPAN:", "Virtual Drive",
                                  "Name  ", "Physical Disk", "Device Id", "Cannot import", "EnclId"})
                if (line.rfind(h, 0) == 0) kept += line + "\n";
            // The last line may lack a newline. Without this exit, npos + 1 would wrap to 0 and
            // the loop would begin again at the top of the text.
            if (end == std::string::npos) break;
            at = end + 1;
        }
        return kept;
    }
};

TEST_F(CfgForeign, ScanCountsTheForeignConfigurations) {
    RunResult two = tarnix({"-CfgForeign", "-Scan", "-a0"});
    EXPECT_EQ(two.out, out("There are 2 foreign configuration(s) on controller 0.\n", 0));
    set("/controllers/0/foreignConfigs", "[]");
    RunResult none = tarnix({"-CfgForeign", "-Scan", "-a0"});
    // Having nothing to report is a success: the wording changes, but the exit code stays 0.
    EXPECT_EQ(none.out, out("There is no foreign configuration on controller 0.\n", 0));
    EXPECT_EQ(none.code, 0);
}

TEST_F(CfgForeign, DisplayListsOneOrEveryConfigurationByItsIndex) {
    // The disk group and virtual drive numbers start at 0 within the configuration, although this
    // one was stored with array ref 1. Only the target id shows the stored 1.
    const std::string second =
        "Foreign configuration 1 on controller 0:\n"
        "Number of DISK GROUPS: 1\n"
        "DISK GROUP: 0\n"
        "SPAN: 0\n"
        "Virtual Drive Information:\n"
        "Virtual Drive: 0 (Target Id: 1)\n"
        "Name                :fb\n"
        "Physical Disk Information:\n"
        "Physical Disk: 0\n"
        "Device Id: 14\n"
        "Physical Disk: 1\n"
        "Device Id: 15\n";
    RunResult one = tarnix({"-CfgForeign", "-Dsply", "1", "-a0"});
    EXPECT_EQ(headings(one.out), second);
    EXPECT_EQ(one.code, 0);
    // The index keeps its low 8 bits: 257 names configuration 1; 255 names them all.
    EXPECT_EQ(headings(tarnix({"-CfgForeign", "-Dsply", "257", "-a0"}).out), second);
    RunResult all = tarnix({"-CfgForeign", "-Dsply", "255", "-a0"});
    // Index 255 and no index at all must give the same headings. The two searches below then prove
    // that configuration 0 is among them, so the comparison can't pass on two listings that both
    // lack it.
    EXPECT_EQ(headings(all.out), headings(tarnix({"-CfgForeign", "-Dsply", "-a0"}).out));
    EXPECT_NE(all.out.find("Foreign configuration 0 on controller 0:\n"), std::string::npos);
    EXPECT_NE(all.out.find("Name                :fa\n"), std::string::npos);
}

TEST_F(CfgForeign, AnIndexBeyondTheCountFailsForEverySubCommand) {
    // Two configurations exist, so 0 and 1 are the valid indexes and 5 lies past the end. The four
    // sub-commands must agree on message and exit code.
    for (const char* sub : {"-Dsply", "-Preview", "-Import", "-Clear"}) {
        SCOPED_TRACE(sub);
        RunResult r = tarnix({"-CfgForeign", sub, "5", "-a0"});
        EXPECT_EQ(r.out, out("Foreign configuration 5 does not exist on controller 0.\n", 1));
        EXPECT_EQ(r.code, 1);
    }
    // Checked after the loop because -Import and -Clear would change the list: a refused index
    // must leave both configurations in place.
    EXPECT_EQ(show("/controllers/0/foreignConfigs").size(), 2u);
}

TEST_F(CfgForeign, PreviewShowsTheAfterImportViewAllAtOnceOrOneByOne) {
    RunResult all = tarnix({"-CfgForeign", "-Preview", "-a0"});
    EXPECT_EQ(all.code, 0);
    std::string h = headings(all.out);
    // The first heading carries no index, since the combined view covers both configurations at
    // once. The one-by-one view further down has an index and a lower-case "after import".
    EXPECT_EQ(h.substr(0, h.find('\n') + 1), "Foreign configuration on controller 0(After import):\n");
    // One disk group from each configuration, so a count of 2 proves that the view merges them.
    EXPECT_NE(h.find("Number of DISK GROUPS: 2\n"), std::string::npos) << h;

    set("/controllers/0/info/foreignImportAll", "false");
    RunResult each = tarnix({"-CfgForeign", "-Preview", "-a0"});
    EXPECT_NE(each.out.find("Foreign configuration 0 on controller 0(after import):\n"), std::string::npos);
    EXPECT_NE(each.out.find("Foreign configuration 1 on controller 0(after import):\n"), std::string::npos);
    // Neither form of preview may consume what it shows.
    EXPECT_EQ(show("/controllers/0/foreignConfigs").size(), 2u);
}

TEST_F(CfgForeign, ImportTakesAllAtOnceOrEachInTurnDespiteRenumbering) {
    RunResult all = tarnix({"-CfgForeign", "-Import", "-a0"});
    EXPECT_EQ(all.out, out("Foreign configuration is imported on controller 0.\n", 0));
    EXPECT_EQ(importedNames(), (std::vector<std::string>{"fa", "fb"}));

    // The import above used up both configurations, so the state is built afresh before the
    // one-by-one case.
    SetUp();
    set("/controllers/0/info/foreignImportAll", "false");
    // The firmware renumbers the rest after each import: the second one is its index 0 again.
    RunResult each = tarnix({"-CfgForeign", "-Import", "-a0"});
    // The messages count 0 and then 1, as the user saw them before the command, although the
    // second import addresses index 0. Reporting the index actually sent would print 0 twice.
    EXPECT_EQ(each.out, out("Foreign configuration 0 is imported on controller 0.\n"
                            "Foreign configuration 1 is imported on controller 0.\n",
                            0));
    EXPECT_EQ(importedNames(), (std::vector<std::string>{"fa", "fb"}));
    EXPECT_TRUE(show("/controllers/0/foreignConfigs").empty());

    SetUp();
    RunResult one = tarnix({"-CfgForeign", "-Import", "1", "-a0"});
    EXPECT_EQ(one.out, out("Foreign configuration 1 is imported on controller 0.\n", 0));
    // Naming an index imports that configuration alone, even though the fresh state again permits
    // importing all at once.
    EXPECT_EQ(importedNames(), std::vector<std::string>{"fb"});
}

TEST_F(CfgForeign, ClearDiscardsEachConfigurationUnderTheIndexTheUserCounts) {
    RunResult r = traced({"-CfgForeign", "-Clear", "-a0"});
    EXPECT_EQ(r.out, out("Foreign configuration 0 is cleared on controller 0.\n"
                         "Foreign configuration 1 is cleared on controller 0.\n",
                         0));
    // The two commands are identical although the output counts 0 and 1: once the first
    // configuration is gone, the second has moved to index 0. Sending index 1 the second time
    // would miss it.
    EXPECT_EQ(traceDcmds(dir_.read("trace.txt"), "0x04060500"),
              (std::vector<std::string>{"0x04060500 0x00000000 0 0x0", "0x04060500 0x00000000 0 0x0"}));
    EXPECT_TRUE(show("/controllers/0/foreignConfigs").empty());
    // Separates clearing from importing: both empty the foreign list, but only an import adds
    // virtual drives.
    EXPECT_TRUE(show("/controllers/0/config/virtualDrives").empty());

    SetUp();
    RunResult second = tarnix({"-CfgForeign", "-Clear", "1", "-a0"});
    EXPECT_EQ(second.out, out("Foreign configuration 1 is cleared on controller 0.\n", 0));
    EXPECT_EQ(show("/controllers/0/foreignConfigs/0/guid"), "fa");
}

// A foreign configuration is what its members hold: a row whose drive is absent, or is
// no foreign drive (one of the controller's own), holds nothing. Its virtual drive is
// previewed and imported in the state that leaves, the empty rows missing; one left
// offline is refused whole (0x3B).
TEST_F(CfgForeign, AnIncompleteConfigurationImportsAsItsMembersAllowOrNotAtAll) {
    // One RAID 5 of three members per case. `rows` holds the device ids the foreign array names,
    // `preview` the state expected before the import, and `imported` is null where the import must
    // be refused. RAID 5 survives one empty row but not two, which is what separates Degraded from
    // Offline.
    struct Case {
        const char* what;
        const char* rows;
        std::string preview;
        int code;
        const char* imported;  // the array's rows after the import
    };
    const Case cases[] = {
        {"two of three members absent", "[12, 200, 201]", "Offline", 0x3B, nullptr},
        {"one absent", "[12, 13, 201]", "Degraded", 0, "[12, 13, 65535]"},
        {"one of the controller's own drives", "[12, 13, 8]", "Degraded", 0, "[12, 13, 65535]"},
        {"all there", "[12, 13, 14]", "Optimal", 0, "[12, 13, 14]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        // Puts device id 8 (slot 0) into array 0 as a drive of the controller's own, which the
        // third case names as a member. It also means that the imported array becomes array 1 and
        // its virtual drive the second one.
        make({"-CfgLdAdd", "-r0[252:0]", "-a0"});
        set("/controllers/0/foreignConfigs",
            std::string(R"([{"guid": "f5", "config": {"arrays": [{"ref": 0, "drives": )") + c.rows +
                R"(}], "virtualDrives": [{"targetId": 0, "raidLevel": 5, "arrays": [0], "name": "f5"}]}}])");
        RunResult preview = tarnix({"-CfgForeign", "-Preview", "-a0"});
        EXPECT_NE(preview.out.find("State               : " + c.preview + "\n"), std::string::npos) << preview.out;
        // Taken after the preview, so the comparison below measures the import alone.
        const Json before = show("/controllers/0");
        RunResult r = tarnix({"-CfgForeign", "-Import", "-a0"});
        EXPECT_EQ(r.code, c.code) << r.out;
        if (!c.imported) {
            EXPECT_NE(r.out.find("Failed to import foreign configuration on controller 0.\n"), std::string::npos);
            // Comparing the whole controller also catches a partial import, such as an array added
            // without its virtual drive or a drive whose foreign mark was dropped.
            EXPECT_EQ(show("/controllers/0"), before);
            continue;
        }
        // An empty row is stored as 65535 and keeps its position: [12, 13, 201] becomes [12, 13,
        // 65535], not a shorter array.
        EXPECT_EQ(show("/controllers/0/config/arrays/1/drives"), Json::parse(c.imported));
        EXPECT_EQ(show("/controllers/0/config/virtualDrives/1/state"), c.preview == "Optimal" ? 3 : 2);
        // The controller's own drive stays in its array.
        EXPECT_EQ(show("/controllers/0/config/arrays/0/drives"), Json::parse("[8]"));
        EXPECT_EQ(driveStates()[0], 24);
        const std::string missing = tarnix({"-PdGetMissing", "-a0"}).out;
        // The text looked for is the row of array 1, row 2, the third member. Both sides are
        // booleans, so the line must be there in the degraded cases and must be absent in the
        // optimal one.
        EXPECT_EQ(missing.find("    0     1       2     ") != std::string::npos, c.preview != "Optimal") << missing;
    }
}

// An imported member takes its row as any drive does, by the row rule, asked for every
// member before anything changes: one refused refuses the import whole.
TEST_F(CfgForeign, AnImportedMemberIsJudgedByTheRowRule) {
    // A key in `sets` that starts with a slash is a full state path; any other is a field of
    // device 13's record. The last case breaks two rules at once and expects 0x32, not 3, so the
    // removal mark outranks the interface mismatch.
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> sets;  // on device 13, "fa"'s second member
        int code;
    } cases[] = {
        {"members like the controller's drives", {}, 0},
        {"a SATA disk beside SAS disks", {{"interface", "\"SATA\""}}, 3},
        {"a SATA disk where the controller lets them mix",
         {{"interface", "\"SATA\""}, {"/controllers/0/info/hddSasSataMix", "true"}},
         0},
        {"prepared for removal", {{"preparedForRemoval", "true"}}, 0x32},
        {"prepared for removal, a SATA disk", {{"preparedForRemoval", "true"}, {"interface", "\"SATA\""}}, 0x32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        const Json drives = show("/controllers/0/drives");
        size_t at = 0;
        while (at < drives.size() && drives[at].value("deviceId", -1) != 13) ++at;
        // The search above stops at the end of the list when device 13 is missing. Going on with
        // that position would edit a record that does not exist.
        ASSERT_LT(at, drives.size());
        // For example, "interface" becomes /controllers/0/drives/<at>/interface, while the mixing
        // setting is used as it stands.
        for (const auto& [key, value] : c.sets)
            set(key[0] == '/' ? key : "/controllers/0/drives/" + std::to_string(at) + "/" + key, value);
        const Json before = show("/controllers/0");
        RunResult r = tarnix({"-CfgForeign", "-Import", "0", "-a0"});
        EXPECT_EQ(r.code, c.code) << r.out;
        if (c.code != 0) {
            // Device 12 is acceptable in these cases, so an unchanged controller shows that it was
            // not taken in before device 13 was refused.
            EXPECT_EQ(show("/controllers/0"), before);
            continue;
        }
        EXPECT_EQ(importedNames(), std::vector<std::string>{"fa"});
        EXPECT_EQ(show("/controllers/0/config/arrays/0/drives"), Json::parse("[12, 13]"));
        EXPECT_EQ(show("/controllers/0/drives/" + std::to_string(at) + "/state"), 24);
        // Joining the array must also end the drive's foreign status, or it would count both as a
        // member and as foreign.
        EXPECT_EQ(show("/controllers/0/drives/" + std::to_string(at) + "/foreign"), false);
    }
}

// Adds a locked configuration to the two plain ones. The lock is made through the program itself,
// so the tests need not know how a digest is computed from a key.
class CfgForeignKey : public CfgForeign {
protected:
    // Locks configuration 1 with `key`: the digest the controller keeps for it.
    void lock(const std::string& key) {
        // A scan that carries a key leaves its digest in the controller's security state. The
        // digest is copied to configuration 1 and then blanked on the controller, so a later
        // import has to bring the key itself.
        make({"-CfgForeign", "-Scan", "-SecurityKey", key, "-a0"});
        Json digest = show("/controllers/0/security/escrowDigest");
        set("/controllers/0/foreignConfigs/1/keyDigest", digest.dump());
        set("/controllers/0/security/escrowDigest", "\"\"");
    }
};

TEST_F(CfgForeignKey, ALockedConfigurationImportsOnlyWithItsKey) {
    lock("Fo0-Lock!Key");
    set("/controllers/0/info/foreignImportAll", "false");
    RunResult without = tarnix({"-CfgForeign", "-Import", "1", "-a0"});
    EXPECT_EQ(without.out, out("FW does not have Security key, create Security key first. \n"
                               "Failed to import foreign configuration 1 on controller 0.\n",
                               0x32));
    EXPECT_EQ(without.code, 0x32);
    // The same import as before with the key added. It can succeed only because the refused
    // attempt left configuration 1 where it was.
    RunResult with = traced({"-CfgForeign", "-Import", "1", "-SecurityKey", "Fo0-Lock!Key", "-a0"});
    EXPECT_EQ(with.out, out("Foreign configuration 1 is imported on controller 0.\n", 0));
    EXPECT_EQ(importedNames(), std::vector<std::string>{"fb"});
    // The key is never kept, traced or shown.
    EXPECT_EQ(dir_.read("quarnlib-sim.json").find("Fo0-Lock!Key"), std::string::npos);
    EXPECT_EQ(dir_.read("trace.txt").find("Fo0-Lock!Key"), std::string::npos);
    EXPECT_EQ(with.out.find("Fo0-Lock!Key"), std::string::npos);
}

TEST_F(CfgForeignKey, KeysThatCannotBeHandedOverAreRefusedBeforeAnythingIsSent) {
    // `args` go between -Import and the adapter. `setting` and `value` change the state first, and
    // an empty `setting` means that the adapter is used as it is.
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string setting, value, body;
    } cases[] = {
        {"pass phrase on an adapter that takes security keys", {"-Passphrase", "abc"}, "", "", "Invalid input\n"},
        {"security key on an adapter that takes pass phrases",
         {"-SecurityKey", "abc"},
         "/controllers/0/oem/oemId",
         "2",
         "Invalid input\n"},
        {"key longer than its block", {"-SecurityKey", std::string(104, 'k')}, "", "", "Invalid input\n"},
        {"encryption disabled",
         {"-SecurityKey", "abc"},
         "/controllers/0/info/driveSecurity",
         "false",
         "Encryption is disabled on adapter 0 \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        if (!c.setting.empty()) set(c.setting, c.value);
        std::vector<std::string> args = {"-CfgForeign", "-Import"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back("-a0");
        // Emptied so that commands recorded earlier can't be mistaken for this run's.
        dir_.write("trace.txt", "");
        RunResult r = traced(args);
        EXPECT_EQ(r.out, out(c.body, 1));
        EXPECT_EQ(r.code, 1);
        // Opcodes are matched by prefix here, so no command starting with either one may appear.
        // The clear command 0x04060500, for instance, falls under the second.
        EXPECT_TRUE(traceDcmds(dir_.read("trace.txt"), "0x0115").empty());
        EXPECT_TRUE(traceDcmds(dir_.read("trace.txt"), "0x0406").empty());
    }
    // 103 characters fill the block with its terminating NUL.
    SetUp();
    RunResult longest = tarnix({"-CfgForeign", "-Scan", "-SecurityKey", std::string(103, 'k'), "-a0"});
    // The accepted side of the limit: 103 characters and the NUL take 104 bytes, while the 104
    // characters refused above would need 105.
    EXPECT_EQ(longest.out, out("There are 2 foreign configuration(s) on controller 0.\n", 0));
}

}  // namespace
}  // namespace cfgmgmt_foreign_test
}  // namespace cfgmgmt
