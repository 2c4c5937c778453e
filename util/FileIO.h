// The process-wide file system with standard-I/O semantics, and its open-file handles.
#pragma once

#include <cstddef>
#include <cstdio>

class FileHandle {
public:
    virtual ~FileHandle() {}
};

// A file opened on a standard-I/O stream.
class FileHandleLibStdC : public FileHandle {
public:
    explicit FileHandleLibStdC(FILE* stream) : stream_(stream) {}
    FILE* getStream() const { return stream_; }

private:
    FILE* stream_;
};

class FileIO {
public:
    // Seek origins of the tool: -2 from the beginning, -1 from the end; the
    // standard values 0, 1 and 2 are accepted as well.
    enum { SeekBegin = -2, SeekEnd = -1 };

    static FileIO* getInstance();

    // Null when the file cannot be opened. A mode that writes refuses a symbolic
    // link at the path, and on POSIX anything but a regular file (a FIFO is not
    // waited on); a mode that only reads refuses anything but a regular file;
    // "w" replaces the file whole at the close (toolos::openFile).
    virtual FileHandle* open(const char* path, const char* mode) = 0;
    // Closes the stream and deletes the handle. 0 when everything written reached
    // the file (flushed to disk, and a file opened with "w" in its place); else
    // non-zero, and a file opened with "w" keeps its older content.
    virtual int close(FileHandle* handle) = 0;
    virtual std::size_t read(void* buffer, std::size_t size, std::size_t count, FileHandle* handle) = 0;
    virtual std::size_t write(const void* buffer, std::size_t size, std::size_t count, FileHandle* handle) = 0;
    virtual int seek(FileHandle* handle, long offset, int origin) = 0;
    virtual long tell(FileHandle* handle) = 0;
    virtual int printf(FileHandle* handle, const char* format, ...) = 0;
    virtual char* gets(char* buffer, int size, FileHandle* handle) = 0;
    virtual int error(FileHandle* handle) = 0;
    virtual int scanf(FileHandle* handle, const char* format, ...) = 0;
    virtual int eof(FileHandle* handle) = 0;
    virtual int remove(const char* path) = 0;
    virtual int rename(const char* oldPath, const char* newPath) = 0;
    virtual ~FileIO() {}

    // Closes a handle of this file system without completing its file and deletes
    // the handle: a file opened with "w" keeps its older content (none: not created).
    void discard(FileHandle* handle);
};

class FileIOLibStdC : public FileIO {
public:
    FileHandle* open(const char* path, const char* mode) override;
    int close(FileHandle* handle) override;
    std::size_t read(void* buffer, std::size_t size, std::size_t count, FileHandle* handle) override;
    std::size_t write(const void* buffer, std::size_t size, std::size_t count, FileHandle* handle) override;
    int seek(FileHandle* handle, long offset, int origin) override;
    long tell(FileHandle* handle) override;
    int printf(FileHandle* handle, const char* format, ...) override;
    char* gets(char* buffer, int size, FileHandle* handle) override;
    int error(FileHandle* handle) override;
    int scanf(FileHandle* handle, const char* format, ...) override;
    int eof(FileHandle* handle) override;
    int remove(const char* path) override;
    int rename(const char* oldPath, const char* newPath) override;
};
