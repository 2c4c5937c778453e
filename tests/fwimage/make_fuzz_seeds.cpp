// Writes the seed corpus of the firmware image fuzz target with the test image builder:
//   g++ -std=c++17 -Itests tests/fwimage/make_fuzz_seeds.cpp -o seeds && ./seeds tests/fuzz/corpus/fwimage
#include <cstdio>
#include <fstream>

#include "tests/fwimage/FwImageBuilder.h"

// Builds one small image per seed with FwImageBuilder, or a plain text pair for the last, and
// writes each to its own file in the directory named by the only argument. That directory must
// already exist, since opening a stream does not create it.
static void save(const char* dir, const char* name, const std::string& s) {
    std::ofstream(std::string(dir) + "/" + name, std::ios::binary) << s;
}
int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const char* d = argv[1];
    {
        FwImageBuilder b(4096);
        FwComponent c;
        c.keys = {"BUILD=1", "PACKAGE=24.22.0-0001"};
        b.add(c);
        save(d, "app_with_package", b.str());
    }
    {
        FwImageBuilder b(4096);
        FwComponent c;
        c.probe = 0x20;
        c.tag = "QZVC";
        c.version = "2.1.0";
        b.add(c);
        save(d, "cache_module_at_0x20", b.str());
    }
    {
        FwImageBuilder b(4096);
        for (int i = 0; i < 8; ++i) {
            FwComponent c;
            c.tag = i ? "DATA" : "APP ";
            c.size = 0x20;
            c.versionOffset = 0;
            // Offsets must ascend: addAt writes 1084 bytes, so going backwards would zero the
            // headers already placed after it.
            b.addAt(i * 0x20, c);
        }
        save(d, "chained_headers", b.str());
    }
    {
        FwImageBuilder b(4096);
        FwComponent c;
        c.size = 0xFFFFF000ll;
        b.add(c);
        save(d, "wrapping_size", b.str());
    }
    {
        FwImageBuilder b(2048);
        FwComponent c;
        c.keys = {"A=1", "PACKAGE=9"};
        c.keyBlockLength = 4092;
        // With the 13-character default version, 1080 + 13 passes the 1084-byte header, so only
        // the offset is stored, not the text.
        c.versionOffset = 1080;
        b.add(c);
        save(d, "long_key_block", b.str());
    }
    {
        FwImageBuilder b(1200);
        FwComponent c;
        c.signature = "CV60";
        c.afterTag = 'X';
        b.add(c);
        save(d, "tag_runs_on", b.str());
    }
    // The explicit length, 13 + 1 + 13 = 27, keeps the text after the NUL; the literal is split
    // because "\01" would be read as one octal escape.
    save(d, "versions",
         std::string("1.40.352-2004\0"
                     "1.40.352-2005",
                     27));
}
