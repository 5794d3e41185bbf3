/*
 * Builds a client around one transport picked from the constructor arguments and keeps the link
 * state, flags and log that its operations share. Operations that use the link take a LinkHold,
 * which locks the exchange mutex for their whole length and counts the nesting under the depth
 * mutex. Interrupts take the depth mutex alone, so another thread can reach a transport while an
 * operation still blocks on it. The first client constructed also sets up the library log.
 */
#include "jivmfpclinet.h"

#include "jivcommlog.h"
#include "jivmfpclienttcp.h"
#include "jivmfpclientwinusb.h"
#include "jivprivatefolder.h"
#include "jivutil.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <mutex>
#include <stdexcept>
#include <spdlog/pattern_formatter.h>

namespace {
// Held through creatLog as well, so a client built at the same moment on another thread waits
// until the log is set up.
std::mutex g_instanceMutex;
// Counts constructions and is not lowered by the destructor, so the options of the first client
// decide where the log goes.
int g_instanceCount = 0;
// 10 * 1024 * 1024, given to openLogSink along with one backup file.
constexpr std::size_t kLogLimit = 10485760;
} // namespace

JivMfpClinet::JivMfpClinet(const QString& usbDeviceName, const QString& ipOrUsbType, int port, int dataSendType,
                           int deviceType, QStringList options)
{
    qDebug() << "send data type is " << dataSendType;
    {
        std::lock_guard<std::mutex> lock(g_instanceMutex);
        if (g_instanceCount == 0) {
            qDebug() << "create log";
            // The empty check must come first, because at(0) needs an element. Only the first
            // option counts, in any letter case.
            if (!options.isEmpty() && options.at(0).toUpper() == QLatin1String("YES")) {
                qDebug() << "log use syspath";
                creatLog(true);
            } else {
                creatLog(false);
            }
        }
        ++g_instanceCount;
    }

    m_dataSendType = dataSendType;
    m_deviceType = deviceType;
    JLOG_WARN("usbDeviceName is {} port is {} ipOrUsbType is {} dataSendType is {} deviceType is {}", usbDeviceName,
              port, ipOrUsbType, dataSendType, deviceType);

    const bool q5700 = deviceType == 2 || deviceType == 4;
    // An empty device name means a network link, where ipOrUsbType is passed on as the address.
    // Otherwise the same argument is searched for the text that tells the two USB kinds apart.
    if (usbDeviceName.isEmpty()) {
        if (q5700)
            m_transport.reset(new JivMfpClientTcpQ5700(ipOrUsbType, port));
        else if (deviceType == 5)
            m_transport.reset(new JivMfpClientTcpRs4(ipOrUsbType, port));
        else
            m_transport.reset(new JivMfpClientTcp(ipOrUsbType, port));
    } else if (ipOrUsbType.contains(QLatin1String("winUsbHandle"), Qt::CaseSensitive)) {
        qDebug() << "is winUsbHandle device";
        m_winUsbHandleFlag = true;
        if (q5700)
            m_transport.reset(new JivMfpClientWinUsbQ5700(usbDeviceName));
        else
            m_transport.reset(new JivMfpClientWinUsbRS4(usbDeviceName));
    } else {
        m_transport.reset(new JivMfpClientWinUsb(usbDeviceName));
        m_usbFlag = true;
        m_pw3Flag = deviceType == 3;
    }
    // Type 4 is kept as type 2 plus multiScan, except on plain USB, where it stays 4 and multiScan
    // stays false. A TCP client made with 4 therefore reports getDeviceType() 2 and isMultiScan()
    // true.
    if (deviceType == 4 && !m_usbFlag) {
        m_deviceType = 2;
        multiScan = true;
    }
}

JivMfpClinet::~JivMfpClinet()
{
    qDebug() << "del JivMfpClinet";
    // The continuous start's record is a raw pointer owned here; the transport goes with its
    // unique_ptr.
    delete m_continueStart;
}

bool JivMfpClinet::ConnectDevice()
{
    const LinkHold hold(*this);
    // This early return leaves the owed answers alone, since the link they belong to is still in
    // use.
    if (m_transport->isConnectedFlag()) {
        qDebug() << "device is already connet return";
        return true;
    }
    const bool ok = m_transport->ConnectDevice();
    m_transport->setConnectedFlag(ok);
    m_reopenOwed = false; // whatever came of it: the caller's connect decides now
    m_owed.clear(); // a new link: nothing of the old one is answered on it
    m_transport->takeLinkRest();
    return ok;
}

bool JivMfpClinet::IsConnected()
{
    return m_transport->isConnectedFlag();
}

void JivMfpClinet::Disconect()
{
    const LinkHold hold(*this);
    qDebug() << "client dis con";
    JLOG_ERROR("client disconnect");
    // The connected flag drops only if the transport reports success, while the owed state below
    // is cleared either way.
    if (m_transport->Disconect())
        m_transport->setConnectedFlag(false);
    m_reopenOwed = false;
    m_owed.clear();
    m_transport->takeLinkRest();
}

void JivMfpClinet::setCacelScanFlag(bool flag)
{
    JLOG_ERROR("do cacel scan is {}", flag);
    // Stored before the mutex is taken, so a running scan can see it at its next check. Lowering
    // the flag interrupts nothing.
    m_cancelScan = flag;
    if (!flag)
        return;
    // a scan that runs sees it inside a read as well, as a CancelScan's interrupt
    std::lock_guard<std::mutex> lock(m_depthMutex);
    if (m_scanProcDepth > 0 && m_transport)
        m_transport->interruptWaits();
}

void JivMfpClinet::interruptExchange()
{
    std::lock_guard<std::mutex> lock(m_depthMutex);
    // Only the depth mutex is taken here. Waiting for the exchange mutex would block until the
    // very operation to be interrupted had ended.
    if (m_holdDepth == 0 || !m_transport) {
        JLOG_INFO("nothing runs on this client, nothing to interrupt");
        return;
    }
    if (m_scanProcDepth > 0) {
        JLOG_WARN("exchange interrupted for a cancel");
        m_transport->interruptWaits();
    } else {
        JLOG_WARN("exchange interrupted");
        m_transport->interruptWaits(0);
    }
}

JivMfpClinet::ScanProcScope::ScanProcScope(JivMfpClinet& client) : m_client(client)
{
    std::lock_guard<std::mutex> lock(m_client.m_depthMutex);
    // The old value is tested: the outermost procedure sees 0 and resets the state, while a nested
    // one sees 1 or more and keeps the missed files and any interrupt already raised.
    if (m_client.m_scanProcDepth++ > 0)
        return;
    // each procedure tells its own missed files only
    m_client.m_missedFiles.clear();
    if (m_client.m_transport)
        m_client.m_transport->clearInterrupt();
}

JivMfpClinet::ScanProcScope::~ScanProcScope()
{
    std::lock_guard<std::mutex> lock(m_client.m_depthMutex);
    --m_client.m_scanProcDepth;
}

// The member initialiser locks the exchange mutex before the depth is counted. That mutex is
// recursive, so an operation may call another on the same thread, taking the depth from 1 to 2.
JivMfpClinet::LinkHold::LinkHold(JivMfpClinet& client) : m_client(client), m_lock(client.m_exchangeMutex)
{
    std::lock_guard<std::mutex> lock(m_client.m_depthMutex);
    ++m_client.m_holdDepth;
}

JivMfpClinet::LinkHold::~LinkHold()
{
    // still holding the link: the next operation starts uninterrupted
    std::lock_guard<std::mutex> lock(m_client.m_depthMutex);
    // A nested hold that ends (2 to 1) leaves the interrupt standing, so the outer operation still
    // sees it.
    if (--m_client.m_holdDepth == 0 && m_client.m_transport)
        m_client.m_transport->clearInterrupt();
}

bool JivMfpClinet::exchangeInterrupted() const
{
    return m_transport && m_transport->waitsInterrupted();
}

bool JivMfpClinet::deviceGone() const
{
    return m_transport && m_transport->deviceGone();
}

// Takes no LinkHold, so the flag reaches the transport while an operation is still waiting on it.
void JivMfpClinet::setClientExitFlag(bool flag)
{
    JLOG_ERROR("do set Client ExitFlag is {}", flag);
    m_exitFlag = flag;
    m_transport->setExitFlag(flag);
}

void JivMfpClinet::setTimeOutMs(int first, int second, int third)
{
    JLOG_INFO("set timeout {} max retry {}", first, second);
    // Waits for a running operation, so the time-outs do not change in the middle of an exchange.
    const LinkHold hold(*this);
    m_transport->setTimeOut(first, second, third);
}

void JivMfpClinet::setReceiveLimits(const ReceiveLimits& limits)
{
    const LinkHold hold(*this);
    // Negative limits become 0; a fileBytes of -5 is stored as 0.
    m_receiveLimits.fileBytes = qMax<qint64>(0, limits.fileBytes);
    m_receiveLimits.pieces = qMax(0, limits.pieces);
    m_receiveLimits.exchangeMs = qMax(0, limits.exchangeMs);
}

QString JivMfpClinet::getWinUsbHandlePath()
{
    return m_transport ? m_transport->getWinUsbHandlePath() : QString();
}

QString JivMfpClinet::getScanTaskID()
{
    std::lock_guard<std::mutex> lock(m_scanTaskIdMutex);
    return m_scanTaskId;
}

QString JivMfpClinet::setScanTaskID(QString taskId)
{
    std::lock_guard<std::mutex> lock(m_scanTaskIdMutex);
    m_scanTaskId = taskId;
    return m_scanTaskId;
}

QString JivMfpClinet::getScanFileName(QString) { return m_scanFileName; }

QString JivMfpClinet::setScanFileName(QString fileName)
{
    m_scanFileName = fileName;
    return m_scanFileName;
}

// The destination must already exist as a file or a folder; any other path gives false. With src
// /a/x.pdf and the folder /b as dst, the target is /b/x.pdf.
bool JivMfpClinet::copyFileToPath(QString src, QString dst, bool cover)
{
    dst.replace(QLatin1String("\\"), QLatin1String("/"));
    const QFileInfo srcInfo(src);
    if (!srcInfo.isFile() && !srcInfo.exists()) {
        qDebug() << "src is not file";
        return false;
    }
    const QFileInfo dstInfo(dst);
    if (dstInfo.isFile()) {
        // Compared before anything is removed, because covering a file with itself would delete
        // the source.
        if (src == dst) {
            qDebug() << "src = dst skip";
            return true;
        }
        if (cover) {
            // QFile::copy does not overwrite, so the old file has to go first. Without cover the
            // copy fails and false is returned.
            QFile::remove(dst);
            qDebug() << "do cop cove";
        } else {
            qDebug() << "do cop not cove";
        }
        return QFile::copy(src, dst);
    }
    if (dstInfo.isDir()) {
        const QString target = QStringLiteral("%1/%2").arg(dst, srcInfo.fileName());
        if (target == src) {
            qDebug() << "src folder = dst folder skip";
            return true;
        }
        qDebug() << "remove dst " << target;
        // In a folder, a file of the same name is replaced whatever cover says.
        QFile::remove(target);
        return QFile::copy(src, target);
    }
    qDebug() << "unkown dst file";
    return false;
}

void JivMfpClinet::creatLog(bool useSysTempPath)
{
    if (jivcomm::findLogger(jivcomm::kFileLoggerName)) {
        qDebug() << "library log already created";
        return;
    }
    // The temporary location is shared between users: the log goes into a
    // folder of our own there. An unknown application folder is empty: never
    // fall back to a folder below "/".
    QString path;
    // Once this holds a reason, no file is opened: the reason is thrown inside the try below and
    // handled like a sink that failed to open.
    QString refused;
    jivcomm::PrivateFolder folder;
    if (useSysTempPath) {
        // the program's own folder there, as the program's log uses
        folder = jivcomm::userTempFolder(QStringLiteral("logs"));
        path = folder.path + QStringLiteral("/scanCommon.log");
        refused = folder.error;
    } else {
        const QString base = JivUtil::GetApplicationDir();
        path = base + QStringLiteral("/logs/jivCommon.log");
        if (base.isEmpty())
            refused = QStringLiteral("log folder unknown");
    }
    qDebug() << "log path is " << path;

    std::shared_ptr<spdlog::logger> fileLogger;
    try {
        if (!refused.isEmpty())
            throw std::runtime_error(refused.toStdString());
        // One backup file: a full log keeps its lines (a flood never empties the only file).
        auto sink = useSysTempPath ? jivcomm::openLogSink(folder, QStringLiteral("scanCommon.log"), kLogLimit, 1)
                                   : jivcomm::openLogSink(path, kLogLimit, 1);
        fileLogger = std::make_shared<spdlog::logger>(jivcomm::kFileLoggerName, sink);
    } catch (const std::exception& e) {
        qWarning() << "library log init fail" << e.what();
        // A log that cannot be opened does not stop the client; the console logger is still set
        // up.
        fileLogger.reset();
    }

    const char* pattern = "%Y-%m-%d %H:%M:%S.%e [%l] [%t] - <%s>|<%#>|<%!>,%v";
    auto setUp = [pattern](const std::shared_ptr<spdlog::logger>& l) {
        // The file logger is null after a failed open.
        if (!l)
            return;
        // Flushing from info upwards, the lowest level let through, writes each line out at once,
        // so the last lines before a crash are kept.
        l->flush_on(spdlog::level::info);
        l->set_level(spdlog::level::info);
        l->set_formatter(
            std::make_unique<spdlog::pattern_formatter>(pattern, spdlog::pattern_time_type::local, std::string("\r\n")));
    };
    setUp(jivcomm::consoleLogger());
    setUp(fileLogger);
    jivcomm::registerLogger(fileLogger);

    JLOG_INFO("\n\n");
    JLOG_INFO("scanCommon is {}", kLibraryVersion);
}
