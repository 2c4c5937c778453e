// Patrol read and scheduled consistency-check records of the controller.
#pragma once
#include <cstdint>


enum {
    PR_PROPERTIES_SIZE = 208,
    PR_MODE = 0,
    PR_MAX_CONCURRENT = 1,
    PR_ON_SSD = 2,
    PR_NEXT_START = 196,
    PR_DELAY = 200,
    PR_STATUS_SIZE = 16,
    PR_STATUS_ITERATIONS = 0,  // 32-bit
    PR_STATUS_STATE = 4,
    PR_STATUS_COMPLETED = 5,  // drives
    CC_SCHEDULE_SIZE = 168,
    CC_MODE = 0,
    CC_EXCLUDED_COUNT = 3,
    CC_EXCLUDED_IDS = 4,
    CC_EXCLUDED_MAX = 74,
    CC_START = 152,
    CC_DELAY = 156,
    CC_STATUS_SIZE = 16,
    CC_STATUS_ITERATIONS = 0,  // 32-bit
    CC_STATUS_STATE = 4,
    CC_STATUS_COMPLETED = 5,  // virtual drives
};

enum : uint32_t { SCHEDULE_CONTINUOUS = 0xFFFFFFFFu };
