// Standard-I/O implementation of the file system.
#include "util/FileIO.h"

#include <cstdarg>
#include <new>

#include "platform/tool/ToolOs.h"

namespace {

// Null for a null handle or one of another class, which lets each stream operation below answer
// its own failure value instead of touching a stream.
FILE* streamOf(FileHandle* handle) {
    FileHandleLibStdC* h = dynamic_cast<FileHandleLibStdC*>(handle);
    return h ? h->getStream() : nullptr;
}

}  // namespace

FileIO* FileIO::getInstance() {
    static FileIOLibStdC instance;
    return &instance;
}

FileHandle* FileIOLibStdC::open(const char* path, const char* mode) {
    // A FIFO where the tool writes would wait for a reader for ever, a device or a
    // folder takes no file: refused at once, as a file that cannot be opened.
    if (mode[0] != 'r' && !toolos::mayWriteNamedFile(path)) return nullptr;
    FILE* stream = toolos::openFile(path, mode);
    if (stream == nullptr) {
        return nullptr;
    }
    FileHandle* handle = new (std::nothrow) FileHandleLibStdC(stream);
    // Without a handle the caller could not close the stream, so it is discarded here rather than
    // completed.
    if (handle == nullptr) {
        toolos::discardFile(stream);
    }
    return handle;
}

// The handle is deleted whether or not closing succeeds, so it must not be used or closed again
// after a failure. A handle without a stream gives EOF.
int FileIOLibStdC::close(FileHandle* handle) {
    FILE* stream = streamOf(handle);
    // A file written whole takes its name only here, and only when every write
    // reached it (toolos::closeFile).
    int rc = stream ? toolos::closeFile(stream) : EOF;
    delete handle;
    return rc;
}

// Takes over the handle as close() does but ends the stream through discardFile; call one or the
// other, once per handle.
void FileIO::discard(FileHandle* handle) {
    if (FILE* stream = streamOf(handle)) toolos::discardFile(stream);
    delete handle;
}

// Counts whole items, not bytes: with size 4, ten remaining bytes give 2. A short count means end
// of file or an error, which eof() and error() tell apart.
std::size_t FileIOLibStdC::read(void* buffer, std::size_t size, std::size_t count, FileHandle* handle) {
    FILE* stream = streamOf(handle);
    return stream ? fread(buffer, size, count, stream) : 0;
}

std::size_t FileIOLibStdC::write(const void* buffer, std::size_t size, std::size_t count, FileHandle* handle) {
    FILE* stream = streamOf(handle);
    return stream ? fwrite(buffer, size, count, stream) : 0;
}

int FileIOLibStdC::seek(FileHandle* handle, long offset, int origin) {
    FILE* stream = streamOf(handle);
    if (stream == nullptr) {
        return -1;
    }
    // The tool's negative origins are mapped before fseek, which does not know them; other values
    // pass through unchanged.
    if (origin == SeekBegin) {
        origin = SEEK_SET;
    } else if (origin == SeekEnd) {
        origin = SEEK_END;
    }
    return fseek(stream, offset, origin);
}

long FileIOLibStdC::tell(FileHandle* handle) {
    FILE* stream = streamOf(handle);
    return stream ? ftell(stream) : -1L;
}

int FileIOLibStdC::printf(FileHandle* handle, const char* format, ...) {
    FILE* stream = streamOf(handle);
    if (stream == nullptr) {
        return -1;
    }
    va_list args;
    va_start(args, format);
    int rc = vfprintf(stream, format, args);
    va_end(args);
    return rc;
}

char* FileIOLibStdC::gets(char* buffer, int size, FileHandle* handle) {
    FILE* stream = streamOf(handle);
    return stream ? fgets(buffer, size, stream) : nullptr;
}

// A handle without a stream counts as failed here and as ended in eof(), so a loop testing either
// one stops.
int FileIOLibStdC::error(FileHandle* handle) {
    FILE* stream = streamOf(handle);
    return stream ? ferror(stream) : 1;
}

int FileIOLibStdC::scanf(FileHandle* handle, const char* format, ...) {
    FILE* stream = streamOf(handle);
    if (stream == nullptr) {
        return EOF;
    }
    va_list args;
    va_start(args, format);
    int rc = vfscanf(stream, format, args);
    va_end(args);
    return rc;
}

int FileIOLibStdC::eof(FileHandle* handle) {
    FILE* stream = streamOf(handle);
    return stream ? feof(stream) : 1;
}

// The leading :: selects the C library function; without it the member would call itself.
int FileIOLibStdC::remove(const char* path) { return ::remove(path); }

int FileIOLibStdC::rename(const char* oldPath, const char* newPath) { return ::rename(oldPath, newPath); }
