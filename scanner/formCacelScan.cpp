/*
 * Keeps one parentless window behind a static pointer and builds it on first request.
 */
#include "formCacelScan.h"

#include "common/scanlog.h"

formCacelScan* formCacelScan::s_instance = nullptr;

formCacelScan* formCacelScan::getInstance()
{
    if (s_instance) {
        KLOG_INFO("not new formCacelScan...");
        return s_instance;
    }
    KLOG_INFO("new formCacelScan...");
    s_instance = new formCacelScan(nullptr);
    return s_instance;
}

formCacelScan::formCacelScan(QWidget* parent)
    : QWidget(parent)
{
}

formCacelScan::~formCacelScan()
{
    // The constructor is public, so another instance may die without clearing the shared pointer.
    if (s_instance == this)
        s_instance = nullptr;
}
