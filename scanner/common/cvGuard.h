#pragma once
// Runs an OpenCV step and contains its exceptions (a bad input, a picture too
// large to allocate): the caller gets its fallback result and a log line.

#include "platform/scanlog.h"

#include <new>
#include <opencv2/core.hpp>

template <typename Result, typename Step>
Result cvGuarded(const char* what, Result fallback, Step&& step)
{
    try {
        return step();
    } catch (const cv::Exception& e) {
        KLOG_WARN("{} failed: {}", what, e.what());
    } catch (const std::bad_alloc&) {
        KLOG_WARN("{} failed: out of memory", what);
    }
    return fallback;
}
