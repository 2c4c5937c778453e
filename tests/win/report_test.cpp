// The Windows report lines from the simulated host's version, processor and memory.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "windows/WinReport.h"
#include "tests/unit/util_child.h"

namespace report_test {

namespace {

// Runs each report function in a child process whose folder holds a winsim.json with the host's
// values, and compares what it prints. inChild wraps and writes that file, so a test supplies only
// the host object.
std::string inChild(const std::string& host, void (*print)()) {
    UtilTempDir dir;
    dir.write("winsim.json", "{\"host\":" + host + "}");
    UtilChild child(dir.path(), [&] {
        print();
        return 0;
    });
    child.closeInput();
    std::string out;
    child.finish(&out);
    return out;
}

TEST(WinReport, OperatingSystemProcessorAndMemoryLines) {
    const std::string host =
        "{\"version\":[5,2,3790],\"servicePack\":\"Service Pack 2\",\"processorLevel\":6,"
        "\"processorRevision\":3851,\"physicalMemory\":2147483136}";
    // The second version number follows Rev, while .0 stands after the first: 5, 2 gives 5.0 Rev
    // 2.
    EXPECT_EQ(inChild(host, printOperatingSystem),
              "Operating system:   Microsoft Windows Ver: 5.0 Rev 2 Bld 3790 Service Pack 2\n");
    // The revision 3851 is 0x0F0B; its high byte 0x0F is the model, 15.
    EXPECT_EQ(inChild(host, printProcessor), "Processor:          x86 Family 6 Model 15\n");
    // 2047.5 MiB prints 2047.
    EXPECT_EQ(inChild(host, printPhysicalMemory), "Physical Memory:    2047 MB\n");
    // No service pack: the line ends with a blank.
    EXPECT_EQ(inChild("{\"version\":[6,1,7600],\"servicePack\":\"\"}", printOperatingSystem),
              "Operating system:   Microsoft Windows Ver: 6.0 Rev 1 Bld 7600 \n");
    std::string summary = inChild(host, [] {
        char field[SUMMARY_LINE_SIZE];
        formatOperatingSystem(field);
        fputs(field, stdout);
    });
    EXPECT_EQ(summary, "\tOperating system:  Microsoft Windows Ver: 5.0 Rev 2 Bld 3790 Service Pack 2\n");
}

}  // namespace

}  // namespace report_test
