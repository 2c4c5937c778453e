// Adapter properties set by many runs at once: a set that answers success is in the
// controller afterwards, and a set that lost the race says so.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace adpprop_parallel_test {

// Expected texts in this test are compared whole, control characters included. This prefix is a
// carriage return, 37 blanks and a newline, 39 characters in all.
const std::string kAccepted = "\r" + std::string(37, ' ') + "\n";
const std::string kSetFailed = "Adapter 0: Failed to Set Adapter Properties.\n";
const std::string kSuccessExit = "\nExit Code: 0x00\n";

struct ParallelSet {
    // These are joined with blanks into a shell command without quoting, so an argument must hold
    // no blank and no character the shell treats specially.
    std::vector<std::string> args;  // -AdpSetProp arguments before -a0
    std::string text;               // the success text
    std::string key;                // the property in the simulator state
    // Text as quarnsim prints it, without the newline. A switch may therefore read "false" here,
    // as -AlarmDsbl does for alarmEnabled.
    std::string value;              // its value after a successful set
};

// Returns the raw output, so the newline at its end is part of the result and callers compare with
// value + "\n".
std::string propertyOf(const TempDir& dir, const std::string& key) {
    return runQuarnsim(dir, {"show", "/controllers/0/properties/" + key}).out;
}

// Starts every set at once in the background and waits for all of them.
void runAllAtOnce(const TempDir& dir, const std::vector<ParallelSet>& sets) {
    std::string script;
    for (size_t i = 0; i < sets.size(); ++i) {
        std::string cmd = "\"$TARNIX\" -AdpSetProp";
        for (const std::string& a : sets[i].args) cmd += " " + a;
        std::string n = std::to_string(i);
        // The exit code is echoed inside the same parentheses, so rcN holds the result of its own
        // run and not that of the background job. For i = 1 the line is ("$TARNIX" -AdpSetProp
        // -PatrolReadRate 40 -a0 >out1 2>err1; echo $? >rc1) &.
        script += "(" + cmd + " -a0 >out" + n + " 2>err" + n + "; echo $? >rc" + n + ") &\n";
    }
    // Without the wait the shell could end while sets are still running, and the caller would read
    // missing or half-written files. A plain wait returns 0 whatever the jobs returned, so the
    // check below covers the shell alone; the results of the sets are in the rcN files.
    script += "wait\n";
    RunResult r = runProgram("/bin/sh", {"-c", script}, dir.path(),
                             {{"TARNIX", binDir() + "/Tarnix"}, {"QUARNLIB_SIM_STATE", dir.file("quarnlib-sim.json")}});
    ASSERT_EQ(0, r.code) << r.err;
}

TEST(AdpPropParallel, EverySuccessIsKeptAndEveryLostSetFails) {
    // Every row names a different property. A value missing afterwards thus means that another run
    // wrote over it, not that a second row asked for something else.
    const std::vector<ParallelSet> sets = {
        {{"-RebuildRate", "55"}, "rebuild rate to 55%", "rebuildRate", "55"},
        {{"-PatrolReadRate", "40"}, "Patrol Read Rate to 40%", "patrolReadRate", "40"},
        {{"-BgiRate", "100"}, "BGI Rate to 100%", "bgiRate", "100"},
        {{"-CCRate", "0"}, "Check consistency rate to 0%", "ccRate", "0"},
        {{"-ReconRate", "45"}, "Reconstruction Rate to 45%", "reconRate", "45"},
        {{"-SpinupDriveCount", "9"}, "Spin up Drive Count to 9", "spinupDriveCount", "9"},
        {{"-SpinupDelay", "12"}, "Spin up delay to 12", "spinupDelay", "12"},
        {{"-CoercionMode", "2"}, "Coercion Mode to 2", "coercionMode", "2"},
        {{"-PredFailPollInterval", "600"},
         "Predictive Fail Poll Interval to 600 Seconds",
         "predictiveFailPollInterval",
         "600"},
        {{"-CacheFlushInterval", "10"}, "Cache Flash Interval to 10", "cacheFlushInterval", "10"},
        {{"-BatWarnDsbl", "1"}, "Battery Warning to Disable", "batteryWarningDisabled", "1"},
        {{"-EccBucketSize", "20"}, "Ecc Bucket size to 20", "eccBucketSize", "20"},
        {{"-EccBucketLeakRate", "720"}, "Ecc Bucket leak rate to 720minutes", "eccBucketLeakRate", "720"},
        {{"-AbortCCOnError", "1"}, "Abort CC On Error to Enable", "abortCcOnError", "1"},
        {{"-AutoDetectBackPlaneDsbl", "3"}, "AutoDetect Backplane Disabled to : 3", "autoDetectBackplaneDisabled", "3"},
        {{"-CopyBackDsbl", "1"}, "CopyBack to Disable", "copybackDisabled", "1"},
        {{"-SMARTCpyBkEnbl", "1"}, "Copyback on SMART error is Enable", "smartCopyback", "1"},
        {{"-LoadBalanceMode", "1"}, "Load Balance Mode to Disable", "loadBalanceMode", "1"},
        {{"-UseFDEOnlyEncrypt", "1"}, "Use FDE Only Encryption to Enable", "fdeOnlyEncryption", "1"},
        {{"-AlarmDsbl"}, "alarm to Disabled", "alarmEnabled", "false"},
    };
    TempDir dir;
    // One set first, so that the state holds every field of the record.
    RunResult first = runTarnix(dir, {"-AdpSetProp", "-RebuildRate", "30", "-a0"});
    ASSERT_EQ(0, first.code) << first.out;
    std::vector<std::string> before;
    for (const ParallelSet& s : sets) {
        before.push_back(propertyOf(dir, s.key));
        // A property that already held its target would look kept even if its write were lost, so
        // each row must start from another value. That is also why the first set uses 30 and not
        // the 55 of the table.
        ASSERT_NE(s.value + "\n", before.back()) << s.key;
    }

    runAllAtOnce(dir, sets);

    int succeeded = 0;
    for (size_t i = 0; i < sets.size(); ++i) {
        const ParallelSet& s = sets[i];
        std::string n = std::to_string(i);
        std::string out = dir.read("out" + n);
        int code = std::stoi(dir.read("rc" + n));
        // Read after all runs have ended, so a success that a slower run later overwrote with an
        // older record shows up here.
        std::string now = propertyOf(dir, s.key);
        if (code == 0) {
            ++succeeded;
            EXPECT_EQ(kAccepted + "Adapter 0: Set " + s.text + " success.\n" + kSuccessExit, out) << s.key;
            EXPECT_EQ(s.value + "\n", now) << s.key << " answered success but was lost";
        } else {
            // Refused: the failure line, no success line, the old value.
            EXPECT_NE(std::string::npos, out.find(kSetFailed)) << s.key << ": " << out;
            EXPECT_EQ(std::string::npos, out.find(" success.")) << s.key << ": " << out;
            EXPECT_EQ(before[i], now) << s.key;
        }
    }
    // How many sets win depends on scheduling, so only the lower bound is fixed. With none, the
    // loop would have checked refusals only.
    EXPECT_GT(succeeded, 0);
}

}  // namespace adpprop_parallel_test
