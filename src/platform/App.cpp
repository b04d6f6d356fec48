/*
 * Keeps running totals of reclaims and vibrations, and passes log messages and vibrations on to
 * the registered sinks.
 */
#include "platform/App.h"

#include <cstdio>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

void AppServices::ReclaimMemory() {
  ++reclaimCount_;
#if defined(__GLIBC__)
  // Only glibc has this call; elsewhere a reclaim just raises the counter.
  malloc_trim(0);
#endif
}

void AppServices::Log(LogLevel level, const std::string& message) {
  // Quiet mutes stderr alone; the sinks below still receive the message.
  if (!quiet_) {
    const char* tag = level == LogLevel::Error ? "error" : level == LogLevel::Warning ? "warning" : "info";
    std::fprintf(stderr, "[%s] %s\n", tag, message.c_str());
  }
  for (auto& sink : logSinks) sink(level, message);
}

void AppServices::Vibrate(std::int64_t milliseconds) {
  ++vibrateCount_;
  vibrateTotalMs_ += milliseconds;
  for (auto& sink : vibrateSinks) sink(milliseconds);
}

}  // namespace platform
