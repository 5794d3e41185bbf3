/*
 * Turns the byte stream of one connection into one saved file. readData gathers bytes in m_pending
 * until takeHeader has the whole header and JSON, then passes what follows to writeBody, which
 * writes and counts up to m_bodySize and calls finish to name and commit the file. A transfer ends
 * in finish or in abandon, and m_ended keeps later socket signals from acting on it.
 */
#include "pushScan/pushScanRecvFile.h"

#include "common/outputTexts.h"
#include "common/saveFile.h"
#include "platform/scanlog.h"
#include "pushScan/jivJsonComn.h"
#include "jivframe.h"
#include "jivscannaming.h"
#include "jivutil.h"
#include "pushScan/pushScanRules.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QTcpSocket>
#include <cerrno>

pushScanRecvFile::pushScanRecvFile(QString prefix, QTcpSocket* socket, QObject* parent)
    : QThread(parent)
    , m_socket(socket)
    , m_filePrefix(std::move(prefix))
    , m_readSize(1024)
{
    // The 'x' stands for a file name, so that "/out/" gives "/out", the form in which takeHeader
    // compares the target's folder.
    m_outDir = QFileInfo(m_filePrefix + QLatin1Char('x')).absolutePath();
    if (!m_socket)
        return;
    connect(m_socket, &QTcpSocket::readyRead, this, &pushScanRecvFile::readData);
    // Queued: a socket being destroyed reports its disconnect from inside its
    // destructor; its destroyed signal comes after the pointer is cleared.
    connect(m_socket, &QTcpSocket::disconnected, this, &pushScanRecvFile::onSocketGone, Qt::QueuedConnection);
    connect(m_socket, &QObject::destroyed, this, &pushScanRecvFile::onSocketGone);
    // Bytes already waiting get no readyRead of their own.
    if (m_socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &pushScanRecvFile::readData, Qt::QueuedConnection);
}

pushScanRecvFile::~pushScanRecvFile()
{
    qDebug() << "del pushScanRecvFile";
    // A file not committed leaves nothing behind.
    delete m_file;
    m_file = nullptr;
}

void pushScanRecvFile::run()
{
    // The counts belong to the socket's thread: nothing here touches them.
    KLOG_INFO("push scan do start rec data thread id is {}",
              QStringLiteral("0x%1").arg(quintptr(QThread::currentThreadId()), 0, 16));
}

QString pushScanRecvFile::parseJsonValue(QString json, QString keyPath)
{
    return JivUtil::ParseJsonValue(json, keyPath);
}

// A new prefix must lead to the folder given to the constructor: m_outDir does not follow it, and
// takeHeader refuses a path outside.
void pushScanRecvFile::slotUpdateFileName(QString strName)
{
    KLOG_INFO("update push filename is {}", strName);
    m_filePrefix = strName;
}

void pushScanRecvFile::readData()
{
    if (m_ended || !m_socket)
        return;
    if (!m_headerDone) {
        KLOG_INFO("read first data");
        const QByteArray got = m_socket->readAll();
        if (got.isEmpty()) {
            KLOG_INFO("first read ret null");
            return;
        }
        m_pending.append(got);
        if (!takeHeader())
            return;
        // What followed the JSON is the body's start.
        const QByteArray rest = m_pending;
        m_pending.clear();
        // Called even when nothing followed, so that a frame with an empty body finishes at once.
        writeBody(rest);
        return;
    }
    writeBody(m_socket->readAll());
}

bool pushScanRecvFile::takeHeader()
{
    // False here means wait: the bytes stay in m_pending for the next read.
    if (m_pending.size() < 2)
        return false;
    const uchar b0 = uchar(m_pending.at(0));
    const uchar b1 = uchar(m_pending.at(1));
    if (b0 != 0xAA || b1 != 0x55) {
        KLOG_WARN("check first data error");
        m_pending.clear();
        return false;
    }
    if (m_pending.size() < JivFrame::kHeaderSize)
        return false;
    // The quint32 step undoes the sign before widening: a length of 0x80000000 comes back as a
    // negative int and becomes 2147483648.
    const qint64 total = quint32(jivJsonComn::getUint32(m_pending, 2));
    const int type = jivJsonComn::getUint16(m_pending, 6);
    const int jsonLength = jivJsonComn::getUint16(m_pending, 10);
    // The second test keeps m_bodySize from going below 0. A refused frame leaves the connection
    // open, and the next bytes read are taken as a new start.
    if (type != kPushType || total < JivFrame::kOverhead + jsonLength) {
        KLOG_WARN("push frame refused: type {} total {} json length {}", type, total, jsonLength);
        m_pending.clear();
        return false;
    }
    // The JSON may be longer than any single read: wait for all of it.
    if (m_pending.size() < JivFrame::kHeaderSize + jsonLength)
        return false;
    KLOG_INFO("check first data is is {}", QString::fromLatin1(m_pending.left(2).toHex()));

    const QString json = JivFrame::decodeJson(m_pending.mid(int(JivFrame::kHeaderSize), jsonLength), 0);
    m_pending.remove(0, int(JivFrame::kHeaderSize) + jsonLength);
    // Set before the checks below, so that a failure there is reported through failed().
    m_headerDone = true;

    const QString sentName = parseJsonValue(json, QStringLiteral("FileName"));
    KLOG_INFO("push scan file name temp is {}", sentName);
    const QDateTime now = QDateTime::currentDateTime();
    bool timeNamed = false;
    const QString fileName = pushScanRules::localFileName(sentName, now, &timeNamed);
    if (timeNamed)
        KLOG_WARN("file name err use defalut time {}", now.toString(QStringLiteral("yyyy-MM-dd_hh-mm-ss-zzz")));
    KLOG_INFO("file name is {}", fileName.section(QLatin1Char('.'), 0, 0));
    m_filePath = QStringLiteral("%1%2").arg(m_filePrefix, fileName);
    KLOG_INFO("push scan file path is {}", m_filePath);

    const QFileInfo target(m_filePath);
    if (target.absolutePath() != m_outDir) {
        abandon(QStringLiteral("path %1 is not directly in %2").arg(m_filePath, m_outDir));
        return false;
    }
    m_localName = fileName;
    m_head.clear();
    m_file = new NewFile(m_outDir, fileName);
    if (!m_file->open()) {
        const int error = m_file->error();
        abandon(QStringLiteral("cannot make a file in %1: %2").arg(m_outDir, qt_error_string(error)),
                int(outputTexts::causeOfWrite(m_outDir, error)));
        return false;
    }
    // total covers the whole frame: one of kOverhead + 40 + 1000 bytes with 40 bytes of JSON has a
    // body of 1000.
    m_bodySize = total - JivFrame::kOverhead - jsonLength;
    m_recvSize = 0;
    return true;
}

void pushScanRecvFile::writeBody(const QByteArray& bytes)
{
    qDebug() << "total size is " << m_bodySize;
    // Bytes past the body are dropped: with 900 of 1000 received and 150 arriving, 100 are
    // written.
    const qint64 take = qMin<qint64>(bytes.size(), m_bodySize - m_recvSize);
    if (take > 0) {
        // Cleared so that an old value is not taken for the cause of this write, and copied below
        // before other calls can change it.
        errno = 0;
        if (m_file->device().write(bytes.constData(), take) != take) {
            const int error = errno;
            abandon(QStringLiteral("write to %1 failed: %2").arg(m_filePath, m_file->device().errorString()),
                    int(outputTexts::causeOfWrite(m_outDir, error)));
            return;
        }
        // Fills up over several reads: 3 bytes, then 10, give 3 + 5.
        if (m_head.size() < kHeadBytes)
            m_head += bytes.left(int(qMin<qint64>(take, kHeadBytes - m_head.size())));
        m_recvSize += take;
    }
    qDebug() << "read size is " << m_recvSize;
    if (m_recvSize == m_bodySize)
        finish();
}

void pushScanRecvFile::finish()
{
    // a name sent without an extension, or with one of no type the program
    // writes, takes the one of its content
    const QString name = JivScanNaming::typedName(m_localName, m_head, QStringLiteral("dat"));
    if (name != m_localName) {
        KLOG_WARN("push scan file {} is saved as {}, the type of its content", m_localName, name);
        m_filePath = m_filePrefix + name;
        // Must precede commit(), which gives the file its name.
        m_file->setName(name);
    }
    const QString saved = m_file->commit();
    if (saved.isEmpty()) {
        const int error = m_file->error();
        abandon(QStringLiteral("saving %1 failed: %2").arg(m_filePath, qt_error_string(error)),
                int(outputTexts::causeOfWrite(m_outDir, error)));
        return;
    }
    if (saved != m_filePath)
        KLOG_WARN("push scan file {} is taken, saved as {}", m_filePath, saved);
    m_filePath = saved;
    KLOG_INFO("read finish size is {}", m_bodySize);
    // Set before the socket is closed, whose signals still reach onSocketGone and would otherwise
    // report a complete file as cut short.
    m_ended = true;
    delete m_file;
    m_file = nullptr;
    // Both getters therefore read 0 by the time over() is emitted.
    m_recvSize = 0;
    m_bodySize = 0;
    if (m_socket) {
        m_socket->close();
        m_socket->deleteLater();
    }
    emit over(m_filePath);
}

void pushScanRecvFile::abandon(const QString& why, int cause)
{
    if (m_ended)
        return;
    m_ended = true;
    KLOG_ERROR("push scan transfer dropped: {}", why);
    // A file the device announced is told to the user; stray bytes are not.
    if (m_headerDone)
        emit failed(m_filePath, cause);
    if (m_file) {
        m_file->cancel();
        delete m_file;
        m_file = nullptr;
    }
    if (m_socket) {
        // Disconnected first, so that abort() does not call back into this object. The socket may
        // be the sender of the signal being handled, so it is released later rather than deleted
        // here.
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
    }
    // run() returned long ago: the wait is immediate.
    quit();
    wait();
    // Later for the same reason: readData and writeBody still return through this object.
    deleteLater();
}

void pushScanRecvFile::onSocketGone()
{
    if (m_ended)
        return;
    // The last bytes may still be waiting to be read.
    if (m_socket && m_socket->bytesAvailable() > 0)
        readData();
    // readData may have finished or abandoned the transfer.
    if (m_ended)
        return;
    if (m_headerDone)
        abandon(QStringLiteral("connection closed after %1 of %2 bytes").arg(m_recvSize).arg(m_bodySize),
                int(outputTexts::Cause::CutShort));
    else
        abandon(QStringLiteral("connection closed before a file header"));
}
