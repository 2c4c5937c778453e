// Windows system error codes that the platform calls return (0 is success).
// The Linux back ends translate their failures into these, so callers log and
// compare the same numbers on both systems.
#pragma once

namespace plat {

enum : int {
    ERR_SUCCESS = 0,
    ERR_INVALID_FUNCTION = 1,
    ERR_FILE_NOT_FOUND = 2,
    ERR_PATH_NOT_FOUND = 3,
    ERR_ACCESS_DENIED = 5,
    ERR_INVALID_HANDLE = 6,
    ERR_NOT_ENOUGH_MEMORY = 8,
    ERR_NO_MORE_FILES = 18,
    ERR_WRITE_FAULT = 29,
    ERR_GEN_FAILURE = 31,
    ERR_SHARING_VIOLATION = 32,
    ERR_FILE_EXISTS = 80,
    ERR_INVALID_PARAMETER = 87,
    ERR_DISK_FULL = 112,
    ERR_INSUFFICIENT_BUFFER = 122,
    ERR_DIR_NOT_EMPTY = 145,
    ERR_FILENAME_EXCED_RANGE = 206,
    ERR_MORE_DATA = 234,
    ERR_NO_MORE_ITEMS = 259,
    ERR_SERVICE_ALREADY_RUNNING = 1056,
    ERR_SERVICE_DOES_NOT_EXIST = 1060,
    ERR_SERVICE_NOT_ACTIVE = 1062,
    ERR_FILE_INVALID = 1006,
    ERR_NO_UNICODE_TRANSLATION = 1113,  // a character the code page cannot hold
    ERR_NOT_ALL_ASSIGNED = 1300,
    ERR_FILE_CORRUPT = 1392,
};

}  // namespace plat
