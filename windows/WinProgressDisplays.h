// The Windows build's live progress displays of -ProgDsply.
#pragma once

class ProgressDisplays;

// The process-wide instance.
ProgressDisplays* getWindowsProgressDisplays();
