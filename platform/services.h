// The service control manager: open, stop, query, start, read the configuration.
#pragma once
#include <cstddef>

namespace plat {

struct ScHandle;

enum SvcState { SVC_STOPPED = 1, SVC_START_PENDING = 2, SVC_STOP_PENDING = 3, SVC_RUNNING = 4 };

int svcOpenManager(ScHandle** out);                                       // full access
int svcOpenService(ScHandle* manager, const char* name, ScHandle** out);  // full access
int svcStop(ScHandle* service);                                           // sends the stop control, does not wait
int svcQueryState(ScHandle* service, SvcState* state);
int svcStart(ScHandle* service);  // no arguments
// The program path as the configuration holds it (quotes and arguments kept).
// bufSize is the whole configuration buffer; a configuration larger than it
// fails with ERR_INSUFFICIENT_BUFFER.
int svcQueryBinaryPath(ScHandle* service, char* buf, size_t bufSize);
void svcClose(ScHandle* h);

}  // namespace plat
