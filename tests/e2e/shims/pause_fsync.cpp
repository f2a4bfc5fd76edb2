// Loaded with LD_PRELOAD: every fsync waits until a signal ends the process, so a test can
// signal zem at the moment a file it writes is complete but not yet in place.
#include <unistd.h>

extern "C" int fsync(int fd) {
    (void)fd;
    for (;;) pause();
}
