/*
 * Simulates a scan by answering request types with fixed replies or with handlers that follow the
 * scan's progress. A start request (0x0300) resets the counters, state queries (0x0301) count up
 * to the finished state, and file requests (0x0305) hand out the pages in turn. The same handlers
 * can be installed on the TCP device or on a USB link, and the forwarding calls pick the link once
 * one is attached. Handlers share the page list and counters with the test under m_mutex, while
 * simple switches are atomics.
 */
#include "fakescanner.h"
#include "fakeusb.h"

#include <QBuffer>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QPainter>

namespace {

QByteArray json(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QByteArray state(const QString& s)
{
    return json({{"ErrorCode", 0}, {"State", s}, {"PageCount", 0}, {"Description", ""}, {"TaskId", "T1"}});
}

} // namespace

FakeScanner::FakeScanner(const QHostAddress& address, quint16 port)
    : dev(address, port)
{
    install(dev);
}

// A template because the TCP device and the USB link are separate types that both offer setReply()
// and setHandler(). The handlers capture this, so the scanner must outlive any request they serve.
template <class Target>
void FakeScanner::install(Target& target)
{
    target.setReply(0x0004, FakeDevice::reply(0x0004, "{\"ErrorCode\":0,\"DeviceName\":\"RUQ-A1\","
                                                      "\"MfpModelType\":\"RUQ\",\"TraySelect\":1}"));
    target.setReply(0x0006, FakeDevice::reply(0x0006, "{\"ErrorCode\":0,\"DeviceState\":\"IDLE\","
                                                      "\"PlatenSource\":\"A4\",\"FeederSource\":\"A4\"}"));
    target.setReply(0x0302, FakeDevice::reply(0x0302, "{\"ErrorCode\":0}"));
    target.setReply(0x0303, FakeDevice::reply(0x0303, "{\"ErrorCode\":0}"));
    target.setHandler(0x0300, [this](const FakeDevice::Frame&) {
        QMutexLocker lock(&m_mutex);
        // Both counters restart even when the start is about to fail, so the next file request
        // begins at page 1 again.
        m_queriesThisScan = 0;
        m_nextPage = 0;
        if (!m_startErrors.isEmpty()) {
            // Queued errors are used in order, one per start request; after the last one, starts
            // succeed again.
            const int code = m_startErrors.takeFirst();
            return FakeDevice::reply(0x0300, json({{"ErrorCode", code},
                                                   {"Description", QStringLiteral("scan start fail %1").arg(code)},
                                                   {"TaskId", ""}}));
        }
        return FakeDevice::reply(0x0300, "{\"ErrorCode\":0,\"TaskId\":\"T1\",\"FileName\":\"img\"}");
    });
    target.setHandler(0x0304, [this](const FakeDevice::Frame&) {
        if (m_silent)
            return FakeDevice::Script();
        return FakeDevice::reply(0x0304, "{\"ErrorCode\":0,\"Description\":\"cancel ok\"}");
    });
    target.setHandler(0x0301, [this](const FakeDevice::Frame&) {
        FakeDevice::Script script;
        if (m_silent)
            return script;
        // The wait becomes a step in the script, so the handler itself does not sleep or hold the
        // mutex. A delay of 0 adds no step.
        if (const int ms = m_stateDelayMs.load())
            script.append(FakeDevice::delay(ms));
        QMutexLocker lock(&m_mutex);
        // With the default of 1, the first query compares 0 < 1 and says STARTED, the second
        // compares 1 < 1 and says FINISHED. With 0, the first query already says FINISHED.
        const bool running = m_queriesThisScan++ < m_runningQueries.load();
        script.append(FakeDevice::send(
            FakeDevice::replyFrame(0x0301, state(running ? QStringLiteral("STARTED") : QStringLiteral("FINISHED")))));
        return script;
    });
    target.setHandler(0x0305, [this](const FakeDevice::Frame&) { return fileReply(); });
}

void FakeScanner::attach(std::shared_ptr<FakeUsbLink> link)
{
    m_usb = std::move(link);
    // Only the standard replies are installed on the link; replies or handlers set on the TCP
    // device earlier are not carried over.
    install(*m_usb);
}

void FakeScanner::setReply(quint16 requestType, const FakeDevice::Script& script)
{
    m_usb ? m_usb->setReply(requestType, script) : dev.setReply(requestType, script);
}

void FakeScanner::queueReply(quint16 requestType, const FakeDevice::Script& script)
{
    m_usb ? m_usb->queueReply(requestType, script) : dev.queueReply(requestType, script);
}

void FakeScanner::setHandler(quint16 requestType, FakeDevice::Handler handler)
{
    m_usb ? m_usb->setHandler(requestType, std::move(handler)) : dev.setHandler(requestType, std::move(handler));
}

QList<FakeDevice::Frame> FakeScanner::received() const
{
    return m_usb ? m_usb->received() : dev.received();
}

QList<quint16> FakeScanner::receivedTypes() const
{
    return m_usb ? m_usb->receivedTypes() : dev.receivedTypes();
}

void FakeScanner::clearReceived()
{
    m_usb ? m_usb->clearReceived() : dev.clearReceived();
}

void FakeScanner::setPages(const QList<QByteArray>& pages, const QString& suffix)
{
    QMutexLocker lock(&m_mutex);
    m_pages = pages;
    m_suffix = suffix;
}

void FakeScanner::failNextStart(int errorCode)
{
    QMutexLocker lock(&m_mutex);
    m_startErrors.append(errorCode);
}

QStringList FakeScanner::scanStarts() const
{
    QStringList out;
    // Reads the recorded requests, so clearReceived() also empties this list, and starts answered
    // with an error are included.
    for (const FakeDevice::Frame& f : received())
        if (f.type == 0x0300)
            out.append(f.json);
    return out;
}

void FakeScanner::setBeforePage(std::function<void(int)> hook)
{
    QMutexLocker lock(&m_mutex);
    m_beforePage = std::move(hook);
}

FakeDevice::Script FakeScanner::fileReply()
{
    std::function<void(int)> before;
    int n = 0;
    {
        QMutexLocker lock(&m_mutex);
        // The page number is taken before the hook runs, so each file request gets its own number.
        n = m_nextPage++;
        before = m_beforePage;
    }
    // Called without the mutex, so the hook may itself call setPages() or other setters that lock
    // it. The page list is read afterwards and shows such changes.
    if (before)
        before(n + 1);
    QMutexLocker lock(&m_mutex);
    if (m_endless && !m_pages.isEmpty()) {
        // The pages repeat while the names count on: with 3 pages, n = 4 sends the page at index 1
        // as img_5. This branch returns before the cut is looked at, so endless mode ignores it.
        const QByteArray body = m_pages.at(n % m_pages.size());
        return FakeDevice::reply(0x0305, json({{"ErrorCode", 0},
                                               {"FileName", QStringLiteral("img_%1.%2").arg(n + 1).arg(m_suffix)},
                                               {"FileCount", 2},
                                               {"FileSize", body.size()}}),
                                 body);
    }
    // Also reached at once when no pages were set, even in endless mode.
    if (n >= m_pages.size())
        return FakeDevice::reply(0x0305, "{\"ErrorCode\":6,\"Description\":\"no file\"}");
    const QByteArray body = m_pages.at(n);
    // FileCount is 2 while more pages follow and 1 on the last: two pages give 2, then 1.
    const QByteArray meta = json({{"ErrorCode", 0},
                                  {"FileName", QStringLiteral("img_%1.%2").arg(n + 1).arg(m_suffix)},
                                  {"FileCount", n + 1 >= m_pages.size() ? 1 : 2},
                                  {"FileSize", body.size()}});
    // m_cutAtPage counts from 1, so its default of 0 matches no page.
    if (n + 1 == m_cutAtPage) {
        const QByteArray frame = FakeDevice::replyFrame(0x0305, meta, body);
        return FakeDevice::Script{FakeDevice::send(frame.left(frame.size() / 2)), FakeDevice::close()};
    }
    return FakeDevice::reply(0x0305, meta, body);
}

QByteArray FakeScanner::jpegPage(const QSize& size, int number, const QPoint& marker)
{
    QImage page(size, QImage::Format_RGB32);
    page.fill(QColor(245, 245, 240));
    QPainter painter(&page);
    // At least 1, because the loop below steps by 3 * bar and also divides by it. A height of 400
    // gives bars 10 high, at y = 20, 50, 80 and so on, below 380.
    const int bar = qMax(1, size.height() / 40);
    // Bar widths vary from 5 to 8 tenths of the page, shifted by number so that neighbouring pages
    // differ. For y = 20, bar = 10 and number = 1, (2 + 1) % 4 is 3, so the bar is 8 tenths wide.
    for (int y = 2 * bar; y < size.height() - 2 * bar; y += 3 * bar)
        painter.fillRect(size.width() / 10, y, size.width() * (5 + (y / bar + number) % 4) / 10, bar,
                         QColor(60, 60, 70));
    if (marker.x() >= 0 && marker.y() >= 0)
        painter.fillRect(QRect(marker, QSize(10, 10)), Qt::red);
    // Painting is finished before the image is encoded.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    page.save(&buffer, "JPEG", 90);
    return bytes;
}
