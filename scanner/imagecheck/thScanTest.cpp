/*
 * Holds a file list, a ready flag and a stop flag behind one mutex. setFileList stores a list and
 * raises the ready flag; getMsgStartCreateOcr polls that flag and lowers it again, so a following
 * start waits for the next setFileList. The ready flag begins true, so a first start goes straight
 * through.
 */
#include "imagecheck/thScanTest.h"
#include "platform/scanlog.h"

#include <QDebug>
#include <QEventLoop>
#include <QMutexLocker>
#include <QTimer>

thScanTest::thScanTest(QObject* parent)
    : QObject(parent)
    , m_bReady(true)
    , m_bStop(false)
{
}

void thScanTest::setFileList(const QStringList& files)
{
    QMutexLocker lock(&m_mutex);
    m_fileList = files;
    m_bReady = true;
}

void thScanTest::waitMs(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool thScanTest::isReady() const
{
    QMutexLocker lock(&m_mutex);
    return m_bReady;
}

bool thScanTest::isStopRequested() const
{
    QMutexLocker lock(&m_mutex);
    return m_bStop;
}

QStringList thScanTest::fileList() const
{
    QMutexLocker lock(&m_mutex);
    return m_fileList;
}

void thScanTest::getMsgStartCreateOcr()
{
    qDebug() << "start create ocr.....";
    // isReady holds the mutex for one look only, so setFileList can get in between two polls.
    while (!isReady())
        waitMs(300);
    KLOG_INFO("start do scan test..... ");
    {
        QMutexLocker lock(&m_mutex);
        m_bReady = false;
    }
    KLOG_INFO("end create ocr..... ");
}

void thScanTest::stopCreateOcr()
{
    QMutexLocker lock(&m_mutex);
    KLOG_INFO("stop thread query..... ");
    m_bStop = true;
}
